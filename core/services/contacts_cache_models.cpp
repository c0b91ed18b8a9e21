#include "core/services/contacts_cache_models.h"

#include "core/models/auth_token_response.h"
#include "core/services/phone_number_service.h"
#include "core/utils/wire_json.h"

#include <QRegularExpression>

namespace velquin {

namespace {

Json textArray(const QStringList& texts) {
    Json array = Json::array();
    for (const QString& t : texts) {
        array.push_back(sstr(t));
    }
    return array;
}

QStringList textsAt(const Json& json, const char* key) {
    QStringList texts;
    const Json* value = wire::find(json, key);
    if (!value || value->is_null()) {
        return texts;
    }
    if (!value->is_array()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a list of texts");
    }
    for (const Json& item : *value) {
        const auto text = wire::text(&item);
        if (!text) {
            throw JsonTypeError(std::string("\"") + key + "\" holds a value that is not a text");
        }
        texts.append(*text);
    }
    return texts;
}

} // namespace

Json CachedContact::toJson() const {
    return Json{{"id", sstr(id)},
                {"displayName", sstr(displayName)},
                {"phoneNumbers", textArray(phoneNumbers)},
                {"originalPhoneNumbers", textArray(originalPhoneNumbers)},
                {"emails", textArray(emails)},
                {"photoUrl", photoUrl ? Json(sstr(*photoUrl)) : Json()},
                {"isFromServer", isFromServer},
                {"source", sstr(source)}};
}

CachedContact CachedContact::fromJson(const Json& json) {
    json_read::requireObject(json, "cached contact");
    CachedContact c;
    c.id = json_read::requiredString(json, "id");
    c.displayName = json_read::requiredString(json, "displayName");
    c.phoneNumbers = textsAt(json, "phoneNumbers");
    c.originalPhoneNumbers = textsAt(json, "originalPhoneNumbers");
    c.emails = textsAt(json, "emails");
    c.photoUrl = json_read::optString(json, "photoUrl");
    c.isFromServer = json_read::optBool(json, "isFromServer").value_or(false);
    c.source = json_read::optString(json, "source").value_or(QString());
    return c;
}

CachedContact CachedContact::fromServerContact(const ServerContact& contact) {
    CachedContact c;
    c.id = contact.contactId;
    c.displayName = contact.displayName;
    for (const ContactPhoneNumber& phone : contact.phoneNumbers) {
        const QString digits = PhoneNumberService::digitsOf(phone.number);
        if (digits.size() >= 7) {
            c.phoneNumbers.append(digits);
            c.originalPhoneNumbers.append(phone.number);
        }
    }
    for (const ContactEmail& email : contact.emails) {
        c.emails.append(email.address);
    }
    c.photoUrl = contact.avatarUrl;
    c.isFromServer = true;
    c.source = contact.source;
    return c;
}

std::optional<QString> contactPhoneKey(const QString& number) {
    const QString digits = PhoneNumberService::digitsOf(number);
    if (digits.size() >= 10) {
        return digits.right(10);
    }
    if (digits.size() >= 7) {
        return digits;
    }
    return std::nullopt;
}

void indexCachedContact(const CachedContactPtr& contact, ContactIndex& phones, ContactIndex& emails,
                        ContactNameIndex* names) {
    for (const QString& number : contact->phoneNumbers) {
        if (const auto key = contactPhoneKey(number)) {
            phones.insert(*key, contact);
        }
    }
    for (const QString& email : contact->emails) {
        emails.insert(email.toLower(), contact);
    }
    if (!names) {
        return;
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QString lower = contact->displayName.toLower();
    for (const QString& word : lower.split(whiteSpace, Qt::SkipEmptyParts)) {
        if (word.size() >= 2) {
            (*names)[word].append(contact);
        }
    }
    (*names)[lower].append(contact);
}

} // namespace velquin
