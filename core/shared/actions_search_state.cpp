/*
 * Turns the search state into a request and its answer back into state. executeSearch replaces the
 * results with a first page, and loadMore appends the page behind the stored cursor, both building
 * their query through searchParams and queryOf. They share generation_: a new search raises it,
 * and an answer that comes back under an older number is dropped. Errors end up in the state
 * instead of being thrown to the caller.
 */
#include "core/shared/actions_search_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"

#include <QPointer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ActionsSearch");

// A first page has no cursor and passes an empty string in its place.
UnifiedActionSearchQuery queryOf(const std::map<QString, QString>& params,
                                 const std::optional<QString>& cursor) {
    return {.actor = searchParamAt(params, "actor"),
            .category = searchParamAt(params, "category"),
            .dateFrom = searchParamAt(params, "date_from"),
            .dateTo = searchParamAt(params, "date_to"),
            .query = searchParamAt(params, "q"),
            .status = searchParamAt(params, "status"),
            .cursor = cursor.value_or(QString())};
}

// One malformed hit fails the whole answer.
QCoro::Task<SearchFetch<ActionEventSearchResult>>
fetchHits(std::shared_ptr<ApiClient> api, UnifiedActionSearchQuery query, CancelTokenPtr token) {
    // This function is no coroutine and returns before the fetch is done, so the lambda holds its
    // own copies of the client, the query and the token instead of references to the parameters.
    return fetchSearchPage<ActionEventSearchResult>(
        [api, query, token] { return api->searchActionsUnified(query, token); },
        [](const Json& item) { return ActionEventSearchResult::fromUnifiedJson(item); });
}

} // namespace

ActionsSearchState ActionsSearchState::copyWith(ActionsSearchChanges c) const {
    ActionsSearchState s = *this;
    applySearchChanges(s, c);
    return s;
}

ActionsSearchNotifier::ActionsSearchNotifier(std::shared_ptr<ApiClient> api)
    : SearchNotifier(std::move(api)) {}

// Each field has one slot in the map, so with two conditions on the same field the later one wins:
// category "Work" followed by "Home" sends "Home". A condition without a value writes an empty
// one.
std::map<QString, QString> ActionsSearchNotifier::searchParams() const {
    std::map<QString, QString> params;
    const ActionsSearchState& s = state();
    if (!s.fullTextQuery.isEmpty()) {
        params[QStringLiteral("q")] = s.fullTextQuery;
    }
    for (const FilterCondition& condition : s.filters) {
        const auto* field = std::get_if<ActionFilterField>(&condition.field);
        // The field is a variant; a condition that holds another kind of field adds no parameter
        // here.
        if (!field) {
            continue;
        }
        switch (*field) {
        case ActionFilterField::status:
            params[QStringLiteral("status")] = condition.value.value_or(QString());
            break;
        case ActionFilterField::category:
            params[QStringLiteral("category")] = condition.value.value_or(QString());
            break;
        case ActionFilterField::actor:
            params[QStringLiteral("actor")] = condition.value.value_or(QString());
            break;
        case ActionFilterField::dateRange:
            addDateRangeParams(params, condition);
            break;
        }
    }
    return params;
}

QCoro::Task<void> ActionsSearchNotifier::executeSearch() {
    // Raised before the check for filters, so that clearing the search also outdates a request
    // still on its way.
    const quint64 generation = ++generation_;
    if (!state().hasFilters()) {
        setState(state().copyWith({.isSearchActive = false,
                                   .results = std::vector<ActionEventSearchResult>{},
                                   .totalHits = 0,
                                   .isLoading = false,
                                   .isLoadingMore = false,
                                   .clearNextCursor = true}));
        co_return;
    }
    setState(state().copyWith(
        {.isSearchActive = true, .isLoading = true, .isLoadingMore = false, .clearError = true}));
    // The notifier can be gone when the answer arrives. The guard has to be tested before
    // generation_, since reading a member of a destroyed object is undefined.
    QPointer<QObject> guard(scope());
    auto fetching = fetchHits(api_, queryOf(searchParams(), std::nullopt), tasks().token());
    auto [page, failure] = co_await fetching;
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to search actions/events"), kTag, LogError::of(failure));
        setState(state().copyWith({.results = std::vector<ActionEventSearchResult>{},
                                   .isLoading = false,
                                   .error = failure,
                                   .clearNextCursor = true}));
        co_return;
    }
    // In a set of changes an empty nextCursor means "keep the old one". The last page therefore
    // has to set clearNextCursor, or loadMore would go on with the cursor of an earlier page.
    setState(state().copyWith({.results = std::move(page->hits),
                               .totalHits = page->totalHits,
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

QCoro::Task<void> ActionsSearchNotifier::loadMore() {
    // Since isLoading is set for the whole request, a second call meanwhile returns here and the
    // same page is not appended twice.
    if (state().isLoading || !state().nextCursor) {
        co_return;
    }
    // Read but not raised: a page belongs to the search that is shown, and a new search started
    // during the wait makes it stale.
    const quint64 generation = generation_;
    const UnifiedActionSearchQuery query = queryOf(searchParams(), state().nextCursor);
    setState(state().copyWith({.isLoading = true, .isLoadingMore = true, .clearError = true}));
    QPointer<QObject> guard(scope());
    auto fetching = fetchHits(api_, query, tasks().token());
    auto [page, failure] = co_await fetching;
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to load more actions/events"), kTag, LogError::of(failure));
        // Results and cursor stay as they are, so calling loadMore again retries the same page.
        setState(state().copyWith({.isLoading = false, .isLoadingMore = false, .error = failure}));
        co_return;
    }
    std::vector<ActionEventSearchResult> results = state().results;
    results.insert(results.end(), page->hits.begin(), page->hits.end());
    // totalHits is left out on purpose of the changes: the number from the first page stays,
    // whatever later pages report.
    setState(state().copyWith({.results = std::move(results),
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .isLoadingMore = false,
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

const StateNotifierProvider<ActionsSearchNotifier>
    actionsSearchProvider(QStringLiteral("actionsSearchProvider"), [](Ref& ref) {
        return std::make_shared<ActionsSearchNotifier>(ref.watch(apiClientProvider));
    });

namespace {
// Has to stand below the provider: within one source file, globals are initialised from top to
// bottom, and this one takes the provider as its argument.
const UserScopedRegistration actionsSearchReset(actionsSearchProvider);
} // namespace

} // namespace velquin
