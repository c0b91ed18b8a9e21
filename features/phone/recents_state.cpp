/*
 * Loads the call history page by page into one RecentsState and sorts the rows into day sections.
 * loadMore() and refresh() both read through fetchPage(); after the wait they take a new copy of
 * the state, change it and publish it whole, so rows put in front meanwhile are kept.
 * refreshesDone_ ties the two together: a finished refresh raises it, and an older loadMore() then
 * drops its result. The provider starts the first load itself.
 */
#include "features/phone/recents_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QSet>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Recents");

// Rows without an id are left out, so two of them are not taken for the same call.
QSet<QString> sessionIds(const std::vector<CallHistoryItem>& items) {
    QSet<QString> ids;
    for (const CallHistoryItem& item : items) {
        if (!item.callSessionId.isEmpty()) {
            ids.insert(item.callSessionId);
        }
    }
    return ids;
}

// A missing cursor and an empty one both mean that no page follows.
bool present(const std::optional<QString>& cursor) {
    return cursor && !cursor->isEmpty();
}

} // namespace

RecentsSections groupedByDate(const std::vector<CallHistoryItem>& items, const AppLocalizations& l10n,
                              const QString& localeTag) {
    // Read once before the loop, so midnight passing during the run cannot split the rows between
    // two ideas of today.
    const QDate today = Clock::instance().now().toLocalTime().date();
    const QDate yesterday = today.addDays(-1);
    RecentsSections sections;
    // One date format per day, not per call: formatting is the costly step.
    QHash<QDate, QString> labels;
    for (const CallHistoryItem& item : items) {
        const QDateTime local = item.createdAt.toLocalTime();
        const QDate day = local.date();
        QString label;
        if (day == today) {
            label = l10n.dashboardDayItemsPanelToday();
        } else if (day == yesterday) {
            label = l10n.dashboardDayItemsPanelYesterday();
        } else if (auto known = labels.constFind(day); known != labels.constEnd()) {
            label = *known;
        } else {
            // Another year is spelled out, which also keeps the same day and month of two years in
            // separate sections, as sections are matched by label.
            label = formatDateBySkeleton(local, day.year() == today.year() ? "MMMd" : "yMMMd", localeTag);
            labels.insert(day, label);
        }
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&label](const auto& section) { return section.first == label; });
        if (it == sections.end()) {
            sections.emplace_back(label, std::vector<CallHistoryItem>{item});
        } else {
            it->second.push_back(item);
        }
    }
    return sections;
}

RecentsNotifier::RecentsNotifier(std::shared_ptr<ApiClient> api) : StateNotifier(RecentsState{}), api_(api) {}

QCoro::Task<RecentsNotifier::Page> RecentsNotifier::fetchPage(std::optional<QString> cursor) {
    // The coroutine holds its own reference to the client and uses only locals after the wait.
    std::shared_ptr<ApiClient> api = api_;
    const CancelTokenPtr token = tasks().token();
    auto request = api->getCallHistory(cursor, token);
    const Json answer = co_await request;
    const Json* rows = wire::find(answer, "items");
    devLog(QStringLiteral("API returned items"), kTag,
           {.payload = {{QStringLiteral("count"), rows && rows->is_array() ? int(rows->size()) : 0}}});
    Page page;
    // Missing or null items make an empty page. Another kind throws, and so does a single
    // unreadable row, so a page is taken whole or not at all.
    if (rows && !rows->is_null()) {
        if (!rows->is_array()) {
            throw JsonTypeError("call history: items is not a list");
        }
        for (const Json& row : *rows) {
            page.items.push_back(CallHistoryItem::fromJson(row));
        }
    }
    page.nextCursor = wire::optTextAt(answer, "nextCursor");
    co_return page;
}

