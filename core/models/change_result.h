#pragma once

// The answer of a confirmation, a continued provider switch, an undo or a
// resume: one closed family chosen by "state", so every consumer handles
// each variant. A payment answer carries the provider's confirmation secret:
// results and their written form are never logged.

#include "core/models/plan_change.h"

#include <variant>

namespace velquin {

// One precondition of a provider switch.
struct ChangePrecondition {
    std::optional<PreconditionKind> kind;
    std::optional<BillingProvider> provider;
    bool satisfied = false;
    std::optional<ManageRoute> manage;

    bool operator==(const ChangePrecondition&) const = default;
    static ChangePrecondition fromJson(const Json& map, PlanChangePlatform platform);
    OrderedJson toJson() const;
    // The precondition's provider, else its manage route's.
    std::optional<BillingProvider> store() const;
};

struct ChangePendingConfirmation {
    std::optional<QString> attemptId;
    bool operator==(const ChangePendingConfirmation&) const = default;
};
struct ChangePaymentActionRequired {
    std::optional<QString> attemptId;
    std::optional<QString> hostedInvoiceUrl;
    // Carried and written back, never used or shown.
    std::optional<QString> confirmationClientSecret;
    std::optional<Instant> expiresAt;
    bool operator==(const ChangePaymentActionRequired&) const = default;
};
struct ChangeScheduled {
    std::optional<QString> attemptId;
    std::optional<Instant> effectiveAt;
    bool operator==(const ChangeScheduled&) const = default;
};
struct ChangeApplied {
    std::optional<Instant> effectiveAt;
    bool operator==(const ChangeApplied&) const = default;
};
struct ChangePreconditionRequired {
    std::optional<QString> attemptId;
    std::vector<ChangePrecondition> preconditions;
    bool operator==(const ChangePreconditionRequired&) const = default;
    // Also true without preconditions.
    bool allSatisfied() const;
};
struct ChangeCheckout {
    std::optional<QString> url;
    bool operator==(const ChangeCheckout&) const = default;
};
struct ChangeReleased {
    bool operator==(const ChangeReleased&) const = default;
};
struct ChangeStoreManage {
    ManageRoute manage;
    bool operator==(const ChangeStoreManage&) const = default;
};
struct ChangeResumed {
    bool operator==(const ChangeResumed&) const = default;
};
// Any other state, kept as read ("" when missing).
struct ChangeUnrecognized {
    QString state;
    bool operator==(const ChangeUnrecognized&) const = default;
};

using ChangeResult = std::variant<ChangePendingConfirmation, ChangePaymentActionRequired, ChangeScheduled,
                                  ChangeApplied, ChangePreconditionRequired, ChangeCheckout, ChangeReleased,
                                  ChangeStoreManage, ChangeResumed, ChangeUnrecognized>;

// The variant whose state equals "state" exactly; manage routes go through
// ManageRoute::forPlatform with the platform.
ChangeResult changeResultFromJson(const Json& map, PlanChangePlatform platform);
// "state" first, then the variant's keys.
OrderedJson toJson(const ChangeResult& result);
// The state text the result writes.
QString changeResultState(const ChangeResult& result);

// The state of one change attempt.
struct ChangeAttemptStatus {
    std::optional<ChangeAttemptState> state;
    std::optional<QString> hostedInvoiceUrl;

    bool operator==(const ChangeAttemptStatus&) const = default;
    static ChangeAttemptStatus fromJson(const Json& map, PlanChangePlatform platform);
    OrderedJson toJson() const;
};

} // namespace velquin
