/*
 * Checks the calendar's rules and its notifier against a scripted service and a manual clock. The
 * rule tests call the free functions directly under fixed time zones. The sync test compares one
 * batch with the same records applied singly, on notifiers seeded without a service. The remaining
 * tests script answers for the two searches, run or start loads, and read January 2026 back from
 * the state. Series and staleness delays pass when a test advances the clock, while waitUntil
 * waits for a running load to finish.
 */
#include "features/calendar/calendar_state.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "tools/testing/paged_fixtures.h"
#include "tools/testing/test_support.h"
#include "tools/testing/time_zone_override.h"

namespace velquin {
namespace {

using namespace endpoint_testing;
using testing::ScopedTimeZone;

TEST(CalendarRulesTest, MonthKeysAndShownMonths) {
    for (const char* tz : {"America/New_York", "Europe/Berlin", "America/Santiago"}) {
        ScopedTimeZone zone(tz);
        // Santiago skips its midnight on 2026-09-06: the key comes from the date alone.
        EXPECT_EQ(calendarMonthKey(QDate(2026, 9, 6)), "2026-09") << tz;
        // Six days before 2 March is 24 February, so a second key appears, after the selected
        // month's own. From 15 March the probes are the 9th and the 21st, which add nothing.
        EXPECT_EQ(shownMonthKeys(QDate(2026, 3, 2), CalendarViewMode::week),
                  QStringList({"2026-03", "2026-02"}));
        EXPECT_EQ(shownMonthKeys(QDate(2026, 3, 15), CalendarViewMode::week), QStringList({"2026-03"}));
        EXPECT_EQ(shownMonthKeys(QDate(2026, 3, 2), CalendarViewMode::month), QStringList({"2026-03"}));
        // Crosses the year: 28 December plus 6 days is 3 January 2027.
        EXPECT_EQ(shownMonthKeys(QDate(2026, 12, 28), CalendarViewMode::week),
                  QStringList({"2026-12", "2027-01"}));
    }
}

// The start is taken as given, so a QDateTime built without a zone follows the test's time zone.
// The source record gets the same id and type as the item.
CalendarItem item(const char* id, QDateTime start, bool allDay = false) {
    CalendarItem i;
    i.id = QString::fromLatin1(id);
    i.type = QStringLiteral("event");
    i.startTime = start;
    i.allDay = allDay;
    i.source.id = i.id;
    i.source.type = i.type;
    return i;
}

TEST(CalendarRulesTest, PlacedByLocalStartTimedFirst) {
    ScopedTimeZone zone("Europe/Berlin");
    const QDate march(2026, 3, 1);
    const auto days = placeInMonth({item("late", QDateTime(QDate(2026, 3, 4), QTime(18, 0))),
                                    item("allday", QDateTime(QDate(2026, 3, 4), QTime(0, 0)), true),
                                    item("early", QDateTime(QDate(2026, 3, 4), QTime(8, 0))),
                                    item("april", QDateTime(QDate(2026, 4, 1), QTime(0, 30)))},
                                   march);
    // The item at 00:30 on 1 April is left out and adds no day of its own. On the 4th, the all-day
    // item has the earliest start, midnight, and still comes last.
    ASSERT_EQ(days.size(), 1);
    const auto& list = days.value(4);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "early");
    EXPECT_EQ(list[1].id, "late");
    EXPECT_EQ(list[2].id, "allday");
}

// A notifier holding January and February 2026 without the service.
class SeededNotifier : public CalendarNotifier {
public:
    // There is no client behind this notifier, so tests that use it must not cause a load; their
    // records therefore carry no sign of a series.
    SeededNotifier() : CalendarNotifier(nullptr) {
        CalendarState s = state();
        for (int m = 1; m <= 2; ++m) {
            const QDate month(2026, m, 1);
            std::vector<CalendarItem> items;
            for (int i = 0; i < 4; ++i) {
                const QByteArray id = QStringLiteral("m%1-%2").arg(m).arg(i).toLatin1();
                // Items alternate between the 5th and the 6th, from 9:00 on: m1-0 is on the 5th at
                // 9:00, m1-1 on the 6th at 10:00, m1-2 on the 5th at 11:00. x1 and x2 stand alone
                // on the 9th at 10:00.
                items.push_back(item(id.constData(), QDateTime(month.addDays(4 + i % 2), QTime(9 + i, 0))));
            }
            items.push_back(item(m == 1 ? "x1" : "x2", QDateTime(month.addDays(8), QTime(10, 0))));
            s.monthCache.emplace_back(
                calendarMonthKey(month),
                CalendarMonthData{.month = month, .itemsByDay = placeInMonth(items, month)});
        }
        setState(std::move(s));
    }
};

// An event carries its time in eventTime and other types in dueDate, both as seconds since the
// epoch. Without a time the record gives no calendar item.
ActionResponse record(const char* id, std::optional<QDateTime> at, const char* type = "event") {
    ActionResponse r;
    r.id = QString::fromLatin1(id);
    r.type = QString::fromLatin1(type);
    r.title = r.id;
    if (at && r.type == QLatin1String("event")) {
        r.eventTime = at->toSecsSinceEpoch();
    } else if (at) {
        r.dueDate = at->toSecsSinceEpoch();
    }
    return r;
}

// A sync of many records ends where applying them one by one ends, with one
// state change: ids listed twice, moves between days and months, new items
// at equal starts, records without a date and months that are not cached.
TEST(CalendarItemsSyncTest, ManyRecordsAtOnceEndAsOneByOne) {
    ScopedTimeZone zone("America/New_York");
    const auto at = [](int month, int day, int hour) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0));
    };
    const std::vector<std::vector<ActionResponse>> syncs = {
        {record("m1-0", at(1, 8, 10)), record("m1-1", at(5, 3, 9)), record("n1", at(1, 8, 10)),
         record("n2", at(1, 9, 10)), record("m1-0", at(1, 9, 10)), record("bare", std::nullopt),
         record("a1", at(2, 2, 12), "action"), record("m2-3", at(1, 9, 10)), record("n1", at(1, 9, 10))},
        // Into a month that is not cached and back out of it within one sync.
        {record("m1-2", at(7, 1, 9)), record("m1-2", at(1, 5, 9)), record("m1-2", at(7, 2, 9))},
        // Only uncached months and unknown ids: nothing changes.
        {record("z1", at(6, 1, 9)), record("bare", std::nullopt)},
    };
    for (size_t k = 0; k < syncs.size(); ++k) {
        auto batch = std::make_shared<SeededNotifier>();
        auto single = std::make_shared<SeededNotifier>();
        int changes = 0;
        // Counts the state changes of the batch alone; the single notifier may report one for each
        // record.
        batch->addListener([&changes](const CalendarState&) { ++changes; });
        const CalendarState before = batch->state();
        // The second time round the cache already holds the sync: no change.
        for (int round = 0; round < 2; ++round) {
            batch->applyServerItems(syncs[k]);
            for (const ActionResponse& r : syncs[k]) {
                single->applyServerItem(r);
            }
            // Compares whole caches, so days left with an empty list must match too, not just the
            // items.
            EXPECT_EQ(batch->state().monthCache, single->state().monthCache) << k << " " << round;
        }
        // In the second round the first two syncs take their items out and put them back, which
        // ends in an equal cache. The count of 1 therefore also checks that setting an equal state
        // is not reported to listeners.
        EXPECT_EQ(changes, k == 2 ? 0 : 1) << k;
        EXPECT_EQ(batch->state() == before, k == 2) << k;
        batch->dispose();
        single->dispose();
    }
    // The first sync as it reads on 9 January: equal starts in record order after the held one.
    auto batch = std::make_shared<SeededNotifier>();
    batch->applyServerItems(syncs[0]);
    QStringList ninth;
    for (const CalendarItem& i : batch->state().monthDataFor(QDate(2026, 1, 1))->itemsForDay(9)) {
        ninth << i.id;
    }
    // x1 was there already at 10:00. The others join at the same hour in the order of their last
    // records, so n1 comes last although its first record was the third of the sync.
    EXPECT_EQ(ninth, QStringList({"x1", "n2", "m1-0", "m2-3", "n1"}));
    // The 8th was named by the first records of m1-0 and n1, and later records moved both to the
    // 9th.
    EXPECT_TRUE(batch->state().monthDataFor(QDate(2026, 1, 1))->itemsForDay(8).empty());
    batch->dispose();
}

