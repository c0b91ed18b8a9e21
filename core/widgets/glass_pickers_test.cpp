/*
 * Drives the picker content and its wheels with synthetic keys, wheel turns and mouse events, then
 * reads back the row index, the scroll position, the signals and the composed value. A
 * ThemedWindow supplies the locale and theme, so the tests that vary these build a new window for
 * each case. Reduced motion is installed where a value or a picture is read right after an action;
 * one test leaves motion on and waits for the wheel to stop. Row indexes count from 0, so the 28th
 * is row 27.
 */
#include "core/widgets/glass_pickers.h"

#include "core/utils/clock.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/wheel_column.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/test_support.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>

using namespace velquin;
using namespace velquin::lists_testing;

namespace {

using Column = GlassPickerContent::Column;

AppLocale locale(const char* language) {
    AppLocale l;
    l.language = QString::fromLatin1(language);
    return l;
}

QStringList minutes() {
    QStringList rows;
    for (int i = 0; i < 60; ++i)
        rows << QString::number(i);
    return rows;
}

// The angle counts 120 to a notch, and a negative y turns towards the user, to later rows. Pixels
// stay null for a mouse wheel. sendEvent delivers before it returns, so the caller can check the
// wheel at once.
void turnWheel(QWidget* w, QPoint angle, QPoint pixels = {}) {
    QWheelEvent wheel(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), pixels, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

TEST(Use24HourTest, TheLocalesHourFormatDecidesUnlessThePlatformSaysAlways) {
    struct Case {
        const char* tag;
        bool use24;
    };
    const Case cases[] = {{"en", false}, {"en_US", false}, {"en_GB", true}, {"de", true},
                          {"ja", true},  {"ko", false},    {"fr", true}};
    for (const Case& c : cases)
        EXPECT_EQ(localeUses24Hour(QString::fromLatin1(c.tag)), c.use24) << c.tag;

    ThemedWindow english;
    ThemedWindow german(Brightness::light, QSize(390, 700), locale("de"));
    EXPECT_FALSE(use24HourWheels(&english.window));
    EXPECT_TRUE(use24HourWheels(&german.window));
    // Changes one field of the current appearance and keeps the rest. The English window answered
    // false just before and must now answer true, so the setting has to be read on each call and
    // to outrank the locale.
    PlatformAppearance always = PlatformSettings::instance().appearance();
    always.alwaysUse24HourFormat = true;
    ScopedAppearance scoped(always);
    EXPECT_TRUE(use24HourWheels(&english.window));
}

TEST(GlassPickerContentTest, ColumnsFollowTheModeAndTheLocale) {
    struct Case {
        const char* language;
        PickerMode mode;
        std::vector<Column> columns;
    };
    // The day period's place comes from the locale: last in English, first in Korean. German
    // counts 24 hours and leaves it out, so its date-and-time picker has three wheels.
    const Case cases[] = {
        {"en", PickerMode::time, {Column::hour, Column::minute, Column::dayPeriod}},
        {"de", PickerMode::time, {Column::hour, Column::minute}},
        {"ko", PickerMode::time, {Column::dayPeriod, Column::hour, Column::minute}},
        {"en", PickerMode::date, {Column::month, Column::day, Column::year}},
        {"de", PickerMode::date, {Column::day, Column::month, Column::year}},
        {"ja", PickerMode::date, {Column::year, Column::month, Column::day}},
        {"en", PickerMode::monthYear, {Column::month, Column::year}},
        {"de", PickerMode::dateAndTime, {Column::date, Column::hour, Column::minute}},
    };
    for (const Case& c : cases) {
        ThemedWindow shell(Brightness::light, QSize(390, 700), locale(c.language));
        GlassPickerContent picker(c.mode, QDateTime(QDate(2026, 3, 5), QTime(9, 30)), std::nullopt,
                                  std::nullopt, &shell.window);
        EXPECT_EQ(picker.columns(), c.columns) << c.language << " mode " << static_cast<int>(c.mode);
    }
}

TEST(WheelColumnTest, KeysNotchesAndDragsComeToRestOnARow) {
    ScopedAppearance still(reducedMotion());
    ThemedWindow shell;
    auto* wheel = new WheelColumn(&shell.window);
    wheel->setRows(minutes());
    wheel->setGeometry(0, 0, 80, 220);
    shell.window.show();
    settle();
    QSignalSpy changed(wheel, &WheelColumn::currentIndexChanged);

    struct Step {
        const char* name;
        std::function<void()> act;
        int index;
    };
    // The steps are cumulative: each index is reached from the one before, so reordering them
    // changes the expected numbers. Page down goes five rows, 1 to 6. Two notches away from row 1
    // would pass the top and stop at 0. The drag pulls the rows up by 70 pixels, from 1 to 3. The
    // wheel is 220 high with its band at 110, so a click one row height lower picks the next row,
    // 4.
    const Step steps[] = {
        {"down", [&] { QTest::keyClick(wheel, Qt::Key_Down); }, 1},
        {"page down", [&] { QTest::keyClick(wheel, Qt::Key_PageDown); }, 6},
        {"up", [&] { QTest::keyClick(wheel, Qt::Key_Up); }, 5},
        {"end", [&] { QTest::keyClick(wheel, Qt::Key_End); }, 59},
        {"down at the end", [&] { QTest::keyClick(wheel, Qt::Key_Down); }, 59},
        {"home", [&] { QTest::keyClick(wheel, Qt::Key_Home); }, 0},
        {"a notch towards the user", [&] { turnWheel(wheel, QPoint(0, -120)); }, 1},
        {"two notches away", [&] { turnWheel(wheel, QPoint(0, 240)); }, 0},
        {"half notches add up",
         [&] {
             // Each event carries 60 of the 120 that make a notch; the remainder must be kept
             // between events, or the wheel would stay at 0.
             turnWheel(wheel, QPoint(0, -60));
             turnWheel(wheel, QPoint(0, -60));
         },
         1},
        {"a drag of two rows and a bit",
         [&] {
             QTest::mousePress(wheel, Qt::LeftButton, {}, QPoint(40, 150));
             QTest::mouseMove(wheel, QPoint(40, 150 - 70));
             QTest::qWait(150); // held still: no fling
             QTest::mouseRelease(wheel, Qt::LeftButton, {}, QPoint(40, 150 - 70));
         },
         3},
        {"a click on the row below the band",
         [&] { QTest::mouseClick(wheel, Qt::LeftButton, {}, QPoint(40, 110 + WheelColumn::kRowHeight)); }, 4},
    };
    int emitted = 0;
    int last = wheel->currentIndex();
    for (const Step& s : steps) {
        s.act();
        settle();
        EXPECT_EQ(wheel->currentIndex(), s.index) << s.name;
        EXPECT_DOUBLE_EQ(wheel->position(), s.index) << s.name << ": at rest on the row";
        // A jump counts once however many rows it passes: End from 5 to 59 is one signal, and the
        // key pressed at the last row adds none.
        if (s.index != last)
            ++emitted;
        last = s.index;
        EXPECT_EQ(changed.count(), emitted) << s.name << ": one signal per new row, none otherwise";
    }

    // A touchpad scrolls freely, then snaps to the nearest row.
    turnWheel(wheel, QPoint(0, -30), QPoint(0, -45));
    // Read before the snap: the 45 pixels set the position, not the angle of 30, so the wheel
    // stands between rows 4 and 5.
    EXPECT_NEAR(wheel->position(), 4 + 45.0 / WheelColumn::kRowHeight, 1e-9);
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return wheel->position() == 5; }, 2000));
    EXPECT_EQ(wheel->currentIndex(), 5);

    // Both ends are included. Row 5 lies below the range, so the wheel moves to 10, and End then
    // stops at 20 although the rows run to 59.
    wheel->setAllowedRange(10, 20);
    EXPECT_EQ(wheel->currentIndex(), 10) << "turned into the allowed rows";
    QTest::keyClick(wheel, Qt::Key_End);
    EXPECT_EQ(wheel->currentIndex(), 20);
    QTest::keyClick(wheel, Qt::Key_PageDown);
    EXPECT_EQ(wheel->currentIndex(), 20);
}

