#pragma once

// The full-text search over actions and events: 300 ms after the last
// keystroke the service's unified search runs, and only the answer to the
// newest request is shown.

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"
#include "core/shared/search_filters.h"
#include "core/shared/search_notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

struct ActionsSearchChanges {
    std::optional<QString> fullTextQuery;
    std::optional<std::vector<FilterCondition>> filters;
    std::optional<bool> isAdvancedMode;
    std::optional<bool> isExpanded;
    std::optional<bool> isSearchActive;
    std::optional<std::vector<ActionEventSearchResult>> results;
    std::optional<qint64> totalHits;
    std::optional<QString> nextCursor;
    std::optional<bool> isLoading;
    std::optional<bool> isLoadingMore;
    // Kept unless a new one is given or clearError is set.
    std::exception_ptr error;
    bool clearError = false;
    bool clearNextCursor = false;
};

struct ActionsSearchState {
    QString fullTextQuery;
    std::vector<FilterCondition> filters;
    SearchItemType itemType = SearchItemType::all;
    bool isAdvancedMode = false;
    // The search bar is open.
    bool isExpanded = false;
    // Hits are shown instead of the lists.
    bool isSearchActive = false;
    std::vector<ActionEventSearchResult> results;
    qint64 totalHits = 0;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool isLoadingMore = false;
    std::exception_ptr error;

    bool hasFilters() const { return !filters.empty() || !fullTextQuery.isEmpty(); }
    ActionsSearchState copyWith(ActionsSearchChanges changes) const;
    bool operator==(const ActionsSearchState& other) const = default;
};

class ActionsSearchNotifier : public SearchNotifier<ActionsSearchState> {
public:
    explicit ActionsSearchNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> loadMore();
    // The query parameters of the current state (empty values are not sent).
    std::map<QString, QString> searchParams() const;

private:
    QCoro::Task<void> executeSearch() override;
};

extern const StateNotifierProvider<ActionsSearchNotifier> actionsSearchProvider;

} // namespace velquin
