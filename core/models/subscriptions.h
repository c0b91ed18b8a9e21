#pragma once

// The account's plans as "/me/subscriptions" reports them: one subscription
// per group ("bundle" for the plan, "phone_rental" for the number plan), the
// prepaid wallet, the plan-change capabilities and the account-review flag.
// Every reader is lenient (a bad value reads as its default or as absent),
// except the prepaid wallet, which fails the whole answer.

#include "core/models/billing_catalogue.h"
#include "core/models/billing_json.h"
#include "core/models/billing_reservation.h"
#include "core/models/change_route.h"
#include "core/models/plan_change_platform.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

enum class BillingProvider { stripe, apple, google };
enum class BillingCadence { monthly, yearly };
enum class ChangeAttemptState {
    pendingConfirmation,
    pendingPayment,
    applied,
    failed,
    retired,
    scheduled,
    awaitingPrecondition,
};
enum class ManageMethod {
    storekitManageSheet,
    storeManageUrl,
    playDeepLink,
    stripePortal,
    inApp,
    managedOnOtherPlatform,
};
enum class PaymentIssueKind { billingRetry, pastDue, requiresAction, onHold };
enum class ScheduledChangeKind { plan, cadence, cancel, providerSwitch, priceIncrease, followUp };
enum class OverlapAction { storeManage, cancel, none };

template <> struct BillingEnum<BillingProvider> {
    static constexpr const char* name = "BillingProvider";
    static constexpr std::array<WireMember<BillingProvider>, 3> members{{
        {BillingProvider::stripe, "stripe", "stripe"},
        {BillingProvider::apple, "apple", "apple"},
        {BillingProvider::google, "google", "google"},
    }};
};
template <> struct BillingEnum<BillingCadence> {
    static constexpr const char* name = "BillingCadence";
    static constexpr std::array<WireMember<BillingCadence>, 2> members{{
        {BillingCadence::monthly, "monthly", "monthly"},
        {BillingCadence::yearly, "yearly", "yearly"},
    }};
};
template <> struct BillingEnum<ChangeAttemptState> {
    static constexpr const char* name = "ChangeAttemptState";
    static constexpr std::array<WireMember<ChangeAttemptState>, 7> members{{
        {ChangeAttemptState::pendingConfirmation, "pending_confirmation", "pendingConfirmation"},
        {ChangeAttemptState::pendingPayment, "pending_payment", "pendingPayment"},
        {ChangeAttemptState::applied, "applied", "applied"},
        {ChangeAttemptState::failed, "failed", "failed"},
        {ChangeAttemptState::retired, "retired", "retired"},
        {ChangeAttemptState::scheduled, "scheduled", "scheduled"},
        {ChangeAttemptState::awaitingPrecondition, "awaiting_precondition", "awaitingPrecondition"},
    }};
};
template <> struct BillingEnum<ManageMethod> {
    static constexpr const char* name = "ManageMethod";
    static constexpr std::array<WireMember<ManageMethod>, 6> members{{
        {ManageMethod::storekitManageSheet, "storekit_manage_sheet", "storekitManageSheet"},
        {ManageMethod::storeManageUrl, "store_manage_url", "storeManageUrl"},
        {ManageMethod::playDeepLink, "play_deep_link", "playDeepLink"},
        {ManageMethod::stripePortal, "stripe_portal", "stripePortal"},
        {ManageMethod::inApp, "in_app", "inApp"},
        {ManageMethod::managedOnOtherPlatform, "managed_on_other_platform", "managedOnOtherPlatform"},
    }};
};
template <> struct BillingEnum<PaymentIssueKind> {
    static constexpr const char* name = "PaymentIssueKind";
    static constexpr std::array<WireMember<PaymentIssueKind>, 4> members{{
        {PaymentIssueKind::billingRetry, "billing_retry", "billingRetry"},
        {PaymentIssueKind::pastDue, "past_due", "pastDue"},
        {PaymentIssueKind::requiresAction, "requires_action", "requiresAction"},
        {PaymentIssueKind::onHold, "on_hold", "onHold"},
    }};
};
template <> struct BillingEnum<ScheduledChangeKind> {
    static constexpr const char* name = "ScheduledChangeKind";
    static constexpr std::array<WireMember<ScheduledChangeKind>, 6> members{{
        {ScheduledChangeKind::plan, "plan", "plan"},
        {ScheduledChangeKind::cadence, "cadence", "cadence"},
        {ScheduledChangeKind::cancel, "cancel", "cancel"},
        {ScheduledChangeKind::providerSwitch, "provider_switch", "providerSwitch"},
        {ScheduledChangeKind::priceIncrease, "price_increase", "priceIncrease"},
        {ScheduledChangeKind::followUp, "follow_up", "followUp"},
    }};
};
template <> struct BillingEnum<OverlapAction> {
    static constexpr const char* name = "OverlapAction";
    static constexpr std::array<WireMember<OverlapAction>, 3> members{{
        {OverlapAction::storeManage, "store_manage", "storeManage"},
        {OverlapAction::cancel, "cancel", "cancel"},
        {OverlapAction::none, "none", "none"},
    }};
};

