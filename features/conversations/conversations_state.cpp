/*
 * Keeps the list of conversations, page by page, together with rows that arrive or change locally
 * between requests. Answers from the service are parsed into shared, read-only JSON rows, and the
 * notifier publishes every change as a whole new state. A request copies what it needs before it
 * waits, then checks that it is still wanted before it touches the state; a generation number
 * raised by refresh lets older answers fall away. Ids added locally stay pending until a first
 * page contains them, so a refresh does not lose their rows.
 */
#include "features/conversations/conversations_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"

#include <QDateTime>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Conversations");

// A filter key: absent or null reads as empty, another kind is refused.
QString filterKey(const Json& map, const char* key) {
    const Json* value = wire::find(map, key);
    if (!value || value->is_null()) {
        return {};
    }
    if (!value->is_string()) {
        // matchesFilters runs first in prependItem and upsertItem, so this error leaves them
        // before any state has changed.
        throw JsonTypeError(std::string("conversation ") + key + " is not a text");
    }
    return qstr(value->get<std::string>());
}

QString idText(const std::optional<QString>& id) {
    return id.value_or(QString());
}

} // namespace

// Takes "ConversationId" when it is a text with something in it, otherwise the part of "SK" after
// its last '#'. "a#b#c7" gives "c7", and a key without '#' is used whole, because lastIndexOf then
// returns -1 and the cut starts at 0.
std::optional<QString> conversationIdOf(const Json& item) {
    if (!item.is_object()) {
        return std::nullopt;
    }
    const Json* id = wire::find(item, "ConversationId");
    if (id && id->is_string() && !id->get_ref<const std::string&>().empty()) {
        return qstr(id->get<std::string>());
    }
    const Json* sk = wire::find(item, "SK");
    if (!sk || sk->is_null()) {
        return std::nullopt;
    }
    // A key that is not a text is used in its JSON form, so the number 42 becomes "42".
    const QString text = sk->is_string() ? qstr(sk->get<std::string>()) : qstr(sk->dump());
    return text.mid(text.lastIndexOf(QLatin1Char('#')) + 1);
}

// Gives the creation time in milliseconds, the form in which rows are ordered. A time that is
// missing, not a text or not valid gives none, and insertConversationByDate then puts the row
// first.
std::optional<qint64> conversationCreatedAtOf(const Json& item) {
    if (!item.is_object()) {
        return std::nullopt;
    }
    const Json* at = wire::find(item, "CreatedAt");
    if (!at || !at->is_string()) {
        return std::nullopt;
    }
    const std::optional<QDateTime> when = wire::dateTimeAt(item, "CreatedAt");
    if (!when || !when->isValid()) {
        return std::nullopt;
    }
    return when->toMSecsSinceEpoch();
}

// Reads the plain field without the fallback to "SK" that conversationIdOf has. Removing and
// deleting compare by this value.
QString conversationIdField(const Json& item) {
    return wire::text(wire::find(item, "ConversationId")).value_or(QString());
}

// The id and the time are read before the map is moved away, as nothing could be read from it
// afterwards. The JSON is shared and constant, so copying a row copies a pointer and not the whole
// document.
Conversation Conversation::fromJson(Json map) {
    Conversation out;
    out.id = conversationIdOf(map);
    out.createdAtMs = conversationCreatedAtOf(map);
    out.json = std::make_shared<const Json>(std::move(map));
    return out;
}

// Copies of one row share their JSON and are equal without looking inside, which also covers two
// rows without any. Otherwise both must have JSON and the contents are compared.
bool Conversation::operator==(const Conversation& other) const {
    if (json == other.json) {
        return true;
    }
    return json && other.json && *json == *other.json;
}

// Keeps the list newest first. With rows at 300, 200 and 100, a new row at 200 goes before the
// 100, so after the one of equal time. Rows without a time are passed over in the search, and a
// row older than all the others goes to the end.
void insertConversationByDate(std::vector<Conversation>& list, Conversation item) {
    if (!item.createdAtMs) {
        list.insert(list.begin(), std::move(item));
        return;
    }
    const qint64 at = *item.createdAtMs;
    auto place = std::find_if(list.begin(), list.end(),
                              [at](const Conversation& c) { return c.createdAtMs && *c.createdAtMs < at; });
    list.insert(place, std::move(item));
}

