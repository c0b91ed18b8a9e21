/*
 * Holds a filtered feed of actions, loads it page by page and merges single items into it. Changes
 * to the feed go through copyWith or reset into setState, and item changes build a new list
 * instead of editing the old one. A refresh raises generation_, and a load publishes its result
 * only while the number it started with is still current. Loads run as coroutines, so state may
 * change at each co_await and is checked again afterwards.
 */
#include "core/shared/actions_feed_state.h"

#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/utils/clock.h"

#include <QPointer>

namespace velquin {

using namespace action_lists;

namespace {

const QString kTag = QStringLiteral("ActionsFeed");

} // namespace

// A field left unset in c keeps its old value, except error, which is taken without a check: a
// change that does not name an error overwrites the earlier one.
ActionsFeedState ActionsFeedState::copyWith(ActionsFeedChanges c) const {
    ActionsFeedState s = *this;
    if (c.items) {
        s.items = std::move(*c.items);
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
    s.error = c.error;
    if (c.loadedOnce) {
        s.loadedOnce = *c.loadedOnce;
    }
    if (c.isRefreshing) {
        s.isRefreshing = *c.isRefreshing;
    }
    // An unset nextCursor means keep, so removing the cursor needs this flag. It is applied after
    // the assignment above and wins if both are given.
    if (c.clearNextCursor) {
        s.nextCursor.reset();
    }
    return s;
}

ActionsFeedState ActionsFeedState::reset() {
    ActionsFeedState s;
    s.isLoading = true;
    return s;
}

ActionsFeedNotifier::ActionsFeedNotifier(std::shared_ptr<ActionsService> service)
    : StateNotifier(ActionsFeedState::initial()), service_(std::move(service)) {}

// Raising the generation makes loads still under way drop their results. With keepItems the old
// entries stay until the new ones arrive, and isRefreshing is set only if there are some to keep.
QCoro::Task<void> ActionsFeedNotifier::refresh(bool keepItems) {
    const quint64 generation = ++generation_;
    if (keepItems) {
        setState(state().copyWith({.isLoading = true, .isRefreshing = !state().items.isEmpty()}));
    } else {
        setState(ActionsFeedState::reset());
    }
    auto loading = loadPage(generation, keepItems, std::nullopt);
    co_await loading;
}

QCoro::Task<void> ActionsFeedNotifier::loadMore() {
    // loadPage sets isLoading, so a second call during a load returns here and does not fetch the
    // same cursor twice. The generation stays as it is, so a refresh started meanwhile discards
    // this page.
    if (state().isLoading || !state().hasMore) {
        co_return;
    }
    auto loading = loadPage(generation_, false, state().nextCursor);
    co_await loading;
}

QCoro::Task<void> ActionsFeedNotifier::setFilter(ActionsFilter filter) {
    // Must be set before the refresh, because loadPage takes its copy of the filter when it
    // starts. The old entries are dropped, as they were chosen by the old filter.
    filter_ = std::move(filter);
    auto loading = refresh(false);
    co_await loading;
}

QCoro::Task<void> ActionsFeedNotifier::loadPage(quint64 generation, bool cover,
                                                std::optional<QString> cursor) {
    // A covering reload fetches at least as many entries as are shown, if there are that many.
    // With 45 shown and 20 matches on each page it stops after the third page, at 60. If the old
    // list had reached its end, it reads on to the end again.
    const qsizetype target = cover ? state().items.size() : 0;
    const bool loadAll = cover && state().loadedOnce && !state().hasMore;
    setState(state().copyWith({.isLoading = true}));
    // The notifier can go away during a co_await. The guard turns null with the scope object, and
    // the service, filter and token are local copies that outlive the wait.
    QPointer<QObject> guard(scope());
    std::shared_ptr<ActionsService> service = service_;
    const ActionsFilter filter = filter_;
    const CancelTokenPtr token = tasks().token();
    QList<SharedAction> collected;
    std::optional<QString> next;
    bool more = false;
    std::exception_ptr failure;
    try {
        std::optional<QString> at = cursor;
        while (true) {
            auto loading = service->getActionsAndEvents(filter.actor, filter.category, at, token);
            PagedActionsResponse page = co_await loading;
            // The guard is tested first, since generation_ may be read only while the notifier
            // exists.
            if (!guard || generation_ != generation) {
                co_return;
            }
            const QDateTime now = Clock::instance().now();
            for (ActionResponse& item : page.items) {
                // The service gets only the actor and category; the whole filter is applied here,
                // so a page can end up with no entries at all.
                if (matchesFilter(item, filter, now)) {
                    collected.append(ActionList::share(std::move(item)));
                }
            }
            next = page.nextCursor;
            // A repeated cursor would only bring the same page again.
            more = next && !next->isEmpty() && next != at;
            if (!more) {
                break;
            }
            // A page without matches does not end the load, or loadMore could finish with nothing
            // to show for it. Without cover, target is 0 and the first page with a match is
            // enough.
            if (!(collected.isEmpty() || loadAll || collected.size() < target)) {
                break;
            }
            at = next;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked again because a throw skips the check in the loop; a stale load must not report its
    // failure either.
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        // Pages collected before the failure are dropped, while items, cursor and hasMore stay, so
        // a later loadMore starts from the same cursor.
        setState(state().copyWith({.isLoading = false, .error = failure, .isRefreshing = false}));
        co_return;
    }
    // With a cursor the new entries go after the items as they are now, not as they were before
    // the wait, so live changes made meanwhile are kept.
    ActionList items =
        cursor ? appended(state().items, ActionList(std::move(collected))) : ActionList(std::move(collected));
    // One state change, so listeners do not see the new items with the old cursor.
    setState(state().copyWith({.items = std::move(items),
                               .nextCursor = next,
                               .isLoading = false,
                               .hasMore = more,
                               .loadedOnce = true,
                               .isRefreshing = false,
                               .clearNextCursor = !next.has_value()}));
}

void ActionsFeedNotifier::addItem(const ActionResponse& item) {
    if (!filter_.isEmpty() && !matchesFilter(item, filter_, Clock::instance().now())) {
        return;
    }
    // An older entry with the same id is removed, so adding an item that is already listed moves
    // it to the front.
    setState(state().copyWith({.items = prepended(state().items, ActionList::share(item))}));
    devLog(QStringLiteral("Added item"), kTag,
           {.payload = {{QStringLiteral("id"), item.id}, {QStringLiteral("type"), item.type}}});
}

// True means that nothing is left to do, not that the list changed: ids in completing_ are left
// alone but still give true, which keeps upsertItem from adding them.
bool ActionsFeedNotifier::updateItem(const ActionResponse& item) {
    if (completing_.contains(item.id)) {
        return true;
    }
    const qsizetype at = state().items.indexOf(item.id);
    if (at < 0) {
        devLog(QStringLiteral("Item not found for update"), kTag,
               {.payload = {{QStringLiteral("id"), item.id}}});
        return false;
    }
    setState(state().copyWith({.items = state().items.withReplaced({at}, ActionList::share(item))}));
    devLog(QStringLiteral("Updated item"), kTag, {.payload = {{QStringLiteral("id"), item.id}}});
    return true;
}

void ActionsFeedNotifier::upsertItem(const ActionResponse& item) {
    if (!updateItem(item)) {
        addItem(item);
    }
}

// Gives one state change for the whole run. New items A and B on a list x end as B, A, x. If a new
// id comes twice, the second replaces the first and counts as updated.
void ActionsFeedNotifier::upsertItems(const std::vector<ActionResponse>& items) {
    const QDateTime now = Clock::instance().now();
    Batch batch(state().items);
    int updated = 0;
    int added = 0;
    for (const ActionResponse& item : items) {
        if (completing_.contains(item.id)) {
            continue;
        }
        const SharedAction shared = ActionList::share(item);
        // false limits the replacement to the first entry with the id, as in updateItem.
        if (batch.replace(shared, false)) {
            ++updated;
        } else if (filter_.isEmpty() || matchesFilter(item, filter_, now)) {
            batch.prepend(shared);
            ++added;
        }
    }
    if (batch.changed()) {
        setState(state().copyWith({.items = batch.result()}));
    }
    logItemsSynced(kTag, updated, added);
}

void ActionsFeedNotifier::removeItem(const QString& id) {
    setState(state().copyWith({.items = without(state().items, id)}));
}

void ActionsFeedNotifier::removeItems(const QStringList& ids) {
    // Without ids no state is set, so listeners are not called and the error stays.
    if (ids.isEmpty()) {
        return;
    }
    setState(state().copyWith({.items = without(state().items, QSet<QString>(ids.begin(), ids.end()))}));
}

// Sets the given status on every entry with the id, rather than switching between two. The changes
// are gathered first so that the list is copied once.
void ActionsFeedNotifier::toggleItemStatus(const QString& id, const QString& status) {
    const ActionList& items = state().items;
    std::vector<std::pair<qsizetype, SharedAction>> changed;
    for (const qsizetype i : items.indexesOf(id)) {
        changed.emplace_back(i, ActionList::share(items[i].copyWith(std::nullopt, status)));
    }
    setState(state().copyWith({.items = changed.empty() ? items : items.withReplaced(changed)}));
}

const StateNotifierProvider<ActionsFeedNotifier>
    actionsFeedProvider(QStringLiteral("actionsFeedProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<ActionsFeedNotifier>(ref.watch(actionsServiceProvider));
        // The task gets a raw pointer; a captured shared_ptr would let the notifier's own task
        // keep it alive.
        ActionsFeedNotifier* raw = notifier.get();
        notifier->tasks().start([raw](TaskScope::Guard) { return raw->refresh(); });
        return notifier;
    });

const StateProvider<ActionsFilter> actionsFilterProvider(QStringLiteral("actionsFilterProvider"),
                                                         [](Ref&) { return ActionsFilter{}; });

namespace {
// Defined after both providers because objects at namespace scope in one file are initialised in
// the order of their definitions.
const UserScopedRegistration actionsFeedReset(actionsFeedProvider);
const UserScopedRegistration actionsFilterReset(actionsFilterProvider);
} // namespace

} // namespace velquin