TEST(WheelColumnTest, WithMotionItSnapsOverTimeAndEndsExactlyOnTheRow) {
    ThemedWindow shell;
    auto* wheel = new WheelColumn(&shell.window);
    wheel->setRows(minutes());
    wheel->setGeometry(0, 0, 80, 220);
    shell.window.show();
    wheel->step(3);
    // The index names the target row at once, while the position is still travelling; code that
    // needs the wheel at rest must wait for isSettling() to turn false.
    EXPECT_EQ(wheel->currentIndex(), 3);
    EXPECT_TRUE(wheel->isSettling());
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return !wheel->isSettling(); }, 2000));
    EXPECT_DOUBLE_EQ(wheel->position(), 3);
}

class PickerValueTest : public ::testing::Test {
protected:
    // Declared before the window, so it is in force while the window is built and is lifted only
    // after the window is gone.
    ScopedAppearance still{reducedMotion()};
    ThemedWindow shell;
};

TEST_F(PickerValueTest, DoneWithoutMovingGivesTheInitialValue) {
    const QDateTime initial(QDate(2026, 3, 17), QTime(14, 5));
    for (PickerMode mode :
         {PickerMode::date, PickerMode::monthYear, PickerMode::time, PickerMode::dateAndTime}) {
        GlassPickerContent picker(mode, initial, std::nullopt, std::nullopt, &shell.window);
        QSignalSpy done(&picker, &GlassPickerContent::done);
        QTest::mouseClick(picker.doneButton(), Qt::LeftButton);
        ASSERT_EQ(done.count(), 1);
        // Each mode returns the whole date and time, even the parts it has no wheel for: the month
        // picker keeps day 17 and 14:05. Cutting that to day 1 at 00:00 is left to firstOfMonth().
        EXPECT_EQ(done.first().first().toDateTime(), initial) << static_cast<int>(mode);
    }
    EXPECT_EQ(firstOfMonth(initial), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

TEST_F(PickerValueTest, CancelGivesNothing) {
    GlassPickerContent picker(PickerMode::date, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                              &shell.window);
    QSignalSpy done(&picker, &GlassPickerContent::done);
    QSignalSpy cancelled(&picker, &GlassPickerContent::cancelled);
    QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(cancelled.count(), 1);
}

TEST_F(PickerValueTest, ATimeOfDayKeepsItsHourAndMinuteWhateverTheDate) {
    // Fixes today at 2 July 2027, so todayAt() must take its date from the overridden clock and
    // not from the system.
    ManualClock clock(QDateTime(QDate(2027, 7, 2), QTime(8, 0)));
    ScopedClockOverride use(clock);
    const QDateTime start = todayAt(QTime(18, 45));
    EXPECT_EQ(start.date(), clock.now().toLocalTime().date());
    GlassPickerContent picker(PickerMode::time, start, std::nullopt, std::nullopt, &shell.window);
    EXPECT_EQ(picker.wheel(Column::hour)->currentIndex(), 6) << "6 PM on a 12-hour wheel";
    EXPECT_EQ(picker.wheel(Column::dayPeriod)->currentIndex(), 1);
    EXPECT_EQ(picker.selected().time(), QTime(18, 45));
    // Turning PM to AM takes 12 hours off, 18:45 to 6:45, and leaves the hour wheel on row 6. Six
    // rows back is row 0, the hour 12, which with AM means hour 0.
    picker.wheel(Column::dayPeriod)->step(-1);
    EXPECT_EQ(picker.selected().time(), QTime(6, 45));
    picker.wheel(Column::hour)->step(-6);
    EXPECT_EQ(picker.selected().time(), QTime(0, 45)) << "12 AM is midnight";
}

TEST_F(PickerValueTest, DaysPastTheMonthsEndAndValuesPastTheBoundsTurnBack) {
    GlassPickerContent picker(PickerMode::date, QDateTime(QDate(2026, 1, 31), QTime(0, 0)), std::nullopt,
                              std::nullopt, &shell.window);
    // 31 February does not exist, so the day falls back to 28, and the later rows leave the
    // allowed range.
    picker.wheel(Column::month)->step(1);
    EXPECT_EQ(picker.selected().date(), QDate(2026, 2, 28));
    EXPECT_EQ(picker.wheel(Column::day)->currentIndex(), 27);
    EXPECT_EQ(picker.wheel(Column::day)->lastAllowed(), 27) << "the 29th to 31st are drawn disabled";
    // The year goes first, to 2028, which lets the day wheel reach row 28. Five rows on from the
    // 28th would be the 33rd, so it stops at the 29th.
    picker.wheel(Column::year)->step(2);
    picker.wheel(Column::day)->step(5);
    EXPECT_EQ(picker.selected().date(), QDate(2028, 2, 29)) << "a leap year has the 29th";

    // Both bounds lie in 2026, so the year wheel has one row, and March, row 2, is the last month
    // allowed. Ten days on from 1 March is the 11th, which turns back to the maximum, the 5th.
    const QDateTime min(QDate(2026, 1, 10), QTime(0, 0));
    const QDateTime max(QDate(2026, 3, 5), QTime(23, 59));
    GlassPickerContent bounded(PickerMode::date, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), min, max,
                               &shell.window);
    EXPECT_EQ(bounded.wheel(Column::year)->rows(), QStringList{QStringLiteral("2026")});
    EXPECT_EQ(bounded.wheel(Column::month)->lastAllowed(), 2);
    bounded.wheel(Column::day)->step(10);
    EXPECT_EQ(bounded.selected().date(), QDate(2026, 3, 5));
    // Two months back from 5 March is 5 January, before the minimum, so the day is raised to the
    // 10th. Its row is 9: the day wheel still counts from the 1st when a minimum applies.
    bounded.wheel(Column::month)->step(-2);
    EXPECT_EQ(bounded.selected().date(), QDate(2026, 1, 10)) << "January starts on the 10th";
    EXPECT_EQ(bounded.wheel(Column::day)->currentIndex(), 9);
}

class PickerLookTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(PickerLookTest, WheelTextOnTheBandInTheThemesRoles) {
    ScopedAppearance still(reducedMotion());
    ThemedWindow shell(GetParam(), QSize(390, 320));
    auto* picker = new GlassPickerContent(PickerMode::time, QDateTime(QDate(2026, 3, 5), QTime(9, 30)),
                                          std::nullopt, std::nullopt, &shell.window);
    picker->setGeometry(shell.window.rect());
    shell.window.show();
    const QImage image = shell.shot();
    const AppColors& c = shell.colors();
    const WheelColumn* hour = picker->wheel(Column::hour);
    const QRect wheelRect(hour->mapTo(&shell.window, QPoint(0, 0)), hour->size());
    const QRect band(wheelRect.left(), wheelRect.center().y() - 14, wheelRect.width(), 28);
    EXPECT_LE(inkNear(image, band, c.textPrimary), 60) << "the row under the band";
    // The pixel near the corner gives the bare background. The band is expected as the fill laid
    // over it, so the check follows the theme.
    const QColor ground = image.pixelColor(2, 2);
    EXPECT_LE(inkNear(image, QRect(20, band.center().y(), 4, 1), over(c.hoverFill, ground)), 8) << "the band";
    EXPECT_LE(inkNear(image, picker->doneButton()->geometry(), c.tint), 30);
}

INSTANTIATE_TEST_SUITE_P(Themes, PickerLookTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

// Each wheel as a reader and the keyboard meet it: named by what it picks,
// in the window's language, and ringed as the Tab key reaches it.
TEST(GlassPickerWheelsTest, EachWheelIsNamedAndRingedAsTheKeyboardReachesIt) {
    ScopedAppearance still(reducedMotion());
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        const AppLocale locale{QString::fromLatin1(language), {}, {}};
        const AppLocalizations t = lookupAppLocalizations(locale);
        ThemedWindow shell(Brightness::light, QSize(390, 320), locale);
        auto* picker =
            new GlassPickerContent(PickerMode::dateAndTime, QDateTime(QDate(2026, 3, 5), QTime(9, 30)),
                                   std::nullopt, std::nullopt, &shell.window);
        picker->setGeometry(shell.window.rect());
        shell.window.show();
        // Keyed by column and not by position, as the order depends on the locale. German counts
        // 24 hours, so its pass never asks for the day period.
        const std::map<Column, QString> expected{
            {Column::date, t.glassDatePickerWheelDate()},
            {Column::hour, t.glassDatePickerWheelHour()},
            {Column::minute, t.glassDatePickerWheelMinute()},
            {Column::dayPeriod, t.glassDatePickerWheelDayPeriod()},
        };
        for (Column column : picker->columns()) {
            WheelColumn* wheel = picker->wheel(column);
            SCOPED_TRACE(wheel->objectName().toStdString());
            ASSERT_TRUE(expected.count(column));
            EXPECT_EQ(QAccessible::queryAccessibleInterface(wheel)->text(QAccessible::Name),
                      expected.at(column));
            // Takes focus off the wheel of the previous turn, so the picture taken next shows this
            // wheel without its ring and gives the ring something to be measured against.
            shell.window.setFocus();
            const QImage unfocused = shell.window.grab().toImage();
            wheel->setFocus(Qt::TabFocusReason);
            const velquin::testing::RingMeasure ring =
                velquin::testing::measureRing(&shell.window, wheel, unfocused);
            EXPECT_GE(ring.contrast, velquin::testing::kMinRingContrast);
        }
    }
}

} // namespace
