#pragma once

// The records of a plan change as the service exchanges them: the change
// options of a plan group, the preview (a priced quote) and its request, the
// confirmation request, the keep-numbers answer, the subscription-change
// event, the candidates of numbers to keep and the current plan as the plan
// tiles see it. Readers never fail on a missing or mistyped value (only a
// preview without a quote id does); writers keep each table's key order and
// leave out absent values. The change results are in change_result.h.

#include "core/models/billing_json.h"
#include "core/models/plan_change_platform.h"
#include "core/models/subscriptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {

enum class ChangeAction {
    upgradeNow,
    schedule,
    cancel,
    switchProvider,
    storePurchase,
    storeManage,
    unavailable
};
enum class ChangeTiming { immediate, periodEnd };
enum class ChangeShape { keepAnchor, reset, paidThrough, rebind };
enum class PreviewMode { now, atRenewal };
enum class PreconditionKind { storeAutoRenewOff };
enum class PreviewWarning {
    overuseDeduction,
    yearlyMonthlyCreditsLower,
    storeRenewalMustBeOff,
    paysTwoProvidersUntil,
    numbersReleasedAtRenewal,
    numberCoverageChanges,
    playDowngradeNewToken,
};
enum class SubscriptionChangeAction {
    changeApplied,
    changePendingPayment,
    changeFailed,
    changeScheduled,
    changeCleared,
    preconditionSatisfied,
    doubleBillingWarning,
};
// What a plan card's button does; named only in its accessibility identifier.
enum class PlanCardAction {
    buy,
    upgrade,
    downgrade,
    switchCadence,
    current,
    scheduled,
    upgradeNow,
    switchAtRenewal,
    switchNow,
    cancel,
    managedInStore,
    managedOnWeb,
    unavailable,
};

