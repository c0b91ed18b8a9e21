// The calendar's layout rules as tables, without a window.
#include "features/calendar/calendar_layout.h"

#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The id also becomes the title, so a title search finds an item by its id unless the test sets
// another title. A null category leaves the item's field as constructed, and nullopt minutes stand
// for an item without a duration, which is not the same as 0 minutes.
CalendarItem timed(const char* id, QDateTime start, std::optional<qint64> minutes,
                   const char* category = nullptr) {
    CalendarItem i;
    i.id = QString::fromLatin1(id);
    i.type = QStringLiteral("event");
    i.title = i.id;
    i.startTime = start;
    i.durationMinutes = minutes;
    if (category)
        i.category = QString::fromUtf8(category);
    return i;
}

// The fixed day lets the tables speak in clock times alone: 9:00 is minute 540, which is also the
// y expected at 60 units an hour.
CalendarItem at(const char* id, int h, int m, std::optional<qint64> minutes) {
    return timed(id, QDateTime(QDate(2026, 3, 10), QTime(h, m)), minutes);
}

// Builds on timed() and then replaces the event type. The start is midnight of the day with no
// duration, so an open action for today already lies before a "now" of noon.
CalendarItem action(const char* id, QDate day, const char* status, const char* category = nullptr) {
    CalendarItem i = timed(id, QDateTime(day, QTime(0, 0)), std::nullopt, category);
    i.type = QStringLiteral("action");
    i.allDay = true;
    i.status = QString::fromLatin1(status);
    return i;
}

// Reduces each group to its ids without sorting, so a comparison checks the order of the groups
// and the order inside each group as well as the membership.
std::vector<std::vector<QString>> groupIds(const std::vector<CalendarItem>& items) {
    std::vector<std::vector<QString>> out;
    for (const auto& g : computeOverlapGroups(items)) {
        out.emplace_back();
        for (const auto& i : g)
            out.back().push_back(i.id);
    }
    return out;
}

TEST(CalendarLayoutTest, OverlapGroups) {
    using G = std::vector<std::vector<QString>>;
    // An end is exclusive: 9:00 plus 60 minutes does not meet a 10:00 start, but does meet 9:59.
    // In the chained case b ends at 10:00 and c starts at 10:30, yet both fall inside a (9:00 to
    // 12:00), so all three share one group, ordered by start although c is passed first.
    struct Case {
        const char* what;
        // For an item without a duration, 30 minutes are assumed: a runs to 9:30, so it catches b
        // at 9:29 but not c at 9:40, and b itself is over at 9:39.
        std::vector<CalendarItem> items;
        G groups;
    } cases[] = {
        {"none", {}, {}},
        {"touching ends do not meet", {at("a", 9, 0, 60), at("b", 10, 0, 60)}, {{"a"}, {"b"}}},
        {"one minute of overlap", {at("a", 9, 0, 60), at("b", 9, 59, 31)}, {{"a", "b"}}},
        {"chained by the first",
         {at("c", 10, 30, 30), at("a", 9, 0, 180), at("b", 9, 30, 30)},
         {{"a", "b", "c"}}},
        {"no duration counts 30 minutes",
         {at("a", 9, 0, std::nullopt), at("b", 9, 29, 10), at("c", 9, 40, 5)},
         {{"a", "b"}, {"c"}}},
        {"zero minutes ends at its start", {at("a", 9, 0, 0), at("b", 9, 0, 30)}, {{"a"}, {"b"}}},
        {"short items group by real times", {at("a", 9, 0, 5), at("b", 9, 10, 5)}, {{"a"}, {"b"}}},
    };
    // Grouping knows nothing of drawn heights. Items at 9:00 and 9:10 of 5 minutes each stay
    // apart, although a block of the minimum height 22 used below would reach past the second
    // start.
    for (const Case& c : cases)
        EXPECT_EQ(groupIds(c.items), c.groups) << c.what;
}

