/*
 * Turns a text that may be a phone number into a display name, and hooks that look-up and the
 * number test into the widgets that show names and avatars.
 */
#include "core/services/contact_info.h"

#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/phone_number_text.h"

namespace velquin {

ContactInfo getContactInfo(const QString& text, const ContactsCacheService& contacts) {
    if (!isE164Like(text)) {
        return {text, std::nullopt, false};
    }
    const ContactLookupResult found = contacts.lookupByPhone(text);
    return {found.displayName, found.number, found.contactId.has_value()};
}

void installIdentityHooks(ProviderContainer& container) {
    ProviderContainer* c = &container; // the process container lives for the process
    ContactAvatar::setContactNameLookup([c](const QString& number) -> std::optional<QString> {
        // Fetched on every call, so the avatars follow a cache that was replaced after a change of
        // user; without a cache they get no name.
        std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
        if (!contacts) {
            return std::nullopt;
        }
        return getContactInfo(number, *contacts).displayName;
    });
    NameOrNumberText::setNumberTest(
        [](const QString& text) { return PhoneNumberService::isNumberLike(text); });
}

} // namespace velquin
