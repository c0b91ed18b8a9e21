/*
 * Turns an HTTP status and a JSON error body into one refusal record, then maps that record to a
 * button label and an in-app location. Both fromError overloads end in fromStatusCode, which picks
 * a row of the constant table kKinds and afterwards reads the extra fields that belong to the
 * chosen kind. The two functions at the end take a status and a code without a reason and build no
 * record. Input that names no refusal gives an empty optional or false.
 */
#include "core/models/prepaid_refusal.h"

#include "core/api/http_types.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"

#include <cmath>

namespace velquin {

namespace {

// Status and code must both match a row. Four rows share 409 and "funds_reserved", so only the
// reason tells them apart.
struct KindRow {
    PrepaidRefusalKind kind;
    int status;
    const char* code;
    const char* reason; // nullptr: the kind has no reason
};

// In matching order.
constexpr KindRow kKinds[] = {
    {PrepaidRefusalKind::insufficientCredits, 402, "insufficient_credits", nullptr},
    {PrepaidRefusalKind::creditsPaced, 402, "credits_paced", nullptr},
    {PrepaidRefusalKind::unpaidUsageLimit, 402, "unpaid_usage_limit", nullptr},
    {PrepaidRefusalKind::fundsReserved, 409, "funds_reserved", nullptr},
    {PrepaidRefusalKind::creditsHeld, 409, "funds_reserved", "credits_held"},
    {PrepaidRefusalKind::concurrencyLimit, 409, "funds_reserved", "concurrency_limit"},
    {PrepaidRefusalKind::peerBusy, 409, "funds_reserved", "peer_busy"},
    {PrepaidRefusalKind::pricingUnavailable, 503, "pricing_unavailable", nullptr},
    {PrepaidRefusalKind::billingUnavailable, 503, "billing_unavailable", nullptr},
    {PrepaidRefusalKind::clientUpdateRequired, 426, "upgrade_required", nullptr},
};

// Takes an integer or a float with a whole value: 3 and 3.0 both give 3, while 3.5, 0, 1001 and
// the text "3" give none.
std::optional<int> readLimit(const Json& v) {
    double d = 0;
    if (v.is_number_integer()) {
        // An unsigned value beyond the signed range wraps to a negative one here, which the range
        // check below rejects.
        d = static_cast<double>(v.get<qint64>());
    } else if (v.is_number_float()) {
        d = v.get<double>();
        if (!std::isfinite(d) || d != std::round(d)) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // The range is checked before the cast, so the conversion to int cannot overflow.
    if (d < 1 || d > 1000) {
        return std::nullopt;
    }
    return static_cast<int>(d);
}

std::optional<QDateTime> readMoment(const Json& v) {
    if (!v.is_string()) {
        return std::nullopt;
    }
    // Qt reads a text without an offset as local time, so the conversion to UTC below shifts it by
    // the device's offset.
    const QDateTime parsed = QDateTime::fromString(qstr(v.get<std::string>()).trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toUTC();
}

} // namespace

std::optional<PrepaidRefusal> PrepaidRefusal::fromStatusCode(int status, const QString& code,
                                                             const Json& reason, const Json& limit,
                                                             const Json& raisable, const Json& availableAt) {
    const QString reasonText = reason.is_string() ? qstr(reason.get<std::string>()) : QString();
    std::optional<PrepaidRefusalKind> chosen;
    // A row without a reason is only remembered, because a later row may match the reason too.
    // With 409, "funds_reserved" and "peer_busy", fundsReserved is noted first, then the peerBusy
    // row replaces it and ends the loop. With an unknown reason, fundsReserved stays.
    for (const KindRow& row : kKinds) {
        if (row.status != status || code != QLatin1String(row.code)) {
            continue;
        }
        if (row.reason) {
            if (reason.is_string() && reasonText == QLatin1String(row.reason)) {
                chosen = row.kind;
                break;
            }
        } else if (!chosen) {
            chosen = row.kind;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    // The values follow the declaration order of the struct's fields, so reordering those fields
    // means changing this line.
    PrepaidRefusal refusal{*chosen, std::nullopt, false, std::nullopt, Clock::instance().now().toLocalTime()};
    // For any other kind a limit or raisable that was passed in is ignored. A raisable that is
    // missing or not a boolean counts as false.
    if (*chosen == PrepaidRefusalKind::concurrencyLimit) {
        refusal.limit = readLimit(limit);
        refusal.raisable = raisable.is_boolean() && raisable.get<bool>();
    }
    // An unreadable moment leaves availableAt empty but keeps the refusal.
    if (*chosen == PrepaidRefusalKind::creditsPaced || *chosen == PrepaidRefusalKind::unpaidUsageLimit) {
        refusal.availableAt = readMoment(availableAt);
    }
    return refusal;
}

std::optional<PrepaidRefusal> PrepaidRefusal::fromError(const http::HttpFailure& failure) {
    const Json* body = failure.jsonObjectBody();
    if (!body) {
        return std::nullopt;
    }
    // An absent field and a null one look alike to the readers. The contains check must stay,
    // since reading a missing key of a const JSON object is undefined.
    auto field = [&](const char* name) -> Json {
        return body->contains(name) ? (*body)[name] : Json(nullptr);
    };
    const Json code = field("code");
    if (!code.is_string()) {
        return std::nullopt;
    }
    return fromStatusCode(failure.statusCode(), qstr(code.get<std::string>()), field("reason"),
                          field("limit"), field("raisable"), field("available_at"));
}

std::optional<PrepaidRefusal> PrepaidRefusal::fromError(std::exception_ptr error) {
    if (!error) {
        return std::nullopt;
    }
    // The type behind an exception_ptr can only be learned by rethrowing it, and rethrowing a null
    // pointer is undefined, hence the check above.
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        return fromError(failure);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> PrepaidRefusal::actionLabel(const AppLocalizations& l10n) const {
    // There is no default case, so a compiler can warn when a new kind lacks a label.
    switch (kind) {
    case PrepaidRefusalKind::insufficientCredits:
    case PrepaidRefusalKind::creditsPaced:
    case PrepaidRefusalKind::unpaidUsageLimit:
    case PrepaidRefusalKind::creditsHeld:
        return l10n.prepaidRefusalAddCredits();
    case PrepaidRefusalKind::concurrencyLimit:
        // A bigger plan helps unless the limit is known and already the highest.
        if (!limit || raisable) {
            return l10n.prepaidRefusalViewPlans();
        }
        return std::nullopt;
    case PrepaidRefusalKind::pricingUnavailable:
    case PrepaidRefusalKind::billingUnavailable:
        return l10n.prepaidViewCredits();
    case PrepaidRefusalKind::fundsReserved:
    case PrepaidRefusalKind::peerBusy:
    case PrepaidRefusalKind::clientUpdateRequired:
        return std::nullopt;
    }
    return std::nullopt;
}

QString prepaidRefusalLocation(const PrepaidRefusal& refusal) {
    switch (refusal.kind) {
    case PrepaidRefusalKind::insufficientCredits:
    case PrepaidRefusalKind::creditsPaced:
    case PrepaidRefusalKind::unpaidUsageLimit:
    case PrepaidRefusalKind::creditsHeld:
        return QStringLiteral("/profile?tab=1&buy=credits");
    // A kind added later lands on the plain tab until it gets a case above.
    default:
        return QStringLiteral("/profile?tab=1");
    }
}

bool callStartErrorNeedsOwnMessage(std::exception_ptr error) {
    return !PrepaidRefusal::fromError(std::move(error)).has_value();
}

std::optional<PrepaidRefusalKind> prepaidRefusalKindFor(int status, const Json& code) {
    if (!code.is_string()) {
        return std::nullopt;
    }
    const auto& c = code.get_ref<const std::string&>();
    if (status == 402 && c == "insufficient_credits") {
        return PrepaidRefusalKind::insufficientCredits;
    }
    if (status == 409 && c == "funds_reserved") {
        return PrepaidRefusalKind::fundsReserved;
    }
    if (status == 503 && c == "pricing_unavailable") {
        return PrepaidRefusalKind::pricingUnavailable;
    }
    return std::nullopt;
}

bool isDefinitivePreAdmissionRefusal(int status, const Json& body,
                                     const std::set<PrepaidRefusalKind>& kinds) {
    if (!body.is_object()) {
        return false;
    }
    // The presence of a key is enough, whatever its value: {"message_id": null} already gives
    // false. "status" is a key of the body here, not the HTTP status.
    for (const char* key :
         {"message_id", "request_id", "reservation_id", "status", "job_id", "purchase_id"}) {
        if (body.contains(key)) {
            return false;
        }
    }
    const auto it = body.find("code");
    if (it == body.end()) {
        return false;
    }
    const auto kind = prepaidRefusalKindFor(status, *it);
    // An empty set of kinds therefore gives false for every body.
    return kind && kinds.count(*kind) > 0;
}

} // namespace velquin
