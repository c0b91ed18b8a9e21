/*
 * Turns the service's contact records into value types and back into JSON or a one-line text.
 * ServerContact::fromJson reads the plain fields itself and passes both lists to one shared
 * template, which calls the entry type's own fromJson. Missing texts become empty strings, and
 * list order is kept because the primary phone and e-mail are simply the first entries.
 */
#include "core/models/server_contact.h"

#include "core/models/auth_token_response.h"

namespace velquin {

namespace {

// An absent or null list reads as empty, but another type throws, and one bad item fails the whole
// list.
template <typename Entry> std::vector<Entry> entries(const Json& json, const char* key) {
    std::vector<Entry> result;
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return result;
    }
    if (!it->is_array()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a JSON list");
    }
    for (const Json& item : *it) {
        result.push_back(Entry::fromJson(item));
    }
    return result;
}

} // namespace

ContactPhoneNumber ContactPhoneNumber::fromJson(const Json& json) {
    wire::requireObject(json, "contact phone number");
    return {wire::optTextAt(json, "number").value_or(QString()),
            wire::optTextAt(json, "label").value_or(QString())};
}

Json ContactPhoneNumber::toJson() const {
    return {{"number", sstr(number)}, {"label", sstr(label)}};
}

QString ContactPhoneNumber::toString() const {
    // Both texts go in with a single arg call, so a "%2" inside the number is not taken for a
    // place marker.
    return QStringLiteral("ContactPhoneNumber(number: %1, label: %2)").arg(number, label);
}

ContactEmail ContactEmail::fromJson(const Json& json) {
    wire::requireObject(json, "contact e-mail");
    return {wire::optTextAt(json, "address").value_or(QString()),
            wire::optTextAt(json, "label").value_or(QString())};
}

Json ContactEmail::toJson() const {
    return {{"address", sstr(address)}, {"label", sstr(label)}};
}

QString ContactEmail::toString() const {
    return QStringLiteral("ContactEmail(email: %1, label: %2)").arg(address, label);
}

ServerContact ServerContact::fromJson(const Json& json) {
    wire::requireObject(json, "contact");
    ServerContact c;
    c.contactId = wire::optTextAt(json, "contact_id").value_or(QString());
    c.displayName = wire::optTextAt(json, "display_name").value_or(QString());
    c.phoneNumbers = entries<ContactPhoneNumber>(json, "phone_numbers");
    c.emails = entries<ContactEmail>(json, "emails");
    c.avatarUrl = wire::optTextAt(json, "avatar_url");
    c.source = wire::optTextAt(json, "source").value_or(QStringLiteral("device_sync"));
    // Text that does not parse as a date leaves deletedAt empty, the same as an absent key; a
    // value that is not text throws in optTextAt.
    if (const auto deleted = wire::optTextAt(json, "deleted_at")) {
        const QDateTime parsed = QDateTime::fromString(*deleted, Qt::ISODateWithMs);
        if (parsed.isValid()) {
            c.deletedAt = parsed;
        }
    }
    return c;
}

// None means there are no entries. A first entry that came without a number still gives a result,
// an empty string.
std::optional<QString> ServerContact::primaryPhone() const {
    if (phoneNumbers.empty()) {
        return std::nullopt;
    }
    return phoneNumbers.front().number;
}

std::optional<QString> ServerContact::primaryEmail() const {
    if (emails.empty()) {
        return std::nullopt;
    }
    return emails.front().address;
}

QString ServerContact::toString() const {
    return QStringLiteral("ServerContact(id: %1, name: %2, source: %3, phones: %4, emails: %5)")
        .arg(contactId, displayName, source)
        .arg(phoneNumbers.size())
        .arg(emails.size());
}

} // namespace velquin
