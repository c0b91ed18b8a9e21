// The actions page: its header and the header of a selection.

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

// Brings the page's two headers in line with its state: the normal one with shortcut, search,
// filter and menu, and the one shown during a selection. updateHeader builds a whole new
// configuration on each call, picks which header is on top, and creates, updates or removes the
// search field. updateSelectHeader instead compares and changes only what differs, as it has to
// stay cheap for each toggled row. Neither changes the page's state directly; user actions go back
// through callbacks to the page or the search notifier. Both therefore have to run again after a
// change of mode, filter, search, selection or language.
void ActionsScreen::updateHeader() {
    if (!header_ || !container())
        return;
    const AppLocalizations t = l10n();
    const ActionsSearchState& q = search_->state();
    QPointer<ActionsScreen> self(this);
    ActivityHeaderConfig config;
    config.selectedView = 1;
    // The shortcut shows the icon of the present mode, but its tooltip and click refer to the next
    // one. That next mode is fixed when the configuration is built, so a click goes where the
    // tooltip said, and a mode change needs a new configuration before the shortcut moves on.
    const ActionsViewMode next = nextViewMode(viewMode_);
    config.shortcutIcon = modeIcon(viewMode_);
    config.shortcutTooltip = t.activityShortcutSwitchTo(modeLabel(t, next));
    config.shortcutActive = viewMode_ != ActionsViewMode::chronological;
    config.onShortcut = [self, next] {
        if (self)
            self->selectView(next);
    };
    config.onSearch = [self] {
        if (self)
            self->toggleSearch();
    };
    // Stays lit after the field is closed as long as search filters remain, so the reader can tell
    // that they are still set.
    config.searchActive = q.isExpanded || q.hasFilters();
    // The view mode is read at the click, unlike the shortcut's captured target, so the sheet fits
    // the view shown at that moment.
    config.onFilter = [self] {
        if (!self)
            return;
        if (self->viewMode_ == ActionsViewMode::jobs)
            self->showJobsFilterSheet();
        else
            self->showFilterSheet();
    };
    // The jobs view has one possible criterion, its status, so the count is 0 or 1 there. The
    // other two views share the actions filter, whose criteria are not counted while jobs are
    // shown.
    config.filterCount = viewMode_ == ActionsViewMode::jobs
                             ? (jobsStatusFilter_ ? 1 : 0)
                             : filterCriteria(container()->read(actionsFilterProvider));
    // Modes and commands share one menu and one callback, so chooseMore tells them apart by id
    // alone. A mode's id is its viewModeName, which must not collide with "select" or "categories"
    // below.
    for (ActionsViewMode mode :
         {ActionsViewMode::chronological, ActionsViewMode::categorized, ActionsViewMode::jobs}) {
        GlassMenuItem item;
        item.id = viewModeName(mode);
        item.title = modeLabel(t, mode);
        item.icon = modeIcon(mode);
        item.checked = mode == viewMode_;
        config.moreItems.push_back(item);
    }
    // enterSelectMode passes this same id to chooseMore, so the two strings have to change
    // together.
    config.moreItems.push_back({QStringLiteral("select"), t.dashboardActionsscreenBulkEdit(),
                                icon_glyphs::checkboxMarkedOutline, true, false, 1, std::nullopt});
    config.moreItems.push_back({QStringLiteral("categories"), t.dashboardActionsscreenEditCategories(),
                                icon_glyphs::tagOutline, true, false, 1, std::nullopt});
    config.onMoreSelected = [self](const QString& id) {
        if (self)
            self->chooseMore(id);
    };
    // The normal header is configured even while the selection header covers it, so it is up to
    // date when the selection ends.
    header_->setConfig(config);
    headerStack_->setCurrentWidget(selectMode_ ? selectHeader_ : static_cast<QWidget*>(header_));

    // The search field stands in the switcher's place while the search is open.
    if (q.isExpanded && !searchBar_) {
        // The field's callbacks hold the notifier weakly: they neither keep it alive nor fail when
        // it is gone, and then do nothing. Closing goes through the page instead, since
        // closeSearch is the page's own step.
        std::weak_ptr<ActionsSearchNotifier> weak = search_;
        SearchBarActions actions;
        actions.setFullTextQuery = [weak](const QString& text) {
            if (auto n = weak.lock())
                n->setFullTextQuery(text);
        };
        actions.clearSearch = [weak] {
            if (auto n = weak.lock())
                n->clearSearch();
        };
        actions.setExpanded = [weak](bool expanded) {
            if (auto n = weak.lock())
                n->setExpanded(expanded);
        };
        searchBar_ =
            new SearchBarWidget(SearchType::actions,
                                {q.fullTextQuery, static_cast<int>(q.filters.size()), true}, actions, [self] {
                                    if (self)
                                        self->closeSearch();
                                });
        header_->setSearchField(searchBar_);
        // Focus is given only when the field is created and already placed in the header. Later
        // updates take the branch that sets the state and leave the focus where the user put it.
        searchBar_->field()->setFocus();
    } else if (!q.isExpanded && searchBar_) {
        // Taken out of the header first, then forgotten, so the next opening builds a new field
        // from the notifier's current text and filters.
        header_->setSearchField(nullptr);
        searchBar_ = nullptr;
    } else if (searchBar_) {
        // An open field follows the notifier: with the query "rent" and two filters it is given
        // "rent" and 2. A closed search without a field matches no branch.
        searchBar_->setState({q.fullTextQuery, static_cast<int>(q.filters.size()), true});
    }
}

