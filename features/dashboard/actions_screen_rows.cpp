// The actions page: its rows built from the lists, changes applied in place, and the search rows.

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
#include "core/widgets/row_offset_list_view.h"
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
#include <QScopeGuard>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

using namespace actions_screen_parts;

// Builds the page's rows from the loaded lists and puts them in the models, replacing single rows
// where a change allows it and the whole model state where it does not. rebuildRows picks the list
// by view mode and compares it with the basis kept from the last full build; rowsCarrying,
// keepsPageFlags and applyRowChanges serve that comparison. A basis describes the rows now in
// model_, so a full build of one view drops the other view's basis. Search results go through
// rebuildSearchRows into a model of their own and are replaced whole.
void ActionsScreen::rebuildRows() {
    if (!model_)
        return;
    // std::exchange stores the new mode and returns the old one, so the kept sizes are dropped
    // just on the rebuild where select mode flips. It stands before the in-place paths because
    // those return early.
    if (std::exchange(rowsSelectMode_, selectMode_) != selectMode_)
        delegate_->forgetKeptSizes();
    ProviderContainer* c = container();
    const ExpansionState expansion = c->read(expansionStateProvider);
    const QDateTime now = Clock::instance().now();
    PagedListState<ActionsRow> state;
    if (viewMode_ == ActionsViewMode::categorized) {
        const CategorizedActionsState& s = categorized_->state();
        if (dragging_) {
            state.items = dragHeaderRows(dragCategories());
            // The header rows shown during a drag do not match any basis, so it is dropped and the
            // first rebuild after the drag is a full one.
            categoriesBasis_.reset();
        } else {
            CategoriesInput input{&s, c->read(actionsFilterProvider), completingIds_, expansion, now};
            state.hasMore = s.hasMore && showsFlatCategories(s, input.filter);
            // A load that is not for a further page leaves this flag false, so it does not count
            // as a change of the page flags.
            state.isLoading = s.isLoading && loadingMoreCategorized_;
            // A tick changes one item's status: only the rows that show it change.
            if (categoriesBasis_ && keepsPageFlags(state)) {
                delegate_->setCollapsing(collapsingIds_);
                // No value means the change is more than a status change. A false from
                // applyRowChanges can come after some rows were already replaced; the full build
                // below then sets all rows again, so both cases end in the same state.
                if (std::optional<std::vector<RowChange>> changes =
                        categoriesStatusChange(input, *categoriesBasis_, model_->items(), rowsCarrying());
                    changes && applyRowChanges(std::move(*changes)))
                    return;
            }
            state.items = categorizedRows(input);
            categoriesBasis_ = categoriesBasis(input);
        }
    } else {
        const ActionsFeedState& s = feed_->state();
        TimelineInput input{&s.items, s.hasMore, completingIds_, expansion, now};
        state.hasMore = s.hasMore;
        // A refresh is not reported as loading: with isLoading and isRefreshing both true the flag
        // is false, and the in-place paths stay open.
        state.isLoading = s.isLoading && !s.isRefreshing;
        delegate_->setCollapsing(collapsingIds_);
        // Items arrived at the top of a long feed: only the rows they touch
        // are built, and only those rows of the list change.
        if (timelineBasis_ && keepsPageFlags(state)) {
            // These changes swap one row for one row, so the row count, and with it rowsEmpty_,
            // stays as it was. The two splices after it can change the count and set rowsEmpty_
            // again.
            if (std::optional<std::vector<RowChange>> changes =
                    timelineChangeInPlace(input, *timelineBasis_, model_->items(), rowsCarrying());
                changes && applyRowChanges(std::move(*changes)))
                return;
            // The section counts below the runs change first, so the rows they name stay put.
            if (std::optional<TimelineSplice> splice =
                    timelineFrontSplice(input, *timelineBasis_, model_->items());
                splice && applyRowChanges(std::move(splice->sections)) &&
                ((splice->replaced == 0 && splice->rows.empty()) ||
                 model_->spliceItems(0, splice->replaced, std::move(splice->rows)))) {
                rowsEmpty_ = model_->itemCount() == 0;
                return;
            }
            // One item in the middle changed its call or left the runs: only
            // the runs around it are built again.
            if (std::optional<TimelineRunSplice> splice =
                    timelineRunSplice(input, *timelineBasis_, model_->items(), rowsCarrying());
                splice && applyRowChanges(std::move(splice->sections)) &&
                model_->spliceItems(splice->first, splice->replaced, std::move(splice->rows))) {
                rowsEmpty_ = model_->itemCount() == 0;
                return;
            }
        }
        // The basis is stored before the rows are built because timelineRows is handed its places.
        timelineBasis_ = timelineBasis(input);
        state.items = timelineRows(input, timelineBasis_->places);
        categoriesBasis_.reset();
        // Read before the state is moved into the model; afterwards state.items no longer tells
        // whether there were rows.
        rowsEmpty_ = state.items.empty();
        model_->setState(std::move(state));
        return;
    }
    timelineBasis_.reset();
    rowsEmpty_ = state.items.empty();
    delegate_->setCollapsing(collapsingIds_);
    model_->setState(std::move(state));
}