template <> struct BillingEnum<ChangeAction> {
    static constexpr const char* name = "ChangeAction";
    static constexpr std::array<WireMember<ChangeAction>, 7> members{{
        {ChangeAction::upgradeNow, "upgrade_now", "upgradeNow"},
        {ChangeAction::schedule, "schedule", "schedule"},
        {ChangeAction::cancel, "cancel", "cancel"},
        {ChangeAction::switchProvider, "switch_provider", "switchProvider"},
        {ChangeAction::storePurchase, "store_purchase", "storePurchase"},
        {ChangeAction::storeManage, "store_manage", "storeManage"},
        {ChangeAction::unavailable, "unavailable", "unavailable"},
    }};
};
template <> struct BillingEnum<ChangeTiming> {
    static constexpr const char* name = "ChangeTiming";
    static constexpr std::array<WireMember<ChangeTiming>, 2> members{{
        {ChangeTiming::immediate, "immediate", "immediate"},
        {ChangeTiming::periodEnd, "period_end", "periodEnd"},
    }};
};
template <> struct BillingEnum<ChangeShape> {
    static constexpr const char* name = "ChangeShape";
    static constexpr std::array<WireMember<ChangeShape>, 4> members{{
        {ChangeShape::keepAnchor, "keep_anchor", "keepAnchor"},
        {ChangeShape::reset, "reset", "reset"},
        {ChangeShape::paidThrough, "paid_through", "paidThrough"},
        {ChangeShape::rebind, "rebind", "rebind"},
    }};
};
template <> struct BillingEnum<PreviewMode> {
    static constexpr const char* name = "PreviewMode";
    static constexpr std::array<WireMember<PreviewMode>, 2> members{{
        {PreviewMode::now, "now", "now"},
        {PreviewMode::atRenewal, "at_renewal", "atRenewal"},
    }};
};
template <> struct BillingEnum<PreconditionKind> {
    static constexpr const char* name = "PreconditionKind";
    static constexpr std::array<WireMember<PreconditionKind>, 1> members{{
        {PreconditionKind::storeAutoRenewOff, "store_auto_renew_off", "storeAutoRenewOff"},
    }};
};
template <> struct BillingEnum<PreviewWarning> {
    static constexpr const char* name = "PreviewWarning";
    static constexpr std::array<WireMember<PreviewWarning>, 7> members{{
        {PreviewWarning::overuseDeduction, "overuse_deduction", "overuseDeduction"},
        {PreviewWarning::yearlyMonthlyCreditsLower, "yearly_monthly_credits_lower",
         "yearlyMonthlyCreditsLower"},
        {PreviewWarning::storeRenewalMustBeOff, "store_renewal_must_be_off", "storeRenewalMustBeOff"},
        {PreviewWarning::paysTwoProvidersUntil, "pays_two_providers_until", "paysTwoProvidersUntil"},
        {PreviewWarning::numbersReleasedAtRenewal, "numbers_released_at_renewal", "numbersReleasedAtRenewal"},
        {PreviewWarning::numberCoverageChanges, "number_coverage_changes", "numberCoverageChanges"},
        {PreviewWarning::playDowngradeNewToken, "play_downgrade_new_token", "playDowngradeNewToken"},
    }};
};
template <> struct BillingEnum<SubscriptionChangeAction> {
    static constexpr const char* name = "SubscriptionChangeAction";
    static constexpr std::array<WireMember<SubscriptionChangeAction>, 7> members{{
        {SubscriptionChangeAction::changeApplied, "change_applied", "changeApplied"},
        {SubscriptionChangeAction::changePendingPayment, "change_pending_payment", "changePendingPayment"},
        {SubscriptionChangeAction::changeFailed, "change_failed", "changeFailed"},
        {SubscriptionChangeAction::changeScheduled, "change_scheduled", "changeScheduled"},
        {SubscriptionChangeAction::changeCleared, "change_cleared", "changeCleared"},
        {SubscriptionChangeAction::preconditionSatisfied, "precondition_satisfied", "preconditionSatisfied"},
        {SubscriptionChangeAction::doubleBillingWarning, "double_billing_warning", "doubleBillingWarning"},
    }};
};
template <> struct BillingEnum<PlanCardAction> {
    static constexpr const char* name = "PlanCardAction";
    static constexpr std::array<WireMember<PlanCardAction>, 13> members{{
        {PlanCardAction::buy, "buy", "buy"},
        {PlanCardAction::upgrade, "upgrade", "upgrade"},
        {PlanCardAction::downgrade, "downgrade", "downgrade"},
        {PlanCardAction::switchCadence, "switch_cadence", "switchCadence"},
        {PlanCardAction::current, "current", "current"},
        {PlanCardAction::scheduled, "scheduled", "scheduled"},
        {PlanCardAction::upgradeNow, "upgrade_now", "upgradeNow"},
        {PlanCardAction::switchAtRenewal, "switch_at_renewal", "switchAtRenewal"},
        {PlanCardAction::switchNow, "switch_now", "switchNow"},
        {PlanCardAction::cancel, "cancel", "cancel"},
        {PlanCardAction::managedInStore, "managed_in_store", "managedInStore"},
        {PlanCardAction::managedOnWeb, "managed_on_web", "managedOnWeb"},
        {PlanCardAction::unavailable, "unavailable", "unavailable"},
    }};
};

// ---- change options -----------------------------------------------------------

// The group's current plan as the change options report it.
struct ChangeCurrent {
    std::optional<BillingProvider> provider;
    std::optional<QString> planId;
    std::optional<BillingCadence> cadence;
    std::optional<QString> status;
    std::optional<Instant> periodEnd;
    std::optional<bool> autoRenewing;
    std::optional<bool> manageableHere;

    bool operator==(const ChangeCurrent&) const = default;
    static ChangeCurrent fromJson(const Json& map);
    OrderedJson toJson() const;
};

// Another timing at which the same change is possible.
struct ChangeAlternative {
    std::optional<ChangeTiming> timing;
    std::optional<Instant> effectiveAt;

