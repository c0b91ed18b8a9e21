#pragma once

// The rules of the add and edit contact form, apart from its widgets: how a
// contact fills the four fields, when Save is offered, what a save checks
// and what the service's answer puts into the cache.

#include "core/models/server_contact.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;
struct CachedContact;

// The four texts in the order of the form.
struct ContactFormTexts {
    QString firstName;
    QString lastName;
    QString phone;
    QString email;
    bool operator==(const ContactFormTexts&) const = default;

    ContactFormTexts trimmed() const;
};

struct ContactNameParts {
    QString firstName;
    QString lastName;
    bool operator==(const ContactNameParts&) const = default;
};

// Split at each single blank: the first part is the first name, the rest
// joined again with single blanks the last name (so two blanks in a row
// leave a last name that starts with a blank).
ContactNameParts splitContactDisplayName(const QString& displayName);

// The form as it starts: empty for a new contact, else the contact's split
// name, first phone number and first e-mail.
ContactFormTexts contactFormTextsOf(const std::optional<ServerContact>& contact);

// Adding can always save; editing only once a text differs (untrimmed) from
// how the form started. Never while a save runs.
bool contactFormCanSave(bool editing, bool saving, const ContactFormTexts& initial,
                        const ContactFormTexts& current);

struct ContactFormErrors {
    std::optional<QString> firstName;
    std::optional<QString> phone;
    std::optional<QString> email;
    bool any() const { return firstName || phone || email; }
    bool operator==(const ContactFormErrors&) const = default;
};

// A number as people write one: digits (3 to 15 of them) with spaces,
// dashes, dots, slashes or brackets between, and a "+" only in front.
bool contactPhoneLooksValid(const QString& trimmed);
// One "@" with a name before it and a dotted domain after it, no blanks.
bool contactEmailLooksValid(const QString& trimmed);

// Checks trimmed texts: a first name is required; a phone number or an
// e-mail, when given, must be one.
ContactFormErrors validateContactForm(const ContactFormTexts& trimmed, const AppLocalizations& l10n);

// The contact book's version in an answer: a number (a real is cut to an
// integer); none when absent or of another kind.
std::optional<qint64> contactBookVersion(const Json& answer);

// A saved contact as the service answered it, with the book's new version.
struct SavedContact {
    ServerContact contact;
    std::optional<qint64> version;
};
// Throws JsonTypeError when the answer is not a contact.
SavedContact savedContactOf(const Json& answer);

// The contact handed to the edit form for a contact made by hand: its
// entered numbers labelled "mobile" and its e-mails labelled "personal", in
// the current language.
ServerContact editableContactOf(const CachedContact& contact, const AppLocalizations& l10n);

} // namespace velquin
