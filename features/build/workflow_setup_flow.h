#pragma once

// The gate a workflow's start passes, and the way into a setup step and
// back: a fresh readiness read that lets the start go on or shows the next
// step in a sheet; opening a setup route while remembering the workflow,
// and reading again what the step may have changed once the user is back.

#include "core/providers/provider_container.h"
#include "features/build/workflow_readiness.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// The container of the nearest screen around the widget (the application's without one).
ProviderContainer* workflowContainerNear(QWidget* widget);

// True when the capability is ready (its own configuration counts as done).
// Otherwise shows the next step; the meeting recorder answers false at once,
// every other capability once the sheet has closed. A failed read shows
// "workflowCheckFailed" for 4 s, never the failure itself.
QCoro::Task<bool> checkWorkflowReady(QWidget* context, ProviderContainer* container,
                                     VelquinCapability capability,
                                     std::optional<QString> service = std::nullopt);

// The next step in the kit's sheet, titled by the stage; completes when it closes.
QCoro::Task<void> showWorkflowNextStepSheet(QWidget* context, VelquinCapability capability,
                                            WorkflowStage stage, std::optional<WorkflowReadiness> readiness);

// Where the way back from the step leads: the capability's workspace, or
// the page that opened the step (a receptionist's editor) while it is
// still below the step.
enum class WorkflowSetupReturnTo { workspace, opener };

// Remembers the capability for the signed-in user, pushes the route and
// waits until it leaves, then reads readiness, numbers and subscriptions
// again. Fails when the profile cannot be read (nothing is remembered then).
QCoro::Task<void> openWorkflowSetup(QWidget* context, ProviderContainer* container,
                                    VelquinCapability capability, QString route,
                                    WorkflowSetupReturnTo returnTo = WorkflowSetupReturnTo::workspace);
// While a step of the capability opened to return to its opener is still on
// the stack, pops back to that page and answers true; otherwise false.
bool returnToWorkflowSetupOpener(VelquinCapability capability);
// openWorkflowSetup that never fails: a failure shows "workflowOpenStepFailed".
QCoro::Task<void> openWorkflowStep(QWidget* context, ProviderContainer* container,
                                   VelquinCapability capability, QString route);

} // namespace velquin
