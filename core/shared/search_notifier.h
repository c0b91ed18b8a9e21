#pragma once

// What the two full-text searches (actions and conversations) share: the
// debounced query, the generation that drops a stale answer, the reading of
// a page of hits and the change record's common fields.

#include "core/providers/provider_container.h"
#include "core/shared/search_filters.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

template <typename Hit> struct SearchHitsPage {
    std::vector<Hit> hits;
    qint64 totalHits = 0;
    std::optional<QString> nextCursor;
};

// One page request: its page, or why it failed.
template <typename Hit> struct SearchFetch {
    std::optional<SearchHitsPage<Hit>> page;
    std::exception_ptr failure;
};

// One malformed hit fails the whole page.
template <typename Hit, typename ReadHit>
SearchHitsPage<Hit> readSearchHits(const Json& body, ReadHit readHit) {
    SearchHitsPage<Hit> page;
    for (const Json& item : wire::optListAt(body, "items").value_or(Json::array())) {
        page.hits.push_back(readHit(item));
    }
    page.totalHits = wire::optIntegerAt(body, "total_hits").value_or(0);
    page.nextCursor = wire::optTextAt(body, "next_cursor");
    return page;
}

// request() gives the awaitable answer; a throw from it or from reading is the failure.
template <typename Hit, typename Request, typename ReadHit>
QCoro::Task<SearchFetch<Hit>> fetchSearchPage(Request request, ReadHit readHit) {
    SearchFetch<Hit> fetched;
    try {
        auto answering = request();
        const Json body = co_await answering;
        fetched.page = readSearchHits<Hit>(body, readHit);
    } catch (...) {
        fetched.failure = std::current_exception();
    }
    co_return fetched;
}

// The value of one query parameter, empty when it is not set.
inline QString searchParamAt(const std::map<QString, QString>& params, const char* key) {
    const auto it = params.find(QString::fromLatin1(key));
    return it == params.end() ? QString() : it->second;
}

// The fields both states have; the error is kept unless a new one is given
// or clearError is set.
template <typename State, typename Changes> void applySearchChanges(State& s, Changes& c) {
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
}

template <typename S> class SearchNotifier : public StateNotifier<S> {
public:
    // Every change of the search text; the search runs after 300 ms of quiet.
    void setFullTextQuery(const QString& query) {
        ++generation_;
        this->setState(
            this->state().copyWith({.fullTextQuery = query,
                                    .isLoading = !query.isEmpty() || !this->state().filters.empty(),
                                    .isLoadingMore = false}));
        debounce_.restart(
            [this] { this->tasks().start([this](TaskScope::Guard) { return executeSearch(); }); });
    }
    // Runs the search now (retry, and the re-run after a live change).
    QCoro::Task<void> search() {
        auto running = executeSearch();
        co_await running;
    }
    // Back to the initial state; an answer still on its way is dropped.
    void clearSearch() {
        debounce_.cancel();
        ++generation_;
        this->setState(S{});
    }
    void setExpanded(bool expanded) { this->setState(this->state().copyWith({.isExpanded = expanded})); }
    void dispose() override {
        debounce_.cancel();
        StateNotifier<S>::dispose();
    }

    quint64 generation() const { return generation_; }

protected:
    explicit SearchNotifier(std::shared_ptr<ApiClient> api)
        : StateNotifier<S>(S{}), api_(std::move(api)), debounce_(this->scope()) {}

    virtual QCoro::Task<void> executeSearch() = 0;

    std::shared_ptr<ApiClient> api_;
    quint64 generation_ = 0;
    SearchDebounce debounce_;
};

} // namespace velquin
