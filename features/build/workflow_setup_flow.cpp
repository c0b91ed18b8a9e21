/*
 * Lets a workflow start only after a new readiness read, and takes the user into a setup step and
 * back. A check that finds something undone opens the next step in a sheet. Opening a step first
 * remembers the capability, then pushes the route, waits for it to leave and invalidates what the
 * step may have changed. A step that should lead back to its opener is also recorded in one
 * process-wide slot, which returnToWorkflowSetupOpener() uses to pop back to that page. Pages can
 * go away during any wait, so they are held by QPointer and tested afterwards.
 */
#include "features/build/workflow_setup_flow.h"

#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/screen_base.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_return.h"
#include "features/build/workflow_step_content.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

constexpr qreal kSheetHeightFactor = 0.9;

void showFailure(QWidget* context, const QString& text) {
    AppNotificationOverlay::show(context, text, {.isError = true, .atBottom = true});
}

// The setup step openWorkflowSetup pushed last and is waiting on.
struct OpenSetupStep {
    VelquinCapability capability;
    // Id of the pushed route entry, by which the step is found on the stack again.
    quint64 entry = 0;
};
// One slot for the whole process: a later step that returns to its opener replaces the earlier
// one.
std::optional<OpenSetupStep>& openSetupStep() {
    static std::optional<OpenSetupStep> step;
    return step;
}

bool onStack(quint64 entry) {
    const std::vector<RouteEntry>& stack = AppRouter::instance().stack();
    return std::any_of(stack.begin(), stack.end(), [entry](const RouteEntry& e) { return e.id == entry; });
}

} // namespace

ProviderContainer* workflowContainerNear(QWidget* widget) {
    // The search starts with the widget itself and ends at the first ScreenBase, whatever
    // container that one has. A null widget gets the application's container.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* screen = qobject_cast<ScreenBase*>(w)) {
            return screen->container();
        }
    }
    return appContainer();
}

QCoro::Task<bool> checkWorkflowReady(QWidget* context, ProviderContainer* container,
                                     VelquinCapability capability, std::optional<QString> service) {
    QPointer<QWidget> mounted(context);
    // Kept alive by a listener for exactly the length of the check.
    container->invalidate(workflowReadinessProvider);
    // The invalidation comes first, so this listener and the future below share one new read and
    // not a value cached earlier.
    ProviderSubscription hold =
        container->listen(workflowReadinessProvider, nullptr, [](const AsyncValue<WorkflowReadiness>&) {});
    bool failed = false;
    bool ready = false;
    try {
        auto read = workflowReadinessProvider.future(*container);
        const WorkflowReadiness readiness = co_await std::move(read);
        // If the page went away during the read, no sheet is shown and the answer stays false.
        if (mounted) {
            // The true counts the capability's own configuration as done, so a receptionist that
            // is not configured yet can still pass.
            const WorkflowStage stage = readiness.stage(capability, true, service);
            if (stage == WorkflowStage::ready) {
                ready = true;
            } else if (capability == VelquinCapability::meetingRecorder) {
                // The recorder's start gives way at once; the sheet stays open.
                detach(showWorkflowNextStepSheet(mounted, capability, stage, readiness),
                       QStringLiteral("Workflow next step"));
            } else {
                auto sheet = showWorkflowNextStepSheet(mounted, capability, stage, readiness);
                co_await std::move(sheet);
            }
        }
    } catch (...) {
        // Only noted here, so that success and failure both go on to close the hold before a
        // message is shown.
        failed = true;
    }
    hold.close();
    if (failed && mounted) {
        showFailure(mounted, localizationsOrEnglish(mounted).workflowCheckFailed());
    }
    co_return ready && !failed;
}

QCoro::Task<void> showWorkflowNextStepSheet(QWidget* context, VelquinCapability capability,
                                            WorkflowStage stage, std::optional<WorkflowReadiness> readiness) {
    auto* padded = new QWidget;
    auto* column = new QVBoxLayout(padded);
    column->setContentsMargins(0, 0, 0, 0);
    WorkflowNextStepParams params;
    params.capability = capability;
    params.stage = stage;
    params.readiness = std::move(readiness);
    params.inSheet = true;
    auto* step = new WorkflowNextStep(std::move(params));
    // The step is shown in a sheet, so it is handed the container of the screen that asked for it.
    step->setContainer(workflowContainerNear(context));
    column->addWidget(step);
    AppBottomSheetOptions options;
    options.title = workflowStageTitle(stage, localizationsOrEnglish(context));
    options.maxHeightFactor = kSheetHeightFactor;
    auto sheet = showAppBottomSheet(context, padded, std::move(options));
    co_await std::move(sheet);
}

QCoro::Task<void> openWorkflowSetup(QWidget* context, ProviderContainer* container,
                                    VelquinCapability capability, QString route,
                                    WorkflowSetupReturnTo returnTo) {
    QPointer<QWidget> mounted(context);
    auto profile = profileProvider.future(*container);
    // An unreadable profile throws here, before anything is remembered or pushed;
    // openWorkflowStep() turns that into a message.
    const BasicProfile signedIn = co_await std::move(profile);
    auto remember = workflowSetupReturnProvider(signedIn.userId).notifier(*container)->remember(capability);
    // remember() swallows a failed write, so a store that cannot save does not keep the user from
    // the step.
    co_await std::move(remember);
    if (!mounted) {
        co_return;
    }
    auto step = AppRouter::instance().pushForResult(route);
    // Read right after the push and before the wait, while the new page is still the top one;
    // later the top may be another page.
    const RouteEntry* pushed = AppRouter::instance().top();
    const quint64 entry = pushed ? pushed->id : 0;
    // A step that returns to the workspace is not recorded, so it gives
    // returnToWorkflowSetupOpener() nothing to pop back to.
    if (pushed && returnTo == WorkflowSetupReturnTo::opener) {
        openSetupStep() = OpenSetupStep{capability, entry};
    }
    co_await std::move(step);
    // Clears only its own record. If this step has entry 7 and a later one has stored 9, the end
    // of 7 leaves 9 in place.
    if (openSetupStep() && openSetupStep()->entry == entry) {
        openSetupStep().reset();
    }
    if (!mounted) {
        co_return;
    }
    // Readiness last: its own re-read then stands for the plan's too.
    container->invalidate(subscriptionsProvider);
    container->invalidate(registeredNumbersProvider);
    container->invalidate(workflowReadinessProvider);
}

bool returnToWorkflowSetupOpener(VelquinCapability capability) {
    // A copy, because popping the step ends the wait in openWorkflowSetup(), which may empty the
    // slot while the loop still needs the entry.
    const std::optional<OpenSetupStep> open = openSetupStep();
    if (!open || open->capability != capability || !onStack(open->entry)) {
        return false;
    }
    // Pages pushed over the step go with it, unless one refuses to.
    while (onStack(open->entry)) {
        if (!AppRouter::instance().pop()) {
            break;
        }
    }
    // Also true when a page refused to leave, so the caller does not go to the workspace over it.
    return true;
}

QCoro::Task<void> openWorkflowStep(QWidget* context, ProviderContainer* container,
                                   VelquinCapability capability, QString route) {
    QPointer<QWidget> mounted(context);
    bool failed = false;
    try {
        auto setup = openWorkflowSetup(context, container, capability, std::move(route));
        co_await std::move(setup);
    } catch (...) {
        failed = true;
    }
    // Without the page there is nowhere to show the message, so the failure then ends silently.
    if (failed && mounted) {
        showFailure(mounted, localizationsOrEnglish(mounted).workflowOpenStepFailed());
    }
}

} // namespace velquin
