// The actions states at size: live add, update and remove with 10,000 items
// held, a 500-entry items sync read and applied to both states, a refresh
// that covers 2,000 shown items (100 pages of 20), and the recurring
// groupers over 10,000 events.
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "features/dashboard/recurring_grouper.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velquin {
namespace {

// Times edits, syncs and refreshes of the feed and categorized notifiers, then the recurring
// groupers, all on generated items. PagedSource stands in for the service and answers both
// notifiers page by page without waiting. Held fills them through their own refresh and loadMore
// until no page is left, and the live and sync benchmarks then apply the same change to both. The
// refresh benchmark fills its own feed part of the way, and the groupers work on a plain shuffled
// vector.
constexpr int kHeld = 10000;

// The index and prefix decide every field, so a held item can be rebuilt under the same id. Every
// third index recurs under one of 97 masters, actions as well as events: i = 99 is a recurring
// event of m2, i = 6 a recurring action of m6.
ActionResponse itemAt(int i, const QString& prefix = QStringLiteral("i")) {
    ActionResponse a;
    a.type = i % 2 ? QStringLiteral("event") : QStringLiteral("action");
    a.id = prefix + QString::number(i);
    a.title = QStringLiteral("Item %1").arg(i);
    a.category = QStringLiteral("Work");
    a.status = QStringLiteral("open");
    a.eventTime = 1767225600 + 60LL * i;
    a.isRecurring = i % 3 == 0;
    if (a.isRecurring) {
        a.recurrenceMasterId = QStringLiteral("m%1").arg(i % 97);
    }
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return a;
}

// Pages of 20 of a list of `total`, answered at once.
class PagedSource final : public ActionsService {
public:
    explicit PagedSource(int total) : ActionsService(nullptr), total_(total) {}
    int calls = 0;