QCoro::Task<void> RecentsNotifier::loadMore() {
    // refresh() sets isLoading too, so this also does nothing during a refresh. At the start
    // hasMore is true and the cursor is unset, which makes the first call fetch the first page.
    if (state().isLoading || !state().hasMore) {
        co_return;
    }
    TaskScope::Guard guard = tasks().guard();
    const quint64 startedAfter = refreshesDone_;
    const std::optional<QString> cursor = state().nextCursor;
    RecentsState loading = state();
    loading.isLoading = true;
    setState(std::move(loading));
    devLog(QStringLiteral("loadMore() called"), kTag,
           {.payload = {{QStringLiteral("cursor"), cursor ? QVariant(*cursor) : QVariant()}}});
    try {
        auto fetch = fetchPage(cursor);
        Page page = co_await fetch;
        // The guard is tested first, so the counter is not read once the guard has lapsed. A
        // dropped result leaves the state as the refresh set it.
        if (!guard || startedAfter != refreshesDone_) {
            co_return;
        }
        RecentsState next = state();
        const QSet<QString> loaded = sessionIds(next.items);
        for (CallHistoryItem& row : page.items) {
            if (row.callSessionId.isEmpty() || !loaded.contains(row.callSessionId)) {
                next.items.push_back(std::move(row));
            }
        }
        next.nextCursor = page.nextCursor;
        next.isLoading = false;
        next.hasMore = present(page.nextCursor);
        next.error = nullptr;
        next.loadMoreFailed = false;
        next.hasLoadedOnce = true;
        setState(std::move(next));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!guard || startedAfter != refreshesDone_) {
            co_return;
        }
        devError(QStringLiteral("loadMore error"), kTag, LogError::of(failure));
        // Cursor and hasMore stay as they were, so the next call asks for the same page again.
        RecentsState next = state();
        next.isLoading = false;
        next.error = failure;
        next.loadMoreFailed = !next.items.empty();
        next.hasLoadedOnce = true;
        setState(std::move(next));
    }
}

// Does not check isLoading, so it can overtake a loadMore() still waiting.
QCoro::Task<void> RecentsNotifier::refresh() {
    TaskScope::Guard guard = tasks().guard();
    RecentsState loading = state();
    loading.isLoading = true;
    setState(std::move(loading));
    try {
        auto fetch = fetchPage(std::nullopt);
        Page page = co_await fetch;
        if (!guard) {
            co_return;
        }
        // Raised on failure as well, so a page asked for earlier is dropped either way.
        ++refreshesDone_;
        RecentsState next = state();
        const bool newHasMore = present(page.nextCursor);
        const QSet<QString> ids = sessionIds(page.items);
        const bool overlap = std::any_of(next.items.begin(), next.items.end(), [&ids](const auto& row) {
            return !row.callSessionId.isEmpty() && ids.contains(row.callSessionId);
        });
        std::vector<CallHistoryItem> kept;
        // Older rows stay only if the page shares a call with them; otherwise calls could be
        // missing in between. Without a next page, the page is the whole history.
        if (newHasMore && overlap && !page.items.empty()) {
            const QDateTime lastTime = page.items.back().createdAt;
            for (const CallHistoryItem& row : next.items) {
                // With a page ending at 11:30, a loaded row of 11:00 stays, while one of 11:45
                // that the page lacks is gone from the history.
                if (!row.callSessionId.isEmpty() && !ids.contains(row.callSessionId) &&
                    row.createdAt <= lastTime) {
                    kept.push_back(row);
                }
            }
        }
        std::vector<CallHistoryItem> items = std::move(page.items);
        // Kept rows mean the list still ends where it did, so the old cursor stays valid for
        // paging on.
        if (kept.empty()) {
            next.nextCursor = page.nextCursor;
            next.hasMore = newHasMore;
        } else {
            items.insert(items.end(), kept.begin(), kept.end());
        }
        next.items = std::move(items);
        next.isLoading = false;
        next.error = nullptr;
        next.loadMoreFailed = false;
        next.hasLoadedOnce = true;
        setState(std::move(next));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!guard) {
            co_return;
        }
        ++refreshesDone_;
        RecentsState next = state();
        next.isLoading = false;
        next.error = failure;
        next.loadMoreFailed = false;
        next.hasLoadedOnce = true;
        setState(std::move(next));
    }
}

void RecentsNotifier::prependItem(const CallHistoryItem& item) {
    RecentsState next = state();
    std::vector<CallHistoryItem> items{item};
    for (const CallHistoryItem& row : next.items) {
        if (item.callSessionId.isEmpty() || row.callSessionId != item.callSessionId) {
            items.push_back(row);
        }
    }
    next.items = std::move(items);
    setState(std::move(next));
}

const StateNotifierProvider<RecentsNotifier> recentsProvider(QStringLiteral("recentsProvider"), [](Ref& ref) {
    auto notifier = std::make_shared<RecentsNotifier>(ref.watch(apiClientProvider));
    // The task runs in the notifier's own scope, so it takes a raw pointer; a shared one would let
    // the notifier keep itself alive.
    notifier->tasks().start([raw = notifier.get()](TaskScope::Guard) { return raw->loadMore(); });
    return notifier;
});

namespace {
// Stands below the provider because objects in one file are initialised in order of definition.
const UserScopedRegistration recentsIsUserScoped(recentsProvider);
} // namespace

} // namespace velquin
