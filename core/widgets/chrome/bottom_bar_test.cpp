/*
 * Drives a BottomBar with real mouse and key events inside a 400 by 800 window and checks what it
 * reports, how it lays itself out and how its tools tray opens and closes. Each test builds its
 * own Island, where destination 1 starts selected, so tools registered under 1 are the ones its
 * tray offers. Most tests rely on reduced motion, where the tray lands at once. The two that look
 * at movement install a ManualClock first, switch animations back on and step the clock by hand.
 */
#include "core/widgets/chrome/bottom_bar.h"

#include "core/utils/clock.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// The order matters: tests name a destination by its index here (1 is Activity, 2 is Phone, 3 is
// You) and find its cell by the third value, used as an object name.
QList<GlassTabItem> destinations() {
    return {{QStringLiteral("Build"), 0xF570, QStringLiteral("nav.build")},
            {QStringLiteral("Activity"), 0xF328, QStringLiteral("nav.activity")},
            {QStringLiteral("Phone"), 0xF3F2, QStringLiteral("nav.phone")},
            {QStringLiteral("You"), 0xF004, QStringLiteral("nav.you")}};
}

// The id doubles as the label, and tests look the tool's button up by it as an object name. With
// no onPressed the function stays empty.
DuoBarAction tool(const QString& id, std::function<void()> onPressed = {}) {
    DuoBarAction a;
    a.id = id;
    a.label = id;
    a.icon = 0xF349;
    a.onPressed = std::move(onPressed);
    return a;
}

// A compact window with the island at its bottom and reduced motion, so a
// settle lands at once.
struct Island {
    KitWindow kit{Brightness::light, Qt::LeftToRight, 400};
    DuoBarController tools;
    QList<int> selected;
    BottomBar* bar;

    Island() {
        kit.window.resize(400, 800);
        kit.changeMedia([](MediaData& m) {
            m.size = QSizeF(400, 800);
            // The tests that step a clock set this back to false after building the Island.
            m.disableAnimations = true;
        });
        // The callback captures this and the bar is given the address of tools, so an Island has
        // to stay where it was built and must not be copied or moved.
        bar = new BottomBar(
            destinations(), 1, [this](int i) { selected.push_back(i); }, &tools, &kit.window);
        kit.show();
    }
    // Presses the Phone cell at its centre, moves in four equal steps and releases where the last
    // step ended; a negative dy goes up. With dy -200 and ms 100 the offsets are -50, -100, -150
    // and -200, with 25 ms given to each move.
    void drag(qreal dy, int ms) {
        QWidget* cell = kit.window.findChild<QWidget*>(QStringLiteral("nav.phone"));
        const QPoint start = cell->rect().center();
        QTest::mousePress(cell, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 4; ++i) {
            QTest::mouseMove(cell, start + QPoint(0, static_cast<int>(dy * i / 4)), ms / 4);
        }
        QTest::mouseRelease(cell, Qt::LeftButton, {}, start + QPoint(0, static_cast<int>(dy)));
    }
};

} // namespace

TEST(BottomBarTest, SitsAtTheBottomAndReportsTaps) {
    Island i;
    // The island is mapped into window coordinates, so the numbers are its margins: 12 at each
    // side leaves 400 - 24 = 376 of width, and its top is at 800 - 12 - 61 = 727.
    const QRect island(i.bar->island()->mapTo(&i.kit.window, QPoint(0, 0)), i.bar->island()->size());
    EXPECT_EQ(island, QRect(12, 800 - 12 - 61, 376, 61));
    // Half of the 61 height, which makes the ends fully round.
    EXPECT_EQ(i.bar->panel()->topRadius(), 30.5);
    QTest::mouseClick(i.kit.window.findChild<QWidget*>(QStringLiteral("nav.activity")), Qt::LeftButton);
    QTest::mouseClick(i.kit.window.findChild<QWidget*>(QStringLiteral("nav.you")), Qt::LeftButton);
    EXPECT_EQ(i.selected, (QList<int>{1, 3})) << "the selected cell reports its tap too";
}