struct PlanTarget {
    std::optional<BillingProvider> provider;
    std::optional<QString> planId;
    std::optional<BillingCadence> cadence;
    std::optional<QString> productId;

    bool operator==(const PlanTarget&) const = default;
    static PlanTarget fromJson(const Json& map);
    static std::optional<PlanTarget> maybe(const Json& value);
    OrderedJson toJson() const;
    bool isFree() const { return planId == QLatin1String("free"); }
};

struct ManageRoute {
    std::optional<BillingProvider> provider;
    std::optional<ManageMethod> method;
    std::optional<QString> subscriptionGroupId;
    std::optional<QString> url;

    bool operator==(const ManageRoute&) const = default;
    static ManageRoute fromJson(const Json& map);
    static std::optional<ManageRoute> maybe(const Json& value);
    OrderedJson toJson() const;
    // The route to use on a platform; on the web the same route.
    ManageRoute forPlatform(PlanChangePlatform platform) const;
};

struct PendingChange {
    std::optional<ScheduledChangeKind> kind;
    std::optional<QString> source;
    std::optional<QString> state;
    std::optional<PlanTarget> target;
    std::optional<Instant> effectiveAt;
    std::optional<ChangeRoute> undo;

    bool operator==(const PendingChange&) const = default;
    static PendingChange fromJson(const Json& map);
    static std::optional<PendingChange> maybe(const Json& value);
    OrderedJson toJson() const;
};

// A plan billed at the same time as another.
struct OverlappingPlan {
    std::optional<BillingProvider> provider;
    std::optional<QString> chainId;
    std::optional<QString> planId;
    std::optional<BillingCadence> cadence;
    std::optional<QString> status;
    std::optional<bool> autoRenewing;
    std::optional<Instant> renewsAt;
    std::optional<Instant> endsAt;
    std::optional<qint64> monthlyCredits;
    std::optional<qint64> creditsRemaining;
    std::optional<OverlapAction> action;
    std::optional<ManageRoute> manage;

    bool operator==(const OverlappingPlan&) const = default;
    static OverlappingPlan fromJson(const Json& map);
    static std::optional<OverlappingPlan> maybe(const Json& value);
    // The objects of an array; fewer than two are no overlap (an empty list).
    static std::vector<OverlappingPlan> parseList(const Json& value);
    OrderedJson toJson() const;
    bool paymentRetried() const { return status == QLatin1String("grace_period"); }
};

struct ChangeInProgress {
    std::optional<QString> attemptId;
    std::optional<ChangeAttemptState> state;
    std::optional<QString> hostedInvoiceUrl;

    bool operator==(const ChangeInProgress&) const = default;
    static ChangeInProgress fromJson(const Json& map);
    static std::optional<ChangeInProgress> maybe(const Json& value);
    OrderedJson toJson() const;
};

struct PaymentIssue {
    std::optional<PaymentIssueKind> kind;
    std::optional<QString> actionUrl;

    bool operator==(const PaymentIssue&) const = default;
    static PaymentIssue fromJson(const Json& map);
    static std::optional<PaymentIssue> maybe(const Json& value);
    OrderedJson toJson() const;
};

// Monthly credits released over the cycle.
struct CreditPace {
    bool paced = false;
    std::optional<qint64> drawableNow;
    std::optional<Instant> unlocksFullyAt;

    bool operator==(const CreditPace&) const = default;
    static CreditPace fromJson(const Json& map);
    static std::optional<CreditPace> maybe(const Json& value);
    OrderedJson toJson() const;
};

// The current billing cycle.
struct CycleSummary {
    std::optional<Instant> windowEnd;
    std::optional<qint64> limit;
    std::optional<qint64> used;
    std::optional<qint64> topUp;
    std::optional<qint64> carry;
    std::optional<qint64> settle;

    bool operator==(const CycleSummary&) const = default;
    static CycleSummary fromJson(const Json& map);
    static std::optional<CycleSummary> maybe(const Json& value);
    OrderedJson toJson() const;
};

// A plan that keeps running until it ends.
struct ContinuingPlan {
    std::optional<BillingProvider> provider;
    std::optional<QString> planId;
    std::optional<BillingCadence> cadence;
    std::optional<Instant> endsAt;
    std::optional<bool> autoRenewing;
    std::optional<qint64> creditsRemaining;

