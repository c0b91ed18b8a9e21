/*
 * Turns typed digits into keypad suggestions by scanning saved contacts and then recent calls,
 * with a provider that reruns the scan when either source changes. One set of number keys is
 * shared by both scans, so the earlier hit claims a number and later ones with the same key are
 * dropped.
 */
#include "features/phone/keypad_suggestions.h"

#include "core/services/contacts_cache_service.h"
#include "features/phone/recents_state.h"

#include <QSet>

namespace velquin {

namespace {

// Makes +1 and national spellings equal: 15550100123 has eleven digits and becomes 5550100123. Ten
// digits or fewer are returned whole.
QString keyOf(const QString& digits) {
    return digits.size() > 10 ? digits.right(10) : digits;
}

// Keeps ASCII 0 to 9 alone, so "+1 555 0100 888" becomes 15550100888; digits of other scripts are
// dropped.
QString digitsOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out.append(c);
        }
    }
    return out;
}

} // namespace

std::vector<KeypadSuggestion> keypadSuggestionsFor(const QString& digits, const ContactsCacheState& contacts,
                                                   const std::vector<CallHistoryItem>& recents) {
    std::vector<KeypadSuggestion> out;
    if (digits.size() < 3) {
        return out;
    }
    QSet<QString> used;
    // The first number that contains the digits decides for the contact: if its key is taken, the
    // contact adds nothing and its later numbers are not tried.
    const auto addContact = [&](const CachedContactPtr& contact) {
        for (qsizetype i = 0; i < contact->phoneNumbers.size(); ++i) {
            const QString& number = contact->phoneNumbers.at(i);
            if (!number.contains(digits)) {
                continue;
            }
            const QString key = keyOf(number);
            if (used.contains(key)) {
                return;
            }
            used.insert(key);
            const QString shown =
                contact->originalPhoneNumbers.isEmpty() ? number : contact->originalPhoneNumbers.first();
            out.push_back({contact->displayName, shown, number, contact->id});
            return;
        }
    };
    for (const CachedContactList* list : {&contacts.contacts, &contacts.serverContacts}) {
        for (const CachedContactPtr& contact : *list) {
            // The break leaves the inner loop; a second list then stops at its first entry.
            if (static_cast<int>(out.size()) >= kMaxContactSuggestions) {
                break;
            }
            addContact(contact);
        }
    }
    for (const CallHistoryItem& item : recents) {
        // The total counts contacts too, so two contacts leave room for six calls.
        if (static_cast<int>(out.size()) >= kMaxKeypadSuggestions) {
            break;
        }
        const QString& stored = item.otherPartyNumber();
        if (stored.isEmpty()) {
            continue;
        }
        const QString numberDigits = digitsOnly(stored);
        if (!numberDigits.contains(digits)) {
            continue;
        }
        const QString key = keyOf(numberDigits);
        if (used.contains(key)) {
            continue;
        }
        used.insert(key);
        // A contact left out by the cap of five can still lend its name and id here.
        const CachedContactPtr found = contacts.phoneToContact.value(key);
        out.push_back({found ? found->displayName : stored, stored, numberDigits,
                       found ? std::optional<QString>(found->id) : std::nullopt});
    }
    return out;
}

const ProviderFamily<QString, Provider<std::vector<KeypadSuggestion>>>
    keypadSuggestionsProvider(QStringLiteral("keypadSuggestionsProvider"),
                              [](Ref& ref, const QString& digits) {
                                  const ContactsCacheState& contacts = ref.watch(contactsCacheProvider);
                                  const RecentsState& recents = ref.watch(recentsProvider);
                                  return keypadSuggestionsFor(digits, contacts, recents.items);
                              });

} // namespace velquin
