/*
 * Runs the conversation search: it turns the query text and conditions held in the state into
 * request parameters, fetches a page of hits and publishes the outcome as a new state. A first
 * page replaces the results and leaves a cursor, which loadMore sends back to append the next
 * page. Both paths share generation_: a new search raises it, and an answer that returns under an
 * older number is dropped. Failures arrive as values from fetchHits and end up in the state's
 * error.
 */
#include "core/shared/conversations_search_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/utils/iso_date_time.h"

#include <QPointer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ConversationsSearch");

// A parameter missing from the map becomes an empty string, and so does a missing cursor, which is
// how a first page is asked for.
ConversationSearchQuery queryOf(const std::map<QString, QString>& params,
                                const std::optional<QString>& cursor) {
    return {.actor = searchParamAt(params, "actor"),
            .dateFrom = searchParamAt(params, "date_from"),
            .dateTo = searchParamAt(params, "date_to"),
            .query = searchParamAt(params, "q"),
            .sentiment = searchParamAt(params, "sentiment"),
            .topic = searchParamAt(params, "topic"),
            .type = searchParamAt(params, "type"),
            .cursor = cursor.value_or(QString())};
}

QCoro::Task<SearchFetch<ConversationSearchResult>>
fetchHits(std::shared_ptr<ApiClient> api, ConversationSearchQuery query, CancelTokenPtr token) {
    auto fetching = fetchSearchPage<ConversationSearchResult>(
        [api, query, token] { return api->searchConversations(query, token); },
        [](const Json& item) { return ConversationSearchResult::fromJson(item); });
    SearchFetch<ConversationSearchResult> fetched = co_await fetching;
    // page is unset when the request or the reading failed; the failure then passes through
    // untouched.
    if (fetched.page) {
        // An empty cursor ends the paging; sent back, it would repeat page 1.
        fetched.page->nextCursor = wire::nonEmpty(fetched.page->nextCursor);
    }
    co_return fetched;
}

} // namespace

ConversationSearchResult ConversationSearchResult::fromJson(const Json& json) {
    using namespace wire;
    requireObject(json, "conversation hit");
    ConversationSearchResult hit;
    hit.conversationId = requiredTextAt(json, "conversation_id");
    hit.title = optTextAt(json, "title");
    hit.summary = optTextAt(json, "summary");
    hit.type = optTextAt(json, "type");
    hit.actor = optTextAt(json, "actor");
    const auto created = parseIsoDateTime(requiredTextAt(json, "created_at"));
    if (!created) {
        throw JsonTypeError("\"created_at\" is not a date-time");
    }
    hit.createdAt = created->instant.toDateTime();
    // The topics are not kept in the hit; they are walked only so that an entry of the wrong type
    // fails it.
    if (const auto topics = optListAt(json, "topics")) {
        for (const Json& topic : *topics) {
            if (!topic.is_string()) {
                throw JsonTypeError("\"topics\" holds a value that is not a text");
            }
        }
    }
    // The next two results are discarded on purpose: the reads check the types of keys that the
    // hit has no field for. A null score below counts as absent.
    optTextAt(json, "sentiment");
    optIntegerAt(json, "duration_seconds");
    if (const Json* score = find(json, "score"); score && !score->is_null() && !score->is_number()) {
        throw JsonTypeError("\"score\" is not a number");
    }
    return hit;
}

// The changes come by value because applySearchChanges moves strings and vectors out of them.
// hasMore is applied here since the shared helper does not handle it.
ConversationsSearchState ConversationsSearchState::copyWith(ConversationsSearchChanges c) const {
    ConversationsSearchState s = *this;
    applySearchChanges(s, c);
    if (c.hasMore) {
        s.hasMore = *c.hasMore;
    }
    return s;
}

ConversationsSearchNotifier::ConversationsSearchNotifier(std::shared_ptr<ApiClient> api)
    : SearchNotifier(std::move(api)) {}

// Each field has one key, so a later condition on the same field overwrites an earlier one: topics
// "billing" then "travel" send only topic=travel.
std::map<QString, QString> ConversationsSearchNotifier::searchParams() const {
    std::map<QString, QString> params;
    const ConversationsSearchState& s = state();
    if (!s.fullTextQuery.isEmpty()) {
        params[QStringLiteral("q")] = s.fullTextQuery;
    }
    for (const FilterCondition& condition : s.filters) {
        const auto* field = std::get_if<ConversationFilterField>(&condition.field);
        if (!field) {
            continue;
        }
        // A condition without a value still sets its key, to an empty string, which queryOf passes
        // on just like an unset one.
        const QString value = condition.value.value_or(QString());
        switch (*field) {
        case ConversationFilterField::type:
            params[QStringLiteral("type")] = value;
            break;
        case ConversationFilterField::actor:
            params[QStringLiteral("actor")] = value;
            break;
        case ConversationFilterField::topic:
            params[QStringLiteral("topic")] = value;
            break;
        case ConversationFilterField::sentiment:
            params[QStringLiteral("sentiment")] = value;
            break;
        case ConversationFilterField::dateRange:
            addDateRangeParams(params, condition);
            break;
        }
    }
    return params;
}