TEST(CalendarLayoutTest, BlockPlacement) {
    // With two items in a width of 200 each column is 100 wide: x is 52 and 52 + 100 = 152, and
    // the block is 2 narrower than its column, 98. With width 3 and three items a column is 1
    // wide, so 1 - 2 is held at 0 while x still advances by 1.
    struct Case {
        const char* what;
        // The column count is that of the whole group: c begins after b has ended but still gets a
        // third column at x 252. A block may also run past the day's 1440 units, as 23:00 plus 120
        // minutes does.
        std::vector<CalendarItem> items;
        qreal width;
        // x, y, width, height per block in output order
        std::vector<std::array<qreal, 4>> blocks;
    } cases[] = {
        {"two halves",
         {at("a", 9, 0, 60), at("b", 9, 30, 60)},
         200,
         {{{52, 540, 98, 60}}, {{152, 570, 98, 60}}}},
        {"columns are not reused",
         {at("a", 9, 0, 180), at("b", 9, 30, 30), at("c", 10, 30, 30)},
         300,
         {{{52, 540, 98, 180}}, {{152, 570, 98, 30}}, {{252, 630, 98, 30}}}},
        {"minimum height, no duration 30 min",
         {at("a", 8, 0, 5), at("b", 12, 0, std::nullopt)},
         100,
         {{{52, 480, 98, 22}}, {{52, 720, 98, 30}}}},
        {"never negative width",
         {at("a", 9, 0, 60), at("b", 9, 0, 60), at("c", 9, 0, 60)},
         3,
         {{{52, 540, 0, 60}}, {{53, 540, 0, 60}}, {{54, 540, 0, 60}}}},
        {"past midnight keeps its duration", {at("a", 23, 0, 120)}, 100, {{{52, 1380, 98, 120}}}},
    };
    for (const Case& c : cases) {
        // At 60 units an hour, one minute is one unit. The 22 is the least height, so 5 minutes
        // give 22 while 30 minutes keep 30, and 52 is the left offset added to each x.
        const auto blocks = layoutTimelineBlocks(c.items, 60, 22, 52, c.width);
        // Stops here on a mismatch, because the loop below indexes the expected blocks with the
        // actual count.
        ASSERT_EQ(blocks.size(), c.blocks.size()) << c.what;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_DOUBLE_EQ(blocks[i].x, c.blocks[i][0]) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(blocks[i].y, c.blocks[i][1]) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(blocks[i].width, c.blocks[i][2]) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(blocks[i].height, c.blocks[i][3]) << c.what << " " << i;
        }
    }
}

