/*
 * Opens the picker sheets on a modal fixture page, clicks Done, Cancel or the barrier, and checks
 * what the awaited task yields. Each picker is started through a small coroutine that stores its
 * result, so a test can tell a picker still open from one closed without a value. A second test
 * checks that both buttons are fully visible at several window sizes.
 */
#include "core/widgets/glass_picker_sheets.h"

#include "core/utils/clock.h"
#include "core/widgets/glass_pickers.h"
#include "core/widgets/modal_test_fixture.h"

#include <QPushButton>

namespace velquin {
namespace {

using GlassPickerSheetTest = testing::ModalFixture;

// The outer optional says whether the picker has finished, the inner one whether it gave a value.
// A QCoro task starts running at once, so the sheet can be looked for as soon as this returns; the
// caller holds the task while the picker is open.
template <typename T>
QCoro::Task<void> keep(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>>* out) {
    std::optional<T> value = co_await std::move(task);
    *out = value;
}

// Null while no modal is open, or when the open one holds no picker.
GlassPickerContent* picker(RouterView* view) {
    QWidget* modal = view->currentModal();
    return modal ? modal->findChild<GlassPickerContent*>() : nullptr;
}

TEST_P(GlassPickerSheetTest, DoneGivesTheValueInItsFormAndCancelNothing) {
    const QDateTime initial(QDate(2026, 3, 17), QTime(14, 5));
    {
        std::optional<std::optional<QDateTime>> month;
        auto task = keep(showGlassMonthYearPicker(page(), initial), &month);
        ASSERT_NE(picker(view), nullptr);
        // Pending layout and show events have to run before visibility means anything.
        QApplication::processEvents();
        EXPECT_TRUE(picker(view)->isVisible()) << "the wheels show in the sheet, not only sit in it";
        QTest::mouseClick(picker(view)->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(month);
        EXPECT_EQ(*month, QDateTime(QDate(2026, 3, 1), QTime(0, 0))) << "day 1 of the month at midnight";
    }
    {
        // The time picker takes its date from the clock; a fixed one makes the test independent of
        // the day it runs on.
        ManualClock clock(QDateTime(QDate(2027, 7, 2), QTime(8, 0)));
        ScopedClockOverride use(clock);
        std::optional<std::optional<QTime>> time;
        auto task = keep(showGlassTimePicker(page(), QTime(18, 45)), &time);
        ASSERT_NE(picker(view), nullptr);
        QTest::mouseClick(picker(view)->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(time);
        EXPECT_EQ(*time, QTime(18, 45));
    }
    {
        std::optional<std::optional<QDateTime>> date;
        auto task = keep(showGlassDatePicker(page(), initial), &date);
        ASSERT_NE(picker(view), nullptr);
        QTest::mouseClick(picker(view)->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(date);
        EXPECT_FALSE(*date);
    }
    {
        std::optional<std::optional<QDateTime>> date;
        auto task =
            keep(showGlassDateTimePicker(page(), initial, std::nullopt, std::nullopt, QStringLiteral("When")),
                 &date);
        // A click beside the sheet finishes the task as well, with an empty inner value.
        clickBarrier();
        ASSERT_TRUE(date);
        EXPECT_FALSE(*date) << "a dismissed picker gives nothing";
    }
}

// In a laptop's window the whole picker shows: Cancel and Done stand inside
// the sheet's visible part, not below a fold.
TEST_P(GlassPickerSheetTest, CancelAndDoneShowInALaptopWindow) {
    const QSize windows[] = {{390, 700}, {1024, 768}, {1366, 768}, {1920, 1080}};
    for (const QSize size : windows) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        resizeWindow(size.width(), size.height());
        std::optional<std::optional<QTime>> time;
        auto task = keep(showGlassTimePicker(page(), QTime(22, 0)), &time);
        QApplication::processEvents();
        QWidget* modal = view->currentModal();
        ASSERT_NE(modal, nullptr);
        ASSERT_NE(picker(view), nullptr);
        EXPECT_LE(modal->height(), size.height()) << "never past the window";
        for (QPushButton* button : {picker(view)->cancelButton(), picker(view)->doneButton()}) {
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(button->isVisible());
            // The button's rectangle is moved into the modal's coordinates, since its own position
            // is relative to its parent.
            const QRect inModal(button->mapTo(modal, QPoint()), button->size());
            EXPECT_TRUE(modal->rect().contains(inModal)) << "inside the sheet";
            // The visible region leaves out what ancestors clip, so it equals the full rectangle
            // only when no edge is scrolled away.
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << "not cut by the scroll view";
        }
        // Pictures are written only when the environment names a directory.
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            view->window()->grab().save(
                QStringLiteral("%1/time-picker-%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
        }
        QTest::mouseClick(picker(view)->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(time);
        EXPECT_EQ(*time, QTime(22, 0));
    }
}

// Runs each test once per brightness, with the brightness as the suffix of its name.
INSTANTIATE_TEST_SUITE_P(Themes, GlassPickerSheetTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

} // namespace
} // namespace velquin
