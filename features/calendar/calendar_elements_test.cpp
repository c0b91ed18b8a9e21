// The laid-out texts the timelines keep between paints.
#include "features/calendar/agenda_test_support.h"
#include "features/calendar/calendar_elements.h"
#include "features/calendar/day_items_panel.h"

#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "tools/testing/time_zone_override.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velquin {
namespace {

TEST(CalendarTextCacheTest, WrapsAfterSpacesAndElidesTheLastLine) {
    CalendarTextCache cache;
    const QFont font;
    const QFontMetricsF m(font);
    const QString title = QStringLiteral("Quarterly planning with the whole extended team");
    const qreal width = m.horizontalAdvance(QStringLiteral("Quarterly plan"));
    const QStringList lines = cache.lines(title, font, width, 3).lines;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Quarterly"));
    EXPECT_TRUE(title.startsWith(lines[0] + QLatin1Char(' ') + lines[1] + QLatin1Char(' ')))
        << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[2].endsWith(QChar(0x2026))) << lines[2].toStdString();
    for (const QString& line : lines)
        EXPECT_LE(m.horizontalAdvance(line), width) << line.toStdString();

    // One line is the elided text; a short text stays whole; another title or
    // width is laid out anew.
    EXPECT_EQ(cache.lines(title, font, width).lines, QStringList{m.elidedText(title, Qt::ElideRight, width)});
    EXPECT_EQ(cache.lines(QStringLiteral("Gym"), font, width, 3).lines, QStringList{QStringLiteral("Gym")});
    EXPECT_EQ(cache.lines(QStringLiteral("Quarterly review"), font, 1000, 3).lines,
              QStringList{QStringLiteral("Quarterly review")});
    EXPECT_TRUE(cache.lines(QString(), font, width, 3).lines.isEmpty());
}

// Across a clock change the end of a time label depends on the zone: a kept
// label is not read back after the zone changed.
TEST(CalendarTextCacheTest, TimeLabelsFollowTheZone) {
    QWidget context;
    CalendarTextCache cache;
    QString newYork;
    {
        testing::ScopedTimeZone zone("America/New_York");
        CalendarItem item;
        item.id = QStringLiteral("e1");
        item.type = QStringLiteral("event");
        // 8 March 2026 skips 02:00 in New York, not in Berlin.
        item.startTime = QDateTime(QDate(2026, 3, 8), QTime(1, 30));
        item.durationMinutes = 60;
        cache.beginPaint(&context);
        newYork = cache.timeLabel(item);
        EXPECT_EQ(newYork, calendarItemTimeLabel(&context, item));
        EXPECT_EQ(cache.timeLabel(item), newYork);

        testing::ScopedTimeZone berlin("Europe/Berlin");
        cache.beginPaint(&context);
        const QString there = cache.timeLabel(item);
        EXPECT_EQ(there, calendarItemTimeLabel(&context, item));
        EXPECT_NE(there, newYork);
    }
}

// The details line of an overdue action in either direction: the overdue
// mark first, then the separator, then the category, read from the pixels.
TEST(CalendarAgendaRowTest, TheSeparatorStandsBetweenTheOverdueMarkAndTheCategory) {
    ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    ScopedClockOverride useClock(clock);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        const bool rtl = direction == Qt::RightToLeft;
        QWidget context;
        context.setLayoutDirection(direction);
        CalendarItem item;
        item.id = QStringLiteral("a1");
        item.type = QStringLiteral("action");
        item.title = QStringLiteral("Reply to Dr. Somerville");
        item.category = QStringLiteral("Clinic");
        item.startTime = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
        ASSERT_TRUE(item.isOverdue(Clock::instance().now()));
        const QRect row(0, 0, 400, 64);
        QImage image(row.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            paintCalendarAgendaRow(p, &context, row, item, {}, false);
        }
        // The text column, past the leading toggle.
        const int from = rtl ? 16 : 60;
        const int to = rtl ? 340 : 384;
        // The mark's ink is the error red; the rest is grey.
        const auto redness = [](QColor c) { return c.red() - std::max(c.green(), c.blue()); };
        std::vector<bool> marked(size_t(row.width())), other(size_t(row.width()));
        for (int y = 0; y < row.height(); ++y) {
            bool markRow = false;
            for (int x = from; x < to; ++x)
                markRow = markRow || redness(image.pixelColor(x, y)) > 60;
            if (!markRow)
                continue;
            for (int x = from; x < to; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (redness(c) > 25)
                    marked[size_t(x)] = true;
                else if (std::min({c.red(), c.green(), c.blue()}) < 200)
                    other[size_t(x)] = true;
            }
        }
        int markStart = -1, markEnd = -1;
        for (int x = from; x < to; ++x) {
            if (marked[size_t(x)]) {
                markStart = markStart < 0 ? x : markStart;
                markEnd = x;
            }
        }
        ASSERT_GE(markStart, 0);
        // Runs of the other ink going away from the mark: (how far from the
        // mark each starts, its width).
        std::vector<std::pair<int, int>> runs;
        int runStart = -1;
        for (int d = 0;; ++d) {
            const int x = rtl ? markStart - 1 - d : markEnd + 1 + d;
            const bool inside = x >= from && x < to;
            const bool ink = inside && other[size_t(x)];
            if (ink && runStart < 0)
                runStart = d;
            if (!ink && runStart >= 0) {
                runs.emplace_back(runStart, d - runStart);
                runStart = -1;
            }
            if (!inside)
                break;
        }
        ASSERT_GE(runs.size(), 2u);
        // The separator's dot: a narrow run a space away from the mark, then a
        // space before the category.
        EXPECT_GE(runs[0].first, 2);
        EXPECT_LE(runs[0].second, 4);
        EXPECT_GE(runs[1].first - runs[0].first - runs[0].second, 2);
    }
}

// A day's rows rebuilt in another order (an item added, a refresh) keep the
// keyboard on the item it stood on, not on whatever now stands at its place.
TEST(CalendarAgendaListTest, RebuiltRowsKeepTheKeyboardOnTheSameItem) {
    ManualClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    ScopedClockOverride useClock(clock);
    CalendarAgendaList list;
    list.resize(400, 300);
    list.setEntries(testing::agendaEvents({"dentist", "supplier", "staff"}), {}, std::nullopt);
    list.setFocusedHit(1);
    list.setEntries(testing::agendaEvents({"lunch", "dentist", "supplier", "staff"}), {}, std::nullopt);
    EXPECT_EQ(list.focusedHit(), 2);
    list.setEntries(testing::agendaEvents({"supplier", "staff"}), {}, std::nullopt);
    EXPECT_EQ(list.focusedHit(), 0);
    // Told the item to come back to.
    EXPECT_TRUE(list.focusItem(QStringLiteral("staff")));
    EXPECT_EQ(list.focusedHit(), 1);
    EXPECT_FALSE(list.focusItem(QStringLiteral("gone")));
    EXPECT_EQ(list.focusedHit(), 1);
}

} // namespace
} // namespace velquin
