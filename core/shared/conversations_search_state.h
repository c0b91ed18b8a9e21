#pragma once

// The full-text search over the user's conversations: the query and
// conditions, the hits of the service's conversation search with their
// paging, and whether the search bar is open.

#include "core/providers/provider_container.h"
#include "core/shared/search_filters.h"
#include "core/shared/search_notifier.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

// One hit. A missing required key, a value of another type or a
// "created_at" that does not parse fails it with JsonTypeError.
struct ConversationSearchResult {
    QString conversationId;
    std::optional<QString> title;
    std::optional<QString> summary;
    std::optional<QString> type;
    std::optional<QString> actor;
    QDateTime createdAt;

    static ConversationSearchResult fromJson(const Json& json);
    bool operator==(const ConversationSearchResult& other) const = default;
};

struct ConversationsSearchChanges {
    std::optional<QString> fullTextQuery;
    std::optional<std::vector<FilterCondition>> filters;
    std::optional<bool> isAdvancedMode;
    std::optional<bool> isExpanded;
    std::optional<bool> isSearchActive;
    std::optional<std::vector<ConversationSearchResult>> results;
    std::optional<QString> nextCursor;
    std::optional<qint64> totalHits;
    std::optional<bool> isLoading;
    std::optional<bool> isLoadingMore;
    std::optional<bool> hasMore;
    // Kept unless a new one is given or clearError is set.
    std::exception_ptr error;
    bool clearError = false;
    bool clearNextCursor = false;
};

struct ConversationsSearchState {
    // As typed, not trimmed.
    QString fullTextQuery;
    std::vector<FilterCondition> filters;
    bool isAdvancedMode = false;
    bool isExpanded = false;
    bool isSearchActive = false;
    std::vector<ConversationSearchResult> results;
    std::optional<QString> nextCursor;
    qint64 totalHits = 0;
    bool isLoading = false;
    bool isLoadingMore = false;
    bool hasMore = true;
    std::exception_ptr error;

    bool hasFilters() const { return !filters.empty() || !fullTextQuery.isEmpty(); }
    ConversationsSearchState copyWith(ConversationsSearchChanges changes) const;
    bool operator==(const ConversationsSearchState& other) const = default;
};

class ConversationsSearchNotifier : public SearchNotifier<ConversationsSearchState> {
public:
    explicit ConversationsSearchNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> loadMore();
    // Empties the conditions; searches again when there is a query, else clears.
    void clearAllFilters();

    std::map<QString, QString> searchParams() const;

private:
    QCoro::Task<void> executeSearch() override;
};

extern const StateNotifierProvider<ConversationsSearchNotifier> conversationsSearchProvider;

} // namespace velquin
