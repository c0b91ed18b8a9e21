#pragma once

// The call history of the signed-in user: pages of "/me/call-history" kept
// newest first, live "call_ended" rows put in front, a refresh merged over
// the loaded rows, and the rows grouped by day for the recents list.

#include "core/providers/provider_container.h"
#include "features/phone/call_history_item.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

class ApiClient;
class AppLocalizations;

struct RecentsState {
    std::vector<CallHistoryItem> items;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool hasMore = true;
    std::exception_ptr error;
    // The last failure was a further page that failed while rows were shown.
    bool loadMoreFailed = false;
    bool hasLoadedOnce = false;

    bool operator==(const RecentsState&) const = default;
};

// Sections in the order their labels first appear; a row whose day repeats
// an earlier label joins that section. "Yesterday" is the calendar day
// before today, so a daylight-saving change does not move it.
using RecentsSections = std::vector<std::pair<QString, std::vector<CallHistoryItem>>>;
RecentsSections groupedByDate(const std::vector<CallHistoryItem>& items, const AppLocalizations& l10n,
                              const QString& localeTag);

class RecentsNotifier : public StateNotifier<RecentsState> {
public:
    static constexpr int kPageSize = 30;

    explicit RecentsNotifier(std::shared_ptr<ApiClient> api);

    // The next older page; nothing while a page loads or when none is left.
    QCoro::Task<void> loadMore();
    // The first page again, merged over the loaded rows.
    QCoro::Task<void> refresh();
    // One ended call in front; a loaded row with the same non-empty call
    // session id goes.
    void prependItem(const CallHistoryItem& item);

private:
    struct Page {
        std::vector<CallHistoryItem> items;
        std::optional<QString> nextCursor;
    };
    QCoro::Task<Page> fetchPage(std::optional<QString> cursor);

    std::shared_ptr<ApiClient> api_;
    // Counts finished refreshes: a further page asked for before one of them
    // continues an older list and is dropped.
    quint64 refreshesDone_ = 0;
};

// The user's history; the first read starts loading it.
extern const StateNotifierProvider<RecentsNotifier> recentsProvider;

} // namespace velquin
