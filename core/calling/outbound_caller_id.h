#pragma once

#include "core/models/registered_numbers.h"
#include "core/storage/preferences.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// At most one of the two is set; neither set is the empty pick.
struct OutboundCallerIdPick {
    std::optional<QString> callerId;
    std::optional<QString> refusedCallerId;
    bool operator==(const OutboundCallerIdPick& other) const = default;
};

// Present, not blank, and never a "gencred" identity.
bool isUsableCallerIdCandidate(const std::optional<QString>& text);
// Equal digits, or ten digits against "1" and the same ten.
bool sameCallerNumber(const QString& a, const QString& b);

std::vector<ProfileRegisteredNumber> selectableCallerIds(const std::vector<ProfileRegisteredNumber>& numbers);
std::optional<ProfileRegisteredNumber>
selectableCallerIdRow(const std::vector<ProfileRegisteredNumber>& numbers, const std::optional<QString>& id);
std::vector<ProfileRegisteredNumber> blockedCallerIds(const std::vector<ProfileRegisteredNumber>& numbers);
// The digit strings of every blocked number, distinct and sorted as text.
QStringList refusedCallerIdDigits(const std::vector<ProfileRegisteredNumber>& numbers);
// Rewrites the stored refused list whole; a failing store keeps the old list.
QCoro::Task<void> publishRefusedCallerIds(std::shared_ptr<PreferencesStore> preferences,
                                          std::vector<ProfileRegisteredNumber> numbers);

// numbers is none when the registered numbers are not available.
OutboundCallerIdPick pickOutboundCallerId(const std::optional<QString>& requested,
                                          const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                          const QStringList& refused, const std::optional<QString>& current,
                                          const std::optional<QString>& saved);

// The blocked-numbers text when known numbers are blocked, else the fallback.
QString noSelectableCallerIdMessage(const QString& noneEligibleText,
                                    const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                    const QString& fallback);

} // namespace velquin