    bool operator==(const ChangeAlternative&) const = default;
    static ChangeAlternative fromJson(const Json& map);
    OrderedJson toJson() const;
};

// How many rented numbers the target plan keeps and how many the account owns.
struct NumberSelectionRequirement {
    qint64 keep = 0;
    qint64 owned = 0;

    bool operator==(const NumberSelectionRequirement&) const = default;
    static NumberSelectionRequirement fromJson(const Json& map);
    OrderedJson toJson() const;
};

struct ChangeOption {
    PlanTarget target;
    std::optional<ChangeAction> action;
    std::optional<ChangeTiming> timing;
    std::optional<ChangeShape> shape;
    // "api" for the service's own endpoints.
    std::optional<QString> route;
    std::optional<bool> purchasableHere;
    std::optional<Instant> effectiveAt;
    std::optional<NumberSelectionRequirement> requiresNumberSelection;
    std::optional<bool> available;
    // A reason code, worded by the billing texts.
    std::optional<QString> reason;
    std::optional<ChangeAlternative> alternative;

    bool operator==(const ChangeOption&) const = default;
    static ChangeOption fromJson(const Json& map);
    OrderedJson toJson() const;
    // The action while the option is available (absent counts as available)
    // and names one; otherwise unavailable.
    ChangeAction effectiveAction() const;
};

struct ChangeOptions {
    QString group;
    std::optional<qint64> optionsVersion;
    std::optional<ChangeCurrent> current;
    std::vector<ChangeOption> options;

    bool operator==(const ChangeOptions&) const = default;
    static ChangeOptions fromJson(const Json& map, PlanChangePlatform platform);
    // The options as a platform sees them; on the web the options themselves.
    static ChangeOptions forPlatform(ChangeOptions options, PlanChangePlatform platform);
    OrderedJson toJson() const;
};

// ---- preview ----------------------------------------------------------------------

struct ChangePreviewRequest {
    PlanTarget target;
    PreviewMode mode = PreviewMode::now;
    // Only for the number plan.
    std::optional<qint64> phoneCount;
    // Only after the user chose; an empty choice keeps no number.
    std::optional<QStringList> keepNumbers;

    OrderedJson toJson() const;
};

struct MoneyLine {
    std::optional<QString> kind;
    std::optional<qint64> amountMinor;

    bool operator==(const MoneyLine&) const = default;
    static MoneyLine fromJson(const Json& map);
    OrderedJson toJson() const;
};

// Amounts in the currency's minor units.
struct ChangeMoney {
    std::optional<BillingProvider> provider;
    bool exact = false;
    std::optional<qint64> amountDueMinor;
    std::optional<QString> currency;
    std::optional<Instant> prorationDate;
    std::vector<MoneyLine> lines;
    std::optional<qint64> chargeMinorEstimate;
    std::optional<qint64> refundMinorEstimate;
    std::optional<QString> noteKey;

    bool operator==(const ChangeMoney&) const = default;
    static ChangeMoney fromJson(const Json& map);
    OrderedJson toJson() const;
};

struct ChangeCredits {
    std::optional<qint64> availableNow;
    std::optional<qint64> availableAfter;
    std::optional<qint64> topUp;
    std::optional<qint64> carry;
    std::optional<qint64> deducted;
    std::optional<qint64> expiresNow;
    std::optional<qint64> spill;
    std::optional<qint64> nextGrant;
    std::optional<Instant> nextGrantAt;
    // Every integer "estimated_<name>" but the grant date, keyed by the name.
    // The answer's own key order is not kept by the JSON reader: by name.
    std::vector<std::pair<QString, qint64>> estimates;
    std::optional<Instant> estimatedNextGrantAt;
    std::optional<Instant> asOf;