// Joins a newly fetched first page with the rows already loaded, so a refresh does not throw away
// the later pages. If A B C D are loaded and the page brings N A B with a cursor, B is the last
// shared row and the result is N A B C D. The pending ids are changed in place.
FirstPageMerge mergeFirstPage(const ConversationsState& current, std::vector<Conversation> page,
                              const std::optional<QString>& pageCursor, QSet<QString>& pending) {
    QSet<QString> fresh;
    fresh.reserve(static_cast<qsizetype>(page.size()));
    for (const Conversation& c : page) {
        if (c.id) {
            fresh.insert(*c.id);
        }
    }
    // The service now returns these rows itself, so they no longer need protection as local ones.
    for (const QString& id : fresh) {
        pending.remove(id);
    }
    FirstPageMerge out{std::move(page), pageCursor};
    const std::vector<Conversation>& loaded = current.items;
    // A page without a cursor is the whole list, so loaded rows beyond it are not carried over.
    // The same happens when the page shares no row with the loaded ones, because there may be a
    // gap between them.
    if (pageCursor && !pageCursor->isEmpty()) {
        std::optional<size_t> lastShared;
        // Searches from the end. The test lowers i after comparing it, so an unsigned index stops
        // at 0 and an empty list is not entered.
        for (size_t i = loaded.size(); i-- > 0;) {
            if (loaded[i].id && fresh.contains(*loaded[i].id)) {
                lastShared = i;
                break;
            }
        }
        if (lastShared) {
            for (size_t i = *lastShared + 1; i < loaded.size(); ++i) {
                if (!loaded[i].id || !fresh.contains(*loaded[i].id)) {
                    out.items.push_back(loaded[i]);
                }
            }
            // The kept rows reach further than the page, so paging goes on from the old cursor.
            // The page's own cursor would fetch rows that are already there.
            out.cursor = current.hasMore ? current.nextCursor : std::nullopt;
        }
    }
    if (!pending.isEmpty()) {
        QSet<QString> inResult;
        for (const Conversation& c : out.items) {
            if (c.id) {
                inResult.insert(*c.id);
            }
        }
        // Local rows the page does not know yet are put back by date. inResult also holds the rows
        // kept above, so none of them is added twice.
        for (const Conversation& c : loaded) {
            if (c.id && pending.contains(*c.id) && !inResult.contains(*c.id)) {
                inResult.insert(*c.id);
                insertConversationByDate(out.items, c);
            }
        }
    }
    return out;
}

// Refuses an answer without a list of items or with a cursor that is not a text. An absent or null
// cursor is allowed and means that no page follows.
ConversationsPage ConversationsPage::fromJson(const Json& answer) {
    const Json* items = wire::find(answer, "items");
    if (!items || !items->is_array()) {
        throw JsonTypeError("conversations items is not a list");
    }
    ConversationsPage page;
    const Json* cursor = wire::find(answer, "nextCursor");
    if (cursor && !cursor->is_null()) {
        if (!cursor->is_string()) {
            throw JsonTypeError("conversations nextCursor is not a text");
        }
        page.nextCursor = qstr(cursor->get<std::string>());
    }
    page.items.reserve(items->size());
    for (const Json& item : *items) {
        page.items.push_back(Conversation::fromJson(item));
    }
    return page;
}

ConversationsNotifier::ConversationsNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(ConversationsState{}), api_(std::move(api)) {
    // The first page is requested as soon as the notifier exists, without waiting for a caller.
    tasks().start([this](TaskScope::Guard) { return loadMore(); });
}

// Fetches the page after the current cursor and appends it. A call during a running request, or
// after the last page, does nothing, so it may be called freely while scrolling.
QCoro::Task<void> ConversationsNotifier::loadMore() {
    if (state().isLoading || !state().hasMore) {
        co_return;
    }
    const TaskScope::Guard guard = tasks().guard();
    // The number is only noted here, while refresh raises it. An answer that was overtaken by a
    // refresh is therefore recognised below.
    const quint64 generation = requestGeneration_;
    ConversationsState next = state();
    next.isLoading = true;
    next.error = nullptr;
    setState(std::move(next));
    // The request holds its own reference to the client, so the client lives through the wait even
    // if the notifier does not.
    std::shared_ptr<ApiClient> api = api_;
    const std::optional<QString> cursor = state().nextCursor;
    std::optional<ConversationsPage> page;
    std::exception_ptr failure;
    try {
        auto request = api->getConversations(state().actorFilter, cursor, state().typeFilter, guard.token());
        page = ConversationsPage::fromJson(co_await std::move(request));
    } catch (...) {
        // The error is kept until after the checks below, so a request that no longer counts does
        // not publish its failure.
        failure = std::current_exception();
    }
    // The guard is asked first, because after the wait the notifier may be gone and its members
    // must not be read. An overtaken request leaves isLoading alone, as that flag now belongs to
    // the newer one.
    if (!guard || !mounted() || generation != requestGeneration_) {
        co_return;
    }
    // The state is read again, since rows may have been added or removed during the wait. The copy
    // from before would undo that.
    next = state();
    next.isLoading = false;
    if (failure) {
        // The rows and the cursor stay as they were, so the next call asks for the same page
        // again.
        next.error = failure;
        setState(std::move(next));
        co_return;
    }
    QSet<QString> loadedIds;
    for (const Conversation& c : next.items) {
        if (c.id) {
            loadedIds.insert(*c.id);
        }
    }
    // When new rows arrive at the service, its pages shift and may repeat rows already shown, so
    // known ids are left out. Rows without an id cannot be compared and are appended.
    for (Conversation& c : page->items) {
        if (!c.id || !loadedIds.contains(*c.id)) {
            next.items.push_back(std::move(c));
        }
    }
    next.nextCursor = page->nextCursor;
    next.hasMore = page->nextCursor && !page->nextCursor->isEmpty();
    next.error = nullptr;
    next.loadedOnce = true;
    setState(std::move(next));
}

