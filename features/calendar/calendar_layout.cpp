/*
 * Turns calendar items, dates and measurements into what the views draw: block rectangles, grid
 * cells, dots, scroll offsets and filtered lists. The functions keep no state; the current time,
 * the hidden calendar keys and the pending flag come in as arguments. Timeline layout first splits
 * the items into overlap groups and then divides the width within each group. The month grid and
 * the week functions rest on one weekday offset, and filtering and search share one visibility
 * test, so their results agree.
 */
#include "features/calendar/calendar_layout.h"

#include "core/utils/local_time.h"

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Where the item yields no end of its own, a missing duration counts as 30 minutes and a present
// one as zero. The 30 must match the default in layoutTimelineBlocks, or blocks would be drawn
// longer than the span they were grouped by.
QDateTime groupEnd(const CalendarItem& item) {
    if (std::optional<QDateTime> end = item.endDateTime())
        return *end;
    return local_time::addSecs(item.startTime, item.durationMinutes ? 0 : 30 * 60);
}

// Seconds are ignored: 09:30:59 at 60 pixels per hour is 9.5 * 60 = 570. Blocks and the now line
// both use this, which keeps them aligned.
qreal hourPosition(const QTime& time, qreal pixelsPerHour) {
    return (time.hour() + time.minute() / 60.0) * pixelsPerHour;
}

bool itemVisible(const CalendarItem& item, const QSet<QString>& hiddenKeys) {
    return hiddenKeys.isEmpty() || !hiddenKeys.contains(item.calendarKey());
}

} // namespace

std::vector<std::vector<CalendarItem>> computeOverlapGroups(std::vector<CalendarItem> items) {
    // Grouping in one pass needs start order. The sort is stable, so items with equal starts keep
    // their input order and with it their columns.
    std::stable_sort(items.begin(), items.end(),
                     [](const CalendarItem& a, const CalendarItem& b) { return a.startTime < b.startTime; });
    std::vector<std::vector<CalendarItem>> groups;
    // The latest end in the last group, meaningful once a group exists.
    QDateTime end;
    for (CalendarItem& item : items) {
        // Taken before the item is moved into a group.
        const QDateTime itemEnd = groupEnd(item);
        if (!groups.empty() && item.startTime < end) {
            // A long item can outlast later ones, so the end never moves back. With 9:00-10:00,
            // 9:30-11:00 and 10:30-11:30 the end goes 10:00, 11:00, 11:30, and the third item
            // joins although it misses the first.
            end = std::max(end, itemEnd);
            groups.back().push_back(std::move(item));
        } else {
            end = itemEnd;
            groups.push_back({std::move(item)});
        }
    }
    return groups;
}

std::vector<TimelineBlock> layoutTimelineBlocks(std::vector<CalendarItem> items, qreal pixelsPerHour,
                                                qreal minHeight, qreal startOffset, qreal width) {
    std::vector<TimelineBlock> blocks;
    blocks.reserve(items.size());
    for (std::vector<CalendarItem>& group : computeOverlapGroups(std::move(items))) {
        // Each item gets its own column, even if it overlaps just some of the group. A width of
        // 300 and three items give columns of 100 and blocks 98 wide, the 2 left over being the
        // gap. Groups hold at least one item, so the division is defined.
        const qreal column = width / static_cast<qreal>(group.size());
        for (size_t i = 0; i < group.size(); ++i) {
            TimelineBlock b;
            const QDateTime start = local_time::toLocal(group[i].startTime);
            b.x = startOffset + static_cast<qreal>(i) * column;
            b.width = std::max<qreal>(0, column - 2);
            b.y = std::max<qreal>(0, hourPosition(start.time(), pixelsPerHour));
            const qint64 minutes = group[i].durationMinutes.value_or(30);
            qreal height = static_cast<qreal>(minutes) / 60.0 * pixelsPerHour;
            // A negative duration counts as zero here, so the end cannot precede the start.
            const QDateTime end = local_time::addSecs(start, std::max<qint64>(0, minutes) * 60);
            // At 60 pixels per hour, 9:00 plus 45 minutes runs from 540 to 585, height 45. A block
            // from 23:30 lasting an hour ends at 00:30, whose position lies far above its start,
            // so it keeps the 60 computed from the duration.
            if (end.date() == start.date())
                height = hourPosition(end.time(), pixelsPerHour) - b.y;
            b.height = std::max(minHeight, height);
            // The item is moved last, after its start and duration have been read.
            b.item = std::move(group[i]);
            blocks.push_back(std::move(b));
        }
    }
    return blocks;
}

int calendarFirstDayOfWeek(const QLocale& locale) {
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves the rest.
    return static_cast<int>(locale.firstDayOfWeek()) % 7;
}

int calendarWeekdayOffset(const QDate& date, int firstDay) {
    // Adding 7 keeps the left side from going negative: a Sunday in a week starting on Monday
    // gives (0 - 1 + 7) % 7 = 6.
    return ((date.dayOfWeek() % 7) - firstDay + 7) % 7;
}

