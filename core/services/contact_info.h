#pragma once

#include <QString>

#include <optional>

namespace velquin {

class ContactsCacheService;
class ProviderContainer;

// The display name of a text that may be a phone number.
struct ContactInfo {
    QString displayName;
    std::optional<QString> phoneNumber;
    bool isKnownContact = false;
    bool operator==(const ContactInfo& other) const = default;
};

// For an E.164-like text the contacts cache's answer (the contact's name, or
// the number's display form); otherwise the text itself.
ContactInfo getContactInfo(const QString& text, const ContactsCacheService& contacts);

// Gives the kit's identity blocks the contacts cache of the container and the
// phone-number rules (avatars resolve numbers to names, texts test numbers).
void installIdentityHooks(ProviderContainer& container);

} // namespace velquin
