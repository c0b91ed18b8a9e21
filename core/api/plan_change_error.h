#pragma once

// The refusals of the plan-change endpoints, told apart by HTTP status and
// the body's "code" together: a known code with another status (a 400
// "preview_expired") is no known refusal.

#include "core/models/billing_json.h"

#include <exception>
#include <optional>
#include <string>

namespace velquin {

// In this order; the billing texts word them by ranges of it.
enum class PlanChangeErrorCode {
    previewChanged,
    previewExpired,
    planChangeInProgress,
    changeLimitReached,
    planChangeSettling,
    chooseNumbersToKeep,
    upgradeAtRenewalOnly,
    intervalChangeWouldClip,
    storeAutoRenewOn,
    paymentRecoveryRequired,
    subscriptionChanged,
    acknowledgementPending,
    creditsPaced,
    accountReviewRequired,
    managedOnOtherPlatform,
    sandboxPurchaseNotAllowed,
    billingRateLimited,
    retry,
};

template <> struct BillingEnum<PlanChangeErrorCode> {
    static constexpr const char* name = "PlanChangeErrorCode";
    static constexpr std::array<WireMember<PlanChangeErrorCode>, 18> members{{
        {PlanChangeErrorCode::previewChanged, "preview_changed", "previewChanged"},
        {PlanChangeErrorCode::previewExpired, "preview_expired", "previewExpired"},
        {PlanChangeErrorCode::planChangeInProgress, "plan_change_in_progress", "planChangeInProgress"},
        {PlanChangeErrorCode::changeLimitReached, "change_limit_reached", "changeLimitReached"},
        {PlanChangeErrorCode::planChangeSettling, "plan_change_settling", "planChangeSettling"},
        {PlanChangeErrorCode::chooseNumbersToKeep, "choose_numbers_to_keep", "chooseNumbersToKeep"},
        {PlanChangeErrorCode::upgradeAtRenewalOnly, "upgrade_at_renewal_only", "upgradeAtRenewalOnly"},
        {PlanChangeErrorCode::intervalChangeWouldClip, "interval_change_would_clip",
         "intervalChangeWouldClip"},
        {PlanChangeErrorCode::storeAutoRenewOn, "store_auto_renew_on", "storeAutoRenewOn"},
        {PlanChangeErrorCode::paymentRecoveryRequired, "payment_recovery_required",
         "paymentRecoveryRequired"},
        {PlanChangeErrorCode::subscriptionChanged, "subscription_changed", "subscriptionChanged"},
        {PlanChangeErrorCode::acknowledgementPending, "acknowledgement_pending", "acknowledgementPending"},
        {PlanChangeErrorCode::creditsPaced, "credits_paced", "creditsPaced"},
        {PlanChangeErrorCode::accountReviewRequired, "account_review_required", "accountReviewRequired"},
        {PlanChangeErrorCode::managedOnOtherPlatform, "managed_on_other_platform", "managedOnOtherPlatform"},
        {PlanChangeErrorCode::sandboxPurchaseNotAllowed, "sandbox_purchase_not_allowed",
         "sandboxPurchaseNotAllowed"},
        {PlanChangeErrorCode::billingRateLimited, "billing_rate_limited", "billingRateLimited"},
        {PlanChangeErrorCode::retry, "retry", "retry"},
    }};
};

// The HTTP status a refusal comes with.
int planChangeErrorStatus(PlanChangeErrorCode code);
// The first refusal whose status and wire code both equal the answer's.
std::optional<PlanChangeErrorCode> matchPlanChangeError(std::optional<int> status,
                                                        const std::optional<QString>& rawCode);

class PlanChangeApiException : public std::exception {
public:
    PlanChangeApiException(std::optional<PlanChangeErrorCode> code, std::optional<int> status,
                           std::optional<QString> rawCode);
    // From a refused answer: the body's "code" (a non-empty text) matched with the status.
    static PlanChangeApiException fromResponse(std::optional<int> status, const Json& body);

    const std::optional<PlanChangeErrorCode>& code() const { return code_; }
    const std::optional<int>& status() const { return status_; }
    const std::optional<QString>& rawCode() const { return rawCode_; }
    // "PlanChangeApiException(preview_expired, status: 409)", "null" for an absent part.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::optional<PlanChangeErrorCode> code_;
    std::optional<int> status_;
    std::optional<QString> rawCode_;
    std::string what_;
};

} // namespace velquin
