#include "core/shared/actions_search_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"

#include <QPointer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ActionsSearch");

UnifiedActionSearchQuery queryOf(const std::map<QString, QString>& params,
                                 const std::optional<QString>& cursor) {
    auto at = [&params](const char* key) {
        const auto it = params.find(QString::fromLatin1(key));
        return it == params.end() ? QString() : it->second;
    };
    return {.actor = at("actor"),
            .category = at("category"),
            .dateFrom = at("date_from"),
            .dateTo = at("date_to"),
            .query = at("q"),
            .status = at("status"),
            .cursor = cursor.value_or(QString())};
}

struct HitsPage {
    std::vector<ActionEventSearchResult> hits;
    qint64 totalHits = 0;
    std::optional<QString> nextCursor;
};

// One malformed hit fails the whole answer.
HitsPage readHits(const Json& body) {
    HitsPage page;
    for (const Json& item : wire::optListAt(body, "items").value_or(Json::array())) {
        page.hits.push_back(ActionEventSearchResult::fromUnifiedJson(item));
    }
    page.totalHits = wire::optIntegerAt(body, "total_hits").value_or(0);
    page.nextCursor = wire::optTextAt(body, "next_cursor");
    return page;
}

} // namespace

ActionsSearchState ActionsSearchState::copyWith(ActionsSearchChanges c) const {
    ActionsSearchState s = *this;
    if (c.fullTextQuery) {
        s.fullTextQuery = std::move(*c.fullTextQuery);
    }
    if (c.filters) {
        s.filters = std::move(*c.filters);
    }
    if (c.isAdvancedMode) {
        s.isAdvancedMode = *c.isAdvancedMode;
    }
    if (c.isExpanded) {
        s.isExpanded = *c.isExpanded;
    }
    if (c.isSearchActive) {
        s.isSearchActive = *c.isSearchActive;
    }
    if (c.results) {
        s.results = std::move(*c.results);
    }
    if (c.totalHits) {
        s.totalHits = *c.totalHits;
    }
    if (c.nextCursor) {
        s.nextCursor = std::move(c.nextCursor);
    }
    if (c.isLoading) {
        s.isLoading = *c.isLoading;
    }
    if (c.isLoadingMore) {
        s.isLoadingMore = *c.isLoadingMore;
    }
    if (c.error) {
        s.error = c.error;
    } else if (c.clearError) {
        s.error = nullptr;
    }
    if (c.clearNextCursor) {
        s.nextCursor.reset();
    }
    return s;
}

ActionsSearchNotifier::ActionsSearchNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(ActionsSearchState{}), api_(std::move(api)), debounce_(scope()) {}

void ActionsSearchNotifier::setFullTextQuery(const QString& query) {
    ++generation_;
    setState(state().copyWith({.fullTextQuery = query,
                               .isLoading = !query.isEmpty() || !state().filters.empty(),
                               .isLoadingMore = false}));
    debounce_.restart([this] { tasks().start([this](TaskScope::Guard) { return executeSearch(); }); });
}

QCoro::Task<void> ActionsSearchNotifier::search() {
    auto running = executeSearch();
    co_await running;
}

std::map<QString, QString> ActionsSearchNotifier::searchParams() const {
    std::map<QString, QString> params;
    const ActionsSearchState& s = state();
    if (!s.fullTextQuery.isEmpty()) {
        params[QStringLiteral("q")] = s.fullTextQuery;
    }
    for (const FilterCondition& condition : s.filters) {
        const auto* field = std::get_if<ActionFilterField>(&condition.field);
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
            if (condition.value && condition.secondValue) {
                params[QStringLiteral("date_from")] = searchDateParam(*condition.value).value_or(QString());
                params[QStringLiteral("date_to")] =
                    searchDateParam(*condition.secondValue).value_or(QString());
            }
            break;
        }
    }
    return params;
}

QCoro::Task<void> ActionsSearchNotifier::executeSearch() {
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
    QPointer<QObject> guard(scope());
    std::shared_ptr<ApiClient> api = api_;
    const UnifiedActionSearchQuery query = queryOf(searchParams(), std::nullopt);
    std::optional<HitsPage> page;
    std::exception_ptr failure;
    try {
        auto searching = api->searchActionsUnified(query, tasks().token());
        const Json body = co_await searching;
        page = readHits(body);
    } catch (...) {
        failure = std::current_exception();
    }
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
    setState(state().copyWith({.results = std::move(page->hits),
                               .totalHits = page->totalHits,
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

QCoro::Task<void> ActionsSearchNotifier::loadMore() {
    if (state().isLoading || !state().nextCursor) {
        co_return;
    }
    const quint64 generation = generation_;
    const UnifiedActionSearchQuery query = queryOf(searchParams(), state().nextCursor);
    setState(state().copyWith({.isLoading = true, .isLoadingMore = true, .clearError = true}));
    QPointer<QObject> guard(scope());
    std::shared_ptr<ApiClient> api = api_;
    std::optional<HitsPage> page;
    std::exception_ptr failure;
    try {
        auto searching = api->searchActionsUnified(query, tasks().token());
        const Json body = co_await searching;
        page = readHits(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to load more actions/events"), kTag, LogError::of(failure));
        setState(state().copyWith({.isLoading = false, .isLoadingMore = false, .error = failure}));
        co_return;
    }
    std::vector<ActionEventSearchResult> results = state().results;
    results.insert(results.end(), page->hits.begin(), page->hits.end());
    setState(state().copyWith({.results = std::move(results),
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .isLoadingMore = false,
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

void ActionsSearchNotifier::clearSearch() {
    debounce_.cancel();
    ++generation_;
    setState(ActionsSearchState{});
}

void ActionsSearchNotifier::setExpanded(bool expanded) {
    setState(state().copyWith({.isExpanded = expanded}));
}

void ActionsSearchNotifier::dispose() {
    debounce_.cancel();
    StateNotifier::dispose();
}

const StateNotifierProvider<ActionsSearchNotifier>
    actionsSearchProvider(QStringLiteral("actionsSearchProvider"), [](Ref& ref) {
        return std::make_shared<ActionsSearchNotifier>(ref.watch(apiClientProvider));
    });

namespace {
const UserScopedRegistration actionsSearchReset(actionsSearchProvider);
} // namespace

} // namespace velquin