    QCoro::Task<AllCategoriesResponse> getAllCategorizedActions(std::optional<QString> cursor,
                                                                CancelTokenPtr) override {
        PagedActionsResponse page = pageAt(cursor);
        // Only the items are moved out; nextCursor is copied, so has_value() still agrees with the
        // cursor sent.
        co_return AllCategoriesResponse{std::move(page.items), page.nextCursor, page.nextCursor.has_value()};
    }
    QCoro::Task<PagedActionsResponse> getActionsAndEvents(std::optional<QString>, std::optional<QString>,
                                                          std::optional<QString> cursor,
                                                          CancelTokenPtr) override {
        co_return pageAt(cursor);
    }

private:
    // The cursor is the decimal index of the next item, and none means the start. With a total of
    // 50, the pages begin at 0, 20 and 40, and the last holds ten items and no cursor, which tells
    // the caller to stop.
    PagedActionsResponse pageAt(const std::optional<QString>& cursor) {
        ++calls;
        const int from = cursor ? cursor->toInt() : 0;
        const int to = std::min(total_, from + 20);
        PagedActionsResponse page;
        for (int i = from; i < to; ++i) {
            page.items.push_back(itemAt(i));
        }
        if (to < total_) {
            page.nextCursor = QString::number(to);
        }
        return page;
    }
    int total_;
};

// Both states filled with kHeld items through their own loads.
struct Held {
    std::shared_ptr<PagedSource> source = std::make_shared<PagedSource>(kHeld);
    std::shared_ptr<ActionsFeedNotifier> feed = std::make_shared<ActionsFeedNotifier>(source);
    std::shared_ptr<CategorizedActionsNotifier> categorized =
        std::make_shared<CategorizedActionsNotifier>(source);
    Held() {
        // A refresh of a feed read to its end reads every page again.
        feed->tasks().start([f = feed.get()](TaskScope::Guard) { return f->refresh(); });
        // Nothing in this loop processes events, so it relies on each load finishing inside start,
        // as PagedSource never suspends.
        while (feed->state().hasMore) {
            feed->tasks().start([f = feed.get()](TaskScope::Guard) { return f->loadMore(); });
        }
        categorized->tasks().start([c = categorized.get()](TaskScope::Guard) { return c->refresh(); });
        while (categorized->state().hasMore) {
            categorized->tasks().start([c = categorized.get()](TaskScope::Guard) { return c->loadMore(); });
        }
    }
    ~Held() {
        feed->dispose();
        categorized->dispose();
    }
};

void BM_LiveChangesWith10000Held(benchmark::State& state) {
    Held held;
    int n = 0;
    for (auto _ : state) {
        // The added id (new10000 at first) is not yet held, while the changed one (i0 at first)
        // is. The add is removed again in the same pass, so the held size does not grow with the
        // number of passes.
        const ActionResponse added = itemAt(kHeld + n, QStringLiteral("new"));
        ActionResponse changed = itemAt(n % kHeld);
        changed.title = QStringLiteral("Changed");
        held.feed->addItem(added);
        held.categorized->addItem(added);
        held.feed->updateItem(changed);
        held.categorized->updateItem(changed);
        held.feed->removeItem(added.id);
        held.categorized->removeItem(added.id);
        ++n;
    }
    state.counters["held"] = static_cast<double>(held.feed->state().items.size());
}
BENCHMARK(BM_LiveChangesWith10000Held)->Unit(benchmark::kMillisecond);

void BM_ItemsSync500(benchmark::State& state) {
    Held held;
    Json entries = Json::array();
    for (int i = 0; i < 500; ++i) {
        // Even entries name held items and odd ones bring new ids: i = 2 gives i34, i = 3 gives
        // sync3. The highest known index is 498 * 17 = 8466, below kHeld, and all of them are
        // even, so they are actions in the held list too.
        const bool known = i % 2 == 0;
        entries.push_back(Json{{"type", "action"},
                               {"id", (known ? "i" : "sync") + std::to_string(known ? i * 17 : i)},
                               {"title", "Synced"},
                               {"category", "Work"},
                               {"status", "open"},
                               {"created_at", "2026-01-01T00:00:00Z"}});
    }
    for (auto _ : state) {
        std::vector<ActionResponse> items;
        items.reserve(entries.size());
        for (const Json& entry : entries) {
            items.push_back(ActionResponse::fromJson(entry));
        }
        held.feed->upsertItems(items);
        held.categorized->upsertItems(items);
    }
}
BENCHMARK(BM_ItemsSync500)->Unit(benchmark::kMillisecond);

// One refresh of a feed showing 2,000 items: 100 pages, each taken in one
// step on the UI thread (the figure per page is the longest stall).
void BM_RefreshCovering2000(benchmark::State& state) {
    // More than the 2,000 to be shown, because the fill loop below checks only the size and would
    // not end on a shorter source.
    auto source = std::make_shared<PagedSource>(4000);
    auto feed = std::make_shared<ActionsFeedNotifier>(source);
    feed->tasks().start([f = feed.get()](TaskScope::Guard) { return f->refresh(); });
    while (feed->state().items.size() < 2000) {
        feed->tasks().start([f = feed.get()](TaskScope::Guard) { return f->loadMore(); });
    }
    for (auto _ : state) {
        // Reset in each pass, so the counter shows the page reads of one refresh, without the fill
        // or earlier passes.
        source->calls = 0;
        feed->tasks().start([f = feed.get()](TaskScope::Guard) { return f->refresh(); });
        state.counters["pages"] = source->calls;
    }
    feed->dispose();
}
BENCHMARK(BM_RefreshCovering2000)->Unit(benchmark::kMillisecond);

std::vector<ActionResponse> events10000() {
    std::vector<ActionResponse> items;
    items.reserve(kHeld);
    for (int i = 0; i < kHeld; ++i) {
        // 7919 shares no factor with 10,000, so each index comes up exactly once, in scattered
        // order: 0, 7919, 5838, 3757. The largest product is about 79 million and fits an int.
        items.push_back(itemAt((i * 7919) % kHeld));
    }
    return items;
}

// Of the 10,000 items 3,334 recur, about 34 to each master, and the rest stand alone.
void BM_GroupRecurring10000(benchmark::State& state) {
    const auto items = events10000();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecurringGrouper::groupRecurringEvents(items));
    }
}
BENCHMARK(BM_GroupRecurring10000)->Unit(benchmark::kMillisecond);

void BM_MixedTimeline10000(benchmark::State& state) {
    const auto items = events10000();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecurringGrouper::createMixedTimeline(items));
    }
}
BENCHMARK(BM_MixedTimeline10000)->Unit(benchmark::kMillisecond);

void BM_CollapseRecurring10000(benchmark::State& state) {
    const auto items = events10000();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecurringGrouper::collapseRecurringPreserveOrder(items));
    }
}
BENCHMARK(BM_CollapseRecurring10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