Json eventHit(const char* id, const char* start, bool recurring = false) {
    return {{"event_id", id}, {"title", id}, {"start_time", start}, {"recurring", recurring}};
}

class CalendarNotifierTest : public EndpointTest {
protected:
    ScopedTimeZone zone{"Europe/Berlin"};
    std::shared_ptr<CalendarNotifier> notifier;

    void SetUp() override {
        // The base class comes first: it sets up the container and clock used below.
        EndpointTest::SetUp();
        // Only what is due now runs by itself; the series and staleness timers wait for advance().
        clock.setAutoAdvance(true, 0);
        notifier = std::make_shared<CalendarNotifier>(container->read(apiClientProvider));
        // The notifier's selection is the manual clock's now (15 January 2026).
    }
    void TearDown() override {
        // Disposed before the base class tears down, so the notifier's timers and loads end while
        // the clock and service are still there.
        notifier->dispose();
        EndpointTest::TearDown();
    }
    // Sets the answers for later requests to both searches. Neither has a next_cursor, so one page
    // ends each search.
    void script(Json events, Json actions = Json::array()) {
        service.on("GET", apiPathOf("/me/events/search"), ScriptedResponse::json(200, {{"items", events}}));
        service.on("GET", apiPathOf("/me/actions/search"), ScriptedResponse::json(200, {{"items", actions}}));
    }
    // Points into the notifier's current state, so it is fetched again after each change; tests
    // that compare across a change copy the value first.
    const CalendarMonthData* january() const { return notifier->state().monthDataFor(QDate(2026, 1, 1)); }
    QStringList idsOn(int day) const {
        QStringList ids;
        if (const auto* m = january()) {
            for (const auto& i : m->itemsForDay(day)) {
                ids << i.id;
            }
        }
        return ids;
    }
};

