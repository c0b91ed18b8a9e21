#pragma once

// What the numbers block shows, decided from plain values: the status line,
// the order of the rows, the actions each number allows and where the
// receptionist line leads.

#include "core/models/registered_numbers.h"
#include "core/models/service_availability.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace velquin {

// The actions a number row offers.
struct NumberRowActions {
    // The trailing button: remove (personal) or check status (releasing rental).
    bool remove = false;
    bool checkStatus = false;
    bool scheduleRelease = false;
    // "Keep this number" of a scheduled release.
    bool keepScheduled = false;
    // "Keep this number" or "Restore this number" of a retained rental.
    bool restore = false;
    // The restore button says "Keep this number".
    bool restoreSaysKeep = false;
    bool verify = false;
    bool enterCode = false;
    bool receptionist = false;

    bool operator==(const NumberRowActions&) const = default;
};

NumberRowActions numberRowActions(const ProfileRegisteredNumber& number);

// The caller-id line shows for a verified number whose retention (if any)
// still lets it call out.
bool callerIdLineAllowed(const ProfileRegisteredNumber& number);

// Slots for personal and rented numbers, or the plan note when neither applies.
QString numbersStatusText(const QWidget* context, const RegisteredNumbersData& numbers);

// The number with the given purchase id first, then the others in the service's order.
std::vector<ProfileRegisteredNumber> numbersInOrder(const RegisteredNumbersData& numbers,
                                                    const std::optional<QString>& purchaseId);

// A purchase id was asked for and no number carries it.
bool purchaseIdMissing(const RegisteredNumbersData& numbers, const std::optional<QString>& purchaseId);

// The "Get a number" tile: a free rental slot and provisioning not switched off.
bool showsRentTile(const RegisteredNumbersData& numbers, const ServiceAvailability& availability);

// The E.164 form for display when there is one, else the raw number.
QString displayNumber(const ProfileRegisteredNumber& number);

// "/inbound-agents/<id>" with the id as one encoded path segment.
QString receptionistLocation(const QString& agentId);
// "/inbound-agent-templates?did=<encoded number>".
QString receptionistSetUpLocation(const QString& number);

} // namespace velquin
