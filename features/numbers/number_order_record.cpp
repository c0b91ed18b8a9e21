/*
 * Turns a number order into the compact JSON text that is journaled, turns that text back into an
 * order, and derives the key it is filed under. Decoding first checks size, shape and key count in
 * parseJournalRecord, then member types, version, owner and ranges, and only then builds the
 * order. Parser errors, failed checks and a FormatException from the order's constructor all leave
 * as RecordStorageException, so a caller has one error to handle for an unusable record.
 */
#include "features/numbers/number_order_record.h"

#include "core/storage/journal_keys.h"
#include "core/storage/record_storage.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

#include <QRegularExpression>

#include <limits>
#include <set>

namespace velquin {

namespace {

constexpr int kMaxRecordLength = 2048;

bool validUserId(const QString& userId) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(userId).hasMatch();
}

NumberOrderRequest makeRequest(const QString& base, qint64 createdAt, const QString& phone, const QString& id,
                               const QString& user, int attempts) {
    try {
        return NumberOrderRequest(base, createdAt, phone, id, user, attempts);
    } catch (const FormatException&) {
        throw RecordStorageException();
    }
}

} // namespace

Json parseJournalRecord(const QString& text, int members) {
    // Checked before parsing, and on the raw text, so trailing blanks count towards the limit.
    if (text.size() > kMaxRecordLength) {
        throw RecordStorageException();
    }
    // A key written twice would hide behind the last one; count them as read.
    int topLevelKeys = 0;
    std::set<std::string> seen;
    bool repeated = false;
    Json record;
    try {
        record = Json::parse(text.toStdString(), [&](int depth, Json::parse_event_t event, Json& parsed) {
            // Depth 1 holds the keys of the outermost object; keys of nested objects come deeper
            // and are not counted.
            if (depth == 1 && event == Json::parse_event_t::key) {
                ++topLevelKeys;
                repeated = repeated || !seen.insert(parsed.get<std::string>()).second;
            }
            return true;
        });
    } catch (const Json::exception&) {
        throw RecordStorageException();
    }
    // For {"a":1,"a":2} size() is 1 while topLevelKeys is 2, so no member count lets a repeated
    // key through.
    if (!record.is_object() || int(record.size()) != members || topLevelKeys != members || repeated) {
        throw RecordStorageException();
    }
    return record;
}

QString numberOrderRecordKey(const QString& apiBaseUrl, const QString& userId) {
    if (!validUserId(userId)) {
        throw RecordStorageException();
    }
    // nlohmann writes "/" as it is, which the key needs.
    const Json pair = Json::array({apiBaseUrl.toStdString(), userId.toStdString()});
    // The array's quotes and comma keep the two parts apart: plain joining would give "ab" with
    // "c" and "a" with "bc" the same key.
    return sha256Hex(QString::fromStdString(pair.dump()));
}

QString encodeNumberOrderRecord(const NumberOrderRequest& r) {
    // OrderedJson keeps the members in the order assigned here. A new member also changes the
    // count of 7 that decodeNumberOrderRecord expects.
    OrderedJson record;
    record["version"] = 1;
    record["api_base_url"] = r.apiBaseUrl().toStdString();
    record["user_id"] = r.userId().toStdString();
    record["request_id"] = r.requestId().toStdString();
    record["phone_number"] = r.phoneNumber().toStdString();
    record["created_at_ms"] = r.createdAt();
    record["attempts"] = r.attempts();
    return QString::fromStdString(record.dump());
}

NumberOrderRequest decodeNumberOrderRecord(const QString& text, const QString& apiBaseUrl,
                                           const QString& userId) {
    const Json record = parseJournalRecord(text, 7);
    // Accepts 1 but not 1.0 or "1". The reference points into record and is valid only as long as
    // record is.
    const auto integer = [&](const char* key) -> const Json& {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer()) {
            throw RecordStorageException();
        }
        return *it;
    };
    const auto text_ = [&](const char* key) {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_string()) {
            throw RecordStorageException();
        }
        return QString::fromStdString(it->get<std::string>());
    };
    const Json& version = integer("version");
    if (version.get<qint64>() != 1 || text_("api_base_url") != apiBaseUrl || text_("user_id") != userId) {
        throw RecordStorageException();
    }
    const Json& created = integer("created_at_ms");
    const Json& attempts = integer("attempts");
    // Non-negative numbers are parsed as unsigned: 9223372036854775808 would turn negative in the
    // conversion to qint64.
    if (created.is_number_unsigned() &&
        created.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        throw RecordStorageException();
    }
    const qint64 attemptCount = attempts.get<qint64>();
    // An attempts value beyond qint64 turns negative in the conversion, 18446744073709551615
    // becoming -1, and fails the lower bound.
    if (attemptCount < 0 || attemptCount > 32) {
        throw RecordStorageException();
    }
    return makeRequest(apiBaseUrl, created.get<qint64>(), text_("phone_number"), text_("request_id"), userId,
                       int(attemptCount));
}

} // namespace velquin
