#pragma once

// What the next step of a workflow says and does at each stage: its title,
// body, action label and route, and the setup checklist, read from one
// readiness snapshot. The card and the sheet draw exactly this.

#include "features/build/workflow_readiness.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

// The title of the stage; a failed read titles checking as a failed check.
QString workflowStageTitle(WorkflowStage stage, const AppLocalizations& catalogue, bool failed = false);
// The setup route a stage's action opens; none for unavailable, checking and ready.
std::optional<QString> workflowStageRoute(WorkflowStage stage);
// The ready action of the capability ("Make a call", "Send a message").
QString workflowReadyActionLabel(const AppLocalizations& catalogue, VelquinCapability capability);

struct WorkflowChecklistRow {
    QString text;
    bool done = false;
    bool operator==(const WorkflowChecklistRow&) const = default;
};
// The rows the capability shows, in their fixed order.
std::vector<WorkflowChecklistRow> workflowSetupChecklist(const AppLocalizations& catalogue,
                                                         VelquinCapability capability, WorkflowStage stage,
                                                         const WorkflowReadiness& readiness);

struct WorkflowStepContent {
    // What the action does: read readiness again, open the route, or the
    // caller's ready action.
    enum class Action { retry, route, ready };

    QString title;
    std::optional<QString> body;
    QString actionLabel;
    Action action = Action::retry;
    QString route;
    // Empty when it is not shown (no snapshot, unavailable, checking).
    std::vector<WorkflowChecklistRow> checklist;
    // The rental countries' names joined with ", " (coverage only).
    std::optional<QString> countries;
    bool operator==(const WorkflowStepContent&) const = default;
};

// readiness is none when the read failed (failed is then set too).
WorkflowStepContent workflowStepContent(const AppLocalizations& catalogue, VelquinCapability capability,
                                        WorkflowStage stage,
                                        const std::optional<WorkflowReadiness>& readiness, bool failed);

} // namespace velquin
