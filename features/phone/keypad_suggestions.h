#pragma once

// What the keypad offers while a number is typed: the saved contacts and the
// recent calls whose numbers contain the typed digits, one suggestion per
// number (by its last ten digits), contacts first.

#include "core/providers/provider_container.h"
#include "features/phone/call_history_item.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

struct ContactsCacheState;

struct KeypadSuggestion {
    // The contact's name; for a call to nobody saved, the number as stored.
    QString name;
    QString displayNumber;
    // Digits only: what the keypad takes when the suggestion is chosen.
    QString dialNumber;
    std::optional<QString> contactId;
    bool operator==(const KeypadSuggestion&) const = default;
};

inline constexpr int kMaxContactSuggestions = 5;
inline constexpr int kMaxKeypadSuggestions = 8;

// Both walks stop at their caps, so a large contact book is not read to its
// end once enough numbers matched. Fewer than 3 digits suggest nothing.
std::vector<KeypadSuggestion> keypadSuggestionsFor(const QString& digits, const ContactsCacheState& contacts,
                                                   const std::vector<CallHistoryItem>& recents);

// Per typed digits; follows the contacts cache and the call history.
extern const ProviderFamily<QString, Provider<std::vector<KeypadSuggestion>>> keypadSuggestionsProvider;

} // namespace velquin
