#pragma once

// The calendar's layout rules, free of widgets: overlap groups and block
// placement on a timeline, week arithmetic, the month grid and its dots,
// fling and scroll rules, the schedule's columns and the month search.

#include "features/calendar/calendar_item.h"
#include "features/calendar/calendar_state.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTime>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

// Runs of items chained by overlaps, each in start order. An item without a
// duration counts 30 minutes; an end equal to the next start does not overlap.
std::vector<std::vector<CalendarItem>> computeOverlapGroups(std::vector<CalendarItem> items);

struct TimelineBlock {
    CalendarItem item;
    qreal x = 0; // from the start edge
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
};

// One block per item, group by group. A block ending on its start day ends at
// the wall-clock position of its end, so it agrees with its label on days that
// are not 24 hours long; one running past midnight keeps its duration.
std::vector<TimelineBlock> layoutTimelineBlocks(std::vector<CalendarItem> items, qreal pixelsPerHour,
                                                qreal minHeight, qreal startOffset, qreal width);

// 0 = Sunday … 6 = Saturday.
int calendarFirstDayOfWeek(const QLocale& locale);
int calendarWeekdayOffset(const QDate& date, int firstDay);
QDate calendarWeekStart(const QDate& date, int firstDay);
bool calendarIsSameDay(const QDate& a, const QDate& b);
// The seven dates of the week holding date, in calendar days.
std::vector<QDate> calendarWeekDays(const QDate& date, int firstDay);
// The same day delta months away, clamped to the target month's length.
QDate calendarAdjacentMonth(const QDate& date, int delta);
// Rows of the month grid: ceil((days + blanks) / 7).
int calendarMonthRows(const QDate& month, int firstDay);
// The day shown in a cell of the grid, or 0 for a blank.
int calendarMonthCellDay(const QDate& month, int firstDay, int row, int column);

struct CalendarDotColors {
    QColor error, secondary, tertiary, success;
};
// Up to three dots for a day's items.
std::vector<QColor> calendarDayDots(const std::vector<CalendarItem>& items,
                                    const QHash<QString, QColor>& colorByKey, const QDateTime& now,
                                    const CalendarDotColors& colors);

// The month grid and its agenda share one scroll below this height.
bool calendarMonthCompact(qreal availableHeight, qreal textScale);
// Title lines of a compact timeline block of that height.
int calendarCompactTitleLines(qreal height, qreal textScale);
// -1, 0 or +1 period for a horizontal fling of v pixels per second.
int calendarFlingStep(qreal velocity, bool rightToLeft);
// The first scroll of a timeline: the hour before now at the top.
qreal calendarFirstScrollOffset(const QTime& now, qreal pixelsPerHour);
qreal calendarNowLineOffset(const QTime& now, qreal pixelsPerHour);
// The timeline's offset after the band above it changed height.
qreal calendarBandAnchorOffset(qreal offset, qreal minExtent, qreal oldHeight, qreal newHeight);

struct ScheduleWidths {
    qreal column = 0;
    qreal content = 0;
    bool scrolls = false;
};
ScheduleWidths calendarScheduleWidths(qreal available, qreal gutter, int columns);

enum class CalendarDayName { today, tomorrow, yesterday, other };
// By calendar days, so 23- and 25-hour days name their neighbours too.
CalendarDayName calendarDayName(const QDate& date, const QDate& today);

// The calendar's own texts of a calendar's name: trimmed, or none for the
// uncategorised one.
std::optional<QString> calendarDisplayName(const QString& name);

// The items a view shows, given which calendars are hidden.
std::vector<CalendarItem> calendarFilterVisible(const std::vector<CalendarItem>& items,
                                                const QSet<QString>& hiddenKeys, bool calendarsPending);
std::optional<CalendarMonthData> calendarFilterMonth(const CalendarMonthData* month,
                                                     const QSet<QString>& hiddenKeys, bool calendarsPending);

// The visible items of the month matching the trimmed, lower-cased query in
// title, location, category or description, by start.
std::vector<CalendarItem> calendarSearchMatches(const CalendarMonthData* month, const QString& query,
                                                const QSet<QString>& hiddenKeys, bool calendarsPending);

struct ScheduleGroups {
    std::map<QString, std::vector<CalendarItem>> byCalendar;
    std::vector<CalendarItem> other;
};
ScheduleGroups calendarScheduleGroups(const std::vector<CalendarItem>& dayItems,
                                      const std::vector<Calendar>& calendars);

// The status an action toggled in the calendar gets; "open" is what the
// actions lists and the detail send for an unmarked action.
QString calendarToggledStatus(const CalendarItem& item);

} // namespace velquin
