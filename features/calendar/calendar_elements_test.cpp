// The laid-out texts the timelines keep between paints.
#include "features/calendar/calendar_elements.h"

#include "tools/testing/time_zone_override.h"

#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace
} // namespace velquin
