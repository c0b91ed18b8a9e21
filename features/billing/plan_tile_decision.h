#pragma once

// What a plan tile offers; the plan change sheet opens with the decision of
// the tapped tile.

#include "core/models/plan_change.h"

#include <optional>

namespace velquin {

enum class PlanTileKind {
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

struct PlanTileDecision {
    PlanTileKind kind = PlanTileKind::unavailable;
    std::optional<ChangeOption> option;
    std::optional<PreviewMode> mode;
    // A reason code, worded by planChangeReasonMessage.
    std::optional<QString> reason;
    std::optional<BillingProvider> store;
    std::optional<PlanTileKind> note;

    bool operator==(const PlanTileDecision&) const = default;
    bool enabled() const {
        return kind == PlanTileKind::upgradeNow || kind == PlanTileKind::switchAtRenewal ||
               kind == PlanTileKind::switchNow || kind == PlanTileKind::cancel;
    }
    bool startsChange() const { return option && enabled(); }
};

} // namespace velquin
