/*
 * Holds the rules for a number order and for the answer to it. A NumberOrderRequest checks itself
 * on construction and throws for a bad value, and starting() passes through the same checks.
 * NumberOrderResult::fromJson ties an answer to its request and throws unless the ids, status and
 * code fit together; isAcquired and isTerminal then judge that status and code.
 */
#include "core/models/number_order.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QUrl>

namespace velquin {

bool isValidApiBaseUrl(const QString& url) {
    if (url.size() > 512) {
        return false;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    return parsed.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty() && !parsed.hasQuery() &&
           !parsed.hasFragment();
}

NumberOrderRequest::NumberOrderRequest(QString apiBaseUrl, qint64 createdAt, QString phoneNumber,
                                       QString requestId, QString userId, int attempts)
    : apiBaseUrl_(std::move(apiBaseUrl)), userId_(std::move(userId)), requestId_(std::move(requestId)),
      phoneNumber_(std::move(phoneNumber)), createdAt_(createdAt), attempts_(attempts) {
    // The checks read the members because the parameters have been moved from by now. The phone is
    // a plus sign and 8 to 15 digits, the first of them not zero.
    const bool valid = isValidApiBaseUrl(apiBaseUrl_) && wire::fullMatch(u"[A-Za-z0-9_-]{1,128}", userId_) &&
                       isLowerUuidV7(requestId_) && wire::fullMatch(u"\\+[1-9][0-9]{7,14}", phoneNumber_) &&
                       createdAt_ > 0 && attempts_ >= 0 && attempts_ <= 32;
    if (!valid) {
        throw FormatException(QStringLiteral("Invalid original number order"));
    }
}

bool NumberOrderRequest::same(const NumberOrderRequest& other) const {
    return apiBaseUrl_ == other.apiBaseUrl_ && userId_ == other.userId_ && requestId_ == other.requestId_ &&
           phoneNumber_ == other.phoneNumber_ && createdAt_ == other.createdAt_;
}

NumberOrderRequest NumberOrderRequest::starting() const {
    // The constructor enforces the limit: 31 attempts become 32, while 32 would become 33 and
    // throws, leaving this request as it was.
    return NumberOrderRequest(apiBaseUrl_, createdAt_, phoneNumber_, requestId_, userId_, attempts_ + 1);
}

bool NumberOrderResult::isTerminal() const {
    // An acquired order with the code "number_projection_pending" is not terminal, as isAcquired
    // needs an empty code.
    return isAcquired() || status == QLatin1String("cancelled") || status == QLatin1String("failed") ||
           status == QLatin1String("releasing") || status == QLatin1String("released");
}

NumberOrderResult NumberOrderResult::fromJson(const Json& map, const NumberOrderRequest& request) {
    const auto fail = [] {
        return FormatException(QStringLiteral("Unverified original number-order result"));
    };
    // A missing field is an empty optional, which differs from any text, so it fails just like a
    // wrong value.
    if (wire::textAt(map, "request_id") != request.requestId() ||
        wire::textAt(map, "phone_number") != request.phoneNumber()) {
        throw fail();
    }
    const auto purchaseId = wire::textAt(map, "purchase_id");
    if (!purchaseId || !isLowerUuidV7(*purchaseId)) {
        throw fail();
    }
    const auto status = wire::textAt(map, "status");
    static const QStringList statuses = {"pending",  "cancelled", "failed",
                                         "acquired", "releasing", "released"};
    if (!status || !statuses.contains(*status)) {
        throw fail();
    }
    // A missing code and a null code both end up as the empty string.
    QString code;
    if (const Json* c = wire::find(map, "code"); c && !c->is_null()) {
        const auto text = wire::text(c);
        if (!text || text->size() > 128) {
            throw fail();
        }
        code = *text;
    }
    const auto startBefore = wire::utcDateTimeAt(map, "start_before");
    // "replayed" only has to be a boolean; its value is not kept in the result.
    if (!startBefore || !wire::booleanAt(map, "replayed")) {
        throw fail();
    }
    // Pending must carry one of its two codes, so pending without a code is refused. Cancelled and
    // failed take any code that passed the length check above.
    bool agrees = true;
    if (*status == QLatin1String("pending")) {
        agrees = code == QLatin1String("order_preparing") ||
                 code == QLatin1String("provider_reconciliation_required");
    } else if (*status == QLatin1String("acquired")) {
        agrees = code.isEmpty() || code == QLatin1String("number_projection_pending");
    } else if (*status == QLatin1String("releasing") || *status == QLatin1String("released")) {
        agrees = code.isEmpty();
    }
    if (!agrees) {
        throw fail();
    }
    return NumberOrderResult{request, *purchaseId,  *status,
                             code,    *startBefore, wire::utcDateTimeAt(map, "did_next_slot_available_at")};
}

} // namespace velquin
