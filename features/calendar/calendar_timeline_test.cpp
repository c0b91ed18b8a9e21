// The all-day band of the timelines read by keyboard and screen reader.
#include "features/calendar/calendar_timeline.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

const QDate kDay(2026, 3, 10);

CalendarItem allDay(const char* title, QTime start, const char* type = "event") {
    CalendarItem i;
    i.id = QString::fromLatin1(title);
    i.type = QString::fromLatin1(type);
    i.title = i.id;
    i.startTime = QDateTime(kDay, start);
    i.allDay = true;
    i.status = QStringLiteral("open");
    return i;
}

TimelineColumn column(const char* label, std::vector<CalendarItem> items, QDate date = kDay) {
    TimelineColumn c;
    c.label = QString::fromLatin1(label);
    c.color = Qt::blue;
    c.date = date;
    c.items = std::move(items);
    return c;
}

QStringList hitLabels(const CalendarCanvas* canvas) {
    QStringList out;
    for (const CalendarHit& h : canvas->hits())
        out << h.label;
    return out;
}

TEST(CalendarTimelineBandTest, TabAndScreenReadersGoInTimeOrderAcrossTheColumns) {
    CalendarTimelineView view(TimelineKind::schedule);
    view.resize(900, 700);
    CalendarTimelineInputs in;
    in.kind = TimelineKind::schedule;
    in.date = kDay;
    // The first column's entry starts after both shown entries of the second;
    // the second's link stands for an entry later still.
    in.columns.push_back(column("Work", {allDay("Offsite", QTime(10, 0))}));
    in.columns.push_back(column("Home", {allDay("Pay rent", QTime(0, 0), "action"),
                                         allDay("Gym", QTime(8, 0)), allDay("Errand", QTime(12, 0))}));
    in.columns.push_back(column("Other", {allDay("Visit", QTime(10, 0))}));
    view.setInputs(in);
    view.show();
    QApplication::processEvents();

    TimelineBand* band = view.band();
    ASSERT_EQ(band->hits().size(), 5u);
    EXPECT_EQ(hitLabels(band).mid(0, 4), (QStringList{"Pay rent", "Gym", "Offsite", "Visit"}));
    // Last: the link, standing for the noon entry.
    const TimelineBand::Entry& more = band->entries()[size_t(band->hits()[4].ref)];
    EXPECT_EQ(more.kind, TimelineBand::EntryKind::more);
    EXPECT_EQ(more.count, 1);

    // Tab walks that order; the accessible children are listed in it too.
    band->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(band->focusedHit(), 0);
    QTest::keyClick(band, Qt::Key_Tab);
    EXPECT_EQ(band->focusedHit(), 1);
    QTest::keyClick(band, Qt::Key_Tab);
    EXPECT_EQ(band->hits()[size_t(band->focusedHit())].label, QStringLiteral("Offsite"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(band);
    ASSERT_NE(iface, nullptr);
    ASSERT_EQ(iface->childCount(), 5);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("Pay rent"));
    EXPECT_EQ(iface->child(2)->text(QAccessible::Name), QStringLiteral("Offsite"));
}

} // namespace
} // namespace velquin
