// The actions page: which body it shows (list, guide, failure, loading) for its state.

#include "features/dashboard/actions_screen.h"

#include "features/dashboard/actions_screen_parts.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/navigation/quick_action.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/search_bar_widget.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_state.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/dashboard_screen.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/actions_empty_guide.h"
#include "features/dashboard/actions_list_delegate.h"
#include "features/dashboard/actions_sheets.h"
#include "features/dashboard/edit_categories_screen.h"
#include "features/dashboard/item_detail_pane.h"
#include "features/dashboard/list_row_swipe.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/dashboard/selected_action_provider.h"
#include "features/jobs/job_tile.h"
#include "features/jobs/jobs_list_state.h"
#include "features/jobs/jobs_list_view.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

using namespace actions_screen_parts;

// Decides which widget the page's body stack shows and builds it when it is not there yet.
// chooseBody reduces the search state, view mode, filter and the present view's notifier to one
// Body value, then finds or makes the matching widget and raises it. The lists stay in the stack
// for reuse, while skeleton, guide, filtered-empty and failure share the single panel_ slot and
// replace one another there. rowsEmpty_ has to describe the current rows before chooseBody runs,
// since emptiness is read from it. bodyWidget gives null until the stack exists.
QWidget* ActionsScreen::bodyWidget() const {
    return stack_ ? stack_->currentWidget() : nullptr;
}

