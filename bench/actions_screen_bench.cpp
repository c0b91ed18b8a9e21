// The actions page's rows at size: the timeline of 10,000 feed items, the
// categories view of 10,000 items in 200 categories, the drop headers of a
// drag, the search results, and the rows again after 500 of 10,000 leave.
#include "core/shared/categorized_actions_state.h"
#include "features/dashboard/actions_rows.h"

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

// Times the functions that turn loaded items into the rows of the actions page, with no widget or
// service involved. Each benchmark builds its list or state once, then calls one row function per
// pass on that unchanged input; the deletion case also makes the shortened list inside the timed
// loop.
constexpr int kItems = 10000;

// Four neighbours share a call and every fifth item is completed: i = 10 is a completed action of
// call CA2, along with 8, 9 and 11.
ActionResponse itemAt(int i, int categories) {
    ActionResponse a;
    a.type = i % 2 ? QStringLiteral("event") : QStringLiteral("action");
    a.id = QStringLiteral("i") + QString::number(i);
    a.title = QStringLiteral("Item %1").arg(i);
    a.category = QStringLiteral("Category %1").arg(i % categories);
    a.status = i % 5 == 0 ? QStringLiteral("completed") : QStringLiteral("open");
    a.eventTime = 1767225600 + 60LL * i;
    a.callSid = QStringLiteral("CA%1").arg(i / 4);
    a.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    return a;
}

ActionList items(int n, int categories) {
    std::vector<ActionResponse> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(itemAt(i, categories));
    return ActionList::of(std::move(out));
}

// A fixed time instead of the clock, so the input is the same on whatever day the benchmark runs.
const QDateTime kNow = QDateTime(QDate(2026, 1, 4), QTime(12, 0), Qt::UTC);

void BM_TimelineRows10k(benchmark::State& state) {
    const ActionList feed = items(kItems, 20);
    for (auto _ : state) {
        auto rows = timelineRows({&feed, false, {}, {}, kNow});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TimelineRows10k)->Unit(benchmark::kMillisecond);

void BM_CategoryRows10kIn200(benchmark::State& state) {
    CategorizedActionsState s;
    // 50 items to a category. As 200 is a multiple of both 2 and 5, a category is uniform:
    // Category 0 holds only completed actions, Category 1 only open events.
    s.allItems = items(kItems, 200);
    for (auto _ : state) {
        auto rows = categorizedRows({&s, {}, {}, {}, kNow});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CategoryRows10kIn200)->Unit(benchmark::kMillisecond);

void BM_DragHeaders200(benchmark::State& state) {
    const QStringList categories = sortedCategories(items(kItems, 200));
    for (auto _ : state) {
        auto rows = dragHeaderRows(categories);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_DragHeaders200)->Unit(benchmark::kMicrosecond);

void BM_TimelineAfterDeleting500Of10k(benchmark::State& state) {
    const ActionList feed = items(kItems, 20);
    QSet<QString> gone;
    // Removes i0, i20 and so on to i9980, spread over the whole list. The feed itself stays whole,
    // so each pass drops the same 500 and builds rows for 9,500.
    for (int i = 0; i < 500; ++i)
        gone.insert(QStringLiteral("i") + QString::number(i * 20));
    for (auto _ : state) {
        const ActionList left = action_lists::without(feed, gone);
        auto rows = timelineRows({&left, false, {}, {}, kNow});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TimelineAfterDeleting500Of10k)->Unit(benchmark::kMillisecond);

void BM_SplitSelectionOf1000(benchmark::State& state) {
    CategorizedActionsState s;
    s.allItems = items(kItems, 20);
    const LoadedItems loaded = allLoadedItems(s, {});
    QStringList ids;
    // The ids i0 to i999 alternate between actions and events, 500 of each, and all are among the
    // loaded items.
    for (int i = 0; i < 1000; ++i)
        ids.push_back(QStringLiteral("i") + QString::number(i));
    for (auto _ : state) {
        auto split = splitSelection(ids, loaded);
        benchmark::DoNotOptimize(split);
    }
}
BENCHMARK(BM_SplitSelectionOf1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
