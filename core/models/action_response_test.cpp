/*
 * Tests how activity items and search hits are read from JSON, and the date rules of the items.
 * Each case starts from a smallest valid record, minimal() or hit(), and changes what it is about,
 * so a failure points to that change. The due date rules run in several time zones, set with
 * ScopedTimeZone before any local time is made, because they must give the same answer in each.
 */
#include "core/models/action_response.h"

#include "core/models/auth_token_response.h"
#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Just the keys that fromJson requires. The empty category shows that a required text may be
// empty, but not missing.
Json minimal() {
    return Json{{"type", "event"},
                {"id", "e1"},
                {"title", "T"},
                {"category", ""},
                {"created_at", "2026-01-02T03:04:05Z"}};
}

TEST(ActionResponseTest, ReadsDefaultsAndTheActorFallback) {
    Json json = minimal();
    json["Actor"] = "Ann";
    // A null list has to read like a missing one, giving no attendees and no error.
    json["attendees"] = nullptr;
    const ActionResponse a = ActionResponse::fromJson(json);
    EXPECT_EQ(a.actor, QStringLiteral("Ann"));
    EXPECT_TRUE(a.attendees.empty());
    EXPECT_FALSE(a.allDay);
    EXPECT_FALSE(a.isRecurring);
    EXPECT_EQ(a.totalTargets, 0);
    EXPECT_EQ(a.callSid, QString());
    EXPECT_TRUE(a.isEvent());
    EXPECT_FALSE(a.isCompleted());

    json["actor"] = "Bob";
    EXPECT_EQ(ActionResponse::fromJson(json).actor, QStringLiteral("Bob")) << "the snake-case key first";
    // With neither spelling present the actor is none, not an empty text.
    EXPECT_EQ(ActionResponse::fromJson(minimal()).actor, std::nullopt);

    // response_status is a text here and so passes the check, though no field keeps it.
    json["attendees"] =
        Json::array({{{"name", "Ann"}, {"email", "a@x.org"}, {"response_status", "accepted"}}});
    json["organizer"] = {{"email", "o@x.org"}};
    const ActionResponse full = ActionResponse::fromJson(json);
    ASSERT_EQ(full.attendees.size(), 1u);
    EXPECT_EQ(full.attendees[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(full.organizer->email, QStringLiteral("o@x.org"));
}

TEST(ActionResponseTest, AWrongTypeFailsTheRecord) {
    // Numbers are not converted either way: a text of digits is no event_time, and 1.5 is no whole
    // number for due_date. The last attendees row fails inside one entry, which must fail the
    // whole item.
    const std::pair<const char*, Json> cases[] = {
        {"created_at", nullptr},
        {"created_at", "not a date"},
        {"event_time", "1700000000"},
        {"due_date", 1.5},
        {"title", 3},
        {"organizer", "o@x.org"},
        {"attendees", Json::array({"Ann"})},
        {"attendees", Json::array({{{"response_status", 1}}})},
        {"all_day", "yes"},
    };
    for (const auto& [key, value] : cases) {
        // A fresh copy for each row, so that exactly one value is wrong at a time.
        Json json = minimal();
        json[key] = value;
        EXPECT_THROW(ActionResponse::fromJson(json), JsonTypeError) << key << " = " << value.dump();
    }
    Json json = minimal();
    // Erasing the key tests a missing value; the table above covers values of a wrong type.
    json.erase("id");
    EXPECT_THROW(ActionResponse::fromJson(json), JsonTypeError);
}

TEST(ActionResponseTest, AttendeeWritesOnlyWhatItHas) {
    // The name is set but empty, which differs from none in memory yet is left out of the JSON
    // just the same.
    EXPECT_EQ(EventAttendee({QString(), QStringLiteral("a@x.org")}).toJson(), (Json{{"email", "a@x.org"}}));
    EXPECT_EQ(EventAttendee({QStringLiteral("Ann"), std::nullopt}).toJson(), (Json{{"name", "Ann"}}));
    EXPECT_EQ(EventAttendee{}.toJson(), Json::object());
}

TEST(ActionResponseTest, CopyWithReplacesOnlyCategoryAndStatus) {
    Json json = minimal();
    json["is_recurring"] = true;
    json["recurrence_master_id"] = "m1";
    json["attendees"] = Json::array({{{"name", "Ann"}}});
    json["status"] = "open";
    json["category"] = "Work";
    const ActionResponse a = ActionResponse::fromJson(json);
    const ActionResponse done = a.copyWith(std::nullopt, QStringLiteral("completed"));
    EXPECT_TRUE(done.isCompleted());
    EXPECT_EQ(done.category, QStringLiteral("Work"));
    // The whole struct is compared, so a field that copyWith lost would show here without being
    // named.
    ActionResponse expected = a;
    expected.status = QStringLiteral("completed");
    EXPECT_EQ(done, expected) << "everything else carried over";
    EXPECT_EQ(a.copyWith(), a);
    EXPECT_EQ(a.copyWith(QStringLiteral("Home")).category, QStringLiteral("Home"));
}

TEST(ActionResponseTest, RecurrenceGetters) {
    // isSeriesActive compares seconds since the epoch, so the zone of the time passed in makes no
    // difference.
    const qint64 now = 1800000000;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    struct Case {
        bool recurring;
        std::optional<qint64> end;
        bool active;
    } cases[] = {
        {true, std::nullopt, true},   {true, 0, true},           {true, now, true}, {true, now - 1, false},
        {false, std::nullopt, false}, {false, now + 100, false},
    };
    for (const Case& c : cases) {
        ActionResponse a = ActionResponse::fromJson(minimal());
        a.isRecurring = c.recurring;
        a.recurrenceEnd = c.end;
        // In the failure message, -1 stands for no end.
        EXPECT_EQ(a.isSeriesActive(at), c.active) << c.recurring << " " << c.end.value_or(-1);
    }
    ActionResponse a = ActionResponse::fromJson(minimal());
    EXPECT_FALSE(a.isRecurringInstance());
    a.recurrenceType = QStringLiteral("materialized");
    EXPECT_TRUE(a.isRecurringInstance());
    EXPECT_FALSE(a.isRecurringException());
    a.recurrenceType = QStringLiteral("exception");
    EXPECT_TRUE(a.isRecurringInstance());
    EXPECT_TRUE(a.isRecurringException());
}

// Due dates float: the same wall-clock fields in every zone, and a save
// writes back exactly what was read.
class ActionDueDateZones : public ::testing::TestWithParam<const char*> {};

// Builds an action due at the given local fields. dueDateSecondsOf stores them and dueDateDateTime
// reads them back, so the tests can speak in local dates.
ActionResponse dueAt(const QDate& date, const QTime& time, const char* status = "open") {
    ActionResponse a = ActionResponse::fromJson(minimal());
    a.type = QStringLiteral("action");
    a.status = QString::fromLatin1(status);
    a.dueDate = dueDateSecondsOf(QDateTime(date, time, Qt::LocalTime));
    return a;
}

TEST_P(ActionDueDateZones, DueDatesFloatAndRoundTrip) {
    // Set first, since the Qt::LocalTime values below take their meaning from the current zone.
    testing::ScopedTimeZone zone(GetParam());
    ActionResponse a = ActionResponse::fromJson(minimal());
    a.dueDate = 1700000000; // 2023-11-14 22:13:20 UTC
    const QDateTime due = *a.dueDateDateTime();
    EXPECT_EQ(due.date(), QDate(2023, 11, 14));
    EXPECT_EQ(due.time(), QTime(22, 13));
    EXPECT_EQ(due.timeSpec(), Qt::LocalTime);
    // The read keeps 22:13 and drops the 20 seconds, so writing it back gives 1699999980.
    EXPECT_EQ(dueDateSecondsOf(due), 1700000000 - 20) << "seconds dropped, the minute kept";

    // A saved 23:59 stays a day without a time of day, in any zone.
    const QDateTime endOfDay(QDate(2026, 3, 8), QTime(23, 59), Qt::LocalTime);
    ActionResponse saved = a;
    saved.dueDate = dueDateSecondsOf(endOfDay);
    EXPECT_EQ(*saved.dueDateDateTime(), endOfDay);
    // The stored seconds hold 23:59 as UTC fields, which is why another zone reads the same time
    // again.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(*saved.dueDate, Qt::UTC).time(), QTime(23, 59));

    ActionResponse event = ActionResponse::fromJson(minimal());
    event.eventTime = 1700000000;
    // The same number as the due date above, but an event must keep its exact instant, seconds
    // included.
    EXPECT_EQ(event.eventDateTime()->toSecsSinceEpoch(), 1700000000) << "event times are instants";
    EXPECT_EQ(event.eventDateTime()->timeSpec(), Qt::LocalTime);
}

TEST_P(ActionDueDateZones, DayRulesUseLocalMidnights) {
    testing::ScopedTimeZone zone(GetParam());
    // 8 March 2026 starts daylight saving time in New York (a 23-hour day).
    const QDate today(2026, 3, 8);
    // Half an hour from midnight on either side, the local and the UTC date can differ: 23:30 in
    // New York is already 9 March in UTC, and 00:30 in Tokyo is still 7 March. A rule using UTC
    // dates would fail there.
    for (const QTime clock : {QTime(0, 30), QTime(12, 0), QTime(23, 30)}) {
        const QDateTime now(today, clock, Qt::LocalTime);
        // Days count from today. Yesterday at 23:59 is overdue even at 00:30, while today at 00:01
        // is not overdue even at 23:30. Completing an item clears overdue but leaves due today and
        // due this week as they were. The sixth day at 23:59 is still in the week, as only its
        // midnight is compared.
        struct Case {
            int days;
            QTime time;
            const char* status;
            bool dueToday, overdue, thisWeek;
        } cases[] = {
            {-1, QTime(23, 59), "open", false, true, false},
            {-1, QTime(23, 59), "completed", false, false, false},
            {-3, QTime(9, 0), "open", false, true, false},
            {0, QTime(0, 1), "open", true, false, true},
            {0, QTime(0, 1), "completed", true, false, true},
            {0, QTime(23, 59), "open", true, false, true},
            {1, QTime(0, 0), "open", false, false, true},
            {6, QTime(23, 59), "open", false, false, true},
        };
        for (const Case& c : cases) {
            const ActionResponse a = dueAt(today.addDays(c.days), c.time, c.status);
            SCOPED_TRACE(::testing::Message()
                         << GetParam() << " now " << clock.toString().toStdString() << " due " << c.days
                         << "d " << c.time.toString().toStdString() << " " << c.status);
            EXPECT_EQ(a.isDueToday(now), c.dueToday);
            EXPECT_EQ(a.isOverdue(now), c.overdue);
            EXPECT_EQ(a.isDueThisWeek(now), c.thisWeek);
        }
        ActionResponse none = ActionResponse::fromJson(minimal());
        // Without a due date, all three rules answer no.
        EXPECT_FALSE(none.isDueToday(now) || none.isOverdue(now) || none.isDueThisWeek(now));
    }
}

// UTC has no offset, New York lies behind it and changes its clocks, and Tokyo lies ahead and does
// not, so a wrong shift in either direction shows.
INSTANTIATE_TEST_SUITE_P(Zones, ActionDueDateZones,
                         ::testing::Values("UTC", "America/New_York", "Asia/Tokyo"));

TEST(ActionResponseTest, TheWeekBoundsAreFixedSecondCounts) {
    // Kept as the service's other clients count it: seven days of 86,400 s
    // from today's midnight, so a week that springs forward reaches one day
    // further and one that falls back one day shorter.
    testing::ScopedTimeZone zone("America/New_York");
    const QDateTime springWeek(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);
    // 604800 seconds from midnight on 2 March end at 01:00 on 9 March, because the clocks go
    // forward on the 8th. Midnight of the 9th lies an hour before that, so the 9th still counts.
    EXPECT_TRUE(dueAt(QDate(2026, 3, 9), QTime(8, 0)).isDueThisWeek(springWeek));
    const QDateTime plainWeek(QDate(2026, 4, 6), QTime(12, 0), Qt::LocalTime);
    // No clock change in this week: midnight of 13 April falls exactly on the bound and is out.
    EXPECT_FALSE(dueAt(QDate(2026, 4, 13), QTime(8, 0)).isDueThisWeek(plainWeek));
    testing::ScopedTimeZone tokyo("Asia/Tokyo");
    const QDateTime tokyoNow(QDate(2026, 3, 2), QTime(12, 0), Qt::LocalTime);
    // The same dates as the New York spring week, but Tokyo's clocks do not change, so the 9th is
    // out.
    EXPECT_FALSE(dueAt(QDate(2026, 3, 9), QTime(8, 0)).isDueThisWeek(tokyoNow));
}

// Only the keys that a search hit requires. Unlike an activity item, it can do without a category.
Json hit() {
    return Json{
        {"id", "a1"}, {"type", "action"}, {"title", "Call back"}, {"created_at", "2026-01-02T03:04:05Z"}};
}

TEST(ActionEventSearchResultTest, ReadsAHitAndRefusesAnyWrongField) {
    Json json = hit();
    // 10:00 at +01:00 is 09:00 UTC, and the six fraction digits are cut to 123 milliseconds.
    json["start_time"] = "2026-01-03T10:00:00.123456+01:00";
    json["score"] = 1.5;
    json["recurring"] = false;
    // A date without a time is accepted too.
    json["due_date"] = "2026-01-04";
    const ActionEventSearchResult r = ActionEventSearchResult::fromUnifiedJson(json);
    EXPECT_TRUE(r.isAction());
    EXPECT_EQ(r.createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(r.startTime, QDateTime(QDate(2026, 1, 3), QTime(9, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(r.status, std::nullopt);

    // Several of these keys are not kept in the result, yet a wrong type must still refuse the
    // hit. A due_date in seconds is wrong here, although an activity item carries it as just such
    // a number.
    const std::pair<const char*, Json> bad[] = {
        {"created_at", nullptr},
        {"created_at", "yesterday"},
        {"id", 7},
        {"title", nullptr},
        {"start_time", "soon"},
        {"due_date", "tomorrow"},
        {"due_date", 1700000000},
        {"end_time", "later"},
        {"description", 3},
        {"priority", Json::array()},
        {"target_name", false},
        {"recurring", "yes"},
        {"score", "high"},
        {"category", 1},
    };
    for (const auto& [key, value] : bad) {
        Json j = hit();
        j[key] = value;
        EXPECT_THROW(ActionEventSearchResult::fromUnifiedJson(j), JsonTypeError)
            << key << " = " << value.dump();
    }
    // Null is fine for optional keys, unlike the null created_at and title in the table above.
    Json nulls = hit();
    nulls["due_date"] = nullptr;
    nulls["score"] = nullptr;
    EXPECT_NO_THROW(ActionEventSearchResult::fromUnifiedJson(nulls));
}

} // namespace
} // namespace velquin
