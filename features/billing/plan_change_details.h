#pragma once

// What a loaded preview says, as the plan change sheet lists it: the timing,
// the money due, the credits, the entitlement, the warnings and the numbers
// that lose coverage. A pure function of the preview and the sheet's inputs.

#include "core/models/plan_change.h"
#include "features/billing/plan_tile_decision.h"

#include <QString>

#include <vector>

namespace velquin {

class AppLocalizations;

enum class PlanChangeDetailKind { line, caption, error, warning, row, strongRow };

struct PlanChangeDetailRow {
    PlanChangeDetailKind kind = PlanChangeDetailKind::line;
    // The line's text, or the row's label.
    QString text;
    // A row's value.
    QString value;
    // The accessibility identifier of the line or of the row's value; may be empty.
    QString id;
    // Gathered in the collapsible "Plan details" section.
    bool inSection = false;

    bool operator==(const PlanChangeDetailRow&) const = default;
};

struct PlanChangeDetailsInput {
    ChangePreview preview;
    PlanTileKind kind = PlanTileKind::upgradeNow;
    PreviewMode mode = PreviewMode::now;
    std::optional<BillingCadence> cadenceOnly;
    // The cadence of the option's target.
    std::optional<BillingCadence> targetCadence;
    QString planName;
    QString currentPlanName;
    std::optional<Instant> periodEnd;
    std::optional<QString> listPrice;
    bool renewalOff = false;
    bool use24Hour = false;
};

// In display order: the list itself, then the section's rows (inSection).
std::vector<PlanChangeDetailRow> planChangeDetails(const PlanChangeDetailsInput& input,
                                                   const AppLocalizations& catalogue, const QString& tag);

} // namespace velquin
