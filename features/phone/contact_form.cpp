/*
 * Holds the contact form's logic as functions without widgets or state. A contact is turned into
 * four texts for the form; on the way back trimmed texts are validated, and the service's answer
 * is read into a contact and a book version. The validators expect text that is already trimmed
 * and do not trim it themselves.
 */
#include "features/phone/contact_form.h"

#include "core/services/contacts_cache_models.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <algorithm>

namespace velquin {

ContactFormTexts ContactFormTexts::trimmed() const {
    return {firstName.trimmed(), lastName.trimmed(), phone.trimmed(), email.trimmed()};
}

ContactNameParts splitContactDisplayName(const QString& displayName) {
    QStringList parts = displayName.split(QLatin1Char(' '));
    ContactNameParts out;
    // Splitting keeps empty parts, so even an empty name yields one part and there is always a
    // first to take.
    out.firstName = parts.takeFirst();
    if (!parts.isEmpty()) {
        out.lastName = parts.join(QLatin1Char(' '));
    }
    return out;
}

ContactFormTexts contactFormTextsOf(const std::optional<ServerContact>& contact) {
    ContactFormTexts texts;
    if (!contact) {
        return texts;
    }
    const ContactNameParts name = splitContactDisplayName(contact->displayName);
    texts.firstName = name.firstName;
    texts.lastName = name.lastName;
    texts.phone = contact->primaryPhone().value_or(QString());
    texts.email = contact->primaryEmail().value_or(QString());
    return texts;
}

bool contactFormCanSave(bool editing, bool saving, const ContactFormTexts& initial,
                        const ContactFormTexts& current) {
    if (saving) {
        return false;
    }
    return !editing || current != initial;
}

bool contactPhoneLooksValid(const QString& trimmed) {
    // Must begin, after an optional "+", and end with a digit, so "555-0100-" fails. A lone digit
    // fits the shape and is refused by the count below.
    static const QRegularExpression shape(QStringLiteral("^\\+?[0-9]([0-9 ./()-]*[0-9])?$"));
    static const QRegularExpression bracketStart(QStringLiteral("^\\+?\\("));
    QString text = trimmed;
    // "(415) 555-0100": a bracket may open the number.
    if (const QRegularExpressionMatch m = bracketStart.match(text); m.hasMatch()) {
        // Drops just the bracket and keeps a "+" before it: "+(415) 555" matches two characters,
        // so index 1 is removed and "+415) 555" remains. The closing bracket is among the
        // separators the shape allows.
        text.remove(m.capturedLength() - 1, 1);
    }
    if (!shape.match(text).hasMatch()) {
        return false;
    }
    const qsizetype digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return digits >= 3 && digits <= 15;
}

bool contactEmailLooksValid(const QString& trimmed) {
    // The domain's parts exclude the dot, so none can be empty: "a@b..c" and "a@b." both fail.
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return shape.match(trimmed).hasMatch();
}

ContactFormErrors validateContactForm(const ContactFormTexts& trimmed, const AppLocalizations& l10n) {
    ContactFormErrors errors;
    if (trimmed.firstName.isEmpty()) {
        errors.firstName = l10n.phoneAddcontactscreenFirstNameIsRequired();
    }
    if (!trimmed.phone.isEmpty() && !contactPhoneLooksValid(trimmed.phone)) {
        errors.phone = l10n.contactPhoneInvalid();
    }
    // Two messages for two mistakes: "ann.example.com" has no "@" at all, while "grace@example"
    // has one and is only unfinished.
    if (!trimmed.email.isEmpty() && !trimmed.email.contains(QLatin1Char('@'))) {
        errors.email = l10n.phoneAddcontactscreenPleaseEnterAValidEmailAddres();
    } else if (!trimmed.email.isEmpty() && !contactEmailLooksValid(trimmed.email)) {
        errors.email = l10n.contactEmailIncomplete();
    }
    return errors;
}

std::optional<qint64> contactBookVersion(const Json& answer) {
    const Json* value = wire::find(answer, "version");
    if (!value || !value->is_number()) {
        return std::nullopt;
    }
    if (const std::optional<qint64> whole = wire::integer(value, wire::kMinInteger, wire::kMaxInteger)) {
        return whole;
    }
    const double real = value->get<double>();
    // Outside the 64-bit range (or not a number at all) there is no version to keep.
    if (!(real > -9.0e18 && real < 9.0e18)) {
        return std::nullopt;
    }
    // Cuts toward zero: 8.9 gives 8.
    return static_cast<qint64>(real);
}

SavedContact savedContactOf(const Json& answer) {
    // The contact is read first, so an answer that is none throws before its version matters.
    return {ServerContact::fromJson(answer), contactBookVersion(answer)};
}

ServerContact editableContactOf(const CachedContact& contact, const AppLocalizations& l10n) {
    ServerContact out;
    out.contactId = contact.id;
    out.displayName = contact.displayName;
    // Set whatever the cached contact's own source says.
    out.source = QStringLiteral("manual");
    // The form shows and sends the number as the user entered it.
    for (const QString& entered : contact.originalPhoneNumbers) {
        out.phoneNumbers.push_back({entered, l10n.phoneContactLabelMobile()});
    }
    for (const QString& email : contact.emails) {
        out.emails.push_back({email, l10n.phoneContactLabelPersonal()});
    }
    return out;
}

} // namespace velquin
