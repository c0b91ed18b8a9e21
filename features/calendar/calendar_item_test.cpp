/*
 * Checks how search hits, action records and calendar JSON become calendar items and calendars,
 * and how colours and names are read and written. Tests whose results depend on the local zone
 * hold a ScopedTimeZone while they build items and read times back, so a wall-clock expectation is
 * valid just inside that scope. Instants are compared as UTC seconds, while days and times are
 * compared in local time. Table-driven tests add the failing input to the message.
 */
#include "features/calendar/calendar_item.h"

#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScopedTimeZone;

TEST(CalendarItemTest, EventHitFillsItemAndSource) {
    ScopedTimeZone zone("Europe/Berlin");
    // 08:00Z is 09:00 in Berlin on 5 March, before summer time starts, so 30 minutes end at 09:30
    // local. The source record holds the same span as UTC seconds, its end 30 * 60 = 1800 after
    // its start.
    const Json hit = {{"event_id", "e1"},
                      {"title", "Standup"},
                      {"category", "work"},
                      {"start_time", "2026-03-05T08:00:00Z"},
                      {"duration_minutes", 30},
                      {"recurring", true},
                      {"attendees", Json::array({{{"email", "a@b.c"}}, {{"name", "Bo"}}})},
                      {"organizer", {{"name", "Al"}}},
                      {"recurrence_master_id", "m1"}};
    const CalendarItem item = CalendarItem::fromEventSearchResult(hit);
    EXPECT_EQ(item.id, "e1");
    EXPECT_EQ(item.type, "event");
    EXPECT_EQ(item.startTime.time(), QTime(9, 0));
    EXPECT_EQ(item.endDateTime()->time(), QTime(9, 30));
    EXPECT_EQ(item.category, "work");
    EXPECT_EQ(item.calendarKey(), "Work");
    EXPECT_TRUE(item.recurring);
    EXPECT_EQ(item.attendeeCount, 2);
    EXPECT_FALSE(item.status.has_value());
    EXPECT_EQ(item.source.eventTime, QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(item.source.endTime, *item.source.eventTime + 1800);
    EXPECT_TRUE(item.source.isRecurring);
    EXPECT_EQ(item.source.recurrenceMasterId, "m1");
    EXPECT_EQ(item.source.organizer->name, "Al");
}

// A hit with just an id is still placeable: the start is valid and no end is invented. The missing
// category reads differently in two places, as "Uncategorized" in the item's key but as an empty
// string in the source record.
TEST(CalendarItemTest, EventHitWithoutTimesUsesNowAndHasNoEnd) {
    const CalendarItem item = CalendarItem::fromEventSearchResult({{"event_id", "e1"}});
    EXPECT_TRUE(item.startTime.isValid());
    EXPECT_FALSE(item.endDateTime().has_value());
    EXPECT_FALSE(item.source.endTime.has_value());
    EXPECT_EQ(item.title, "");
    EXPECT_EQ(item.calendarKey(), "Uncategorized");
    EXPECT_EQ(item.source.category, "");
}

TEST(CalendarItemTest, UnreadableHitsThrow) {
    // One fault per entry: no id, an id that is a number, an unreadable time, an attendee that is
    // no object, a duration as text, a flag as text, and an array in place of the hit. Values of
    // the wrong type are refused, not converted.
    const Json bad[] = {
        Json::object(),
        {{"event_id", 4}},
        {{"event_id", "e"}, {"start_time", "soon"}},
        {{"event_id", "e"}, {"attendees", Json::array({"x"})}},
        {{"event_id", "e"}, {"duration_minutes", "30"}},
        {{"event_id", "e"}, {"all_day", "yes"}},
        Json::array(),
    };
    // Two exception types are possible, one for a wrong JSON type and one for an unreadable time,
    // so any throw is accepted.
    for (const Json& hit : bad) {
        EXPECT_ANY_THROW(CalendarItem::fromEventSearchResult(hit)) << hit.dump();
    }
    EXPECT_ANY_THROW(CalendarItem::fromActionSearchResult({{"action_item_id", "a"}, {"due_date", "x"}}));
    // An event's id does not stand in for the missing action_item_id.
    EXPECT_ANY_THROW(CalendarItem::fromActionSearchResult({{"event_id", "a"}}));
}

// A due date sits on its UTC calendar day, at local midnight, in every zone.
TEST(CalendarItemTest, ActionDueDateTakesItsUtcDay) {
    for (const char* tz : {"America/New_York", "Europe/Berlin", "America/Santiago", "Asia/Tokyo"}) {
        ScopedTimeZone zone(tz);
        // 23:30 at -05:00 is 04:30Z on 6 March. In New York that instant still falls on the 5th,
        // so converting it to local time would pick the wrong day there.
        const CalendarItem item = CalendarItem::fromActionSearchResult(
            {{"action_item_id", "a1"}, {"due_date", "2026-03-05T23:30:00-05:00"}, {"status", "open"}});
        EXPECT_EQ(item.startTime.date(), QDate(2026, 3, 6)) << tz;
        EXPECT_EQ(item.startTime.time(), QTime(0, 0)) << tz;
        EXPECT_TRUE(item.allDay);
        // The source's due date is the local midnight the item was placed on, not the instant in
        // the hit, so it differs from zone to zone. The all-day flag is set on the item alone.
        EXPECT_EQ(item.source.dueDate, item.startTime.toSecsSinceEpoch());
        EXPECT_FALSE(item.source.allDay);
    }
}

// Santiago skips from 00:00 to 01:00 on 2026-09-06: the day starts at 01:00.
TEST(CalendarItemTest, DueDateOnSkippedMidnightStartsAtFirstMoment) {
    ScopedTimeZone zone("America/Santiago");
    const CalendarItem item = CalendarItem::fromActionSearchResult(
        {{"action_item_id", "a1"}, {"due_date", "2026-09-06T12:00:00Z"}});
    ASSERT_TRUE(item.startTime.isValid());
    EXPECT_EQ(item.startTime.date(), QDate(2026, 9, 6));
    // Formatting an invalid QDateTime gives an empty string, so this also shows that the value can
    // serve as a month key.
    EXPECT_EQ(item.startTime.toString(QStringLiteral("yyyy-MM")), "2026-09");
}

TEST(CalendarItemTest, FromActionResponse) {
    ScopedTimeZone zone("America/New_York");
    ActionResponse event;
    event.type = QStringLiteral("event");
    event.id = QStringLiteral("e1");
    // 04:30Z on the 6th is 23:30 on the 5th in New York; the item must land on the 6th.
    event.dueDate = QDateTime(QDate(2026, 3, 6), QTime(4, 30), Qt::UTC).toSecsSinceEpoch();
    const auto byDue = CalendarItem::fromActionResponse(event);
    ASSERT_TRUE(byDue);
    EXPECT_TRUE(byDue->allDay);
    EXPECT_EQ(byDue->startTime.date(), QDate(2026, 3, 6));

    // The due date stays set, so this shows that an event time takes precedence: 15:00Z becomes
    // 10:00 in New York and the item is no longer all-day.
    event.eventTime = QDateTime(QDate(2026, 3, 6), QTime(15, 0), Qt::UTC).toSecsSinceEpoch();
    event.attendees = {EventAttendee{}, EventAttendee{}};
    const auto timed = CalendarItem::fromActionResponse(event);
    EXPECT_FALSE(timed->allDay);
    EXPECT_EQ(timed->startTime.time(), QTime(10, 0));
    EXPECT_EQ(timed->attendeeCount, 2);
    EXPECT_EQ(timed->source, event);

    ActionResponse bare;
    bare.type = QStringLiteral("job");
    EXPECT_FALSE(CalendarItem::fromActionResponse(bare).has_value());
}

TEST(CalendarItemTest, OverdueByDates) {
    ScopedTimeZone zone("Europe/Berlin");
    // Five minutes past midnight, while each item starts at 23:00 on its day. The item of the 9th
    // is just 65 minutes old and already overdue, because the date has changed.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 5), Qt::LocalTime);
    struct Case {
        const char* type;
        QDate due;
        const char* status;
        bool overdue;
    } cases[] = {
        {"action", QDate(2026, 3, 9), "open", true},
        {"action", QDate(2026, 3, 10), "open", false},
        {"action", QDate(2026, 3, 1), "completed", false},
        {"event", QDate(2026, 3, 1), "open", false},
    };
    for (const Case& c : cases) {
        CalendarItem item;
        item.type = QString::fromLatin1(c.type);
        item.status = QString::fromLatin1(c.status);
        item.startTime = c.due.startOfDay().addSecs(23 * 3600);
        EXPECT_EQ(item.isOverdue(now), c.overdue) << c.type << " " << c.due.toString().toStdString();
    }
}

TEST(CalendarColorTest, ParseAndWrite) {
    struct Case {
        std::optional<QString> text;
        QRgb rgba;
    } cases[] = {
        {QStringLiteral("#1a73e8"), 0xFF1A73E8},
        {QStringLiteral("  #1a73e8 "), 0xFF1A73E8},
        {QStringLiteral("801A73E8"), 0x801A73E8},
        {QString(), kCalendarGrey},
        {std::nullopt, kCalendarGrey},
        {QStringLiteral("blue"), kCalendarGrey},
        {QStringLiteral("#"), kCalendarGrey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseHexColor(c.text).rgba(), c.rgba) << c.text.value_or("null").toStdString();
    }
    EXPECT_EQ(Calendar::colorToHex(QColor::fromRgba(0x801A73E8)), "#1A73E8");
    // Small channel values keep their leading zeros: 4, 0 and 15 give 04, 00 and 0F.
    EXPECT_EQ(Calendar::colorToHex(QColor::fromRgba(0xFF04000F)), "#04000F");
}

TEST(CalendarNameTest, FirstGraphemeUpperCased) {
    EXPECT_EQ(normalizeCalendarName(""), "");
    EXPECT_EQ(normalizeCalendarName("work"), "Work");
    EXPECT_EQ(normalizeCalendarName("Work"), "Work");
    EXPECT_EQ(normalizeCalendarName("WORK"), "WORK");
    // A leading space is itself the first grapheme, so the letter after it stays lower case and
    // the key differs from "Work".
    EXPECT_EQ(normalizeCalendarName(" work"), " work");
    // The first letter is an e followed by a combining accent, which must survive the
    // upper-casing; the later accented letter is left alone.
    EXPECT_EQ(normalizeCalendarName(QStringLiteral("e\u0301t\u00e9")), QStringLiteral("E\u0301t\u00e9"));
    EXPECT_EQ(normalizeCalendarName(QStringLiteral("\U0001F600 fun")), QStringLiteral("\U0001F600 fun"));
}

TEST(CalendarTest, FromJsonDefaultsAndCopy) {
    const Calendar plain = Calendar::fromJson({{"name", "home"}});
    EXPECT_TRUE(plain.visible);
    EXPECT_EQ(plain.sortOrder, 0);
    EXPECT_EQ(plain.color.rgba(), kCalendarGrey);
    EXPECT_EQ(plain.key(), "Home");
    const Calendar full = Calendar::fromJson({{"name", "Work"},
                                              {"color", "#4285F4"},
                                              {"visible", false},
                                              {"sort_order", 2},
                                              {"is_default", true}});
    EXPECT_FALSE(full.visible);
    EXPECT_EQ(full.sortOrder, 2);
    // An argument of nullopt keeps the current value, so the colour carries over while visibility
    // changes.
    const Calendar shown = full.copyWith(std::nullopt, true);
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.color, full.color);
    EXPECT_TRUE(shown.isDefault);
    EXPECT_ANY_THROW(Calendar::fromJson({{"name", 3}}));
}

} // namespace
} // namespace velquin
