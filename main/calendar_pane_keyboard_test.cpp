// The calendar's event pane by keyboard as the program assembles it, at
// 1024 by 768: a day's row opens the pane by Enter, Escape or the pane's
// close brings the keyboard back to that row, and the row holding the
// keyboard always stands whole below the day's heading.
#include "core/widgets/kit_test_support.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_view.h"
#include "features/calendar/day_items_panel.h"
#include "features/dashboard/selected_action_provider.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// The sample account dated around the program's clock: today's agenda holds
// "Supplier call" and an action item.
class CalendarEventPaneKeyboardTest : public testing::DatedSampleAccountAssemblyTest {
protected:
    void SetUp() override {
        DatedSampleAccountAssemblyTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(mountDated({1024, 768}));
        router.go(QStringLiteral("/calendar"));
        ASSERT_TRUE(waitUntil(
            [&] {
                page = shown<CalendarScreen>();
                return page && page->view() && page->view()->dayItems() && agenda()->isVisible() &&
                       agenda()->hits().size() >= 2;
            },
            20000));
        endRequestsUnderWay();
        settle();
    }
    CalendarAgendaList* agenda() const { return page->view()->dayItems()->list(); }
    // The label of the row holding the keyboard, or nothing when the day's
    // list does not hold it.
    QString rowWithKeyboard() const {
        CalendarAgendaList* list = agenda();
        if (QApplication::focusWidget() != list || list->focusedHit() < 0)
            return QString();
        return list->hitLabel(static_cast<size_t>(list->focusedHit()));
    }
    void press(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : root, key);
    }
    // Tab, as a user presses it, until the row of that title holds the keyboard.
    bool tabToRow(const QString& title) {
        for (int i = 0; i < 80 && !rowWithKeyboard().startsWith(title); ++i)
            press(Qt::Key_Tab);
        return rowWithKeyboard().startsWith(title);
    }
    bool tabTo(const QWidget* control) {
        for (int i = 0; i < 80 && QApplication::focusWidget() != control; ++i)
            press(Qt::Key_Tab);
        return QApplication::focusWidget() == control;
    }
    CalendarEventDetailSheetContent* pane() const {
        auto* editor = root->findChild<CalendarEventDetailSheetContent*>();
        return editor && editor->isVisible() && editor->isEmbedded() ? editor : nullptr;
    }
    // Enter on the row of that title: the event shows in the pane.
    void openFromRow(const QString& title) {
        ASSERT_TRUE(tabToRow(title)) << kit_testing::focusedControlName();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return pane() != nullptr; }));
        endRequestsUnderWay();
        settle();
    }
    // The wheel turned down over the day's list, as far as it goes.
    void scrollListDown() {
        QWidget* view = agenda()->parentWidget();
        const QPointF at(view->width() / 2.0, view->height() / 2.0);
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        settle();
        auto* area = qobject_cast<QScrollArea*>(view->parentWidget());
        ASSERT_TRUE(area && area->verticalScrollBar()->value() > 0) << "the list did not scroll";
    }
    bool paneClosed() const { return !container->read(selectedActionProvider) && pane() == nullptr; }
    // The row holding the keyboard, as painted: inside the list's view and
    // below the day's heading, or why not.
    std::string rowShownWhole() const {
        CalendarAgendaList* list = agenda();
        if (list->focusedHit() < 0)
            return "no row holds the keyboard";
        QWidget* window = list->window();
        QRect row = list->hits()[static_cast<size_t>(list->focusedHit())].rect.toAlignedRect();
        row.moveTopLeft(list->mapTo(window, row.topLeft()));
        QWidget* view = list->parentWidget();
        const QRect shown(view->mapTo(window, QPoint(0, 0)), view->size());
        QLabel* heading = page->view()->dayItems()->heading();
        const QRect headingBox(heading->mapTo(window, QPoint(0, 0)), heading->size());
        const auto box = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        if (!heading->isVisible() || row.top() <= headingBox.bottom() || !shown.contains(row))
            return QStringLiteral("row %1 of '%2', heading %3, view %4")
                .arg(box(row), list->hitLabel(static_cast<size_t>(list->focusedHit())), box(headingBox),
                     box(shown))
                .toStdString();
        return std::string();
    }

    CalendarScreen* page = nullptr;
};