QCoro::Task<void> ConversationsSearchNotifier::executeSearch() {
    // Raising the number first makes every request still in flight stale, including a loadMore.
    const quint64 generation = ++generation_;
    if (!state().hasFilters()) {
        // With nothing to search for, no request goes out; hasMore = false also keeps loadMore
        // from sending one.
        setState(state().copyWith({.isSearchActive = false,
                                   .results = std::vector<ConversationSearchResult>{},
                                   .totalHits = 0,
                                   .isLoading = false,
                                   .isLoadingMore = false,
                                   .hasMore = false}));
        co_return;
    }
    // The old results stay in place while the new ones load. isLoadingMore is reset here because a
    // loadMore made stale above returns without touching its flags.
    setState(state().copyWith(
        {.isSearchActive = true, .isLoading = true, .isLoadingMore = false, .clearError = true}));
    QPointer<QObject> guard(scope());
    auto fetching = fetchHits(api_, queryOf(searchParams(), std::nullopt), tasks().token());
    auto [page, failure] = co_await fetching;
    // guard must be tested first: once the scope is gone the notifier may be too, and generation_
    // could not be read. On a changed generation the newer action owns the loading flags, so they
    // are left alone.
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to search conversations"), kTag, LogError::of(failure));
        setState(state().copyWith({.results = std::vector<ConversationSearchResult>{},
                                   .isLoading = false,
                                   .hasMore = false,
                                   .error = failure,
                                   .clearNextCursor = true}));
        co_return;
    }
    // Without a failure the page is set, as fetchSearchPage fills one or the other. An empty
    // nextCursor in the changes means "keep the old one", so the last page has to set
    // clearNextCursor as well.
    setState(state().copyWith({.results = std::move(page->hits),
                               .nextCursor = page->nextCursor,
                               .totalHits = page->totalHits,
                               .isLoading = false,
                               .hasMore = page->nextCursor.has_value(),
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

QCoro::Task<void> ConversationsSearchNotifier::loadMore() {
    // A fresh state has hasMore = true but no cursor, so it is the cursor test that stops a call
    // made before the first search.
    if (state().isLoading || !state().hasMore || !state().nextCursor) {
        co_return;
    }
    // Read, not raised: the page belongs to the current search and becomes stale with it.
    const quint64 generation = generation_;
    const ConversationSearchQuery query = queryOf(searchParams(), state().nextCursor);
    setState(state().copyWith({.isLoading = true, .isLoadingMore = true}));
    QPointer<QObject> guard(scope());
    auto fetching = fetchHits(api_, query, tasks().token());
    auto [page, failure] = co_await fetching;
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to load more conversations"), kTag, LogError::of(failure));
        // Results, cursor and hasMore stay, so calling loadMore again asks for the same page.
        setState(state().copyWith({.isLoading = false, .isLoadingMore = false, .error = failure}));
        co_return;
    }
    std::vector<ConversationSearchResult> results = state().results;
    results.insert(results.end(), page->hits.begin(), page->hits.end());
    // totalHits keeps the first page's figure; a later page that omits the key would read as 0.
    setState(state().copyWith({.results = std::move(results),
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .isLoadingMore = false,
                               .hasMore = page->nextCursor.has_value(),
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

void ConversationsSearchNotifier::clearAllFilters() {
    // The conditions must be emptied before the search starts, since executeSearch builds its
    // parameters from the state. This search does not wait for the debounce.
    setState(state().copyWith({.filters = std::vector<FilterCondition>{}}));
    if (!state().fullTextQuery.isEmpty()) {
        tasks().start([this](TaskScope::Guard) { return executeSearch(); });
    } else {
        clearSearch();
    }
}

const StateNotifierProvider<ConversationsSearchNotifier>
    conversationsSearchProvider(QStringLiteral("conversationsSearchProvider"), [](Ref& ref) {
        return std::make_shared<ConversationsSearchNotifier>(ref.watch(apiClientProvider));
    });

namespace {
// Must stay below the provider: constants of one source file are initialised in order of
// definition, and this one takes the provider.
const UserScopedRegistration conversationsSearchReset(conversationsSearchProvider);
} // namespace

} // namespace velquin
