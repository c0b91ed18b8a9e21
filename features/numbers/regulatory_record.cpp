/*
 * Turns a regulatory request into journal text and back, and derives the key it is filed under.
 * Base URL, user and country make up the key and are repeated inside the text, so decoding can
 * tell a record of another owner from its own. Decoding is strict: a missing member, a wrong type
 * or a count out of range ends in RecordStorageException, not in a partly filled request.
 */
#include "features/numbers/regulatory_record.h"

#include "core/storage/journal_keys.h"
#include "core/storage/record_storage.h"
#include "core/utils/canonical_json.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "features/numbers/number_order_record.h"

#include <QStringList>

#include <limits>

namespace velquin {

namespace {

constexpr int kMaxAttempts = 32;

// A value the request's constructor refuses with FormatException is reported as a storage error,
// so a damaged record has one error type however it is damaged.
RegulatoryRequest makeRequest(const QString& base, const QString& country, qint64 createdAt,
                              const QString& digest, const QString& id, const QString& user, int attempts) {
    try {
        return RegulatoryRequest(base, country, createdAt, digest, id, user, attempts);
    } catch (const FormatException&) {
        throw RecordStorageException();
    }
}

} // namespace

bool sameRegulatoryRequest(const RegulatoryRequest& a, const RegulatoryRequest& b) {
    // With attempts left out, a copy taken at 0 attempts still matches the stored request after a
    // start has raised it to 1.
    return a.apiBaseUrl() == b.apiBaseUrl() && a.userId() == b.userId() && a.requestId() == b.requestId() &&
           a.country() == b.country() && a.inputDigest() == b.inputDigest() && a.createdAt() == b.createdAt();
}

QString regulatoryRecordKey(const QString& apiBaseUrl, const QString& userId, const QString& country) {
    // Quoting each part keeps the borders visible: "a,b" with "c" and "a" with "b,c" give
    // different texts.
    const QString text = QLatin1Char('[') + canonicalJsonString(apiBaseUrl) + QLatin1Char(',') +
                         canonicalJsonString(userId) + QLatin1Char(',') + canonicalJsonString(country) +
                         QLatin1Char(']');
    return sha256Hex(text);
}

QString encodeRegulatoryRecord(const RegulatoryRequest& r) {
    // The value goes in as it is, so text must already be quoted and escaped, while numbers stay
    // bare: "version" with 1 gives "version":1.
    const auto member = [](const char* name, const QString& value) {
        return QLatin1Char('"') + QLatin1String(name) + QStringLiteral("\":") + value;
    };
    QStringList members{member("version", QStringLiteral("1")),
                        member("api_base_url", canonicalJsonString(r.apiBaseUrl())),
                        member("user_id", canonicalJsonString(r.userId())),
                        member("request_id", canonicalJsonString(r.requestId())),
                        member("country", canonicalJsonString(r.country())),
                        member("input_digest", canonicalJsonString(r.inputDigest())),
                        member("created_at_ms", QString::number(r.createdAt())),
                        member("attempts", QString::number(r.attempts()))};
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

RegulatoryRequest decodeRegulatoryRecord(const QString& text, const QString& apiBaseUrl,
                                         const QString& userId, const QString& country) {
    const Json record = parseJournalRecord(text, 8);
    // An unsigned value above 9223372036854775807 is refused before the conversion, which could
    // otherwise turn it negative. 1.0 is a float, not an integer, and is refused too.
    const auto integer = [&](const char* name) -> qint64 {
        const auto it = record.find(name);
        if (it == record.end() || !it->is_number_integer() ||
            (it->is_number_unsigned() && it->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))) {
            throw RecordStorageException();
        }
        return it->get<qint64>();
    };
    const auto textAt = [&](const char* name) {
        const auto it = record.find(name);
        if (it == record.end() || !it->is_string()) {
            throw RecordStorageException();
        }
        return QString::fromStdString(it->get<std::string>());
    };
    if (integer("version") != 1 || textAt("api_base_url") != apiBaseUrl || textAt("user_id") != userId ||
        textAt("country") != country) {
        throw RecordStorageException();
    }
    const qint64 attempts = integer("attempts");
    // 32 still decodes and 33 does not; the narrowing to int below relies on this range.
    if (attempts < 0 || attempts > kMaxAttempts) {
        throw RecordStorageException();
    }
    return makeRequest(apiBaseUrl, country, integer("created_at_ms"), textAt("input_digest"),
                       textAt("request_id"), userId, int(attempts));
}

} // namespace velquin