TEST(BottomBarTest, WithoutToolsNoHandleAndNoDrag) {
    Island i;
    EXPECT_FALSE(i.bar->handle()->isVisible());
    // With no tools registered even a 200 pixel pull must leave the tray shut.
    i.drag(-200, 100);
    EXPECT_EQ(i.bar->trayProgress(), 0);
    EXPECT_EQ(i.bar->tray()->open(), 0);

    i.tools.set(1, &i.tools, {tool("activity.search")});
    // Gives anything queued by the new tools a chance to run before the handle is read.
    QApplication::processEvents();
    EXPECT_TRUE(i.bar->handle()->isVisible()) << "tools bring the handle";
    QTest::mouseClick(i.bar->handle(), Qt::LeftButton);
    EXPECT_EQ(i.bar->trayProgress(), 1) << "a tap on the handle opens at once under reduced motion";
    // 61 is the closed height checked in the first test, so more than that means the tray now
    // takes room inside the island.
    EXPECT_GT(i.bar->island()->height(), 61);
    EXPECT_EQ(accessibleOf(i.bar->handle())->text(QAccessible::Name), QStringLiteral("Hide tools"));
}

TEST(BottomBarTest, ClosedHandleCountsFiltersAndBackClosesTheTray) {
    Island i;
    DuoBarAction filter = tool("activity.filter");
    filter.badgeCount = 2;
    filter.active = true;
    DuoBarAction shortcut = tool("activity.shortcut");
    shortcut.active = true;
    i.tools.set(1, &i.tools, {filter, shortcut});
    QApplication::processEvents();
    // The filter brings its badge of 2; the shortcut is active but has not set countsAsFilter, so
    // it adds nothing.
    EXPECT_EQ(BottomBar::filterCount(i.tools.actionsFor(1)), 2) << "an active action counts only as a filter";
    shortcut.countsAsFilter = true;
    // Marked as a filter, the active shortcut without a badge adds one: 2 + 1 = 3. Only the local
    // copy was changed, so the controller still holds the earlier pair and the handle below still
    // speaks of 2.
    EXPECT_EQ(BottomBar::filterCount({filter, shortcut}), 3);
    EXPECT_TRUE(i.bar->handle()->showsFilterChip());
    QAccessibleInterface* handle = accessibleOf(i.bar->handle());
    EXPECT_EQ(handle->text(QAccessible::Name), QStringLiteral("Show tools"));
    EXPECT_EQ(handle->text(QAccessible::Description), QStringLiteral("2 filters on"));

    EXPECT_FALSE(i.bar->handleBack()) << "closed: the router goes back";
    i.bar->tray()->toggle();
    EXPECT_FALSE(i.bar->handle()->showsFilterChip()) << "open past half: the grab bar";
    // An open tray holds the pop back, so that going back closes the tray before it leaves the
    // page.
    EXPECT_FALSE(i.bar->allowsPop());
    QTest::keyClick(&i.kit.window, Qt::Key_Escape);
    EXPECT_EQ(i.bar->trayProgress(), 0) << "Escape closes the tray";
    EXPECT_TRUE(i.bar->allowsPop());
}

