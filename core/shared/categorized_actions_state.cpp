/*
 * Holds the actions either as one flat list or as four sections, futureEvents, pastEvents,
 * pendingActions and completedActions. The filter decides which: with a category or an actor the
 * sections are loaded, otherwise the flat list, and each load empties the other form. refresh
 * raises generation_, and each load compares it after every wait, so the answer to an outdated
 * request changes nothing. Live changes and optimistic moves edit the lists in between, each
 * building one set of changes that copyWith turns into the next state.
 */
#include "core/shared/categorized_actions_state.h"

#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/utils/clock.h"

#include <QPointer>

namespace velquin {

using namespace action_lists;

namespace {

const QString kTag = QStringLiteral("CategorizedActions");

// A missing cursor and an empty one both mean that there is no further page to ask for.
bool nonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

// Counts the sections alone; after a flat load, which empties them, it is 0 however long allItems
// is.
qsizetype CategorizedActionsState::singleCategoryCount() const {
    return futureEvents.size() + pastEvents.size() + pendingActions.size() + completedActions.size();
}

// The changes are taken by value so that the lists can be moved out of them. A list left out keeps
// its present value.
CategorizedActionsState CategorizedActionsState::copyWith(CategorizedActionsChanges c) const {
    CategorizedActionsState s = *this;
    if (c.futureEvents) {
        s.futureEvents = std::move(*c.futureEvents);
    }
    if (c.pastEvents) {
        s.pastEvents = std::move(*c.pastEvents);
    }
    if (c.pendingActions) {
        s.pendingActions = std::move(*c.pendingActions);
    }
    if (c.completedActions) {
        s.completedActions = std::move(*c.completedActions);
    }
    if (c.nextCursors) {
        s.nextCursors = std::move(c.nextCursors);
    }
    if (c.allItems) {
        s.allItems = std::move(*c.allItems);
    }
    if (c.nextCursor) {
        s.nextCursor = std::move(c.nextCursor);
    }
    if (c.isLoading) {
        s.isLoading = *c.isLoading;
    }
    if (c.hasMore) {
        s.hasMore = *c.hasMore;
    }
    // Copied without a check, unlike the other fields: each change that names no error clears the
    // previous one. Code that wants to keep an error across a change has to pass it again.
    s.error = c.error;
    if (c.loadedOnce) {
        s.loadedOnce = *c.loadedOnce;
    }
    // The clear flags come after the assignments and therefore win over a cursor given in the same
    // changes. They are needed because an empty optional means "keep".
    if (c.clearCursors) {
        s.nextCursors.reset();
    }
    if (c.clearNextCursor) {
        s.nextCursor.reset();
    }
    return s;
}

CategorizedActionsState CategorizedActionsState::reset() {
    CategorizedActionsState s;
    s.isLoading = true;
    return s;
}

CategorizedActionsNotifier::CategorizedActionsNotifier(std::shared_ptr<ActionsService> service)
    : StateNotifier(CategorizedActionsState::initial()), service_(std::move(service)) {}

// Tests the due date alone, which is enough for loaded pages: a category or an actor is sent to
// the service by loadSectioned, and loadFlat runs only when neither is set. The time is read once,
// so all items of a page are measured against the same moment.
ActionList CategorizedActionsNotifier::filtered(const std::vector<ActionResponse>& items) const {
    const QDateTime now = Clock::instance().now();
    QList<SharedAction> kept;
    kept.reserve(static_cast<qsizetype>(items.size()));
    for (const ActionResponse& item : items) {
        if (matchesDueDate(item, filter_.dueDate, now)) {
            kept.append(ActionList::share(item));
        }
    }
    return ActionList(std::move(kept));
}

QCoro::Task<void> CategorizedActionsNotifier::refresh(bool keepItems) {
    const quint64 generation = ++generation_;
    // Without keepItems the lists are emptied first, so loadFlat finds nothing shown and stops
    // after one page. With it the old items stay visible until the new ones replace them.
    setState(keepItems ? state().copyWith({.isLoading = true}) : CategorizedActionsState::reset());
    QPointer<QObject> guard(scope());
    std::exception_ptr failure;
    try {
        if (filter_.isSectioned()) {
            auto loading = loadSectioned(generation);
            co_await loading;
        } else {
            auto loading = loadFlat(generation);
            co_await loading;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure counts only for the newest load of a notifier that still exists. The guard is
    // tested first because generation_ is a member.
    if (failure && guard && generation_ == generation) {
        setState(state().copyWith({.isLoading = false, .error = failure}));
    }
}

QCoro::Task<bool> CategorizedActionsNotifier::loadFlat(quint64 generation) {
    QPointer<QObject> guard(scope());
    // The length to cover is read before the first wait. If 45 items are shown and each page adds
    // 20, three pages are fetched, giving 60. If the list had been read to its end, the pages are
    // followed to the end again, so that it does not become shorter than the feed.
    const qsizetype shown = state().allItems.size();
    const bool complete = state().loadedOnce && !state().hasMore && shown > 0;
    // The local pointer keeps the service alive for the whole coroutine, even if the notifier goes
    // away during a wait.
    std::shared_ptr<ActionsService> service = service_;
    const CancelTokenPtr token = tasks().token();

    auto first = service->getAllCategorizedActions(std::nullopt, token);
    AllCategoriesResponse page = co_await first;
    if (!guard || generation_ != generation) {
        co_return false;
    }
    QList<SharedAction> collected = filtered(page.items).items();
    bool hasMore = page.hasMore;
    std::optional<QString> cursor = page.nextCursor;
    // collected holds only items that passed the filter, so a page that loses many of them leads
    // to a further request until the shown length is reached.
    while (hasMore && nonEmpty(cursor) && (complete || collected.size() < shown)) {
        const QString used = *cursor;
        auto next = service->getAllCategorizedActions(used, token);
        page = co_await next;
        if (!guard || generation_ != generation) {
            co_return false;
        }
        collected.append(filtered(page.items).items());
        hasMore = page.hasMore;
        cursor = page.nextCursor;
        if (cursor == used) {
            // The same page again: asking further would only repeat it.
            hasMore = false;
        }
    }
    // The state is set once, after the last page: a failure or a newer load halfway leaves the
    // earlier list untouched, with no half-filled one in between.
    setState(state().copyWith({.futureEvents = ActionList(),
                               .pastEvents = ActionList(),
                               .pendingActions = ActionList(),
                               .completedActions = ActionList(),
                               .allItems = ActionList(std::move(collected)),
                               .nextCursor = cursor,
                               .isLoading = false,
                               .hasMore = hasMore,
                               .loadedOnce = true,
                               .clearCursors = true,
                               .clearNextCursor = !cursor.has_value()}));
    co_return true;
}

// One request brings all four groups, each with its own cursor. The flat list and its cursor are
// cleared so that nothing from an unsectioned load stays behind.
QCoro::Task<bool> CategorizedActionsNotifier::loadSectioned(quint64 generation) {
    QPointer<QObject> guard(scope());
    std::shared_ptr<ActionsService> service = service_;
    auto loading = service->getCategorizedActionsAndEvents(filter_.actor, filter_.category, tasks().token());
    const CategorizedActionsResponse groups = co_await loading;
    if (!guard || generation_ != generation) {
        co_return false;
    }
    const CategorizedCursors& c = groups.nextCursors;
    // hasMore tells that at least one group goes on; loadMore itself returns early for a sectioned
    // filter and does not page the groups.
    const bool anyCursor = c.futureEvents || c.pastEvents || c.pendingActions || c.completedActions;
    setState(state().copyWith({.futureEvents = filtered(groups.futureEvents),
                               .pastEvents = filtered(groups.pastEvents),
                               .pendingActions = filtered(groups.pendingActions),
                               .completedActions = filtered(groups.completedActions),
                               .nextCursors = c,
                               .allItems = ActionList(),
                               .isLoading = false,
                               .hasMore = anyCursor,
                               .loadedOnce = true,
                               .clearNextCursor = true}));
    co_return true;
}

QCoro::Task<void> CategorizedActionsNotifier::loadMore() {
    const CategorizedActionsState& s = state();
    // The check of isLoading also keeps loadMore from running beside a refresh, or twice with the
    // same cursor.
    if (s.isLoading || !s.hasMore || filter_.isSectioned() || !nonEmpty(s.nextCursor)) {
        co_return;
    }
    const quint64 generation = generation_;
    // Copied, because s refers to the state that the next line replaces, and the cursor is needed
    // again after the wait for the comparison with the new one.
    const QString used = *s.nextCursor;
    setState(s.copyWith({.isLoading = true}));
    QPointer<QObject> guard(scope());
    std::shared_ptr<ActionsService> service = service_;
    std::optional<AllCategoriesResponse> page;
    std::exception_ptr failure;
    try {
        auto loading = service->getAllCategorizedActions(used, tasks().token());
        page = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure is looked at, so an error from an outdated page is dropped like its
    // items would be.
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        setState(state().copyWith({.isLoading = false, .error = failure}));
        co_return;
    }
    // A page without a next cursor, or naming the one just used, is the last:
    // asking again would append the same page once more.
    const bool more = page->hasMore && nonEmpty(page->nextCursor) && page->nextCursor != used;
    // Appends to the list as it is now, not as it was before the wait, so items changed or removed
    // in the meantime stay that way.
    setState(state().copyWith({.allItems = appended(state().allItems, filtered(page->items)),
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .hasMore = more,
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

// The filter is stored before refresh is called, since refresh chooses between the flat and the
// sectioned load by it. The items are dropped because they were picked by the old filter.
QCoro::Task<void> CategorizedActionsNotifier::setFilter(ActionsFilter filter) {
    filter_ = std::move(filter);
    auto loading = refresh(false);
    co_await loading;
}

void CategorizedActionsNotifier::addItem(const ActionResponse& item) {
    const QDateTime now = Clock::instance().now();
    if (!filter_.isEmpty() && !matchesFilter(item, filter_, now)) {
        return;
    }
    const SharedAction shared = ActionList::share(item);
    const CategorizedActionsState& s = state();
    // In the flat list a known item is replaced and a new one goes to the end, while the sections
    // take new items at the front.
    if (!filter_.isSectioned()) {
        bool found = false;
        ActionList all = replaced(s.allItems, shared, &found);
        if (!found) {
            all = appended(s.allItems, ActionList({shared}));
        }
        setState(s.copyWith({.allItems = std::move(all)}));
    } else if (item.isEvent()) {
        // An event is past when its time lies before now and its series is no longer active. One
        // that began an hour ago is past, but stays among the future events while its series runs.
        // A missing time counts as 0 and so as long ago.
        const bool past = item.eventTime.value_or(0) < now.toSecsSinceEpoch() && !item.isSeriesActive(now);
        if (past) {
            setState(s.copyWith({.pastEvents = prepended(s.pastEvents, shared)}));
        } else {
            setState(s.copyWith({.futureEvents = prepended(s.futureEvents, shared)}));
        }
    } else if (item.isCompleted()) {
        setState(s.copyWith({.completedActions = prepended(s.completedActions, shared)}));
    } else {
        setState(s.copyWith({.pendingActions = prepended(s.pendingActions, shared)}));
    }
    devLog(QStringLiteral("Added item"), kTag,
           {.payload = {{QStringLiteral("id"), item.id}, {QStringLiteral("category"), item.category}}});
}

bool CategorizedActionsNotifier::updateItem(const ActionResponse& item) {
    // Reports the item as found without touching it. With false, upsertItem would go on to addItem
    // and bring in the version that the pending completion is about to outdate.
    if (completing_.contains(item.id)) {
        return true;
    }
    const SharedAction shared = ActionList::share(item);
    const CategorizedActionsState& s = state();
    CategorizedActionsChanges changes;
    bool foundFirst = false;
    bool foundSecond = false;
    // Both sections of the item's kind are searched, because the entry may be in the one that its
    // new data no longer fits. It is replaced there and not moved: a pending action that arrives
    // as completed stays in pendingActions.
    if (item.isEvent()) {
        changes.futureEvents = replaced(s.futureEvents, shared, &foundFirst);
        changes.pastEvents = replaced(s.pastEvents, shared, &foundSecond);
    } else {
        changes.pendingActions = replaced(s.pendingActions, shared, &foundFirst);
        changes.completedActions = replaced(s.completedActions, shared, &foundSecond);
    }
    bool found = foundFirst || foundSecond;
    if (!s.allItems.isEmpty()) {
        bool inAll = false;
        changes.allItems = replaced(s.allItems, shared, &inAll);
        found = found || inAll;
    }
    if (!found) {
        devLog(QStringLiteral("Item not found for update"), kTag,
               {.payload = {{QStringLiteral("id"), item.id}}});
        return false;
    }
    setState(s.copyWith(std::move(changes)));
    return true;
}

void CategorizedActionsNotifier::upsertItem(const ActionResponse& item) {
    if (!updateItem(item)) {
        addItem(item);
    }
}

// Gives each item the same treatment as upsertItem but sets the state once for all of them. Each
// batch starts from a present list and gathers the edits; s stays valid throughout, since setState
// is called only at the end.
void CategorizedActionsNotifier::upsertItems(const std::vector<ActionResponse>& items) {
    const QDateTime now = Clock::instance().now();
    const CategorizedActionsState& s = state();
    Batch future(s.futureEvents);
    Batch past(s.pastEvents);
    Batch pending(s.pendingActions);
    Batch completed(s.completedActions);
    Batch all(s.allItems);
    int updated = 0;
    int added = 0;
    for (const ActionResponse& item : items) {
        if (completing_.contains(item.id)) {
            continue;
        }
        const SharedAction shared = ActionList::share(item);
        // Both lists of the item's kind and the flat list, each replaced.
        bool found = item.isEvent() ? future.replace(shared) : pending.replace(shared);
        // The call stands to the left of || so that it runs even when the first list had the item.
        // The other way round, the second list would be skipped and keep an old copy.
        found = (item.isEvent() ? past.replace(shared) : completed.replace(shared)) || found;
        found = all.replace(shared) || found;
        // As in updateItem, an item already listed is updated without asking the filter; only new
        // ones have to match it.
        if (found) {
            ++updated;
            continue;
        }
        if (!filter_.isEmpty() && !matchesFilter(item, filter_, now)) {
            continue;
        }
        ++added;
        if (!filter_.isSectioned()) {
            all.append(shared);
        } else if (item.isEvent()) {
            const bool isPast =
                item.eventTime.value_or(0) < now.toSecsSinceEpoch() && !item.isSeriesActive(now);
            (isPast ? past : future).prepend(shared);
        } else {
            (item.isCompleted() ? completed : pending).prepend(shared);
        }
    }
    CategorizedActionsChanges changes;
    // Passes on only the lists that were changed; the others stay empty in the changes, which
    // makes copyWith keep them.
    const auto take = [](const Batch& batch, std::optional<ActionList>& into) {
        if (batch.changed()) {
            into = batch.result();
        }
    };
    take(future, changes.futureEvents);
    take(past, changes.pastEvents);
    take(pending, changes.pendingActions);
    take(completed, changes.completedActions);
    take(all, changes.allItems);
    // If nothing was updated or added, for instance because each item is being completed, the
    // state is not set at all, and an error in it stays too.
    if (updated + added > 0) {
        setState(s.copyWith(std::move(changes)));
    }
    logItemsSynced(kTag, updated, added);
}

void CategorizedActionsNotifier::removeItem(const QString& id) {
    removeItems(QStringList{id});
}

void CategorizedActionsNotifier::removeItems(const QStringList& ids) {
    if (ids.isEmpty()) {
        return;
    }
    // A set keeps the lookup cheap, since every entry of up to five lists is tested against it.
    const QSet<QString> gone(ids.begin(), ids.end());
    const CategorizedActionsState& s = state();
    CategorizedActionsChanges changes{.futureEvents = without(s.futureEvents, gone),
                                      .pastEvents = without(s.pastEvents, gone),
                                      .pendingActions = without(s.pendingActions, gone),
                                      .completedActions = without(s.completedActions, gone)};
    if (!s.allItems.isEmpty()) {
        changes.allItems = without(s.allItems, gone);
    }
    setState(s.copyWith(std::move(changes)));
}

void CategorizedActionsNotifier::completeItemOptimistically(const QString& id) {
    moveOptimistically(id, true);
}

void CategorizedActionsNotifier::uncompleteItemOptimistically(const QString& id) {
    moveOptimistically(id, false);
}

// Takes the entry out of one section and puts a copy with the new status at the front of the
// other: completing moves it from pendingActions to completedActions, the reverse sets it back to
// "open". An item in the flat list is replaced there instead. An id found in neither place changes
// nothing.
void CategorizedActionsNotifier::moveOptimistically(const QString& id, bool complete) {
    const CategorizedActionsState& s = state();
    const ActionList& from = complete ? s.pendingActions : s.completedActions;
    const ActionList& to = complete ? s.completedActions : s.pendingActions;
    qsizetype at = from.indexOf(id);
    const bool sectioned = at >= 0;
    // Points into a list of the current state, so the copy below has to be made before setState
    // replaces that state.
    const ActionResponse* entry = sectioned ? &from[at] : nullptr;
    if (!entry) {
        at = s.allItems.indexOf(id);
        if (at < 0) {
            return;
        }
        entry = &s.allItems[at];
    }
    // The status is changed on a copy, as the entry itself still belongs to the state being shown.
    const SharedAction copy = ActionList::share(
        entry->copyWith(std::nullopt, complete ? QStringLiteral("completed") : QStringLiteral("open")));
    CategorizedActionsChanges changes;
    if (sectioned) {
        ActionList remaining = without(from, id);
        ActionList moved = prepended(to, copy);
        if (complete) {
            changes.pendingActions = std::move(remaining);
            changes.completedActions = std::move(moved);
        } else {
            changes.completedActions = std::move(remaining);
            changes.pendingActions = std::move(moved);
        }
    }
    if (!s.allItems.isEmpty()) {
        changes.allItems = replaced(s.allItems, copy);
    }
    setState(s.copyWith(std::move(changes)));
}

const StateNotifierProvider<CategorizedActionsNotifier>
    categorizedActionsProvider(QStringLiteral("categorizedActionsProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<CategorizedActionsNotifier>(ref.watch(actionsServiceProvider));
        CategorizedActionsNotifier* raw = notifier.get();
        // The first load starts with the notifier and runs in its own task scope. The lambda takes
        // a plain pointer, because a shared one kept in that scope would make the notifier own
        // itself.
        notifier->tasks().start([raw](TaskScope::Guard) { return raw->refresh(); });
        return notifier;
    });

namespace {
// Placed after the provider it refers to, because globals in one source file are initialised in
// the order they are written.
const UserScopedRegistration categorizedActionsReset(categorizedActionsProvider);
} // namespace

} // namespace velquin
