/*
 * Decides whether a refused plan change is one the program knows. fromResponse reads the body's
 * code, matchPlanChangeError looks for a member whose status and wire name both fit, and the
 * exception keeps the raw code and status even when none does.
 */
#include "core/api/plan_change_error.h"

namespace velquin {

int planChangeErrorStatus(PlanChangeErrorCode code) {
    switch (code) {
    case PlanChangeErrorCode::creditsPaced:
        return 402;
    case PlanChangeErrorCode::accountReviewRequired:
    case PlanChangeErrorCode::managedOnOtherPlatform:
    case PlanChangeErrorCode::sandboxPurchaseNotAllowed:
        return 403;
    case PlanChangeErrorCode::billingRateLimited:
        return 429;
    case PlanChangeErrorCode::retry:
        return 503;
    // Twelve codes share this answer. A newly added code also lands here without a compiler
    // warning, so one with another status needs its own case.
    default:
        return 409;
    }
}

std::optional<PlanChangeErrorCode> matchPlanChangeError(std::optional<int> status,
                                                        const std::optional<QString>& rawCode) {
    if (!status || !rawCode) {
        return std::nullopt;
    }
    for (const auto& m : BillingEnum<PlanChangeErrorCode>::members) {
        // For example, credits_paced with 403 finds nothing, since its status is 402.
        if (planChangeErrorStatus(m.value) == *status && wireName(m.value) == *rawCode) {
            return m.value;
        }
    }
    return std::nullopt;
}

// what_ is built from toString, which reads the other three members, so it must stay declared
// after them.
PlanChangeApiException::PlanChangeApiException(std::optional<PlanChangeErrorCode> code,
                                               std::optional<int> status, std::optional<QString> rawCode)
    : code_(code), status_(status), rawCode_(std::move(rawCode)), what_(toString().toStdString()) {}

PlanChangeApiException PlanChangeApiException::fromResponse(std::optional<int> status, const Json& body) {
    const auto map = BillingJson::map(body);
    const std::optional<QString> raw = map ? BillingJson::string(wire::valueAt(*map, "code")) : std::nullopt;
    return PlanChangeApiException(matchPlanChangeError(status, raw), status, raw);
}

QString PlanChangeApiException::toString() const {
    const QString codeText = code_ ? wireName(*code_) : rawCode_.value_or(QStringLiteral("null"));
    const QString statusText = status_ ? QString::number(*status_) : QStringLiteral("null");
    return QStringLiteral("PlanChangeApiException(%1, status: %2)").arg(codeText, statusText);
}

} // namespace velquin