TEST_F(CalendarNotifierTest, LoadsBothSearchesPagedWithRangeAndCategory) {
    service.onHandler("GET", apiPathOf("/me/events/search"),
                      testing::pagedFixture(Json::array({eventHit("e1", "2026-01-05T09:00:00Z"),
                                                         eventHit("e2", "2026-01-05T07:00:00Z"),
                                                         eventHit("feb", "2026-01-31T23:30:00Z")}),
                                            {.pageSize = 2}));
    service.on(
        "GET", apiPathOf("/me/actions/search"),
        ScriptedResponse::json(200, {{"items", Json::array({{{"action_item_id", "a1"},
                                                             {"due_date", "2026-01-05T23:30:00-05:00"}}})}}));
    // This starts a load of its own, which the refresh below supersedes. The number of requests
    // can therefore vary, and the checks ask for at least two.
    notifier->setCategory(QStringLiteral("Work"));
    run(notifier->refresh());
    // The answer lists e1 (09:00 UTC) before e2 (07:00 UTC); the day is sorted by start.
    EXPECT_EQ(idsOn(5), QStringList({"e2", "e1"}));
    // 23:30 at five hours behind UTC is 04:30 UTC on the 6th, 05:30 in Berlin, so the action lands
    // a day later than its text says.
    EXPECT_EQ(idsOn(6), QStringList({"a1"}));
    EXPECT_TRUE(idsOn(31).isEmpty()); // 00:30 on 1 February in Berlin
    EXPECT_FALSE(january()->isLoading);
    EXPECT_TRUE(january()->loadedAt.has_value());
    const auto events = service.requests("GET", apiPathOf("/me/events/search"));
    ASSERT_GE(events.size(), 2u);
    const auto& first = events.front();
    EXPECT_EQ(first.queryValue("date_from"), "2026-01-01");
    EXPECT_EQ(first.queryValue("date_to"), "2026-01-31");
    EXPECT_EQ(first.queryValue("category"), "Work");
    EXPECT_EQ(first.queryValue("limit"), "200");
    EXPECT_FALSE(first.queryValue("cursor").has_value());
    // Three hits at two to a page take a second page, asked for with the cursor "2" that the first
    // one returned.
    EXPECT_EQ(events.back().queryValue("cursor"), "2");
    const auto actions = service.requests("GET", apiPathOf("/me/actions/search"));
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions.front().queryValue("due_date_from"), "2026-01-01");
}

TEST_F(CalendarNotifierTest, FailuresKeepItemsAndQuietOnesChangeNothing) {
    script(Json::array({eventHit("e1", "2026-01-05T09:00:00Z")}));
    run(notifier->refresh());
    ASSERT_EQ(idsOn(5), QStringList({"e1"}));
    const auto loadedAt = january()->loadedAt;

    // One unreadable hit fails the month; its old items stay.
    script(Json::array({eventHit("e2", "2026-01-06T09:00:00Z"), {{"title", "no id"}}}));
    run(notifier->refresh());
    EXPECT_TRUE(january()->error);
    EXPECT_EQ(idsOn(5), QStringList({"e1"}));
    EXPECT_EQ(january()->loadedAt, loadedAt);

    script(Json::array({eventHit("e3", "2026-01-07T09:00:00Z")}));
    run(notifier->refresh());
    service.on("GET", apiPathOf("/me/actions/search"), ScriptedResponse::json(503, {{"error", "busy"}}));
    // A copy, since the quiet load could replace the month that january() points to. The load just
    // before succeeded, so the error is clear, and the failed quiet load must leave it so.
    const CalendarMonthData before = *january();
    run(notifier->loadMonth(QDate(2026, 1, 20), true));
    EXPECT_EQ(*january(), before);
}