// 8 March 2026 is a Sunday, so with Monday first its week began six days earlier, on 2 March, and
// with Sunday first it begins on the day itself. The other rows cross a month and a year boundary.
TEST(CalendarLayoutTest, WeekArithmetic) {
    struct Case {
        QDate date;
        // Weekday numbers here are 0 for Sunday, 1 for Monday and 6 for Saturday.
        int firstDay;
        QDate start;
    } cases[] = {
        {QDate(2026, 3, 8), 1, QDate(2026, 3, 2)},   {QDate(2026, 3, 8), 0, QDate(2026, 3, 8)},
        {QDate(2026, 8, 1), 1, QDate(2026, 7, 27)},  {QDate(2026, 1, 1), 6, QDate(2025, 12, 27)},
        {QDate(2026, 3, 14), 6, QDate(2026, 3, 14)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(calendarWeekStart(c.date, c.firstDay), c.start)
            << c.date.toString(Qt::ISODate).toStdString();
        // The offset must agree with the week start: 8 March with Monday first gives 6, the days
        // from 2 March.
        EXPECT_EQ(calendarWeekdayOffset(c.date, c.firstDay), c.start.daysTo(c.date));
    }
    EXPECT_EQ(calendarFirstDayOfWeek(QLocale(QStringLiteral("de_DE"))), 1);
    // Qt numbers Sunday as 7, so the locale's answer has to be turned into the 0 used here.
    EXPECT_EQ(calendarFirstDayOfWeek(QLocale(QStringLiteral("en_US"))), 0);
}

TEST(CalendarLayoutTest, MonthGridAndSteps) {
    // February 2026 starts on a Sunday: four rows with Sunday first.
    EXPECT_EQ(calendarMonthRows(QDate(2026, 2, 1), 0), 4);
    // May 2026 (31 days) starts on a Friday; with Saturday first it is the last weekday.
    EXPECT_EQ(calendarMonthRows(QDate(2026, 5, 1), 6), 6);
    // 1 March 2026 is a Sunday, six cells in with Monday first, so 6 + 31 = 37 cells need a sixth
    // row.
    EXPECT_EQ(calendarMonthRows(QDate(2026, 3, 1), 1), 6);
    // The last two arguments are row and column, both from 0, and 0 as a result marks a cell
    // outside the month. Row 5, column 1 is cell 36; less the 6 leading blanks, and counted from
    // 1, that is day 31, and the next cell is empty.
    EXPECT_EQ(calendarMonthCellDay(QDate(2026, 3, 1), 1, 0, 6), 1);
    EXPECT_EQ(calendarMonthCellDay(QDate(2026, 3, 1), 1, 0, 5), 0);
    EXPECT_EQ(calendarMonthCellDay(QDate(2026, 3, 1), 1, 5, 1), 31);
    EXPECT_EQ(calendarMonthCellDay(QDate(2026, 3, 1), 1, 5, 2), 0);

    // A day the target month lacks is cut to that month's last day, so 31 January 2024 steps to 29
    // February. A day that exists is kept, also across the year end.
    struct Step {
        QDate from;
        int delta;
        QDate to;
    } steps[] = {
        {QDate(2026, 3, 31), -1, QDate(2026, 2, 28)},
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
        {QDate(2026, 5, 31), -1, QDate(2026, 4, 30)},
        {QDate(2026, 12, 15), 1, QDate(2027, 1, 15)},
    };
    for (const Step& s : steps)
        EXPECT_EQ(calendarAdjacentMonth(s.from, s.delta), s.to);
}

TEST(CalendarLayoutTest, DayDots) {
    // The order matters: in the cases below red marks overdue, gray an event without a calendar
    // colour, dark gray an action without one, and green a day of completed actions.
    const CalendarDotColors palette{Qt::red, Qt::gray, Qt::darkGray, Qt::green};
    const QDate today(2026, 3, 10);
    // Noon lies after the 9:00 events and after midnight, where today's actions start. Neither may
    // turn red: an open action counts as overdue only from an earlier day in these cases.
    const QDateTime now(today, QTime(12, 0));
    const QHash<QString, QColor> colors{{QStringLiteral("Work"), Qt::blue},
                                        {QStringLiteral("Home"), Qt::yellow}};
    auto ev = [&](const char* id, const char* cat) {
        return timed(id, QDateTime(today, QTime(9, 0)), 60, cat);
    };
    using C = std::vector<QColor>;
    // With calendar colours, overdue comes first even when an event precedes it in the list, and
    // e3, whose category has no colour, adds no fourth dot. Without colours the dots follow the
    // items, so the event's gray stands before the red.
    struct Case {
        const char* what;
        std::vector<CalendarItem> items;
        QHash<QString, QColor> colorByKey;
        C dots;
    } cases[] = {
        {"only completed actions",
         {action("a", today, "completed"), action("b", today, "completed")},
         colors,
         {Qt::green}},
        {"overdue first, then calendars",
         {ev("e1", "Work"), action("o", today.addDays(-2), "open"), ev("e2", "Home"), ev("e3", "Other")},
         colors,
         {Qt::red, Qt::blue, Qt::yellow}},
        {"one colour once",
         {ev("1", "Work"), ev("2", "Work"), ev("3", "Work"), ev("4", "Work"), ev("5", "Work")},
         colors,
         {Qt::blue}},
        {"fallbacks by type",
         {ev("1", "Unknown"), action("a", today, "open")},
         colors,
         {Qt::gray, Qt::darkGray}},
        {"no calendars: more than three completed",
         {action("a", today, "completed"), action("b", today, "completed"), action("c", today, "completed"),
          action("d", today, "completed")},
         {},
         {Qt::darkGray}},
        {"no calendars: event and overdue action",
         {ev("1", "Work"), action("o", today.addDays(-1), "open")},
         {},
         {Qt::gray, Qt::red}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calendarDayDots(c.items, c.colorByKey, now, palette), c.dots) << c.what;
}

TEST(CalendarLayoutTest, SizesScrollsAndFlings) {
    // The limit itself is not compact: 440 passes at scale 1, while at scale 2 the limit rises to
    // 524, so 500 is compact.
    EXPECT_TRUE(calendarMonthCompact(439, 1));
    EXPECT_FALSE(calendarMonthCompact(440, 1));
    EXPECT_TRUE(calendarMonthCompact(500, 2)); // 440 + 6 × 14
    EXPECT_EQ(calendarCompactTitleLines(40, 1), 2);
    EXPECT_EQ(calendarCompactTitleLines(20, 1), 1);
    EXPECT_EQ(calendarCompactTitleLines(100, 1), 3);

    // The speed must exceed 200, so exactly 200 does nothing. A negative speed steps forward in
    // left-to-right layouts, and right-to-left reverses the sign.
    struct Fling {
        qreal v;
        bool rtl;
        int step;
    } flings[] = {{-201, false, 1}, {201, false, -1}, {200, false, 0}, {-200, false, 0},
                  {-201, true, -1}, {201, true, 1},   {0, true, 0}};
    for (const Fling& f : flings)
        EXPECT_EQ(calendarFlingStep(f.v, f.rtl), f.step) << f.v << " " << f.rtl;

    EXPECT_EQ(calendarFirstScrollOffset(QTime(0, 30), 60), 0);
    // The view opens at the full hour before the current one: 9:45 gives 8 × 60 = 480. At 0:30
    // that would be negative, so it stays at 0.
    EXPECT_EQ(calendarFirstScrollOffset(QTime(9, 45), 60), 480);
    EXPECT_EQ(calendarFirstScrollOffset(QTime(23, 10), 60), 1320);
    EXPECT_DOUBLE_EQ(calendarNowLineOffset(QTime(9, 45), 60) - 4, 581);

    EXPECT_EQ(calendarBandAnchorOffset(600, 0, 0, 120), 720);
    EXPECT_EQ(calendarBandAnchorOffset(50, 0, 120, 0), 0);

    // 400 less the 50 at the side leaves under 117 for each of three columns. They are held at
    // 120, which needs 50 + 360 = 410 and therefore scrolling; a width of exactly 410 fits. A
    // single column takes all of the remaining 350.
    const ScheduleWidths narrow = calendarScheduleWidths(400, 50, 3);
    EXPECT_TRUE(narrow.scrolls);
    EXPECT_EQ(narrow.column, 120);
    EXPECT_EQ(narrow.content, 410);
    const ScheduleWidths fits = calendarScheduleWidths(410, 50, 3);
    EXPECT_FALSE(fits.scrolls);
    EXPECT_EQ(fits.column, 120);
    EXPECT_EQ(calendarScheduleWidths(400, 50, 1).column, 350);
}

TEST(CalendarLayoutTest, NamesFiltersAndSearch) {
    EXPECT_EQ(calendarDisplayName(QStringLiteral("  Work ")), QStringLiteral("Work"));
    EXPECT_EQ(calendarDisplayName(QStringLiteral("   ")), std::nullopt);
    // The reserved name is matched with its exact case; the lower-case spelling below is an
    // ordinary name.
    EXPECT_EQ(calendarDisplayName(QStringLiteral("Uncategorized")), std::nullopt);
    EXPECT_EQ(calendarDisplayName(QStringLiteral("uncategorized")), QStringLiteral("uncategorized"));

    const QDate day(2026, 3, 10);
    CalendarMonthData month;
    month.month = QDate(2026, 3, 1);
    CalendarItem late = timed("late", QDateTime(day, QTime(15, 0)), 30, "Work");
    late.title = QStringLiteral("Café meeting");
    CalendarItem early = timed("early", QDateTime(day.addDays(-5), QTime(8, 0)), 30, "Home");
    early.title = QStringLiteral("Dentist");
    early.source.description = QStringLiteral("Bring the CARD");
    CalendarItem hidden = timed("hidden", QDateTime(day, QTime(9, 0)), 30, "Secret");
    hidden.title = QStringLiteral("card games");
    // Day 10 is filled before day 5, so the searches below also show that results come out by date
    // and time.
    month.itemsByDay[10] = {hidden, late};
    month.itemsByDay[5] = {early};
    const QSet<QString> hiddenKeys{QStringLiteral("Secret")};
    auto ids = [](const std::vector<CalendarItem>& items) {
        QStringList out;
        for (const auto& i : items)
            out << i.id;
        return out;
    };
    // The query is trimmed and compared without case. "hidden" has the word in its title but its
    // category is in the hidden set, while "early" matches only through its source description.
    EXPECT_EQ(ids(calendarSearchMatches(&month, QStringLiteral("  Card "), hiddenKeys, false)),
              QStringList{QStringLiteral("early")});
    // Accents count, although case does not: "cafe" misses "Café" and "CAFÉ" finds it.
    EXPECT_EQ(ids(calendarSearchMatches(&month, QStringLiteral("cafe"), {}, false)), QStringList{});
    EXPECT_EQ(ids(calendarSearchMatches(&month, QStringLiteral("CAFÉ"), {}, false)), QStringList{"late"});
    EXPECT_EQ(ids(calendarSearchMatches(&month, QStringLiteral("e"), {}, false)),
              (QStringList{"early", "hidden", "late"}));
    // With the last flag true nothing is shown, whatever the set of hidden keys holds.
    EXPECT_TRUE(calendarSearchMatches(&month, QStringLiteral("e"), {}, true).empty());

    const auto filtered = calendarFilterMonth(&month, QSet<QString>{QStringLiteral("Home")}, false);
    ASSERT_TRUE(filtered);
    // A day whose items are all filtered out loses its entry instead of keeping an empty list.
    EXPECT_FALSE(filtered->itemsByDay.contains(5));
    EXPECT_EQ(filtered->itemsByDay[10].size(), 2u);
    EXPECT_FALSE(calendarFilterMonth(&month, {}, true));
    EXPECT_TRUE(calendarFilterVisible(month.itemsByDay[10], {}, true).empty());

    // The calendar is spelled "work" and the item's category "Work", yet they meet, and the group
    // is filed under "Work".
    Calendar work;
    work.name = QStringLiteral("work");
    Calendar secret;
    secret.name = QStringLiteral("Secret");
    secret.visible = false;
    CalendarItem stray = timed("stray", QDateTime(day, QTime(11, 0)), 30);
    // An item of an invisible calendar is dropped altogether: it is neither grouped nor moved to
    // the items without a calendar, where only "stray" lands.
    const ScheduleGroups groups = calendarScheduleGroups({hidden, late, stray}, {work, secret});
    EXPECT_EQ(ids(groups.byCalendar.at(QStringLiteral("Work"))), QStringList{"late"});
    EXPECT_EQ(ids(groups.other), QStringList{"stray"});
    EXPECT_EQ(groups.byCalendar.count(QStringLiteral("Secret")), 0u);
}

TEST(CalendarLayoutTest, DayNamesAndToggle) {
    const QDate today(2026, 3, 8);
    EXPECT_EQ(calendarDayName(today, today), CalendarDayName::today);
    EXPECT_EQ(calendarDayName(today.addDays(1), today), CalendarDayName::tomorrow);
    EXPECT_EQ(calendarDayName(today.addDays(-1), today), CalendarDayName::yesterday);
    EXPECT_EQ(calendarDayName(today.addDays(2), today), CalendarDayName::other);
    EXPECT_EQ(calendarToggledStatus(action("a", today, "completed")), QStringLiteral("open"));
    // Only a completed action goes back to open; another status, such as pending, becomes
    // completed.
    EXPECT_EQ(calendarToggledStatus(action("a", today, "pending")), QStringLiteral("completed"));
}

// Days that are not 24 hours long, in zones that change at 02:00, 02:00 and midnight.
TEST(CalendarLayoutTest, ClockChanges) {
    struct Case {
        const char* zone;
        QDate change;
    } cases[] = {
        {"America/New_York", QDate(2026, 3, 8)},
        {"Europe/Berlin", QDate(2026, 3, 29)},
        {"America/Santiago", QDate(2026, 9, 6)},
    };
    for (const Case& c : cases) {
        // Set inside the loop, so that the local date-times of this pass are made in the case's
        // zone.
        testing::ScopedTimeZone zone(c.zone);
        const auto days = calendarWeekDays(c.change, 1);
        ASSERT_EQ(days.size(), 7u);
        // Days must be stepped by date. Steps of 24 hours could repeat or skip a date in a week
        // that holds a clock change.
        for (size_t i = 1; i < days.size(); ++i)
            EXPECT_EQ(days[i - 1].daysTo(days[i]), 1) << c.zone;
        EXPECT_EQ(calendarDayName(c.change.addDays(1), c.change), CalendarDayName::tomorrow) << c.zone;
        EXPECT_EQ(calendarDayName(c.change.addDays(-1), c.change), CalendarDayName::yesterday) << c.zone;

        // A block's height matches the wall-clock span of its label.
        const QDateTime start = c.change.startOfDay().addSecs(3600);
        // In Santiago midnight is missing on this day, so the day starts at 01:00 and the item at
        // 02:00; in the other two zones it starts at 01:00.
        ASSERT_TRUE(start.isValid()) << c.zone;
        const CalendarItem item = timed("x", start, 240);
        const auto blocks = layoutTimelineBlocks({item}, 60, 22, 0, 100);
        ASSERT_EQ(blocks.size(), 1u);
        const QDateTime end = item.endDateTime()->toLocalTime();
        const QTime s = start.toLocalTime().time();
        // Uses clock times without dates, which works because four hours from this start stay
        // within the day. In New York 240 elapsed minutes from 01:00 cross the missing hour and
        // end at 06:00, a span of 300.
        const qreal labelSpan = (end.time().hour() * 60 + end.time().minute()) - (s.hour() * 60 + s.minute());
        EXPECT_DOUBLE_EQ(blocks[0].height, labelSpan) << c.zone;
        EXPECT_DOUBLE_EQ(blocks[0].y, s.hour() * 60 + s.minute()) << c.zone;
    }
}

} // namespace
} // namespace velquin
