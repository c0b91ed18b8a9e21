#include "core/shared/conversations_search_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/utils/iso_date_time.h"

#include <QPointer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ConversationsSearch");

ConversationSearchQuery queryOf(const std::map<QString, QString>& params,
                                const std::optional<QString>& cursor) {
    auto at = [&params](const char* key) {
        const auto it = params.find(QString::fromLatin1(key));
        return it == params.end() ? QString() : it->second;
    };
    return {.actor = at("actor"),
            .dateFrom = at("date_from"),
            .dateTo = at("date_to"),
            .query = at("q"),
            .sentiment = at("sentiment"),
            .topic = at("topic"),
            .type = at("type"),
            .cursor = cursor.value_or(QString())};
}

struct HitsPage {
    std::vector<ConversationSearchResult> hits;
    qint64 totalHits = 0;
    std::optional<QString> nextCursor;
};

HitsPage readHits(const Json& body) {
    HitsPage page;
    for (const Json& item : wire::optListAt(body, "items").value_or(Json::array())) {
        page.hits.push_back(ConversationSearchResult::fromJson(item));
    }
    page.totalHits = wire::optIntegerAt(body, "total_hits").value_or(0);
    // An empty cursor ends the paging; sent back, it would repeat page 1.
    page.nextCursor = wire::nonEmpty(wire::optTextAt(body, "next_cursor"));
    return page;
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
    if (const auto topics = optListAt(json, "topics")) {
        for (const Json& topic : *topics) {
            if (!topic.is_string()) {
                throw JsonTypeError("\"topics\" holds a value that is not a text");
            }
        }
    }
    optTextAt(json, "sentiment");
    optIntegerAt(json, "duration_seconds");
    if (const Json* score = find(json, "score"); score && !score->is_null() && !score->is_number()) {
        throw JsonTypeError("\"score\" is not a number");
    }
    return hit;
}

ConversationsSearchState ConversationsSearchState::copyWith(ConversationsSearchChanges c) const {
    ConversationsSearchState s = *this;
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
    if (c.nextCursor) {
        s.nextCursor = std::move(c.nextCursor);
    }
    if (c.totalHits) {
        s.totalHits = *c.totalHits;
    }
    if (c.isLoading) {
        s.isLoading = *c.isLoading;
    }
    if (c.isLoadingMore) {
        s.isLoadingMore = *c.isLoadingMore;
    }
    if (c.hasMore) {
        s.hasMore = *c.hasMore;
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

ConversationsSearchNotifier::ConversationsSearchNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(ConversationsSearchState{}), api_(std::move(api)), debounce_(scope()) {}

void ConversationsSearchNotifier::setFullTextQuery(const QString& query) {
    ++generation_;
    setState(state().copyWith({.fullTextQuery = query,
                               .isLoading = !query.isEmpty() || !state().filters.empty(),
                               .isLoadingMore = false}));
    debounce_.restart([this] { tasks().start([this](TaskScope::Guard) { return executeSearch(); }); });
}

void ConversationsSearchNotifier::setExpanded(bool expanded) {
    setState(state().copyWith({.isExpanded = expanded}));
}

QCoro::Task<void> ConversationsSearchNotifier::search() {
    auto running = executeSearch();
    co_await running;
}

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

QCoro::Task<void> ConversationsSearchNotifier::executeSearch() {
    const quint64 generation = ++generation_;
    if (!state().hasFilters()) {
        setState(state().copyWith({.isSearchActive = false,
                                   .results = std::vector<ConversationSearchResult>{},
                                   .totalHits = 0,
                                   .isLoading = false,
                                   .isLoadingMore = false,
                                   .hasMore = false}));
        co_return;
    }
    setState(state().copyWith(
        {.isSearchActive = true, .isLoading = true, .isLoadingMore = false, .clearError = true}));
    QPointer<QObject> guard(scope());
    std::shared_ptr<ApiClient> api = api_;
    const ConversationSearchQuery query = queryOf(searchParams(), std::nullopt);
    std::optional<HitsPage> page;
    std::exception_ptr failure;
    try {
        auto searching = api->searchConversations(query, tasks().token());
        const Json body = co_await searching;
        page = readHits(body);
    } catch (...) {
        failure = std::current_exception();
    }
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
    setState(state().copyWith({.results = std::move(page->hits),
                               .nextCursor = page->nextCursor,
                               .totalHits = page->totalHits,
                               .isLoading = false,
                               .hasMore = page->nextCursor.has_value(),
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

QCoro::Task<void> ConversationsSearchNotifier::loadMore() {
    if (state().isLoading || !state().hasMore || !state().nextCursor) {
        co_return;
    }
    const quint64 generation = generation_;
    const ConversationSearchQuery query = queryOf(searchParams(), state().nextCursor);
    setState(state().copyWith({.isLoading = true, .isLoadingMore = true}));
    QPointer<QObject> guard(scope());
    std::shared_ptr<ApiClient> api = api_;
    std::optional<HitsPage> page;
    std::exception_ptr failure;
    try {
        auto searching = api->searchConversations(query, tasks().token());
        const Json body = co_await searching;
        page = readHits(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard || generation_ != generation) {
        co_return;
    }
    if (failure) {
        devError(QStringLiteral("Failed to load more conversations"), kTag, LogError::of(failure));
        setState(state().copyWith({.isLoading = false, .isLoadingMore = false, .error = failure}));
        co_return;
    }
    std::vector<ConversationSearchResult> results = state().results;
    results.insert(results.end(), page->hits.begin(), page->hits.end());
    setState(state().copyWith({.results = std::move(results),
                               .nextCursor = page->nextCursor,
                               .isLoading = false,
                               .isLoadingMore = false,
                               .hasMore = page->nextCursor.has_value(),
                               .clearNextCursor = !page->nextCursor.has_value()}));
}

void ConversationsSearchNotifier::clearAllFilters() {
    setState(state().copyWith({.filters = std::vector<FilterCondition>{}}));
    if (!state().fullTextQuery.isEmpty()) {
        tasks().start([this](TaskScope::Guard) { return executeSearch(); });
    } else {
        clearSearch();
    }
}

void ConversationsSearchNotifier::clearSearch() {
    debounce_.cancel();
    ++generation_;
    setState(ConversationsSearchState{});
}

void ConversationsSearchNotifier::dispose() {
    debounce_.cancel();
    StateNotifier::dispose();
}

const StateNotifierProvider<ConversationsSearchNotifier>
    conversationsSearchProvider(QStringLiteral("conversationsSearchProvider"), [](Ref& ref) {
        return std::make_shared<ConversationsSearchNotifier>(ref.watch(apiClientProvider));
    });

namespace {
const UserScopedRegistration conversationsSearchReset(conversationsSearchProvider);
} // namespace

} // namespace velquin