// An open search wins over the view mode, and search and jobs are final choices. Only the two
// views drawn in list_ go on to the emptiness test, where a panel may take the list's place.
void ActionsScreen::chooseBody() {
    ProviderContainer* c = container();
    const ActionsFilter filter = c->read(actionsFilterProvider);
    Body next = Body::list;
    std::exception_ptr error;
    bool empty = false, loading = false, loadedOnce = false;
    ActionsSkeletonLayout skeleton = ActionsSkeletonLayout::timeline;
    if (searching()) {
        next = Body::search;
    } else if (viewMode_ == ActionsViewMode::jobs) {
        next = Body::jobs;
    } else if (viewMode_ == ActionsViewMode::categorized) {
        // Loading flags and error are taken from the present view's notifier alone, so a failed
        // timeline load puts no failure panel over the categories.
        const CategorizedActionsState& s = categorized_->state();
        // Judged on what the list shows: the flat form leaves jobs out.
        empty = rowsEmpty_;
        loading = s.isLoading;
        loadedOnce = s.loadedOnce;
        error = s.error;
        skeleton = ActionsSkeletonLayout::sections;
    } else {
        const ActionsFeedState& s = feed_->state();
        empty = rowsEmpty_;
        loading = s.isLoading;
        loadedOnce = s.loadedOnce;
        error = s.error;
    }
    // While there are rows, loading and errors change nothing here, so a failed refresh leaves the
    // old rows readable. A drag keeps the list even when it is empty, so the body is not swapped
    // under the pointer.
    if (next == Body::list && empty && !dragging_) {
        // The first match decides. Only a first load gives the skeleton: with isLoading and
        // loadedOnce both true, no error and a filter set, the result is filteredEmpty. An
        // unauthorized session stays on the skeleton rather than offering a retry. That test also
        // runs with a null error, as in the plain empty case.
        if (loading && !loadedOnce)
            next = Body::skeleton;
        else if (isSessionUnauthorized(error))
            next = Body::skeleton;
        else if (!error && filter.isEmpty())
            next = Body::guide;
        else if (!error)
            next = Body::filteredEmpty;
        else
            next = Body::failure;
    }
    std::optional<std::vector<VelquinCapability>> order;
    // The guide needs an order taken from the profile. Until the profile has a value or an error
    // the skeleton stands in, and a later call tries again. Once stored, the order is kept, so a
    // profile change does not reshuffle the guide; a profile error settles for the order without
    // preferences.
    if (next == Body::guide && !guideOrder_) {
        const AsyncValue<BasicProfile> profile = c->read(profileProvider);
        if (profile.hasData() && profile.value)
            guideOrder_ = emptyGuideOrder(profile.value->preferredCapabilities);
        else if (profile.hasError())
            guideOrder_ = emptyGuideOrder({});
        else
            next = Body::skeleton;
    }

    QPointer<ActionsScreen> self(this);
    QWidget* shown = nullptr;
    switch (next) {
    case Body::search:
        // The stack's page is the widget around the search list, not the list itself.
        shown = searchList_->parentWidget();
        break;
    case Body::list:
        shown = list_;
        break;
    case Body::jobs:
        // Made at the first visit to the jobs view and reused afterwards. The status filter is
        // passed only at creation, so a later change has to reach the existing list by another
        // path than this one.
        if (!jobsList_) {
            jobs::JobsListViewParams params;
            // The page header's filter button opens the jobs filter sheet, so the list's own
            // filters are turned off.
            params.showFilters = false;
            params.statusFilter = jobsStatusFilter_;
            jobsList_ = new jobs::JobsListView(params);
            jobsList_->setObjectName(QStringLiteral("actions.jobs"));
            stack_->addWidget(jobsList_);
        }
        shown = jobsList_;
        break;
    default: {
        // A panel is made again when its kind or its skeleton changes.
        const bool same = panel_ && panelBody_ == next && next != Body::failure;
        // A failure panel never counts as the same, because each one holds the error it was built
        // with. A skeleton also has to match the layout: going from the timeline to categories
        // during a first load replaces it. The property is read only when same is true, which
        // guarantees that panel_ is not null.
        if (!same || (next == Body::skeleton && panel_->property("skeleton").toInt() != int(skeleton))) {
            // Deletion waits for the event loop, so a handler of the old panel's own button can
            // finish if its action leads back here.
            if (panel_)
                panel_->deleteLater();
            const AppLocalizations t = l10n();
            switch (next) {
            case Body::skeleton:
                panel_ = new ActionsScreenSkeleton(skeleton);
                panel_->setProperty("skeleton", int(skeleton));
                break;
            case Body::guide:
                panel_ = buildGuide();
                break;
            case Body::filteredEmpty: {
                EmptyStateParams params;
                params.title = t.actionsFilteredEmptyTitle();
                params.actionLabel = t.actionsClearFilter();
                params.outlinedAction = true;
                params.onAction = [self] {
                    if (self && self->container())
                        actionsFilterProvider.set(*self->container(), ActionsFilter{});
                };
                panel_ = new EmptyState(params);
                break;
            }
            default:
                // Retry runs refresh as a task of the page. The page is checked again inside the
                // task, not just at the click.
                panel_ = new RecoveryErrorView(
                    error,
                    [self] {
                        if (self)
                            self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                                if (self)
                                    co_await self->refresh();
                            });
                    },
                    &AppLocalizations::actionsLoadFailedTitle, std::nullopt, QMargins(16, 8, 16, 16));
                break;
            }
            panel_->setObjectName(QStringLiteral("actions.panel"));
            // Recorded together with panel_, since the next call compares against it to decide on
            // reuse.
            panelBody_ = next;
            stack_->addWidget(panel_);
        }
        shown = panel_;
        break;
    }
    }
    // Set before the stack switches, so code that runs during the switch already reads the new
    // body.
    body_ = next;
    if (stack_->currentWidget() != shown)
        stack_->setCurrentWidget(shown);
}

// Called by chooseBody once guideOrder_ is filled; the fallback order covers a call without it.
// The guide is made without a parent and belongs to the stack once the caller adds it there.
QWidget* ActionsScreen::buildGuide() {
    QPointer<ActionsScreen> self(this);
    ActionsEmptyGuideParams params;
    params.order = guideOrder_.value_or(emptyGuideOrder({}));
    params.onRefresh = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->refresh();
    };
    params.onReceptionist = [] { AppRouter::instance().push(QStringLiteral("/inbound-agent-templates")); };
    params.onQuickAction = [self](bool meetingRecorder) {
        if (!self)
            return;
        self->tasks().start([self, meetingRecorder](TaskScope::Guard) -> QCoro::Task<void> {
            // Failures of the quick action end here as a notification. The page may be destroyed
            // during the wait, so self is tested again before it is used to show one.
            try {
                co_await startStandaloneQuickAction(self, meetingRecorder);
            } catch (...) {
                if (self)
                    showApiErrorNotification(self, std::current_exception());
            }
        });
    };
    auto* guide = new ActionsEmptyGuide(params);
    // A recorder start from the guide finds the saved computer-audio setting loaded.
    if (ProviderContainer* c = container()) {
        followMeetingRecorderAudio(*c, guide);
    }
    return guide;
}

} // namespace velquin