// Shows the number of selected rows and offers move and delete only when there is at least one.
// The title stands for the whole selection header in the check below: the buttons and
// selectHeader_ are used without a test, so they must exist once the title does.
void ActionsScreen::updateSelectHeader() {
    if (!selectTitle_)
        return;
    const AppLocalizations t = l10n();
    const int n = static_cast<int>(selectedIds_.size());
    // With nothing selected the title is a prompt to select items; with three rows it is the
    // counted text for 3.
    const QString title = n == 0 ? t.dashboardActionsScreenSelectItems() : t.actionsSelectedCount(n);
    if (selectTitle_->text() != title) {
        selectTitle_->setText(title);
        selectTitle_->setAccessibleName(title);
        // Sent after the new name is set, so a screen reader that asks for the name on this event
        // gets the new count. It is left out while the title is hidden or no selection is going
        // on.
        if (selectMode_ && selectTitle_->isVisible()) {
            QAccessibleEvent event(selectTitle_, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    // Only what differs is set: each tooltip or name set is an event, and a
    // toggled row must not cost the header more than its count.
    auto label = [](QToolButton* button, const QString& text) {
        if (button->toolTip() != text)
            button->setToolTip(text);
        if (button->accessibleName() != text)
            button->setAccessibleName(text);
    };
    label(moveButton_, t.actionsMoveToCategoryTooltip());
    label(deleteButton_, t.actionsDeleteSelectedTooltip());
    // Visibility is asked relative to the selection header, because isVisible is false for every
    // child while that header is covered in the stack. With two rows selected and the header
    // covered, isVisibleTo still gives true, matches n > 0, and nothing is set.
    if (moveButton_->isVisibleTo(selectHeader_) != (n > 0))
        moveButton_->setVisible(n > 0);
    if (deleteButton_->isVisibleTo(selectHeader_) != (n > 0))
        deleteButton_->setVisible(n > 0);
    // The done button has no member, so it is found by its object name, which has to match the
    // name it was created with; if none is found, this step is skipped.
    if (auto* done = selectHeader_->findChild<QToolButton*>(QStringLiteral("actions.select_done"));
        done && done->text() != t.glassDatePickerDone())
        done->setText(t.glassDatePickerDone());
}

} // namespace velquin
