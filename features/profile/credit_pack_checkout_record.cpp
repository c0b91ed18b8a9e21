/*
 * Converts a checkout attempt to JSON text and back, and derives the hashed key under which it is
 * filed. Names are checked by the same rule when a key is made and when an attempt is validated,
 * so a name that cannot form a key cannot pass validation either. Reading is all or nothing:
 * decode() returns a fully validated attempt or throws RecordStorageException.
 */
#include "features/profile/credit_pack_checkout_record.h"

#include "core/models/number_order.h"
#include "core/storage/journal_keys.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace velquin {

namespace {

constexpr int kMaxUserId = 256;
constexpr int kMaxPackId = 128;
constexpr int kMaxUrl = 2048;

// Accepts 1 to limit UTF-16 units without a space, control character up to 0x20, DEL or comma. The
// name "a b" fails on its space, 0x20, while "a-b" passes.
bool validName(const QString& name, int limit) {
    if (name.isEmpty() || name.size() > limit) {
        return false;
    }
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7F || u == u',') {
            return false;
        }
    }
    return true;
}

void requireNames(const QString& userId, const QString& packId) {
    if (!validName(userId, kMaxUserId) || !validName(packId, kMaxPackId)) {
        throw RecordStorageException();
    }
}

bool validUrl(const QString& url) {
    return !url.isEmpty() && url.size() <= kMaxUrl;
}

// Only the quotation mark and the backslash are escaped, so the key of a name
// never depends on a JSON writer's choices.
QString jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
        }
        out += c;
    }
    return out + u'"';
}

// The reference points into the JSON object and is valid only while that object lives; decode()
// converts it to a QString at once.
const std::string& textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        throw RecordStorageException();
    }
    return it->get_ref<const std::string&>();
}

} // namespace

namespace credit_pack_journal {

// Quoting each part keeps the boundaries distinct: the base b with user u1 and pack p1 hashes
// ["b","u1","p1"]. The names are checked before anything is hashed.
QString recordKey(const QString& apiBaseUrl, const QString& userId, const QString& packId) {
    requireNames(userId, packId);
    return sha256Hex(u'[' + jsonString(apiBaseUrl) + u',' + jsonString(userId) + u',' + jsonString(packId) +
                     u']');
}

void validate(const PendingStripeCreditPackCheckout& a, const QString& apiBaseUrl) {
    if (a.apiBaseUrl != apiBaseUrl || !validName(a.userId, kMaxUserId) || !validName(a.packId, kMaxPackId) ||
        !isLowerUuidV7(a.requestId) || !validUrl(a.successUrl) || !validUrl(a.cancelUrl) ||
        a.createdAtMs <= 0) {
        throw RecordStorageException();
    }
}

QString encode(const PendingStripeCreditPackCheckout& a) {
    // The ordered type keeps members as inserted, so equal attempts give equal text. A new member
    // also needs the count in decode() raised.
    OrderedJson j;
    j["version"] = 1;
    j["api_base_url"] = sstr(a.apiBaseUrl);
    j["user_id"] = sstr(a.userId);
    j["pack_id"] = sstr(a.packId);
    j["request_id"] = sstr(a.requestId);
    j["success_url"] = sstr(a.successUrl);
    j["cancel_url"] = sstr(a.cancelUrl);
    j["created_at_ms"] = a.createdAtMs;
    return qstr(j.dump());
}

PendingStripeCreditPackCheckout decode(const QString& text, const QString& apiBaseUrl, const QString& userId,
                                       const QString& packId) {
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, and applies before parsing.
    if (bytes.size() > kMaxRecordBytes) {
        throw RecordStorageException();
    }
    try {
        const Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        // The version, the time and six texts make 8. As each is also looked up by name, a count
        // of 8 leaves no room for an unknown member.
        if (!j.is_object() || j.size() != 8) {
            throw RecordStorageException();
        }
        const auto version = j.find("version");
        const auto created = j.find("created_at_ms");
        if (version == j.end() || !version->is_number_integer() || version->get<qint64>() != 1 ||
            created == j.end() || !created->is_number_integer()) {
            throw RecordStorageException();
        }
        PendingStripeCreditPackCheckout a;
        a.apiBaseUrl = qstr(textMember(j, "api_base_url"));
        a.userId = qstr(textMember(j, "user_id"));
        a.packId = qstr(textMember(j, "pack_id"));
        a.requestId = qstr(textMember(j, "request_id"));
        a.successUrl = qstr(textMember(j, "success_url"));
        a.cancelUrl = qstr(textMember(j, "cancel_url"));
        a.createdAtMs = created->get<qint64>();
        // The record must belong to the user and pack whose slot was read; validate() then
        // compares the base URL and checks the rest.
        if (a.userId != userId || a.packId != packId) {
            throw RecordStorageException();
        }
        validate(a, apiBaseUrl);
        return a;
    } catch (const RecordStorageException&) {
        throw;
    } catch (...) {
        throw RecordStorageException();
    }
}

} // namespace credit_pack_journal

} // namespace velquin