const QString kEvent = QStringLiteral("Supplier call");

// Escape on the row that opened the pane closes the pane at the first
// press, and the keyboard stays on the row.
TEST_F(CalendarEventPaneKeyboardTest, EscapeOnTheRowClosesThePaneAndKeepsTheRow) {
    ASSERT_NO_FATAL_FAILURE(openFromRow(kEvent));
    ASSERT_TRUE(rowWithKeyboard().startsWith(kEvent)) << kit_testing::focusedControlName();
    press(Qt::Key_Escape);
    settle();
    EXPECT_TRUE(paneClosed());
    EXPECT_TRUE(rowWithKeyboard().startsWith(kEvent))
        << kit_testing::focusedControlName() << " " << rowWithKeyboard().toStdString();
    // The page stays: Escape was the pane's.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/calendar"));
}

// The pane's close pressed from the keyboard, by Enter or Space, gives the
// keyboard back to the row that opened the pane, never to the month's
// stepping buttons above the list.
TEST_F(CalendarEventPaneKeyboardTest, ThePanesClosePressedByKeyGivesTheKeyboardBackToTheRow) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Space");
        ASSERT_NO_FATAL_FAILURE(openFromRow(kEvent));
        QWidget* close = pane()->findChild<QWidget*>(QStringLiteral("calendar.event.close"));
        ASSERT_TRUE(close && close->isVisible());
        ASSERT_TRUE(tabTo(close)) << kit_testing::focusedControlName();
        press(key);
        ASSERT_TRUE(waitUntil([&] { return paneClosed(); }));
        settle();
        EXPECT_TRUE(rowWithKeyboard().startsWith(kEvent)) << kit_testing::focusedControlName();
        EXPECT_EQ(rowShownWhole(), std::string());
    }
}

// At 1024 the day's list is shorter than its rows: the row Tab reaches, the
// row beside the open pane and the row the keyboard comes back to when the
// pane closes stand whole below the day's heading, title and dot seen, also
// after the wheel scrolled the list meanwhile.
TEST_F(CalendarEventPaneKeyboardTest, TheRowHoldingTheKeyboardStandsWholeBelowTheDaysHeading) {
    ASSERT_TRUE(tabToRow(kEvent)) << kit_testing::focusedControlName();
    EXPECT_EQ(rowShownWhole(), std::string()) << "reached by Tab";
    press(Qt::Key_Tab);
    ASSERT_FALSE(rowWithKeyboard().startsWith(kEvent)) << rowWithKeyboard().toStdString();
    EXPECT_EQ(rowShownWhole(), std::string()) << "the next row";
    ASSERT_NO_FATAL_FAILURE(scrollListDown());
    press(Qt::Key_Backtab);
    ASSERT_TRUE(rowWithKeyboard().startsWith(kEvent)) << rowWithKeyboard().toStdString();
    EXPECT_EQ(rowShownWhole(), std::string()) << "back up by Backtab";

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pane() != nullptr; }));
    endRequestsUnderWay();
    settle();
    EXPECT_EQ(rowShownWhole(), std::string()) << "beside the pane";
    // Closed by its close from the keyboard, the list scrolled meanwhile.
    QWidget* close = pane()->findChild<QWidget*>(QStringLiteral("calendar.event.close"));
    ASSERT_TRUE(tabTo(close)) << kit_testing::focusedControlName();
    ASSERT_NO_FATAL_FAILURE(scrollListDown());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return paneClosed(); }));
    settle();
    ASSERT_TRUE(rowWithKeyboard().startsWith(kEvent)) << kit_testing::focusedControlName();
    EXPECT_EQ(rowShownWhole(), std::string()) << "after its close";

    // Closed by Escape on the row, the list scrolled meanwhile.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pane() != nullptr; }));
    endRequestsUnderWay();
    settle();
    ASSERT_NO_FATAL_FAILURE(scrollListDown());
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return paneClosed(); }));
    settle();
    ASSERT_TRUE(rowWithKeyboard().startsWith(kEvent)) << kit_testing::focusedControlName();
    EXPECT_EQ(rowShownWhole(), std::string()) << "after Escape";
}

} // namespace
} // namespace velquin
