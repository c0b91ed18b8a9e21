// The item handlers of the actions page: taps, deletes, ticks, the selection's
// bulk operations and the drag onto a category.

#include "features/dashboard/actions_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/navigation/quick_action.h"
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
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/search_bar_widget.h"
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
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velquin {

// Drops the detail pane's selection when it shows this item. Any other selected item stays, so a
// delete elsewhere in the list does not empty the pane the user is reading.
void ActionsScreen::clearSelectionIf(const QString& id) {
    ProviderContainer* c = container();
    if (!c)
        return;
    const std::optional<ActionResponse> selected = c->read(selectedActionProvider);
    if (selected && selected->id == id)
        selectedActionProvider.set(*c, std::nullopt);
}

// Joins what the categorized state and the feed state hold at this moment. The bulk operations
// keep bare ids, so they look here to learn what each id stands for.
LoadedItems ActionsScreen::loadedItems() const {
    return allLoadedItems(categorized_->state(), feed_->state().items);
}

// Looks for the id before adding it, so an id is never in the selection twice and the list keeps
// the order of ticking. Rows are repainted in place instead of going through onState, as a tick
// changes neither their number nor their order.
void ActionsScreen::toggleSelected(const QString& id) {
    if (const qsizetype at = selectedIds_.indexOf(id); at >= 0)
        selectedIds_.removeAt(at);
    else
        selectedIds_.push_back(id);
    updateSelectHeader();
    updateRowsOf(id);
}

// Goes through the whole model without stopping at the first match, because one item may be shown
// on more than one row. Rows that carry no item are passed over.
void ActionsScreen::updateRowsOf(const QString& itemId) {
    QListView* view = list_->listView();
    for (int r = 0, n = model_->rowCount(); r < n; ++r) {
        const ActionsRow* row = model_->itemAt(r);
        // The view repaints a row's rect only where it meets the viewport.
        if (row && row->item && row->item->id == itemId)
            view->update(model_->index(r));
    }
}

// Mode and ids go together: ids left behind would be selected again the next time select mode
// opens.
void ActionsScreen::exitSelectMode() {
    selectMode_ = false;
    selectedIds_.clear();
    onState();
}

// Past and completed sections without a key use the page-wide switches. With a key both kinds go
// to the same toggleCategorySection, so there the key alone tells one section from another. A
// series is folded by its seriesId.
void ActionsScreen::toggleSection(const ActionsRow& row) {
    ProviderContainer* c = container();
    if (!c)
        return;
    auto expansion = expansionStateProvider.notifier(*c);
    switch (row.kind) {
    case ActionsRow::Kind::pastSection:
        if (row.key.isEmpty())
            expansion->togglePastEvents();
        else
            expansion->toggleCategorySection(row.key);
        break;
    case ActionsRow::Kind::completedSection:
        if (row.key.isEmpty())
            expansion->toggleCompletedActions();
        else
            expansion->toggleCategorySection(row.key);
        break;
    case ActionsRow::Kind::seriesHeader:
        if (row.group)
            expansion->toggleRecurringSeries(row.group->seriesId);
        break;
    default:
        break;
    }
}

void ActionsScreen::activateRow(const QModelIndex& index, bool fromSearch) {
    const ActionsRow* found = rowAt(index);
    if (!found)
        return;
    // A copy, since the pointer leads into the model and the branches below change state that can
    // rebuild its rows, or hold on to the item across a wait.
    const ActionsRow row = *found;
    switch (row.kind) {
    case ActionsRow::Kind::callHeader:
        if (row.item && !row.item->callSid.isEmpty())
            openConversation(row.item->callSid);
        return;
    case ActionsRow::Kind::pastSection:
    case ActionsRow::Kind::completedSection:
        toggleSection(row);
        return;
    case ActionsRow::Kind::seriesHeader:
        // A series with several instances folds or unfolds. A header with a single instance leaves
        // the switch and is opened like an ordinary item.
        if (row.group && row.group->hasMultipleInstances()) {
            toggleSection(row);
            return;
        }
        break;
    case ActionsRow::Kind::item:
    case ActionsRow::Kind::job:
    case ActionsRow::Kind::seriesInstance:
        break;
    default:
        return;
    }
    if (!row.item)
        return;
    // Search results do not take part in select mode: a tap there opens the item even while the
    // page behind is selecting.
    if (selectMode_ && !fromSearch) {
        toggleSelected(row.item->id);
        return;
    }
    QPointer<ActionsScreen> self(this);
    const ActionResponse item = row.item.value();
    tasks().start([self, item, fromSearch](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // The answer is true when a sheet reported a change. For a tap from the search the query
        // is then run again, so that its results show the change as well.
        const bool changed = co_await self->handleItemTap(item);
        if (self && changed && fromSearch)
            co_await self->search_->search();
    });
}

// Chooses between the side pane, the job page and a sheet. It returns true when an event or action
// sheet reported a change, and false for the pane and for jobs. The item is taken by value because
// the coroutine outlives the call that started it.
QCoro::Task<bool> ActionsScreen::handleItemTap(ActionResponse item) {
    QPointer<ActionsScreen> self(this);
    ProviderContainer* c = container();
    if (!c)
        co_return false;
    // With room for a pane the item is shown there and no sheet opens. Jobs are left out, as they
    // have a page of their own. A tap also takes back an earlier dismissal and drops the id picked
    // by default.
    if (wide() && item.type != QLatin1String("job")) {
        detailDismissed_ = false;
        defaultSelectedId_.reset();
        selectedActionProvider.set(*c, item);
        co_return false;
    }
    bool result = false;
    if (item.type == QLatin1String("job")) {
        const QString location = jobs::jobDetailLocation(item.id);
        if (location.isEmpty())
            co_return false;
        // Waits until the job page is left, then reloads whatever it returned, since the job may
        // have changed there.
        co_await AppRouter::instance().pushForResult(location);
        if (self)
            self->reloadLists();
        co_return false;
    }
    if (item.isEvent()) {
        ToolItemSheet opener = calendarEventSheetOpener();
        std::optional<ActionResponse> shown = item;
        // The type of the closing value steers the loop. An ActionResponse is shown next in a new
        // sheet, a bool becomes the result, and anything else ends the loop with the result as it
        // was. For example, the sheet for A closes with B, B opens, and closing B with true gives
        // a result of true.
        while (shown && self) {
            auto sheet = opener ? opener(self, *shown) : showToolItemFallbackSheet(self, *shown);
            std::optional<QVariant> closed = co_await sheet;
            // Emptied before the answer is examined, so the loop ends unless the sheet names a
            // next item.
            shown.reset();
            if (closed && closed->metaType() == QMetaType::fromType<ActionResponse>())
                shown = closed->value<ActionResponse>();
            else if (closed && closed->metaType() == QMetaType::fromType<bool>())
                result = closed->toBool();
        }
    } else if (item.isAction()) {
        const std::optional<bool> closed = co_await showActionItemDetailSheet(self, item);
        // A sheet closed without an answer counts as no change.
        result = closed.value_or(false);
    } else {
        co_return false;
    }
    if (result && self)
        self->reloadLists();
    co_return result;
}

// Takes the item out of the lists first and asks the server afterwards; if that fails, the lists
// are fetched again so the row comes back. Apart from the scope of a recurring event it asks
// nothing: askToDelete has already done so for other items.
QCoro::Task<void> ActionsScreen::handleItemDelete(ActionResponse item, bool isFromHeader) {
    QPointer<ActionsScreen> self(this);
    std::optional<QString> scope;
    // The scope is asked before anything is removed, so closing the dialog leaves the item where
    // it was. Actions never get this question, even recurring ones. For items that do not recur
    // the scope stays empty.
    if (!item.isAction() && item.isRecurring) {
        RecurrenceDeleteContext context{isFromHeader, item.title, item.eventDateTime()};
        const std::optional<RecurrenceEditScope> chosen =
            co_await RecurrenceEditDialog::showDeleteContextual(self, context);
        if (!self || !chosen)
            co_return;
        scope = recurrenceEditScopeWire(*chosen);
    }
    ProviderContainer* c = container();
    if (!c)
        co_return;
    const bool isJob = item.type == QLatin1String("job");
    // Held by shared pointers so that the delete, and the refresh after a failure, can go on when
    // the page is closed in the meantime. The page itself is then needed just for the selection
    // and the message.
    std::shared_ptr<ActionsFeedNotifier> feed = feed_;
    std::shared_ptr<CategorizedActionsNotifier> categorized = categorized_;
    std::shared_ptr<jobs::JobsListNotifier> jobsList = isJob ? jobs::jobsListProvider.notifier(*c) : nullptr;
    std::shared_ptr<CalendarNotifier> calendar = calendarProvider.notifier(*c);
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // The notifiers read their container: after an answer that comes once
    // it is gone (the app or a test ending), nothing more is done.
    const std::weak_ptr<bool> alive = c->elementFor(apiClientProvider).lifeToken();
    // Before the first server call, so the row vanishes at once instead of after the round trip.
    feed->removeItem(item.id);
    categorized->removeItem(item.id);
    if (jobsList)
        jobsList->remove(item.id);
    clearSelectionIf(item.id);
    const AppLocalizations t = l10n();
    std::exception_ptr failure;
    try {
        if (item.isAction()) {
            co_await service->deleteAction(item.id);
        } else if (isJob) {
            co_await api->deleteJob(item.id);
            if (alive.expired())
                co_return;
            co_await jobsList->refresh();
        } else {
            // The service answers with the ids it removed. A scope that covers several instances
            // gives more than one: with three ids, one row went above and the rest go here, from
            // the calendar too.
            const QStringList removed = co_await service->deleteEvent(item.id, scope);
            if (alive.expired())
                co_return;
            if (removed.size() > 1) {
                feed->removeItems(removed);
                categorized->removeItems(removed);
                calendar->removeItems(removed);
                if (self)
                    for (const QString& id : removed)
                        self->clearSelectionIf(id);
            }
        }
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch block, and the
        // recovery below has to wait for refreshes.
        failure = std::current_exception();
    }
    if (!failure || alive.expired())
        co_return;
    // The item was removed before the server refused, so fresh lists are what brings it back. The
    // container may go during each wait, hence the check after every step.
    co_await feed->refresh();
    if (alive.expired())
        co_return;
    co_await categorized->refresh();
    if (jobsList && !alive.expired())
        co_await jobsList->refresh();
    if (!self)
        co_return;
    // Picks the message by the same three kinds as the delete itself: action, job, or else event.
    const QString prefix = item.isAction() ? t.conversationDetailDeleteActionItemFailed()
                           : isJob         ? t.actionsDeleteCampaignFailed()
                                           : t.actionsDeleteEventFailed();
    showApiErrorNotification(self, failure, {.prefix = prefix});
}

// The timer leaves the map before it is deleted. Its handler compares itself with the map's entry,
// so a timeout that still arrives finds no match and does nothing. An id without a timer is fine.
void ActionsScreen::cancelCompletionTimer(const QString& id) {
    if (ClockTimer* timer = completionTimers_.take(id))
        timer->deleteLater();
}

// Shows the new status at once and sends it to the server behind the scenes. A tick runs through
// two timed steps, first a hold with the row in place, then the collapse, and ends in
// finishCompletion. An untick takes effect directly and undoes whichever step is running. Each tap
// also adds one status to the item's chain, which runStatusChain works off.
void ActionsScreen::handleItemStatusToggle(const ActionResponse& item) {
    if (!item.isAction())
        return;
    const QString id = item.id;
    const bool wasDone = item.isCompleted();
    const QString next = wasDone ? QStringLiteral("open") : QStringLiteral("completed");
    // A second tap within the hold or the collapse must stop the first tap's timer, or that timer
    // would later finish a completion the user has taken back.
    cancelCompletionTimer(id);
    // Both notifiers change below: the page rebuilds once, when the hold goes.
    std::optional<StateHold> hold(std::in_place, this);
    if (!wasDone) {
        feed_->markCompleting(id);
        categorized_->markCompleting(id);
        completingIds_.insert(id);
        // Clears what an earlier collapse of this row may have left, so the row starts the hold at
        // full height.
        stopCollapse(id);
        feed_->toggleItemStatus(id, next);
        categorized_->completeItemOptimistically(id);
        auto* holdTimer = new ClockTimer(this);
        holdTimer->setSingleShot(true);
        // The hold and collapse timers share this one slot per id, so cancelCompletionTimer stops
        // whichever step is under way.
        completionTimers_.insert(id, holdTimer);
        connect(holdTimer, &ClockTimer::timeout, this, [this, id, holdTimer] {
            // A timer that is no longer the entry for its id has been cancelled or replaced and
            // must leave the row alone.
            if (completionTimers_.value(id) != holdTimer)
                return;
            startCollapse(id);
            holdTimer->deleteLater();
            auto* collapse = new ClockTimer(this);
            collapse->setSingleShot(true);
            // Takes the slot over from the hold timer, which makes the second step cancellable in
            // the same way as the first.
            completionTimers_.insert(id, collapse);
            connect(collapse, &ClockTimer::timeout, this, [this, id, collapse] {
                if (completionTimers_.value(id) != collapse)
                    return;
                completionTimers_.remove(id);
                collapse->deleteLater();
                finishCompletion(id);
            });
            // The end of the completion hangs on this timer and not on the animation, so it comes
            // even when motion is turned off. In all it is kCompletionHoldMs plus kCollapseMs
            // after the tap.
            collapse->start(kCollapseMs);
        });
        holdTimer->start(kCompletionHoldMs);
    } else {
        // The reverse of the tick, without timers: marks and collapse go first, then the status
        // turns back in both notifiers.
        feed_->clearCompleting(id);
        categorized_->clearCompleting(id);
        completingIds_.remove(id);
        stopCollapse(id);
        feed_->toggleItemStatus(id, next);
        categorized_->uncompleteItemOptimistically(id);
    }
    onState();
    hold.reset();
    StatusChain& chain = statusChains_[id];
    // With nothing under way, the status before this tap is what the server has. While a chain
    // runs the shown status is just a hope, so confirmed is left alone. An open item tapped three
    // times quickly keeps confirmed at open, with completed, open, completed to be sent.
    if (!chain.running && chain.queued.isEmpty())
        chain.confirmed = wasDone ? QStringLiteral("completed") : QStringLiteral("open");
    chain.queued.push_back(next);
    // The exchange starts a runner only if none is running, so there is one per item and the
    // statuses cannot overtake each other. The chain reference must not be used after this: the
    // coroutine starts at once and erases the entry when it is done.
    if (!std::exchange(chain.running, true))
        tasks().start([this, id](TaskScope::Guard) { return runStatusChain(id); });
}

// Puts the row into the collapsing set and, if motion is on, lets the delegate shrink it step by
// step. Without motion the rows are simply rebuilt with the id in the set.
void ActionsScreen::startCollapse(const QString& id) {
    collapsingIds_.insert(id);
    if (QVariantAnimation* running = collapseMotion_.take(id))
        running->deleteLater();
    const int ms = DesignTokens::motionDuration(this, static_cast<int>(kCollapseMs));
    if (ms > 0 && delegate_) {
        auto* motion = new QVariantAnimation(this);
        motion->setStartValue(0.0);
        motion->setEndValue(1.0);
        motion->setDuration(ms);
        motion->setEasingCurve(DesignTokens::kMotionEasing);
        // Set before the animation starts, so the first paint after the rebuild already has a
        // progress to work with.
        delegate_->setCollapseProgress(id, 0.0);
        connect(motion, &QVariantAnimation::valueChanged, this,
                [this, id](const QVariant& value) { delegate_->setCollapseProgress(id, value.toReal()); });
        connect(motion, &QVariantAnimation::finished, this, [this, id, motion] {
            // The entry is removed only if it is still this animation, as a newer one for the same
            // item may have taken its place.
            if (collapseMotion_.value(id) == motion)
                collapseMotion_.remove(id);
            motion->deleteLater();
        });
        collapseMotion_.insert(id, motion);
        motion->start();
    }
    rebuildRows();
}

// Can be called for a row that is not collapsing. Progress is taken away altogether, not set to
// zero, so the delegate keeps no entry for an item that has finished or come back.
void ActionsScreen::stopCollapse(const QString& id) {
    collapsingIds_.remove(id);
    if (QVariantAnimation* running = collapseMotion_.take(id)) {
        running->stop();
        running->deleteLater();
    }
    if (delegate_)
        delegate_->setCollapseProgress(id, std::nullopt);
}

// The last step of a tick, run when the collapse timer ends. The completing marks that kept the
// item in its place are lifted in the page and in both notifiers before the one rebuild.
void ActionsScreen::finishCompletion(const QString& id) {
    completingIds_.remove(id);
    stopCollapse(id);
    feed_->clearCompleting(id);
    categorized_->clearCompleting(id);
    onState();
}

// Sends an item's statuses one by one in the order of the taps, so the last tap is also the last
// write on the server. Taps made during a wait go into the same queue, and this loop picks them
// up.
QCoro::Task<void> ActionsScreen::runStatusChain(QString id) {
    QPointer<ActionsScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        // The entry has to go, or its running flag would keep every later tap on this item from
        // starting a runner.
        statusChains_.remove(id);
        co_return;
    }
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    std::shared_ptr<ActionsFeedNotifier> feed = feed_;
    std::shared_ptr<CategorizedActionsNotifier> categorized = categorized_;
    // The chain is looked up by id on each pass, not held by reference across the wait: taps on
    // other items may add or erase entries meanwhile, and that can move the map's contents.
    while (self && !self->statusChains_[id].queued.isEmpty()) {
        const QString status = self->statusChains_[id].queued.takeFirst();
        ActionChanges changes;
        changes.status = status;
        std::exception_ptr failure;
        try {
            co_await service->updateAction(id, changes);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        StatusChain& chain = self->statusChains_[id];
        if (!failure) {
            // Confirmed is the last status the server accepted, and so the one a later failure
            // returns to.
            chain.confirmed = status;
            continue;
        }
        // A newer tick still waits: it decides the status, not this failure.
        if (!chain.queued.isEmpty())
            continue;
        // Nothing newer waits, so the display goes back to the server's status. If the first tick
        // of an open item fails, the row turns open again; if the tick went through and the untick
        // after it fails, the row returns to completed.
        const QString restored = chain.confirmed;
        // Keeps the page from rebuilding at every change below; it is let go before the message is
        // shown.
        std::optional<StateHold> hold(std::in_place, self.data());
        // The failure may arrive during the hold or the collapse. Without this the timer would go
        // on to fold away a row that has just been restored.
        self->cancelCompletionTimer(id);
        feed->clearCompleting(id);
        categorized->clearCompleting(id);
        feed->toggleItemStatus(id, restored);
        if (restored == QLatin1String("open"))
            categorized->uncompleteItemOptimistically(id);
        else
            categorized->completeItemOptimistically(id);
        self->completingIds_.remove(id);
        self->stopCollapse(id);
        self->onState();
        hold.reset();
        showApiErrorNotification(self, failure, {.prefix = self->l10n().actionItemUpdateFailed()});
    }
    // The queue is empty here. The next tap makes a new entry and takes its confirmed status from
    // the item as shown.
    if (self)
        self->statusChains_.remove(id);
}

// Unlike a single delete, this waits for the server before any row goes, so a failure has nothing
// to put back.
QCoro::Task<void> ActionsScreen::handleBulkDelete() {
    if (selectedIds_.isEmpty())
        co_return;
    QPointer<ActionsScreen> self(this);
    // The ids are fixed before the dialog opens, so what is deleted matches the number the user
    // agreed to, whatever happens to the selection meanwhile.
    const QStringList ids = selectedIds_;
    const int n = static_cast<int>(ids.size());
    const AppLocalizations t = l10n();
    const bool confirmed = co_await showAppConfirmDialog(self, t.actionsScreenBulkDeleteTitle(n),
                                                         t.actionsScreenBulkDeleteMessage(),
                                                         t.actionsBulkDeleteConfirm(n), true);
    if (!confirmed || !self || !self->container())
        co_return;
    // The service takes actions and events as separate lists, and the loaded items tell which id
    // is which.
    const SplitIds split = splitSelection(ids, self->loadedItems());
    std::shared_ptr<ActionsService> service = self->container()->read(actionsServiceProvider);
    std::shared_ptr<ActionsFeedNotifier> feed = feed_;
    std::shared_ptr<CategorizedActionsNotifier> categorized = categorized_;
    std::exception_ptr failure;
    try {
        co_await service->bulkDelete(split.actionIds, split.eventIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The notifiers outlive the page, so they are brought up to date even if it was closed
        // during the request. What follows concerns the page alone.
        for (const QString& id : ids) {
            feed->removeItem(id);
            categorized->removeItem(id);
            if (self)
                self->clearSelectionIf(id);
        }
        if (!self)
            co_return;
        self->selectedIds_.clear();
        self->selectMode_ = false;
        self->onState();
        AppNotificationOverlay::show(self, t.dashboardActionsscreenDeletedItems(n), {.isSuccess = true});
        co_return;
    }
    if (!self)
        co_return;
    // Selection and select mode stay as they are, so the user can try again without ticking
    // everything anew. The reload brings the rows back in line with the server.
    showApiErrorNotification(self, failure, {.prefix = t.actionsBulkDeleteFailed(n)});
    self->reloadLists();
}

void ActionsScreen::showMoveToCategoryPicker() {
    ProviderContainer* c = container();
    if (!c)
        return;
    const AsyncValue<QStringList> value = c->read(categoriesProvider);
    // Uses the categories as they are now and does not wait for them. While they have no data the
    // list is empty, which leads to the same notice as having no categories.
    const QStringList categories = value.hasData() && value.value ? *value.value : QStringList();
    if (categories.isEmpty()) {
        AppNotificationOverlay::show(this, l10n().dashboardActionsscreenNoCategoriesAvailable());
        return;
    }
    QPointer<ActionsScreen> self(this);
    // The page may be gone by the time a category is picked, or between the pick and the start of
    // the task, so the guard is checked at both points.
    showMoveToCategorySheet(this, categories, sharedCategory(selectedIds_, loadedItems()),
                            static_cast<int>(selectedIds_.size()), [self](const QString& category) {
                                if (self)
                                    self->tasks().start(
                                        [self, category](TaskScope::Guard) -> QCoro::Task<void> {
                                            if (self)
                                                co_await self->moveSelectedItemsToCategory(category);
                                        });
                            });
}

QCoro::Task<void> ActionsScreen::moveSelectedItemsToCategory(QString category) {
    // Checked again because the selection may have been emptied while the sheet was open.
    if (selectedIds_.isEmpty())
        co_return;
    co_await moveItems(selectedIds_, std::move(category));
}

// Shared by the picker and the drop. It works on the ids it is given and not on the selection,
// since a dropped item need not be selected. Nothing is moved on screen beforehand: the lists are
// reloaded once the service has agreed.
QCoro::Task<void> ActionsScreen::moveItems(QStringList ids, QString category) {
    if (!container())
        co_return;
    QPointer<ActionsScreen> self(this);
    const int n = static_cast<int>(ids.size());
    const SplitIds split = splitSelection(ids, loadedItems());
    std::shared_ptr<ActionsService> service = container()->read(actionsServiceProvider);
    const AppLocalizations t = l10n();
    std::exception_ptr failure;
    try {
        co_await service->bulkUpdateCategory(split.actionIds, category, split.eventIds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Selection and lists are left untouched, so the same move can be tried again.
        showApiErrorNotification(self, failure, {.prefix = t.actionsMoveFailed(n)});
        co_return;
    }
    // Select mode stays; the lists come back from the service.
    self->reloadLists();
    self->selectedIds_.clear();
    self->onState();
    AppNotificationOverlay::show(
        self, t.dashboardActionsscreenMovedItemsToCategory(n, categoryDisplayName(category, t)),
        {.isSuccess = true});
}

void ActionsScreen::showFilterSheet() {
    ProviderContainer* c = container();
    if (!c)
        return;
    showActionsFilterSheet(this, *c);
}

void ActionsScreen::showJobsFilterSheet() {
    QPointer<ActionsScreen> self(this);
    // The namespace has to be spelled out: inside the class the plain name means this method,
    // which hides the free function.
    velquin::showJobsFilterSheet(this, jobsStatusFilter_, [self](std::optional<QString> status) {
        if (self)
            self->setJobsStatusFilter(std::move(status));
    });
}

// On a narrow window the conversation opens as a page of its own. On a wide one it is made the
// dashboard's selected conversation. In both cases a record from the loaded list is passed along
// if there is one.
void ActionsScreen::openConversation(const QString& callSid) {
    ProviderContainer* c = container();
    if (!c || callSid.isEmpty())
        return;
    std::optional<Json> found;
    // The conversations list is looked at only when it already exists.
    if (c->exists(conversationsProvider)) {
        for (const Conversation& conversation : conversationsProvider.notifier(*c)->state().items) {
            const Json& map = conversation.map();
            // A record may be known by either id, so both are compared. The first match is enough.
            if (wire::textAt(map, "ConversationId") == callSid || wire::textAt(map, "CallSid") == callSid) {
                found = map;
                break;
            }
        }
    }
    if (!wide()) {
        // The route's extra is a QVariant, so the record goes through JSON text into a
        // QVariantMap. With no record found the extra is empty and the id in the path is all the
        // page gets.
        AppRouter::instance().push(
            QStringLiteral("/conversation/") + callSid,
            found ? QVariant(
                        QJsonDocument::fromJson(QByteArray::fromStdString(found->dump())).toVariant().toMap())
                  : QVariant());
        return;
    }
    // Without a loaded record a stand-alone one holding just the id is selected. The selection is
    // set before the route changes, so it is in place when the dashboard appears.
    Json record = found.value_or(Json{{"ConversationId", callSid.toStdString()}});
    record["_openedFromActions"] = true;
    selectedConversationProvider.set(*c, record);
    AppRouter::instance().go(QStringLiteral("/dashboard"));
}

// Drag to a category.

namespace {

// A still picture over a widget: fades from full to nothing, then goes.
class FadingPicture final : public QWidget {
public:
    FadingPicture(QPixmap picture, int durationMs, QWidget* over)
        : QWidget(over), picture_(std::move(picture)) {
        // Clicks and moves pass through to the widget below, so the list can be used while the
        // picture fades, and a drag is not interrupted.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->rect());
        // A child of the picture, so it ends with it if the widget underneath is destroyed in
        // mid-fade.
        auto* motion = new QVariantAnimation(this);
        motion->setStartValue(1.0);
        motion->setEndValue(0.0);
        motion->setDuration(durationMs);
        motion->setEasingCurve(DesignTokens::kMotionEasing);
        connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toReal();
            update();
        });
        connect(motion, &QVariantAnimation::finished, this, &QObject::deleteLater);
        // A child added to a widget that is already visible stays hidden until it is shown, and it
        // must lie above its siblings to cover them.
        show();
        raise();
        motion->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 1;
};

// How far the dragged picture stands from the pointer: past a category
// header's height, so the header under the pointer is never under it.
constexpr int kDragLift = 56 + DesignTokens::kSpace8;

// The picture that follows the pointer; it takes no pointer events.
class DragPicture final : public QWidget {
public:
    DragPicture(QPixmap picture, int count, QWidget* window) : QWidget(window), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("actions.drag_image"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("count", count);
        // The size in logical units, not in pixels: at a device pixel ratio of 2, a pixmap 600
        // pixels wide gives a widget 300 wide.
        resize(picture_.deviceIndependentSize().toSize());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
};

} // namespace

// Has to be called before the rows change. It takes a picture of the list as it looks now and lays
// it on top, and the new rows then show through as it fades.
void ActionsScreen::crossFadeList() {
    QWidget* viewport = list_ ? list_->listView()->viewport() : nullptr;
    const int ms = DesignTokens::motionDuration(this);
    // With motion turned off, or no visible list, the rows change without a transition.
    if (!viewport || ms <= 0 || !viewport->isVisible())
        return;
    if (crossFade_)
        crossFade_->deleteLater();
    crossFade_ = new FadingPicture(viewport->grab(), ms, viewport);
    crossFade_->setObjectName(QStringLiteral("actions.crossfade"));
}

// Starts a drag for the row held down. It first builds the picture from the row, then fades the
// list, and only then sets the drag state and rebuilds, since the rebuild takes the row away.
void ActionsScreen::startDrag(const QString& itemId) {
    if (!selectMode_ || viewMode_ != ActionsViewMode::categorized)
        return;
    // The dragged row as it stands, before the headers replace the rows.
    QListView* view = list_->listView();
    QModelIndex grabbed;
    // The row under the press is preferred, since the item may be shown on several rows. If that
    // gives nothing, the loop below takes the first row with this id.
    if (pressedItemId_ == itemId)
        grabbed = view->indexAt(pressedAt_);
    for (int r = 0; !grabbed.isValid() && r < model_->itemCount(); ++r) {
        const ActionsRow* row = model_->itemAt(r);
        if (row && row->item && row->item->id == itemId)
            grabbed = model_->index(r);
    }
    if (QWidget* win = window(); win && grabbed.isValid()) {
        const QRect rowRect = view->visualRect(grabbed);
        // Counts what a drop would move: with three items selected, dragging a fourth that is not
        // selected shows 4, dragging one of the three shows 3. onItemsDropped joins the ids by the
        // same rule.
        const int count = static_cast<int>(selectedIds_.size()) + (selectedIds_.contains(itemId) ? 0 : 1);
        // On a card 85 % of the window wide, at 95 %; never wider than the
        // row, which beside a side rail or a pane is far narrower.
        const qreal scale = 0.95;
        const int wide = std::min(qRound(win->width() * 0.85), rowRect.width());
        // In a window 1000 wide with a row of 400 by 60, wide is the smaller of 850 and 400, so
        // the card is 380 by 57. The row is then drawn at 380 / 0.95 = 400 by 60 and scaled down
        // from there.
        const QSize card(qRound(wide * scale), qRound(rowRect.height() * scale));
        // The row drawn again at the card's width (before the scale), not stretched.
        const qreal dpr = devicePixelRatioF();
        const QSize drawn(qRound(card.width() / scale), rowRect.height());
        // Made in device pixels and then marked with the ratio, so painting goes on in logical
        // units and stays sharp on dense screens.
        QPixmap content(drawn * dpr);
        content.setDevicePixelRatio(dpr);
        // A new pixmap has undefined contents, so whatever the delegate does not paint would
        // otherwise show as noise.
        content.fill(Qt::transparent);
        {
            // The painter lives in its own block because it must have finished before the pixmap
            // is used for the drag picture.
            QPainter p(&content);
            QStyleOptionViewItem option;
            // The delegate is called outside the view's own painting, so the option fields the
            // view would normally fill are set by hand. The rect starts at 0,0 because the pixmap
            // holds just this row.
            option.initFrom(view->viewport());
            option.widget = view;
            option.rect = QRect(QPoint(0, 0), drawn);
            option.font = view->font();
            option.direction = view->layoutDirection();
            option.state |= QStyle::State_Enabled;
            delegate_->paint(&p, option, grabbed);
        }
        if (dragImage_)
            dragImage_->deleteLater();
        dragImage_ = new DragPicture(dragFeedbackImage(this, content, card, count), count, win);
        const QPoint at = pressedItemId_ == itemId ? pressedAt_ : rowRect.center();
        // The grab point as a share of the row's width. Pressed 100 from the left on a row 400
        // wide it is 0.25, which is 95 into a card 380 wide. A row without width counts as held in
        // the middle.
        const qreal across = rowRect.width() > 0 ? qreal(at.x() - rowRect.left()) / rowRect.width() : 0.5;
        // Held where it was grabbed across, but lifted off the pointer: the
        // category under the pointer, where the drop lands, stays in sight.
        dragGrab_ = QPoint(dragFeedbackMargin() + qRound(across * card.width()),
                           dragFeedbackMargin() + card.height() + kDragLift);
        // The press is in viewport coordinates, while the picture is a child of the window and is
        // placed in the window's.
        placeDragImage(view->viewport()->mapTo(win, at));
    }
    // The old rows have to be pictured before dragging_ is set and onState puts the headers in
    // their place.
    crossFadeList();
    dragItemId_ = itemId;
    dragging_ = true;
    onState();
}

void ActionsScreen::placeDragImage(QPoint windowPos) {
    if (!dragImage_)
        return;
    // The offset reaches past the margin and the card's whole height, so the card's lower edge
    // stands kDragLift above the pointer. When it hangs below instead, the margin is subtracted so
    // that its upper edge is the same distance away.
    QPoint at = windowPos - dragGrab_;
    // Near the window's top there is no room above: it hangs below the pointer.
    if (at.y() < 0)
        at.setY(windowPos.y() + kDragLift - dragFeedbackMargin());
    dragImage_->move(at);
}

// Follows the pointer during a drag: moves the picture, marks the category underneath, and scrolls
// the list while the pointer is in a zone that gives a speed. The position is in window
// coordinates.
void ActionsScreen::dragTo(QPoint windowPos) {
    if (!dragging_ || !isVisible())
        return;
    placeDragImage(windowPos);
    dropTargetAt(windowPos);
    const QWidget* win = window();
    autoScrollSpeed_ = autoScrollSpeed(windowPos.y(), win ? win->height() : height());
    if (autoScrollSpeed_ == 0) {
        stopAutoScroll();
        return;
    }
    // Scrolling needs a timer because a pointer held still near the edge sends no more move
    // events. The timer is made on first use and kept for later drags.
    if (!autoScrollTimer_) {
        autoScrollTimer_ = new ClockTimer(this);
        autoScrollTimer_->setInterval(kAutoScrollTickMs);
        connect(autoScrollTimer_, &ClockTimer::timeout, this, [this] { autoScrollTick(); });
    }
    // A timer already running is not started again: that would begin its interval anew at every
    // mouse move, and a lively pointer could hold the ticks back.
    if (!autoScrollTimer_->isActive())
        autoScrollTimer_->start();
}

void ActionsScreen::autoScrollTick() {
    QScrollBar* bar = list_ ? list_->listView()->verticalScrollBar() : nullptr;
    if (!bar || autoScrollSpeed_ == 0) {
        stopAutoScroll();
        return;
    }
    // The step is a fraction while the bar takes whole numbers, so the result is rounded. When the
    // step yields the current value, the bar is left alone.
    const qreal next = autoScrollStep(bar->value(), autoScrollSpeed_, bar->maximum());
    if (next != bar->value())
        bar->setValue(static_cast<int>(std::lround(next)));
}

void ActionsScreen::stopAutoScroll() {
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
}

// Only category headers accept a drop. Over any other row, or outside the viewport, the target
// becomes the empty string, which endDrag treats as no category.
void ActionsScreen::dropTargetAt(QPoint windowPos) {
    QListView* view = list_->listView();
    const QPoint at = view->viewport()->mapFrom(window(), windowPos);
    const ActionsRow* row = view->viewport()->rect().contains(at) ? rowAt(view->indexAt(at)) : nullptr;
    const QString target = row && row->kind == ActionsRow::Kind::categoryHeader ? row->id : QString();
    // Repaints just when the target changes, as this runs for every mouse move.
    if (target != delegate_->dropTarget()) {
        delegate_->setDropTarget(target);
        view->viewport()->update();
    }
}

// Ends a drag by a drop or by cancelling. Without a drag under way it does nothing, so calling it
// twice does no harm.
void ActionsScreen::endDrag(bool drop) {
    if (!dragging_)
        return;
    stopAutoScroll();
    QString category;
    if (drop) {
        // The category is read first, while the delegate still has its target and the model still
        // holds the header rows; both are reset below. The target is a row id, and the category is
        // that row's key.
        const int r = model_->rowOfId(delegate_->dropTarget());
        if (const ActionsRow* row = r >= 0 ? model_->itemAt(r) : nullptr)
            category = row->key;
    }
    // Copied because dragItemId_ is cleared before the move starts.
    const QString itemId = dragItemId_;
    delegate_->setDropTarget(QString());
    if (dragImage_)
        dragImage_->deleteLater();
    dragImage_ = nullptr;
    // Pictures the headers before dragging_ is cleared and the rebuild brings the rows back.
    crossFadeList();
    dragging_ = false;
    dragItemId_.clear();
    autoScrollSpeed_ = 0;
    onState();
    // Empty after a cancel or a drop away from any header, in which case nothing moves.
    if (!category.isEmpty())
        tasks().start(
            [this, itemId, category](TaskScope::Guard) { return onItemsDropped(itemId, category); });
}

// The item is added to a copy of the selection, so if the move fails the real selection is the
// same as before the drag.
QCoro::Task<void> ActionsScreen::onItemsDropped(QString itemId, QString category) {
    // The dragged item joins the selection, once.
    QStringList ids = selectedIds_;
    if (!ids.contains(itemId))
        ids.push_back(itemId);
    co_await moveItems(std::move(ids), std::move(category));
}

// Accepts a null row, so callers can pass on what rowAt gives them. Section and category headers
// are refused, and so is any row without an item.
bool ActionsScreen::deletable(const ActionsRow* row) {
    return row && row->item &&
           (row->kind == ActionsRow::Kind::item || row->kind == ActionsRow::Kind::job ||
            row->kind == ActionsRow::Kind::seriesHeader || row->kind == ActionsRow::Kind::seriesInstance);
}

void ActionsScreen::askToDelete(const QModelIndex& index) {
    const ActionsRow* row = rowAt(index);
    if (!deletable(row))
        return;
    // Copied out of the model, whose rows may be rebuilt while a dialog is open.
    const ActionResponse item = *row->item;
    const bool fromHeader = row->kind == ActionsRow::Kind::seriesHeader;
    QPointer<ActionsScreen> self(this);
    tasks().start([self, item, fromHeader](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // A recurring event asks for its scope instead.
        if (item.type == QLatin1String("job")) {
            const bool ok = co_await jobs::confirmJobDelete(self);
            if (!ok || !self)
                co_return;
        } else if (item.isAction() || !item.isRecurring) {
            // The opposite of the condition under which handleItemDelete asks for a scope, so an
            // item gets one question: this one or that one.
            const ActionDeleteTexts texts = actionDeleteTexts(self->l10n(), item);
            const bool ok =
                co_await showAppConfirmDialog(self, texts.title, texts.message, texts.confirm, true);
            if (!ok || !self)
                co_return;
        }
        co_await self->handleItemDelete(item, fromHeader);
    });
}

// Mouse events are taken from the list's viewport, key events from the list itself and from the
// search list. A press is noted but still passed on, so a short tap works as usual; once a drag
// runs, moves and the release are kept from the view.
bool ActionsScreen::eventFilter(QObject* watched, QEvent* event) {
    QListView* view = list_ ? list_->listView() : nullptr;
    if (view && watched == view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const ActionsRow* row = rowAt(view->indexAt(mouse->position().toPoint()));
            // Holding starts a drag in select mode, with the left button, on plain item and job
            // rows. Series rows cannot be picked up.
            if (selectMode_ && mouse->button() == Qt::LeftButton && row && row->item &&
                (row->kind == ActionsRow::Kind::item || row->kind == ActionsRow::Kind::job)) {
                pressedItemId_ = row->item->id;
                pressedAt_ = mouse->position().toPoint();
                if (!dragHold_) {
                    dragHold_ = new ClockTimer(this);
                    dragHold_->setSingleShot(true);
                    // Reads the pressed id when the time is up, not when the timer is made, since
                    // the one timer serves every press.
                    connect(dragHold_, &ClockTimer::timeout, this, [this] {
                        if (!pressedItemId_.isEmpty())
                            startDrag(pressedItemId_);
                    });
                }
                // Starting a timer that is still running begins the hold anew for this press.
                dragHold_->start(kDragHoldMs);
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                // The pointer is given in the viewport's coordinates, but dragTo and the drag
                // picture work in the window's.
                auto* mouse = static_cast<QMouseEvent*>(event);
                dragTo(view->viewport()->mapTo(window(), mouse->position().toPoint()));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // Released before the hold was over: this was a tap, and no drag may start afterwards.
            if (dragHold_)
                dragHold_->stop();
            pressedItemId_.clear();
            if (dragging_) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // Worked out once more because auto-scroll may have moved another header under a
                // resting pointer since the last move.
                dropTargetAt(view->viewport()->mapTo(window(), mouse->position().toPoint()));
                endDrag(true);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == view || (searchList_ && watched == searchList_->listView()))) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The cast holds because watched was just found to be one of the two list views.
        auto* source = static_cast<QListView*>(watched);
        const ActionsRow* row = rowAt(source->currentIndex());
        if (key->key() == Qt::Key_Delete && deletable(row)) {
            askToDelete(source->currentIndex());
            return true;
        }
        // Space ticks rows in the page's own list alone, in keeping with activateRow, where search
        // results ignore select mode.
        if (key->key() == Qt::Key_Space && selectMode_ && watched == view && row && row->item) {
            toggleSelected(row->item->id);
            return true;
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

// Escape undoes one layer per press, the innermost first: the drag, then the search, then select
// mode. During a drag in select mode the first press cancels the drag without moving anything, and
// the selection is still there. With nothing to undo the key goes on to the base class.
void ActionsScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        tasks().start([this](TaskScope::Guard) { return refresh(); });
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (dragging_) {
            endDrag(false);
            return;
        }
        if (search_->state().isExpanded || searching()) {
            closeSearch();
            return;
        }
        if (selectMode_) {
            exitSelectMode();
            return;
        }
    }
    ScreenBase::keyPressEvent(event);
}

} // namespace velquin