    bool operator==(const ChangeCredits&) const = default;
    static ChangeCredits fromJson(const Json& map);
    OrderedJson toJson() const;
    bool isEstimate() const;
    std::optional<qint64> estimate(const QString& name) const;
};

struct ChangeEntitlement {
    std::optional<QString> effective;
    std::optional<qint64> phoneLimit;
    std::optional<qint64> didLineLimit;

    bool operator==(const ChangeEntitlement&) const = default;
    static ChangeEntitlement fromJson(const Json& map);
    OrderedJson toJson() const;
};

struct ChangeStep {
    std::optional<ChangeTiming> timing;
    PlanTarget target;
    std::optional<Instant> effectiveAt;

    bool operator==(const ChangeStep&) const = default;
    static ChangeStep fromJson(const Json& map);
    OrderedJson toJson() const;
};

// A rented number whose coverage the change affects.
struct AffectedRentalNumber {
    QString purchaseId;
    QString phoneE164;
    Instant coverageEndsAt;
    std::optional<Instant> restoreBy;

    bool operator==(const AffectedRentalNumber&) const = default;
    // None unless the purchase id, the number and the coverage end are all there.
    static std::optional<AffectedRentalNumber> parse(const Json& map);
    OrderedJson toJson() const;
};

struct ChangePreview {
    QString quoteId;
    std::optional<Instant> expiresAt;
    std::optional<ChangeAction> action;
    std::optional<ChangeShape> shape;
    std::optional<ChangeTiming> timing;
    std::optional<Instant> effectiveAt;
    std::optional<ChangeMoney> money;
    std::optional<ChangeCredits> credits;
    std::optional<ChangeEntitlement> entitlement;
    std::vector<ChangeStep> steps;
    // As read: texts that are no known warning stay.
    QStringList warnings;
    std::vector<AffectedRentalNumber> affectedNumbers;

    bool operator==(const ChangePreview&) const = default;
    // Throws FormatException "Missing plan change quote" without a quote id.
    static ChangePreview fromJson(const Json& map);
    OrderedJson toJson() const;
    std::vector<PreviewWarning> knownWarnings() const;
};

struct ChangeConfirmRequest {
    QString quoteId;
    // Only after the user chose; an empty choice keeps no number.
    std::optional<QStringList> keepNumbers;

    OrderedJson toJson() const;
};

struct NumberKeepResult {
    qint64 keep = 0;
    std::optional<Instant> effectiveAt;

    bool operator==(const NumberKeepResult&) const = default;
    static NumberKeepResult fromJson(const Json& map);
    OrderedJson toJson() const;
};

// The payload of a "subscription_updated" event; only its action is kept.
struct SubscriptionChangeEvent {
    std::optional<SubscriptionChangeAction> action;

    bool operator==(const SubscriptionChangeEvent&) const = default;
    static SubscriptionChangeEvent fromJson(const Json& map);
};

// A rented number that may be kept after a change that lowers the slots.
struct NumberKeepCandidate {
    QString id;
    QString phone;
    QString label;

    bool operator==(const NumberKeepCandidate&) const = default;
    // From the answer of "/me/numbers": purchased numbers that are not being
    // released and have an id and a number, each id once, in order.
    static std::vector<NumberKeepCandidate> fromNumbersJson(const Json& answer);
};

// A group's current plan as the plan tiles see it.
struct PlanTileCurrent {
    // Lower case, never empty ("free" for no plan).
    QString planId = QStringLiteral("free");
    std::optional<BillingCadence> cadence;
    std::optional<BillingProvider> provider;
    std::optional<bool> manageable;
    // The target of a scheduled change.
    std::optional<PlanTarget> pendingTarget;

    bool operator==(const PlanTileCurrent&) const = default;
    // From the options' current plan, else the subscription; either may be null.
    static PlanTileCurrent of(const ChangeOptions* options, const ProfileSubscription* subscription);
    bool isFree() const { return planId.isEmpty() || planId == QLatin1String("free"); }
};

} // namespace velquin