TEST_F(CalendarNotifierTest, RepeatedCursorFailsTheLoad) {
    service.on("GET", apiPathOf("/me/events/search"),
               ScriptedResponse::json(200, {{"items", Json::array()}, {"next_cursor", "same"}}));
    service.on("GET", apiPathOf("/me/actions/search"),
               ScriptedResponse::json(200, {{"items", Json::array()}}));
    run(notifier->refresh());
    EXPECT_TRUE(january()->error);
    // Two requests are enough: the first answer's cursor is remembered and used, the second answer
    // brings it again and the search throws.
    EXPECT_LE(service.count("GET", apiPathOf("/me/events/search")), 3);
}

TEST_F(CalendarNotifierTest, OnlyTheNewestLoadOfAMonthWrites) {
    ScriptedResponse held =
        ScriptedResponse::json(200, {{"items", Json::array({eventHit("old", "2026-01-05T09:00:00Z")})}});
    held.stall = true;
    service.onSequence("GET", apiPathOf("/me/events/search"),
                       {held, ScriptedResponse::json(
                                  200, {{"items", Json::array({eventHit("new", "2026-01-05T10:00:00Z")})}})});
    service.on("GET", apiPathOf("/me/actions/search"),
               ScriptedResponse::json(200, {{"items", Json::array()}}));
    // The load starts on the call and stops at the stalled answer, so the month is in flight
    // before anything is awaited.
    auto first = notifier->loadMonth(QDate(2026, 1, 3));
    EXPECT_TRUE(notifier->isInFlight("2026-01"));
    ASSERT_TRUE(
        testing::waitUntil([&] { return service.count("GET", apiPathOf("/me/events/search")) == 1; }));
    // Waiting for the first request above makes sure the held answer went to the first load. This
    // second load has generation 2, so the first finds its own number outdated when it is
    // released.
    run(notifier->loadMonth(QDate(2026, 1, 9)));
    EXPECT_EQ(idsOn(5), QStringList({"new"}));
    service.releaseStalled();
    run(std::move(first));
    EXPECT_EQ(idsOn(5), QStringList({"new"}));
    // The second load cleared its mark when it finished, and the late first one must not leave one
    // behind.
    EXPECT_FALSE(notifier->isInFlight("2026-01"));
}

