// The calendar's views at size: a month of 500 items (dots and first paint),
// a week of 700 timed and 70 all-day items, a day of 500, twelve calendars
// side by side with 50 each (layout and first paint), a switch between views
// and one scroll frame of the week.
#include "features/calendar/calendar_layout.h"
#include "features/calendar/calendar_timeline.h"
#include "features/calendar/month_view.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

const QDate kMonth(2026, 3, 1);
// The keys match the two categories itemAt hands out; a category added there needs its colour
// here.
const QHash<QString, QColor> kColors{{QStringLiteral("Work"), Qt::blue}, {QStringLiteral("Home"), Qt::green}};

// Start, length and category repeat every 60 items, so a crowded day has many items at the same
// minute. Item 13 starts at 08:31, lasts 45 minutes and is Work. Starts lie before 19:00 and
// lengths end at 75 minutes, so no item runs past midnight. Only all-day items with an odd number
// become actions.
CalendarItem itemAt(int i, QDate day, bool allDay = false) {
    CalendarItem item;
    item.id = QStringLiteral("i%1").arg(i);
    item.type = allDay && i % 2 ? QStringLiteral("action") : QStringLiteral("event");
    item.title = QStringLiteral("Item %1 with a longer title").arg(i);
    item.startTime = QDateTime(day, QTime(7 + i % 12, (i * 7) % 60));
    item.durationMinutes = 30 + (i % 4) * 15;
    item.category = i % 3 ? QStringLiteral("Work") : QStringLiteral("Home");
    item.allDay = allDay;
    item.status = QStringLiteral("open");
    return item;
}

// Renders off screen, so the widget need not be shown; making the image is part of each measured
// round.
void paintOnce(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    w.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_MonthOf500(benchmark::State& state) {
    CalendarMonthData data;
    data.month = kMonth;
    // The map is keyed by day of the month, from 1: days 1 to 4 get 17 items, the others 16.
    for (int i = 0; i < 500; ++i)
        data.itemsByDay[1 + i % 31].push_back(itemAt(i, QDate(2026, 3, 1 + i % 31), i % 5 == 0));
    MonthView view;
    view.resize(1280, 420);
    int n = 0;
    for (auto _ : state) {
        // A new month entry each round, so the dots are worked out again.
        data.loadedAt = QDateTime::fromSecsSinceEpoch(++n);
        view.setInputs({QDate(2026, 3, 10), kMonth, data, kColors});
        paintOnce(view);
    }
}
BENCHMARK(BM_MonthOf500)->Unit(benchmark::kMillisecond);

// Items are dealt out in turn, so 700 and 70 give each day 100 timed and 10 all-day ones. The
// indexing by i % 7 relies on seven columns from calendarWeekDays. All-day numbers go on from the
// timed ones, which keeps the ids unique.
CalendarTimelineInputs weekInputs(int timed, int allDay) {
    CalendarTimelineInputs in;
    in.kind = TimelineKind::week;
    in.date = QDate(2026, 3, 10);
    in.colorByKey = kColors;
    for (const QDate& d : calendarWeekDays(in.date, 1)) {
        TimelineColumn c;
        c.date = d;
        in.columns.push_back(c);
    }
    for (int i = 0; i < timed; ++i)
        in.columns[size_t(i % 7)].items.push_back(itemAt(i, in.columns[size_t(i % 7)].date));
    for (int i = 0; i < allDay; ++i)
        in.columns[size_t(i % 7)].items.push_back(itemAt(timed + i, in.columns[size_t(i % 7)].date, true));
    return in;
}

void BM_WeekOf700And70(benchmark::State& state) {
    CalendarTimelineView view(TimelineKind::week);
    view.resize(1280, 800);
    const CalendarTimelineInputs in = weekInputs(700, 70);
    for (auto _ : state) {
        view.setInputs(in);
        paintOnce(view);
    }
}
BENCHMARK(BM_WeekOf700And70)->Unit(benchmark::kMillisecond);

void BM_DayOf500(benchmark::State& state) {
    CalendarTimelineView view(TimelineKind::day);
    view.resize(1280, 800);
    CalendarTimelineInputs in;
    in.kind = TimelineKind::day;
    in.date = QDate(2026, 3, 10);
    in.colorByKey = kColors;
    TimelineColumn c;
    c.date = in.date;
    // 50 all-day and 450 timed items. The all-day numbers are multiples of ten, hence even, so
    // itemAt makes them events.
    for (int i = 0; i < 500; ++i)
        c.items.push_back(itemAt(i, in.date, i % 10 == 0));
    in.columns.push_back(c);
    for (auto _ : state) {
        view.setInputs(in);
        paintOnce(view);
    }
}
BENCHMARK(BM_DayOf500)->Unit(benchmark::kMillisecond);

void BM_TwelveCalendarsOf50(benchmark::State& state) {
    CalendarTimelineView view(TimelineKind::schedule);
    view.resize(1280, 800);
    CalendarTimelineInputs in;
    in.kind = TimelineKind::schedule;
    in.date = QDate(2026, 3, 10);
    // Twelve columns share one date and differ by label and colour. The hue goes up to 330, inside
    // the range fromHsv takes, and k * 50 + i keeps ids unique across calendars.
    for (int k = 0; k < 12; ++k) {
        TimelineColumn c;
        c.label = QStringLiteral("Calendar %1").arg(k);
        c.color = QColor::fromHsv(k * 30, 200, 200);
        c.date = in.date;
        for (int i = 0; i < 50; ++i)
            c.items.push_back(itemAt(k * 50 + i, in.date, i % 10 == 0));
        in.columns.push_back(c);
    }
    for (auto _ : state) {
        view.setInputs(in);
        paintOnce(view);
    }
}
BENCHMARK(BM_TwelveCalendarsOf50)->Unit(benchmark::kMillisecond);

// Unlike BM_WeekOf700And70, this also times making and destroying the view; the inputs are built
// beforehand.
void BM_ModeSwitch(benchmark::State& state) {
    const CalendarTimelineInputs week = weekInputs(700, 70);
    for (auto _ : state) {
        // A fresh view of the other mode, laid out and painted once.
        CalendarTimelineView view(TimelineKind::week);
        view.resize(1280, 800);
        view.setInputs(week);
        paintOnce(view);
    }
}
BENCHMARK(BM_ModeSwitch)->Unit(benchmark::kMillisecond);

void BM_WeekScrollFrame(benchmark::State& state) {
    CalendarTimelineView view(TimelineKind::week);
    view.resize(1280, 800);
    view.setInputs(weekInputs(700, 70));
    view.show();
    QScrollBar* bar = view.timelineScroll()->verticalScrollBar();
    int offset = 0;
    for (auto _ : state) {
        // The offset wraps before the end of the range: with a maximum of 1,000, 999 is followed
        // by 36. Without the lower bound of 1, an empty range would mean a division by zero; with
        // it the offset stays 0.
        offset = (offset + 37) % std::max(1, bar->maximum());
        bar->setValue(offset);
        paintOnce(*view.timelineScroll()->viewport());
    }
}
BENCHMARK(BM_WeekScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