TEST(BottomBarTest, AToolThatClosesTheTrayClosesItFirst) {
    Island i;
    // Empty until the tool runs, which keeps "never ran" apart from "ran while the target was 0".
    std::optional<qreal> openWhenRun;
    DuoBarAction search = tool("activity.search");
    search.closesTray = true;
    BottomBar* bar = i.bar;
    // Reads target(), where the tray is heading, and not open(), so the check is about the order
    // to close and not about how far the tray has come.
    search.onPressed = [&openWhenRun, bar] { openWhenRun = bar->tray()->target(); };
    i.tools.set(1, &i.tools, {search});
    QApplication::processEvents();
    i.bar->tray()->toggle();
    QWidget* button = i.bar->toolsView()->findChild<QWidget*>(QStringLiteral("activity.search"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(openWhenRun);
    EXPECT_EQ(*openWhenRun, 0) << "the tray was told to close before the search began";
}

TEST(BottomBarTest, ChangingDestinationWithTheTrayOpenSlidesTheOldToolsAway) {
    // The clock and its override come before the Island, so the bar is built under the manual
    // clock and is gone before the override ends.
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    Island i;
    i.kit.changeMedia([](MediaData& m) { m.disableAnimations = false; });
    i.tools.set(1, &i.tools, {tool("activity.search")});
    QApplication::processEvents();
    i.bar->tray()->toggle();
    // 120 steps of 16 move the clock on by 1920, enough for the tray to settle fully open.
    for (int k = 0; k < 120; ++k) {
        clock.advance(16);
    }
    ASSERT_EQ(i.bar->trayProgress(), 1);
    std::vector<qreal> reported;
    QObject::connect(i.bar, &BottomBar::trayProgressChanged, [&](qreal p) { reported.push_back(p); });
    // Destination 2 has no tools yet, so the tray has nothing to show there and must close while
    // still drawing the tools of destination 1.
    i.bar->setSelectedIndex(2);
    EXPECT_TRUE(i.bar->showsOutgoingTools());
    // Two steps only, so the checks that follow catch the tray part of the way down.
    clock.advance(16);
    clock.advance(16);
    EXPECT_GT(i.bar->trayProgress(), 0);
    EXPECT_TRUE(i.bar->toolsView()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "inert while closing";
    EXPECT_NE(i.bar->toolsView()->findChild<QWidget*>(QStringLiteral("activity.search")), nullptr);
    for (int k = 0; k < 120; ++k) {
        clock.advance(16);
    }
    EXPECT_EQ(i.bar->trayProgress(), 0);
    EXPECT_FALSE(i.bar->showsOutgoingTools());
    ASSERT_FALSE(reported.empty());
    // The last report must be exactly 0, or a listener that follows the signal would be left with
    // a slightly open tray.
    EXPECT_EQ(reported.back(), 0);

    // Without an open tray a change snaps shut at once.
    i.tools.set(2, &i.tools, {tool("phone.addContact")});
    // Both destinations have tools by now, so it is the closed tray, not a lack of tools, that
    // leaves nothing to slide away.
    i.bar->setSelectedIndex(1);
    EXPECT_FALSE(i.bar->showsOutgoingTools());
    EXPECT_EQ(i.bar->tray()->open(), 0);
}

TEST(BottomBarTest, DraggingTheIslandUpOpensTheTray) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    Island i;
    i.kit.changeMedia([](MediaData& m) { m.disableAnimations = false; });
    i.tools.set(1, &i.tools, {tool("activity.search")});
    QApplication::processEvents();
    // The drags below are fractions of this height; at zero they would not move and the test would
    // prove nothing.
    ASSERT_GT(i.bar->tray()->trayHeight(), 0);
    const qreal h = i.bar->tray()->trayHeight();
    // Up by 0.6 of the tray's height from closed, so the release comes at about 0.6 open.
    i.drag(-h * 0.6, 1000);
    for (int k = 0; k < 120; ++k) {
        clock.advance(16);
    }
    EXPECT_EQ(i.bar->trayProgress(), 1) << "released past half: opens";
    // Down by 0.3 from fully open: 1 - 0.3 = 0.7, still past half.
    i.drag(h * 0.3, 1000);
    for (int k = 0; k < 120; ++k) {
        clock.advance(16);
    }
    EXPECT_EQ(i.bar->trayProgress(), 1) << "released at 0.7: stays open";
}

TEST(BottomBarTest, ALanguageChangeReadsTheLabelsAgain) {
    Island i;
    QString language = QStringLiteral("en");
    // The source holds language by reference, so each call builds its labels from the value at
    // that moment.
    i.bar->setItemsSource([&language](const QWidget*) {
        QList<GlassTabItem> items = destinations();
        for (GlassTabItem& item : items) {
            item.label = language + QStringLiteral(":") + item.label;
        }
        return items;
    });
    // The same pointer is read again after the language change, so the cell has to be relabelled
    // in place and not replaced.
    QWidget* phone = i.kit.window.findChild<QWidget*>(QStringLiteral("nav.phone"));
    EXPECT_EQ(phone->accessibleName(), QStringLiteral("en:Phone"));
    language = QStringLiteral("ar");
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so no event loop has to run before the labels are
    // checked.
    QCoreApplication::sendEvent(i.bar, &change);
    EXPECT_EQ(phone->accessibleName(), QStringLiteral("ar:Phone"));
    EXPECT_EQ(i.bar->items().at(2).label, QStringLiteral("ar:Phone"));
    EXPECT_EQ(i.bar->selectedIndex(), 1) << "the shown destination stays";
}