TEST_F(CalendarNotifierTest, CategoryChangeSupersedesARunningLoad) {
    ScriptedResponse held =
        ScriptedResponse::json(200, {{"items", Json::array({eventHit("all", "2026-01-05T09:00:00Z")})}});
    held.stall = true;
    service.onSequence(
        "GET", apiPathOf("/me/events/search"),
        {held,
         ScriptedResponse::json(200, {{"items", Json::array({eventHit("work", "2026-01-05T10:00:00Z")})}})});
    service.on("GET", apiPathOf("/me/actions/search"),
               ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto first = notifier->loadMonth(QDate(2026, 1, 3));
    // The held answer goes to the first load, the other to the next one.
    ASSERT_TRUE(
        testing::waitUntil([&] { return service.count("GET", apiPathOf("/me/events/search")) == 1; }));
    notifier->setCategory(QStringLiteral("Work"));
    service.releaseStalled();
    run(std::move(first));
    // setCategory hands back no task to run, so the test waits for the state to settle.
    testing::waitUntil([&] { return january() && !january()->isLoading && !notifier->isInFlight("2026-01"); },
                       3000);
    ASSERT_NE(january(), nullptr);
    // The category change emptied the cache, and January, the selected month, is the one loaded
    // again.
    EXPECT_EQ(notifier->state().monthCache.size(), 1u);
    EXPECT_EQ(idsOn(5), QStringList({"work"}));
}

TEST_F(CalendarNotifierTest, LiveItemsMoveAndRemovals) {
    script(Json::array({eventHit("e1", "2026-01-05T09:00:00Z"), eventHit("e2", "2026-01-05T11:00:00Z")}));
    run(notifier->refresh());

    ActionResponse moved = january()->itemsForDay(5)[0].source;
    // 08:00 UTC is 09:00 in Berlin, still the 8th.
    moved.eventTime = QDateTime(QDate(2026, 1, 8), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    notifier->applyServerItem(moved);
    EXPECT_EQ(idsOn(5), QStringList({"e2"}));
    EXPECT_EQ(idsOn(8), QStringList({"e1"}));

    // Into an uncached May: gone from January, added nowhere.
    moved.eventTime = QDateTime(QDate(2026, 5, 8), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    notifier->applyServerItem(moved);
    EXPECT_TRUE(idsOn(8).isEmpty());
    EXPECT_EQ(notifier->state().monthCache.size(), 1u);

    const CalendarState before = notifier->state();
    notifier->removeItems({});
    EXPECT_EQ(notifier->state(), before);
    notifier->removeItems({QStringLiteral("e2")});
    EXPECT_TRUE(idsOn(5).isEmpty());
    // None of these records belongs to a series, so no reload timer was armed.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(CalendarNotifierTest, SeriesChangesReloadAtMaxWaitAndAfterTheLast) {
    script(Json::array({eventHit("s1", "2026-01-05T09:00:00Z", true)}));
    run(notifier->refresh());
    ActionResponse series = january()->itemsForDay(5)[0].source;
    std::vector<qint64> reloadsAt;
    qint64 t = 0;
    // A reload starts its month load at once, which marks it in flight.
    auto advanceTo = [&](qint64 target) {
        while (t < target) {
            clock.advance(1000);
            t += 1000;
            if (notifier->isInFlight("2026-01")) {
                reloadsAt.push_back(t);
                testing::waitUntil([&] { return !notifier->isInFlight("2026-01"); }, 3000);
            }
        }
    };
    // Time moves before the change is applied, so at 30,000 the reload comes first and the change
    // after it starts a new pair of timers.
    for (qint64 at = 0; at <= 39000; at += 3000) {
        advanceTo(at);
        notifier->applyServerItem(series);
    }
    advanceTo(50000);
    // The long timer set at 0 fires at 30,000. The changes from 30,000 to 39,000 keep pushing the
    // short one back, and the last sets it for 44,000; that reload cancels the long timer due at
    // 60,000.
    EXPECT_EQ(reloadsAt, (std::vector<qint64>{30000, 44000}));
}

TEST_F(CalendarNotifierTest, StaleReloadAtSixtySeconds) {
    script(Json::array({eventHit("e1", "2026-01-05T09:00:00Z")}));
    run(notifier->refresh());
    const int loads = service.count("GET", apiPathOf("/me/events/search"));
    clock.advance(59000);
    notifier->reloadIfStale();
    EXPECT_FALSE(notifier->isInFlight("2026-01"));
    // Brings the age to exactly 60,000 ms, the first moment at which the month counts as stale.
    clock.advance(1000);
    notifier->reloadIfStale();
    EXPECT_TRUE(notifier->isInFlight("2026-01"));
    EXPECT_FALSE(january()->isLoading); // quiet
    notifier->reloadIfStale();          // no second load while one runs
    testing::waitUntil([&] { return !notifier->isInFlight("2026-01"); }, 3000);
    EXPECT_EQ(service.count("GET", apiPathOf("/me/events/search")), loads + 1);
}

TEST_F(CalendarNotifierTest, RemovingASeriesMasterReloadsAfterFiveSeconds) {
    Json occurrence = eventHit("o1", "2026-01-05T09:00:00Z");
    occurrence["recurrence_master_id"] = "m1";
    script(Json::array({occurrence}));
    run(notifier->refresh());
    notifier->applyServerRemoval({QStringLiteral("m1")});
    // No cached item has the id m1, so nothing is removed. The occurrence names m1 as its master,
    // and that alone arms the reload.
    EXPECT_EQ(idsOn(5), QStringList({"o1"}));
    const int loads = service.count("GET", apiPathOf("/me/events/search"));
    // One millisecond short of the 5-second delay, then exactly on it.
    clock.advance(4999);
    EXPECT_FALSE(notifier->isInFlight("2026-01"));
    clock.advance(1);
    EXPECT_TRUE(notifier->isInFlight("2026-01"));
    testing::waitUntil([&] { return !notifier->isInFlight("2026-01"); }, 3000);
    EXPECT_EQ(service.count("GET", apiPathOf("/me/events/search")), loads + 1);
}

} // namespace
} // namespace velquin
