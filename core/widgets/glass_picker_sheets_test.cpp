#include "core/widgets/glass_picker_sheets.h"

#include "core/utils/clock.h"
#include "core/widgets/glass_pickers.h"
#include "core/widgets/modal_test_fixture.h"

#include <QPushButton>

namespace velquin {
namespace {

using GlassPickerSheetTest = testing::ModalFixture;

template <typename T>
QCoro::Task<void> keep(QCoro::Task<std::optional<T>> task, std::optional<std::optional<T>>* out) {
    std::optional<T> value = co_await std::move(task);
    *out = value;
}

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
        QApplication::processEvents();
        EXPECT_TRUE(picker(view)->isVisible()) << "the wheels show in the sheet, not only sit in it";
        QTest::mouseClick(picker(view)->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(month);
        EXPECT_EQ(*month, QDateTime(QDate(2026, 3, 1), QTime(0, 0))) << "day 1 of the month at midnight";
    }
    {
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
        clickBarrier();
        ASSERT_TRUE(date);
        EXPECT_FALSE(*date) << "a dismissed picker gives nothing";
    }
}

TEST_P(GlassPickerSheetTest, TheSheetTakesAtMostItsShareOfTheWindow) {
    for (const int width : {390, 1200}) {
        resizeWindow(width, 800);
        std::optional<std::optional<QDateTime>> date;
        auto task = keep(showGlassDatePicker(page(), QDateTime(QDate(2026, 3, 17), QTime(9, 0))), &date);
        QApplication::processEvents();
        ASSERT_NE(view->currentModal(), nullptr);
        EXPECT_LE(view->currentModal()->height(), 336) << width;
        clickBarrier();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, GlassPickerSheetTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

} // namespace
} // namespace velquin