QCoro::Task<void> ConversationsNotifier::refresh() {
    const TaskScope::Guard guard = tasks().guard();
    // Raising the number cancels the effect of any request still under way, an earlier refresh
    // included. That is why this method does not wait for isLoading to clear.
    const quint64 generation = ++requestGeneration_;
    ConversationsState next = state();
    next.isLoading = true;
    next.isRefreshing = !next.items.empty();
    next.error = nullptr;
    setState(std::move(next));
    std::shared_ptr<ApiClient> api = api_;
    std::optional<ConversationsPage> page;
    std::exception_ptr failure;
    try {
        auto request =
            api->getConversations(state().actorFilter, std::nullopt, state().typeFilter, guard.token());
        page = ConversationsPage::fromJson(co_await std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || !mounted() || generation != requestGeneration_) {
        co_return;
    }
    next = state();
    next.isLoading = false;
    next.isRefreshing = false;
    if (failure) {
        next.error = failure;
        setState(std::move(next));
        co_return;
    }
    // The merge works on the rows of this moment, not on those from before the request, and it
    // trims pendingLocalIds_ as it goes.
    FirstPageMerge merged =
        mergeFirstPage(state(), std::move(page->items), page->nextCursor, pendingLocalIds_);
    next.items = std::move(merged.items);
    next.nextCursor = merged.cursor;
    next.hasMore = merged.cursor && !merged.cursor->isEmpty();
    next.error = nullptr;
    next.loadedOnce = true;
    setState(std::move(next));
}

// Starts a new list for another contact or type. The old rows, cursor and pending ids go first, so
// the merge in refresh finds nothing of the former filter to carry over.
QCoro::Task<void> ConversationsNotifier::setFilters(std::optional<QString> actor,
                                                    std::optional<QString> type) {
    if (state().typeFilter == type && state().actorFilter == actor) {
        co_return;
    }
    pendingLocalIds_.clear();
    ConversationsState fresh;
    // Set before the state is published, so a loadMore called in response to it returns at once
    // and leaves the request to refresh.
    fresh.isLoading = true;
    fresh.typeFilter = std::move(type);
    fresh.actorFilter = std::move(actor);
    setState(std::move(fresh));
    co_await refresh();
}

// Decides whether a local row belongs in the filtered list. The comparison is exact, and a missing
// field reads as empty, so it fails against a filter that has text.
bool ConversationsNotifier::matchesFilters(const Json& map) const {
    if (state().typeFilter && filterKey(map, "conversation_type") != *state().typeFilter) {
        return false;
    }
    if (state().actorFilter && filterKey(map, "Actor") != *state().actorFilter) {
        return false;
    }
    return true;
}

void ConversationsNotifier::setItems(std::vector<Conversation> items) {
    ConversationsState next = state();
    next.items = std::move(items);
    setState(std::move(next));
}

void ConversationsNotifier::prependItem(const Json& map) {
    if (!matchesFilters(map)) {
        return;
    }
    Conversation item = Conversation::fromJson(map);
    devLog(QStringLiteral("Prepending item"), kTag, {.payload = {{QStringLiteral("id"), idText(item.id)}}});
    std::vector<Conversation> items;
    items.reserve(state().items.size() + 1);
    items.push_back(item);
    for (const Conversation& c : state().items) {
        if (c.id == item.id) {
            devLog(QStringLiteral("Removed existing item"), kTag,
                   {.payload = {{QStringLiteral("id"), idText(item.id)},
                                {QStringLiteral("iId"), idText(c.id)}}});
            continue;
        }
        items.push_back(c);
    }
    // Marks the row as local until a first page brings it, so mergeFirstPage keeps it through a
    // refresh.
    if (item.id) {
        pendingLocalIds_.insert(*item.id);
    }
    setItems(std::move(items));
}

// Updates the row with the same id or adds a new one by date. Fields in the map replace the old
// ones and the rest stay, so an update with just a summary keeps the title. An updated row also
// keeps its place in the list.
void ConversationsNotifier::upsertItem(const Json& map) {
    if (!matchesFilters(map)) {
        return;
    }
    const std::optional<QString> id = conversationIdOf(map);
    std::vector<Conversation> items = state().items;
    auto found =
        id ? std::find_if(items.begin(), items.end(), [&id](const Conversation& c) { return c.id == id; })
           : items.end();
    if (found != items.end()) {
        Json merged = found->map().is_object() ? found->map() : Json::object();
        if (map.is_object()) {
            for (auto it = map.begin(); it != map.end(); ++it) {
                merged[it.key()] = it.value();
            }
        } else {
            merged = map;
        }
        *found = Conversation::fromJson(std::move(merged));
        setItems(std::move(items));
        return;
    }
    const std::optional<qint64> at = conversationCreatedAtOf(map);
    // If the last loaded row is from 100 and more pages exist, a new row from 50 is left out. A
    // row of the same time, or one without a time, is still inserted.
    if (state().hasMore && at && !items.empty() && items.back().createdAtMs &&
        *at < *items.back().createdAtMs) {
        // It belongs to a page not loaded yet and comes with that page.
        return;
    }
    insertConversationByDate(items, Conversation::fromJson(map));
    if (id) {
        pendingLocalIds_.insert(*id);
    }
    setItems(std::move(items));
}

void ConversationsNotifier::removeItem(const QString& id) {
    pendingLocalIds_.remove(id);
    std::vector<Conversation> items = state().items;
    std::erase_if(items, [&id](const Conversation& c) { return conversationIdField(c.map()) == id; });
    setItems(std::move(items));
}

// Takes the rows out at once and asks the service afterwards. If that fails, it puts them back and
// passes the error on. The id is taken by value, so it remains valid through the wait.
QCoro::Task<void> ConversationsNotifier::deleteConversation(QString id) {
    const TaskScope::Guard guard = tasks().guard();
    // The removed rows and the id of the row that followed each, so a failure
    // puts back only them and keeps what arrived meanwhile.
    struct Removed {
        Conversation item;
        std::optional<QString> nextId;
        size_t index;
    };
    std::vector<Removed> removed;
    std::vector<Conversation> kept;
    const std::vector<Conversation>& before = state().items;
    for (size_t i = 0; i < before.size(); ++i) {
        if (conversationIdField(before[i].map()) == id) {
            std::optional<QString> nextId;
            // Looks past further rows of the same id, as they are being removed too and could not
            // mark a place later.
            for (size_t j = i + 1; j < before.size(); ++j) {
                if (conversationIdField(before[j].map()) != id) {
                    nextId = before[j].id;
                    break;
                }
            }
            removed.push_back({before[i], nextId, i});
        } else {
            kept.push_back(before[i]);
        }
    }
    pendingLocalIds_.remove(id);
    setItems(std::move(kept));
    std::shared_ptr<ApiClient> api = api_;
    std::exception_ptr failure;
    try {
        co_await api->deleteConversation(id, guard.token());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (guard && mounted() && !removed.empty()) {
        std::vector<Conversation> items = state().items;
        for (Removed& r : removed) {
            // A refresh during the wait may have brought the row back already, and a second copy
            // must not be added.
            if (r.item.id && std::any_of(items.begin(), items.end(),
                                         [&r](const Conversation& c) { return c.id == r.item.id; })) {
                continue;
            }
            // The row goes back in front of the one that followed it. If that one has gone too,
            // the date decides. With no known follower the old index is used, limited to the
            // list's length: index 4 in a list of 2 means the end.
            auto place = r.nextId ? std::find_if(items.begin(), items.end(),
                                                 [&r](const Conversation& c) { return c.id == r.nextId; })
                                  : items.end();
            if (place == items.end() && r.nextId) {
                insertConversationByDate(items, r.item);
            } else if (place == items.end()) {
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(r.index, items.size())),
                             r.item);
            } else {
                items.insert(place, r.item);
            }
        }
        setItems(std::move(items));
    }
    // The caller learns of the failure even when the notifier has gone and nothing was put back.
    std::rethrow_exception(failure);
}

const StateNotifierProvider<ConversationsNotifier>
    conversationsProvider(QStringLiteral("conversationsProvider"), [](Ref& ref) {
        return std::make_shared<ConversationsNotifier>(ref.watch(apiClientProvider));
    });

namespace {
// Stands after the provider it refers to, because objects of one source file are set up in the
// order they are written.
const UserScopedRegistration conversationsReset(conversationsProvider);
} // namespace

} // namespace velquin