// The lambda holds a copy of model_ and not the page, so what it needs is that the model is still
// there when it is called.
RowsCarrying ActionsScreen::rowsCarrying() const {
    return [model = model_](const QString& id) { return model->rowsCarrying(id); };
}

// A splice changes rows and nothing else, while the two flags and the error travel with setState.
// A difference in a flag, or an error still held by the model, therefore calls for a full build.
bool ActionsScreen::keepsPageFlags(const PagedListState<ActionsRow>& state) const {
    return model_->hasMore() == state.hasMore && model_->isLoading() == state.isLoading && !model_->error();
}

// Replaces the rows one at a time and stops at the first the model refuses; the ones before it
// stay replaced, so a caller that gets false has to rebuild. With two or more changes the scroll
// range is held until the last one is in.
bool ActionsScreen::applyRowChanges(std::vector<RowChange> changes) {
    auto* view = changes.size() > 1 ? dynamic_cast<RowOffsetListView*>(list_->listView()) : nullptr;
    if (view)
        view->holdScrollRange();
    // Runs on both returns, so a refused change cannot leave the scroll range held.
    const auto release = qScopeGuard([view] {
        if (view)
            view->releaseScrollRange();
    });
    for (RowChange& change : changes) {
        const int r = static_cast<int>(change.row);
        // Has to come before the splice: the row pointed to is the old one, and the splice
        // replaces it.
        if (const ActionsRow* was = model_->itemAt(r))
            delegate_->keepSizeOf(model_->index(r), *was);
        std::vector<ActionsRow> row;
        row.push_back(std::move(change.value));
        if (!model_->spliceItems(change.row, 1, std::move(row)))
            return false;
    }
    return true;
}

void ActionsScreen::rebuildSearchRows() {
    if (!searchModel_)
        return;
    const ActionsSearchState& s = search_->state();
    PagedListState<ActionsRow> state;
    state.items = searchRows(s.results);
    state.hasMore = s.nextCursor.has_value();
    // With no results a running search shows as loading. With five results on screen a new search
    // leaves this false and shows the progress bar instead, and loading a further page sets it and
    // keeps the bar hidden.
    state.isLoading = (s.isLoading && s.results.empty()) || s.isLoadingMore;
    // Results already shown win over an error, which reaches the model just when there is nothing
    // else to show.
    state.error = s.results.empty() ? s.error : nullptr;
    searchRows_ = state.items;
    searchModel_->setState(state);
    if (searchProgress_)
        searchProgress_->setVisible(!s.results.empty() && s.isLoading && !s.isLoadingMore);
}

// The loaded category list is used even when it is empty. Without a container, or while the
// provider has no data, the names come from the categories of the items loaded so far.
QStringList ActionsScreen::dragCategories() const {
    ProviderContainer* c = container();
    if (c) {
        const AsyncValue<QStringList> categories = c->read(categoriesProvider);
        if (categories.hasData() && categories.value)
            return *categories.value;
    }
    return sortedCategories(categorized_->state().allItems);
}

} // namespace velquin
