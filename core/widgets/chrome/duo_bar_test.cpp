/*
 * Checks the controller's ownership rules, the folding of actions into one button, deferred
 * publishing through the scopes, and the lift of the top insets. The controller and folding tests
 * call the code directly. The publishing test builds a small widget tree and turns the event loop
 * before it looks for results.
 */
#include "core/widgets/chrome/duo_bar.h"

#include "core/widgets/kit_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// The label repeats the id and no callback is set, so tests that need one add it themselves.
DuoBarAction plain(const QString& id, int badge = 0, bool active = false) {
    DuoBarAction a;
    a.id = id;
    a.label = id;
    a.badgeCount = badge;
    a.active = active;
    return a;
}

QStringList ids(const DuoBarActionList& actions) {
    QStringList out;
    for (const DuoBarAction& a : actions) {
        out.push_back(a.id);
    }
    return out;
}

// Lets the after-frame steps of the publishers run.
void nextFrame() {
    // Publishers work through zero timers, which run only when the event loop turns; the second
    // pass picks up what the first one queued.
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

TEST(DuoBarControllerTest, EachOwnerRemovesOnlyItsOwnEntry) {
    DuoBarController c;
    QSignalSpy changed(&c, &DuoBarController::changed);
    QObject first;
    QObject second;
    EXPECT_TRUE(c.actionsFor(1).isEmpty());
    c.set(1, &first, {plain("a")});
    c.set(1, &second, {plain("b")});
    EXPECT_EQ(ids(c.actionsFor(1)), QStringList{"b"}) << "the later publisher wins";
    c.clear(1, &first);
    EXPECT_EQ(ids(c.actionsFor(1)), QStringList{"b"}) << "the earlier one leaves the later entry";
    c.clear(1, &second);
    EXPECT_TRUE(c.actionsFor(1).isEmpty());
    // Two sets and the clear by the second owner; the refused clear by the first owner emits
    // nothing.
    EXPECT_EQ(changed.count(), 3);
    c.set(2, &first, {plain("c")});
    c.dispose();
    c.set(2, &first, {plain("d")});
    c.clear(2, &first);
    EXPECT_EQ(ids(c.actionsFor(2)), QStringList{"c"}) << "a disposed controller keeps its last entries";
}

TEST(DuoBarControllerTest, CompressFoldsTheRestIntoMore) {
    const DuoBarActionList five{plain("a"), plain("b"), plain("c", 2, true), plain("d", 1200), plain("e")};
    struct Case {
        int maxButtons;
        QStringList shown;
    };
    // Zero and negative room give an empty list, 5 is the exact fit that needs no folding, and 1
    // leaves room for the folding button alone.
    for (const Case& c :
         {Case{3, {"a", "b", "duoBar.more"}}, Case{0, {}}, Case{-1, {}}, Case{5, {"a", "b", "c", "d", "e"}},
          Case{9, {"a", "b", "c", "d", "e"}}, Case{1, {"duoBar.more"}}}) {
        SCOPED_TRACE(c.maxButtons);
        EXPECT_EQ(ids(DuoBarButtons::compress(five, c.maxButtons, QStringLiteral("More"))), c.shown);
    }
    const DuoBarAction more = DuoBarButtons::compress(five, 3, QStringLiteral("More")).last();
    EXPECT_TRUE(more.active) << "an overflowing action is active";
    // With three buttons c, d and e are folded, and their badges 2, 1200 and 0 are summed without
    // a cap.
    EXPECT_EQ(more.badgeCount, 1202);
    EXPECT_EQ(more.label, QStringLiteral("More"));
}

TEST(DuoBarControllerTest, MoreMenuGivesEachOverflowingMenuItsOwnSections) {
    QStringList ran;
    DuoBarAction first = plain("first");
    DuoBarAction keep = plain("keep");
    DuoBarAction x = plain("x");
    x.onPressed = [&] { ran << "x pressed"; };
    DuoBarAction y = plain("y");
    y.onPressed = [&] { ran << "y pressed"; };
    DuoBarAction menu = plain("menu");
    menu.menu = QList<GlassMenuItem>{{"today", "Today", 0, true, false, 0, true},
                                     {"week", "Week", 0, true, true, 1, std::nullopt}};
    menu.onMenuSelected = [&](const QString& id) { ran << "menu " + id; };
    // Room for two keeps one action, so keep, x, y and menu are folded and take positions 0 to 3.
    const DuoBarActionList shown =
        DuoBarButtons::compress({first, keep, x, y, menu}, 2, QStringLiteral("More"));
    ASSERT_EQ(ids(shown), (QStringList{"first", "duoBar.more"}));
    const DuoBarAction& more = shown.last();
    ASSERT_TRUE(more.menu);
    QStringList entryIds;
    QList<int> sections;
    for (const GlassMenuItem& e : *more.menu) {
        entryIds << e.id;
        sections << e.section;
    }
    EXPECT_EQ(entryIds, (QStringList{"0", "1", "2", "3/today", "3/week"}));
    // The three plain actions share section 0, and the menu's own sections 0 and 1 are moved up by
    // one.
    EXPECT_EQ(sections, (QList<int>{0, 0, 0, 1, 2}));
    // The check state and the destructive flag must survive the copy into the folded menu.
    EXPECT_EQ(more.menu->at(3).checked, true);
    EXPECT_TRUE(more.menu->at(4).destructive);
    // Position 2 is y, "3/week" reaches the menu's handler with its own id, and 9 lies past the
    // four folded actions and runs nothing.
    more.onMenuSelected(QStringLiteral("2"));
    more.onMenuSelected(QStringLiteral("3/week"));
    more.onMenuSelected(QStringLiteral("9"));
    EXPECT_EQ(ran, (QStringList{"y pressed", "menu week"}));
}

TEST(DuoBarActionsTest, PublishesForTheVisibleDestinationBetweenFrames) {
    kit_testing::KitWindow kit;
    DuoBarController tools;
    // The controller is published on the window and the destination on a child of it, so a widget
    // can be under the first without the second.
    BottomBarToolsScope::publish(&kit.window, {&tools});
    auto* tab = new QWidget(&kit.window);
    DuoBarTab::publish(tab, {1});
    auto* view = new QWidget(tab);
    // The activity screen wraps each view in its flag before the view is built.
    DuoBarHidden::publish(view, {false});
    auto* publisher = new DuoBarActions({plain("activity.search")}, true, view);
    EXPECT_TRUE(hasBottomBarTools(view));
    EXPECT_FALSE(hasDuoBar(view)) << "no duo bar on this platform";
    // The set call is still waiting in the event loop at this point.
    EXPECT_TRUE(tools.actionsFor(1).isEmpty()) << "not within the frame";
    nextFrame();
    EXPECT_EQ(ids(tools.actionsFor(1)), QStringList{"activity.search"});

    // Changing the flag makes the publisher resolve again without any call to it from here.
    DuoBarHidden::publish(view, {true});
    nextFrame();
    EXPECT_TRUE(tools.actionsFor(1).isEmpty()) << "a hidden view withdraws";
    DuoBarHidden::publish(view, {false});
    nextFrame();
    EXPECT_EQ(ids(tools.actionsFor(1)), QStringList{"activity.search"}) << "and publishes again when shown";

    publisher->setActions({plain("activity.filter", 2)});
    nextFrame();
    EXPECT_EQ(ids(tools.actionsFor(1)), QStringList{"activity.filter"});
    // The destructor queues the clear, which runs after the object is gone and finds the entry by
    // the stored address.
    delete publisher;
    nextFrame();
    EXPECT_TRUE(tools.actionsFor(1).isEmpty());

    // A child of the window and not of tab: the publisher finds the controller but no destination,
    // so no index may receive its action.
    auto* pushed = new QWidget(&kit.window);
    new DuoBarActions({plain("x")}, true, pushed);
    nextFrame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(tools.actionsFor(i).isEmpty()) << "no destination above: nothing published";
    }
    // Destination 1 is above and the view is not hidden, so the false argument is the one thing
    // that keeps this action from the controller. The entry was emptied before, so a wrong publish
    // would show.
    new DuoBarActions({plain("y")}, false, view);
    nextFrame();
    EXPECT_TRUE(tools.actionsFor(1).isEmpty())
        << "without bottomBarTools the island's controller is not used";
}

TEST(DuoBarActionsTest, KeepStatusBandLiftsTheInsetsOnlyBeyondSixteen) {
    struct Case {
        qreal clearance;
        qreal lift;
    };
    // Below the threshold, exactly on it, and above it, where 40 - 16 leaves a lift of 24.
    for (const Case& c : {Case{0, 0}, Case{16, 0}, Case{40, 24}}) {
        SCOPED_TRACE(c.clearance);
        kit_testing::KitWindow kit;
        StatusBandScope::publish(&kit.window, StatusBand{c.clearance, 0});
        auto* child = new QWidget;
        auto* keep = new KeepStatusBand(child, &kit.window);
        keep->setGeometry(0, 0, 200, 200);
        kit.show();
        // The expected insets are measured from the window's own, so the test does not depend on
        // what the platform reports.
        const MediaData outside = MediaData::of(&kit.window);
        EXPECT_EQ(MediaData::of(child).padding.top(), outside.padding.top() + c.lift);
        EXPECT_EQ(MediaData::of(child).viewPadding.top(), outside.viewPadding.top() + c.lift);
    }
}