QDate calendarWeekStart(const QDate& date, int firstDay) {
    return date.addDays(-calendarWeekdayOffset(date, firstDay));
}

bool calendarIsSameDay(const QDate& a, const QDate& b) {
    // Two invalid dates compare equal in Qt, so validity is checked first.
    return a.isValid() && a == b;
}

std::vector<QDate> calendarWeekDays(const QDate& date, int firstDay) {
    const QDate start = calendarWeekStart(date, firstDay);
    std::vector<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.push_back(start.addDays(i));
    return days;
}

QDate calendarAdjacentMonth(const QDate& date, int delta) {
    // Stepping from the 1st keeps the month arithmetic exact; the day is clamped afterwards. 31
    // January plus one month gives 28 February in a common year, and stepping back from there
    // gives 28 January, not the 31st.
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(delta);
    return QDate(first.year(), first.month(), std::min(date.day(), first.daysInMonth()));
}

int calendarMonthRows(const QDate& month, int firstDay) {
    const QDate first(month.year(), month.month(), 1);
    const int cells = first.daysInMonth() + calendarWeekdayOffset(first, firstDay);
    // Adding 6 rounds up: 30 days after 6 blanks are 36 cells, and 42 / 7 is 6 rows.
    return (cells + 6) / 7;
}

int calendarMonthCellDay(const QDate& month, int firstDay, int row, int column) {
    const QDate first(month.year(), month.month(), 1);
    // With an offset of 2, row 0 column 2 is day 1 and column 1 comes out as 0, a blank. Cells
    // past the month's end are blank too.
    const int day = 7 * row + column - calendarWeekdayOffset(first, firstDay) + 1;
    return day >= 1 && day <= first.daysInMonth() ? day : 0;
}

std::vector<QColor> calendarDayDots(const std::vector<CalendarItem>& items,
                                    const QHash<QString, QColor>& colorByKey, const QDateTime& now,
                                    const CalendarDotColors& colors) {
    std::vector<QColor> dots;
    const bool overdue =
        std::any_of(items.begin(), items.end(), [&](const CalendarItem& i) { return i.isOverdue(now); });
    // Without calendar colours the dots stand for kinds of item: one for events, one for
    // unfinished actions, which turns to the error colour if something is overdue. More than three
    // items add a further tertiary dot.
    if (colorByKey.isEmpty()) {
        if (std::any_of(items.begin(), items.end(), [](const CalendarItem& i) { return i.isEvent(); }))
            dots.push_back(colors.secondary);
        if (std::any_of(items.begin(), items.end(),
                        [](const CalendarItem& i) { return i.isAction() && !i.isCompleted(); }))
            dots.push_back(overdue ? colors.error : colors.tertiary);
        if (items.size() > 3 && dots.size() < 3)
            dots.push_back(colors.tertiary);
    } else {
        if (overdue)
            dots.push_back(colors.error);
        for (const CalendarItem& item : items) {
            if (dots.size() >= 3)
                break;
            // Completed actions get no dot, and overdue items are already covered by the error
            // dot.
            if ((item.isAction() && item.isCompleted()) || item.isOverdue(now))
                continue;
            const QColor c = item.resolveIndicatorColor(colorByKey, colors.secondary, colors.tertiary);
            // Only colours the walk added count; the error dot stays apart.
            if (std::find(dots.begin() + (overdue ? 1 : 0), dots.end(), c) == dots.end())
                dots.push_back(c);
        }
    }
    // Reached when, for example, a day holds just completed actions. An empty list also gets the
    // success dot, so a caller wanting none must leave empty days out.
    if (dots.empty())
        dots.push_back(colors.success);
    return dots;
}

bool calendarMonthCompact(qreal availableHeight, qreal textScale) {
    // The limit is 440 at scale 1 and grows with the text: at 1.5 it is 440 + 6 * 7 = 482.
    return availableHeight < 440 + 6 * (14 * textScale - 14);
}

int calendarCompactTitleLines(qreal height, qreal textScale) {
    const qreal line = 12 * textScale * 1.35;
    // At scale 1 a line takes 16.2, so a height of 40 leaves 34 and fits 2 lines. Very low blocks
    // still get one.
    return std::clamp(static_cast<int>(std::floor((height - 6) / line)), 1, 3);
}

int calendarFlingStep(qreal velocity, bool rightToLeft) {
    int step = 0;
    // A fling to the left moves forward, and right-to-left layouts reverse this. A speed of
    // exactly 200 does nothing.
    if (velocity < -200)
        step = 1;
    else if (velocity > 200)
        step = -1;
    return rightToLeft ? -step : step;
}

qreal calendarFirstScrollOffset(const QTime& now, qreal pixelsPerHour) {
    // 09:40 scrolls to hour 8; just after midnight the clamp holds it at 0.
    return std::clamp(now.hour() - 1, 0, 23) * pixelsPerHour;
}

qreal calendarNowLineOffset(const QTime& now, qreal pixelsPerHour) {
    return hourPosition(now, pixelsPerHour);
}