    bool operator==(const ContinuingPlan&) const = default;
    static ContinuingPlan fromJson(const Json& map);
    static std::optional<ContinuingPlan> maybe(const Json& value);
    OrderedJson toJson() const;
};

// One subscription of a group; the group is the key it is held under.
struct ProfileSubscription {
    QString planId;
    QString planName;
    QString renewalDate;
    QString status = QStringLiteral("active");
    qint64 aiMinutesLimit = 0;
    qint64 aiMinutesUsed = 0;
    qint64 recordingMinutesLimit = 0;
    qint64 recordingMinutesUsed = 0;
    qint64 monthlyCreditsLimit = 0;
    qint64 monthlyCreditsUsed = 0;
    qint64 topupCreditsBalance = 0;
    qint64 didLineLimit = 0;
    bool aiChatEnabled = false;
    QString billingPeriod = QStringLiteral("monthly");
    std::optional<QString> pendingPlanId;
    // An older-form date is held as its ISO date ("2026-03-05").
    std::optional<QString> pendingEffectiveDate;
    // "stripe", "apple" or "google".
    QString platform;
    // Held as sent.
    std::optional<QString> expiresAt;
    bool manageable = true;
    QString managementMessage;
    std::optional<bool> autoRenewing;
    std::optional<Instant> currentPeriodStart;
    std::optional<Instant> renewsAt;
    std::optional<Instant> endsAt;
    std::optional<Instant> graceUntil;
    std::optional<PendingChange> pendingChange;
    std::optional<ChangeInProgress> changeInProgress;
    std::optional<ContinuingPlan> continuing;
    std::vector<OverlappingPlan> overlappingPlans;
    std::optional<CycleSummary> cycle;
    std::optional<CreditPace> creditPace;
    std::optional<PaymentIssue> paymentIssue;
    std::optional<ManageRoute> manage;
    std::optional<bool> manageableHere;

    bool operator==(const ProfileSubscription&) const = default;

    static ProfileSubscription fromJson(const Json& map);
    OrderedJson toJson() const;

    // "active" and "grace_period" are; a cancelled one is until "expires_at"
    // (also when that is missing or does not parse); letter case matters.
    bool isEntitledAt(const QDateTime& time) const;
    // Empty, "free" or "ai_talk_free", trimmed, in any letter case.
    bool isFreePlan() const;
    bool isCancelled() const;
    bool hasPendingChange() const { return pendingPlanId && !pendingPlanId->isEmpty(); }
    // "pending_effective_date", else the pending change's "effective_at".
    std::optional<Instant> pendingEffectiveAt() const;
    // Of two or more overlapping plans that the test accepts: the most monthly
    // credits, then the most numbers; the earlier plan on a full tie.
    std::optional<OverlappingPlan>
    highestCoveringPlan(const std::function<bool(const OverlappingPlan&)>& test) const;
};

// The number of rented numbers a plan id names: "phone_rental" 1,
// "phone_rental_3" 3, anything else 0 (the id lower-cased first).
qint64 numberPlanCount(const QString& planId);
// The rented-number slots of a number plan id, trimmed and in any case:
// "phone_rental" 1, "phone_rental_3" 3; none for any other id and for a
// count too long for 64 bits.
std::optional<qint64> phoneRentalCountOf(const QString& planId);

struct SubscriptionsData {
    // In the order the groups first appear.
    std::vector<std::pair<QString, ProfileSubscription>> subscriptions;
    QString name;
    QString model = QStringLiteral("none");
    qint64 topupCreditsBalance = 0;
    std::optional<BillingWallet> billingWallet;
    qint64 planChangeApi = 0;
    bool accountReviewRequired = false;
    PlanChangeCapabilities planChangeCapabilities;

    // Throws when "billing_wallet" is present and not a valid wallet
    // (JsonTypeError for a non-object, FormatException for a bad snapshot).
    static SubscriptionsData fromJson(const Json& map);
    // The answer to read on a platform; on the web the answer itself.
    static Json jsonForPlatform(const Json& answer, PlanChangePlatform platform);

    const ProfileSubscription* subscription(const QString& group) const;
    // The group's subscription when it is entitled at now.
    std::optional<ProfileSubscription> entitled(const QString& group, const QDateTime& now) const;
    std::optional<ProfileSubscription> entitled(const QString& group) const;
    bool hasEntitledPaidPlan() const;
    // The lower-cased plan id of the entitled "bundle" subscription, else "free".
    QString currentPlanId(const QDateTime& time) const;
};

} // namespace velquin
