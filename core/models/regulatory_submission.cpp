/*
 * Guards both ends of a regulatory submission: what is recorded as the request and what is
 * accepted as the service's answer. The digest function reduces the form input to a hash in the
 * shape the request constructor demands, and fromJson measures an answer against that request
 * before a result exists. A check that fails throws FormatException, so no half-checked request or
 * result gets out.
 */
#include "core/models/regulatory_submission.h"

#include "core/models/number_order.h"
#include "core/utils/canonical_json.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace velquin {

RegulatoryRequest::RegulatoryRequest(QString apiBaseUrl, QString country, qint64 createdAt,
                                     QString inputDigest, QString requestId, QString userId, int attempts)
    : apiBaseUrl_(std::move(apiBaseUrl)), userId_(std::move(userId)), requestId_(std::move(requestId)),
      country_(std::move(country)), inputDigest_(std::move(inputDigest)), createdAt_(createdAt),
      attempts_(attempts) {
    // The checks read the members because the parameters have already been moved from. Attempts
    // run from 0 to 32, so 33 is refused.
    const bool valid = isValidApiBaseUrl(apiBaseUrl_) && wire::fullMatch(u"[A-Za-z0-9_-]{1,128}", userId_) &&
                       isLowerUuidV7(requestId_) && wire::fullMatch(u"[A-Z]{2}", country_) &&
                       wire::fullMatch(u"[0-9a-f]{64}", inputDigest_) && createdAt_ > 0 && attempts_ >= 0 &&
                       attempts_ <= 32;
    if (!valid) {
        throw FormatException(QStringLiteral("Invalid original regulatory submission"));
    }
}

QString regulatoryInputDigest(const QString& country, const Json& values) {
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid regulatory input")); };
    if (!values.is_array() || values.empty() || values.size() > 32) {
        throw invalid();
    }
    std::vector<std::pair<QString, QString>> entries;
    QSet<QString> ids;
    for (const Json& v : values) {
        // Exactly two keys here, with both names found below, rules out extra keys that the digest
        // would silently leave out.
        if (!v.is_object() || v.size() != 2) {
            throw invalid();
        }
        const auto id = wire::textAt(v, "requirement_id");
        const auto value = wire::textAt(v, "field_value");
        // Ids must be unique because the sort below compares ids alone; two equal ones would have
        // no fixed order, and the same input could hash differently.
        if (!id || !value || id->isEmpty() || value->isEmpty() || ids.contains(*id)) {
            throw invalid();
        }
        ids.insert(*id);
        entries.emplace_back(*id, *value);
    }
    // Makes the digest independent of the order in which the entries were given. QString's
    // operator< goes by code unit, not by locale.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Key order is part of the digest: "country" then "values"; each entry id then value.
    QStringList items;
    for (const auto& [id, value] : entries) {
        items << QStringLiteral("{\"requirement_id\":") + canonicalJsonString(id) +
                     QStringLiteral(",\"field_value\":") + canonicalJsonString(value) + QLatin1Char('}');
    }
    const QByteArray text =
        (QStringLiteral("{\"country\":") + canonicalJsonString(country) + QStringLiteral(",\"values\":[") +
         items.join(QLatin1Char(',')) + QStringLiteral("]}"))
            .toUtf8();
    // The limit counts UTF-8 bytes, not characters; exactly 65536 still passes.
    if (text.size() > 65536) {
        throw FormatException(QStringLiteral("Regulatory input too large"));
    }
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// "completed" with status "unknown" is not final, because no verdict has been reported yet.
bool RegulatoryResult::isTerminal() const {
    return operation == QLatin1String("cancelled") ||
           (operation == QLatin1String("completed") && status != QLatin1String("unknown"));
}

RegulatoryResult RegulatoryResult::fromJson(const Json& map, const RegulatoryRequest& request) {
    const auto fail = [] { return FormatException(QStringLiteral("Unverified regulatory result")); };
    // A missing key gives an empty optional, which differs from any text, so it fails here just
    // like an answer about another request.
    if (wire::textAt(map, "request_id") != request.requestId() ||
        wire::textAt(map, "country") != request.country()) {
        throw fail();
    }
    const auto type = wire::textAt(map, "phone_number_type");
    if (!type || type->isEmpty()) {
        throw fail();
    }
    static const QStringList operations = {"prepared", "creating",   "created",   "submitting",
                                           "accepted", "publishing", "completed", "cancelled"};
    const auto operation = wire::textAt(map, "operation");
    const auto status = wire::textAt(map, "status");
    if (!operation || !operations.contains(*operation) || !status) {
        throw fail();
    }
    static const QStringList verdicts = {"unapproved", "pending-approval", "approved",
                                         "declined",   "expired",          "unknown"};
    const QString& op = *operation;
    const QString& st = *status;
    // Outside "completed" and "cancelled" a status has to be "unknown", except that "created" may
    // also be "unapproved". So "submitting" with "unknown" passes, while "submitting" with
    // "approved" throws.
    const bool paired = (op == QLatin1String("cancelled") && st == QLatin1String("cancelled")) ||
                        (op == QLatin1String("completed") && verdicts.contains(st)) ||
                        (op == QLatin1String("created") && st == QLatin1String("unapproved")) ||
                        (op != QLatin1String("completed") && op != QLatin1String("cancelled") &&
                         st == QLatin1String("unknown"));
    if (!paired) {
        throw fail();
    }
    // A real verdict needs a readable update time as evidence, though the time itself is not kept;
    // "completed" with "unknown" passes without one.
    if (op == QLatin1String("completed") && st != QLatin1String("unknown") &&
        !wire::utcDateTimeAt(map, "updated_at")) {
        throw FormatException(QStringLiteral("Missing submission evidence"));
    }
    return RegulatoryResult{request, op, st};
}

} // namespace velquin