qreal calendarBandAnchorOffset(qreal offset, qreal minExtent, qreal oldHeight, qreal newHeight) {
    // Shifting by the band's growth keeps the same hours in place: offset 100 with a band going
    // from 50 to 80 becomes 130. Just the lower bound is enforced here.
    return std::max(minExtent, offset + newHeight - oldHeight);
}

ScheduleWidths calendarScheduleWidths(qreal available, qreal gutter, int columns) {
    // With 400 available and a gutter of 40, three columns get exactly 120 and fit. Four would get
    // 90, so they are held at 120 and the content grows to 40 + 480 = 520. Zero columns skip the
    // division.
    const qreal natural = columns > 0 ? (available - gutter) / columns : available - gutter;
    ScheduleWidths w;
    w.column = std::max<qreal>(120, natural);
    w.scrolls = natural < 120;
    w.content = w.scrolls ? gutter + 120 * columns : available;
    return w;
}

CalendarDayName calendarDayName(const QDate& date, const QDate& today) {
    if (date == today)
        return CalendarDayName::today;
    if (date == today.addDays(1))
        return CalendarDayName::tomorrow;
    if (date == today.addDays(-1))
        return CalendarDayName::yesterday;
    return CalendarDayName::other;
}

std::optional<QString> calendarDisplayName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("Uncategorized"))
        return std::nullopt;
    return trimmed;
}

std::vector<CalendarItem> calendarFilterVisible(const std::vector<CalendarItem>& items,
                                                const QSet<QString>& hiddenKeys, bool calendarsPending) {
    // Checked before the hidden keys, so an empty set further down means that nothing is hidden,
    // not that the calendars are still unknown.
    if (calendarsPending)
        return {};
    if (hiddenKeys.isEmpty())
        return items;
    std::vector<CalendarItem> out;
    std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                 [&](const CalendarItem& i) { return itemVisible(i, hiddenKeys); });
    return out;
}

std::optional<CalendarMonthData> calendarFilterMonth(const CalendarMonthData* month,
                                                     const QSet<QString>& hiddenKeys, bool calendarsPending) {
    // None means there is no month to show yet, unlike a month whose days are all filtered out.
    if (calendarsPending || !month)
        return std::nullopt;
    CalendarMonthData copy = *month;
    if (hiddenKeys.isEmpty())
        return copy;
    // The days are rebuilt from the original while the copy keeps its other fields. A day that
    // loses all its items gets no entry.
    copy.itemsByDay.clear();
    for (auto it = month->itemsByDay.begin(); it != month->itemsByDay.end(); ++it) {
        std::vector<CalendarItem> kept = calendarFilterVisible(it.value(), hiddenKeys, false);
        if (!kept.empty())
            copy.itemsByDay.insert(it.key(), std::move(kept));
    }
    return copy;
}

std::vector<CalendarItem> calendarSearchMatches(const CalendarMonthData* month, const QString& query,
                                                const QSet<QString>& hiddenKeys, bool calendarsPending) {
    const QString q = query.trimmed().toLower();
    // A blank query matches nothing; without this check the empty string would be found in every
    // text.
    if (calendarsPending || !month || q.isEmpty())
        return {};
    std::vector<CalendarItem> out;
    for (const std::vector<CalendarItem>& day : month->itemsByDay) {
        for (const CalendarItem& item : day) {
            if (!itemVisible(item, hiddenKeys))
                continue;
            const QString texts[] = {item.title, item.location.value_or(QString()),
                                     item.category.value_or(QString()),
                                     item.source.description.value_or(QString())};
            if (std::any_of(std::begin(texts), std::end(texts),
                            [&](const QString& t) { return t.toLower().contains(q); }))
                out.push_back(item);
        }
    }
    // Matches were gathered day by day, so the order by start is set here.
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarItem& a, const CalendarItem& b) { return a.startTime < b.startTime; });
    return out;
}

ScheduleGroups calendarScheduleGroups(const std::vector<CalendarItem>& dayItems,
                                      const std::vector<Calendar>& calendars) {
    // Both sets are needed to tell a hidden calendar from an unknown one: items of a hidden
    // calendar are dropped, while those whose key matches no calendar go to other. If two
    // calendars share a key, one visible calendar is enough to show the items.
    QSet<QString> all;
    QSet<QString> visible;
    for (const Calendar& c : calendars) {
        all.insert(c.key());
        if (c.visible)
            visible.insert(c.key());
    }
    ScheduleGroups groups;
    for (const CalendarItem& item : dayItems) {
        const QString key = item.calendarKey();
        if (visible.contains(key))
            groups.byCalendar[key].push_back(item);
        else if (!all.contains(key))
            groups.other.push_back(item);
    }
    return groups;
}

QString calendarToggledStatus(const CalendarItem& item) {
    // Any status but completed, including none, toggles to completed.
    return item.isCompleted() ? QStringLiteral("open") : QStringLiteral("completed");
}

} // namespace velquin
