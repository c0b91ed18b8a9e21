// The calendar's month cache at size: 2,000 search hits read and placed into
// a month, one live item applied to six cached months of 500 items each, and
// a 500-record "items_sync" applied with one state change.
#include "features/calendar/calendar_item.h"
#include "features/calendar/calendar_state.h"

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

const QDate kMarch(2026, 3, 1);

// Hit i falls on day 1 to 28, between 08:00 and 17:00 UTC before the shift, and every fourth is an
// action with a due date. Hit 5 is event e5 on 6 March at 13:00.
Json hitAt(int i, int shiftSeconds = 0) {
    const QDateTime start =
        QDateTime(QDate(2026, 3, 1 + i % 28), QTime(8 + i % 10, 0), Qt::UTC).addSecs(shiftSeconds);
    if (i % 4 == 0) {
        return {{"action_item_id", "a" + std::to_string(i)},
                {"title", "Action"},
                {"status", "open"},
                {"due_date", start.toString(Qt::ISODate).toStdString()}};
    }
    return {{"event_id", "e" + std::to_string(i)},
            {"title", "Event"},
            {"category", "work"},
            {"start_time", start.toString(Qt::ISODate).toStdString()},
            {"duration_minutes", 30},
            {"attendees", Json::array({{{"email", "a@example.com"}}})}};
}

void readAndPlace(const std::vector<Json>& hits) {
    std::vector<CalendarItem> items;
    items.reserve(hits.size());
    for (const Json& hit : hits) {
        // Only the events from hitAt carry an event_id, so that key picks the reader.
        items.push_back(hit.contains("event_id") ? CalendarItem::fromEventSearchResult(hit)
                                                 : CalendarItem::fromActionSearchResult(hit));
    }
    auto days = placeInMonth(items, kMarch);
    benchmark::DoNotOptimize(days);
}

// The hits are built once, before the clock starts, so rounds after the first read the same start
// times again.
void BM_ReadAndPlaceHits(benchmark::State& state) {
    std::vector<Json> hits;
    for (int i = 0; i < 2000; ++i) {
        hits.push_back(hitAt(i));
    }
    for (auto _ : state) {
        readAndPlace(hits);
    }
}
BENCHMARK(BM_ReadAndPlaceHits)->Unit(benchmark::kMillisecond);

// The same with times no round has read before (a second later each round),
// so no local time read in an earlier round is remembered.
void BM_ReadAndPlaceFreshHits(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count: a local would start again at 1 and repeat shifts already read. Raised
    // before use, it skips shift 0, which BM_ReadAndPlaceHits reads.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Json> hits;
        ++round;
        for (int i = 0; i < 2000; ++i) {
            hits.push_back(hitAt(i, round));
        }
        state.ResumeTiming();
        readAndPlace(hits);
    }
}
BENCHMARK(BM_ReadAndPlaceFreshHits)->Unit(benchmark::kMillisecond);

// A notifier whose months are seeded without the service.
class SeededCalendar : public CalendarNotifier {
public:
    SeededCalendar() : CalendarNotifier(nullptr) {
        CalendarState s = state();
        s.selectedDate = kMarch.startOfDay();
        for (int m = 0; m < 6; ++m) {
            const QDate month = kMarch.addMonths(m);
            std::vector<CalendarItem> items;
            // 500 items over 28 days make 18 on each of the first 24 days and 17 on the last four.
            // Item 30 of month 1 is m1-30, on 3 April at 09:00 local time.
            for (int i = 0; i < 500; ++i) {
                ActionResponse r;
                r.type = QStringLiteral("event");
                r.id = QStringLiteral("m%1-%2").arg(m).arg(i);
                r.title = QStringLiteral("Event");
                r.eventTime = QDateTime(month.addDays(i % 28), QTime(9, 0)).toSecsSinceEpoch();
                items.push_back(*CalendarItem::fromActionResponse(r));
            }
            s.monthCache.emplace_back(
                calendarMonthKey(month),
                CalendarMonthData{.month = month, .itemsByDay = placeInMonth(items, month)});
        }
        setState(std::move(s));
    }
};

// Reuses the id of a seeded item, with a new title, a day three further on and 11:00 for 09:00.
// The day wraps inside the month: item 0 goes from the 1st to the 4th, item 27 from the 28th to
// the 3rd.
ActionResponse moved(int i, int month) {
    ActionResponse r;
    r.type = QStringLiteral("event");
    r.id = QStringLiteral("m%1-%2").arg(month).arg(i);
    r.title = QStringLiteral("Moved");
    r.eventTime = QDateTime(kMarch.addMonths(month).addDays((i + 3) % 28), QTime(11, 0)).toSecsSinceEpoch();
    return r;
}

void BM_ApplyServerItemSixMonths(benchmark::State& state) {
    auto calendar = std::make_shared<SeededCalendar>();
    int i = 0;
    for (auto _ : state) {
        // Round 7 moves m1-7. The pairs of item and month start over after 1,500 rounds, the least
        // common multiple of 500 and 6.
        calendar->applyServerItem(moved(i % 500, i % 6));
        ++i;
    }
    calendar->dispose();
}
BENCHMARK(BM_ApplyServerItemSixMonths)->Unit(benchmark::kMicrosecond);

void BM_ItemsSync500(benchmark::State& state) {
    auto calendar = std::make_shared<SeededCalendar>();
    int updates = 0;
    calendar->addListener([&updates](const CalendarState&) { ++updates; });
    std::vector<ActionResponse> records;
    for (int i = 0; i < 500; ++i) {
        records.push_back(moved(i, i % 6));
    }
    for (auto _ : state) {
        calendar->applyServerItems(records);
    }
    // Listener calls divided by rounds: 1 when a whole sync makes one state change, 500 if each
    // record made its own.
    state.counters["updates_per_sync"] =
        static_cast<double>(updates) / static_cast<double>(state.iterations());
    calendar->dispose();
}
BENCHMARK(BM_ItemsSync500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
