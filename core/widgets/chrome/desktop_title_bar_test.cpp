/*
 * Checks DesktopTitleBar against a FakeWindow that notes each request in a log, and checks
 * WindowEdgeResizer's edge arithmetic on its own. The fixture hands the fake to the bar, so the
 * bar does not watch any real window: a test that changes the fake's state has to call the
 * matching onWindow method before the bar's own flag follows. The sidebar and Back actions write
 * to the same log, so its order shows everything a click set off.
 */
#include "core/widgets/chrome/desktop_title_bar.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/kit_test_support.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// The window as the title bar drives it, with every request noted.
struct FakeWindow final : TitleBarWindow {
    // The log belongs to the fixture; the fake only writes to it.
    explicit FakeWindow(std::vector<QString>* log) : log(log) {}
    bool isMaximized() const override { return maximized; }
    bool isMinimized() const override { return minimized; }
    void maximize() override {
        log->push_back(QStringLiteral("maximize"));
        // The flag changes with the request, so the bar's next question gets the answer a real
        // window would give.
        maximized = true;
    }
    void unmaximize() override {
        log->push_back(QStringLiteral("unmaximize"));
        maximized = false;
    }
    void minimize() override {
        log->push_back(QStringLiteral("minimize"));
        minimized = true;
    }
    void restore() override {
        log->push_back(QStringLiteral("restore"));
        minimized = false;
    }
    void close() override { log->push_back(QStringLiteral("close")); }
    void startMove() override { log->push_back(QStringLiteral("move")); }
    std::vector<QString>* log;
    bool maximized = false;
    bool minimized = false;
};

class TitleBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeWindow>(&log);
        // The bar takes ownership of the fake below, so this plain pointer is kept to let tests
        // set its state; it is valid as long as the bar is.
        window = fake.get();
        DesktopTitleBarActions actions;
        actions.onToggleSidebar = [this] { log.push_back(QStringLiteral("sidebar")); };
        actions.onBack = [this] { log.push_back(QStringLiteral("back")); };
        bar = new DesktopTitleBar(actions, std::move(fake), &w.window);
        // The bar is placed by hand, at a known width that the click positions below depend on.
        bar->setGeometry(0, 0, 1280, DesktopTitleBar::kHeight);
        w.show();
    }
    KitWindow w{Brightness::dark, Qt::LeftToRight, 1280};
    std::vector<QString> log;
    FakeWindow* window = nullptr;
    DesktopTitleBar* bar = nullptr;
};

TEST_F(TitleBarTest, ButtonsDriveTheWindowAndTheShell) {
    EXPECT_EQ(bar->height(), 42);
    QTest::mouseClick(bar->sidebarButton(), Qt::LeftButton);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->minimizeButton(), Qt::LeftButton); // minimised: restores
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    // The whole log is compared, so this also proves that no press on a button reached the bar and
    // started a move.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("sidebar"), QStringLiteral("back"),
                                         QStringLiteral("minimize"), QStringLiteral("restore"),
                                         QStringLiteral("maximize"), QStringLiteral("close")}));
    EXPECT_EQ(bar->backButton()->accessibleName(), QStringLiteral("Back"));
    EXPECT_TRUE(bar->backButton()->toolTip().isEmpty()) << "the title bar's buttons show no tooltip";
}

TEST_F(TitleBarTest, TheMiddleControlFollowsTheWindowState) {
    EXPECT_EQ(bar->maximizeButton()->glyph(), icon_glyphs::windowMaximize);
    EXPECT_EQ(bar->maximizeButton()->accessibleName(), QStringLiteral("Maximize"));
    // Maximised by the system's own means.
    window->maximized = true;
    // Setting the fake's flag sends no event, so the bar learns of it only through this call.
    bar->onWindowMaximized();
    EXPECT_TRUE(bar->isMaximized());
    EXPECT_EQ(bar->maximizeButton()->glyph(), icon_glyphs::windowRestore);
    EXPECT_EQ(bar->maximizeButton()->accessibleName(), QStringLiteral("Restore"));
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    EXPECT_EQ(log.back(), QStringLiteral("unmaximize"));
    // The click only asked for the change; the glyph turns back once the window reports it.
    bar->onWindowUnmaximized();
    EXPECT_EQ(bar->maximizeButton()->glyph(), icon_glyphs::windowMaximize);
    // A restore asks the window again.
    window->maximized = true;
    // Takes no state from the caller: the bar reads the fake, finds it maximised and shows that.
    bar->onWindowRestored();
    EXPECT_TRUE(bar->isMaximized());
}

TEST_F(TitleBarTest, TheEmptyBarMovesAndADoubleClickTogglesButNotOnAButton) {
    // x 600 is well inside the empty part. The start buttons end at 8 + 36 + 4 + 36 = 84 and the
    // three caption buttons begin at 1280 - 3 * 46 = 1142.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_EQ(log.back(), QStringLiteral("move"));
    log.clear();
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(600, 20));
    // Searched and not compared whole, so that "move" entries from presses do not matter.
    EXPECT_NE(std::find(log.begin(), log.end(), QStringLiteral("maximize")), log.end());
    EXPECT_TRUE(window->maximized);
    log.clear();
    // The bar's own flag still says not maximised, as nobody told it otherwise. The toggle works
    // because it asks the window.
    QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_FALSE(window->maximized);

    // On a button: two presses of that button, and no toggle.
    log.clear();
    // As the system sends one: press, release, double-click, release.
    QWidget* button = bar->sidebarButton();
    const QPoint centre = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    // The event is built by hand so that the button gets exactly the sequence named above, with no
    // extra press in between.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(centre), button->mapToGlobal(QPointF(centre)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &dbl);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    // The first press and release make one tap, the double-click and its release the second. A
    // double-click that fell through to the bar would show up as "maximize".
    EXPECT_EQ(std::count(log.begin(), log.end(), QStringLiteral("sidebar")), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), QStringLiteral("maximize")), 0);
}

TEST_F(TitleBarTest, TheSidebarLabelFollowsTheFlag) {
    EXPECT_EQ(bar->sidebarButton()->accessibleName(), QStringLiteral("Collapse sidebar"));
    bar->setSidebarCollapsed(true);
    EXPECT_EQ(bar->sidebarButton()->accessibleName(), QStringLiteral("Expand sidebar"));
}

TEST_F(TitleBarTest, BackPointsToTheReadingStartInEitherDirection) {
    EXPECT_EQ(bar->backButton()->shownGlyph(), icon_glyphs::chevronLeft);
    // Set on the window only; the bar and its buttons inherit the direction, since they set none
    // of their own.
    w.window.setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    EXPECT_EQ(bar->backButton()->shownGlyph(), icon_glyphs::chevronRight);
    // The sidebar mark has no direction and stays as it is.
    EXPECT_EQ(bar->sidebarButton()->shownGlyph(), icon_glyphs::sidebar);
}

// The window buttons are pressed, never Tab stops, as the system's own
// are: Tab from the back button goes round the bar's two buttons only, a
// click takes no keyboard, and a button disabled and enabled again stays so.
TEST_F(TitleBarTest, TheWindowButtonsAreNoTabStops) {
    // Keyboard focus exists only in the active window; without this, focusWidget() could be null
    // in the loop below.
    QApplication::setActiveWindow(&w.window);
    for (CaptionButton* b : {bar->minimizeButton(), bar->maximizeButton(), bar->closeButton()}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
        // Turning the button off and on sends EnabledChange twice, the event after which
        // CaptionButton has to put its policy back.
        b->setEnabled(false);
        b->setEnabled(true);
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    }
    bar->backButton()->setFocus(Qt::TabFocusReason);
    // Four Tabs go twice round a ring of two buttons, so a caption button anywhere in the order
    // would be reached.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* at = qobject_cast<CaptionButton*>(QApplication::focusWidget());
        // The text after the check is evaluated only when it fails, and then the pointer is not
        // null.
        EXPECT_EQ(at, nullptr) << at->objectName().toStdString();
    }
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_EQ(log.back(), QStringLiteral("close"));
    // The tap above did arrive, so a press works without taking the focus.
    EXPECT_FALSE(bar->closeButton()->hasFocus());
}

TEST(WindowEdgeResizerTest, EdgesWithinTheGrip) {
    const QSize size(1000, 800);
    // With the default grip of 6, this window's right edge starts at x 994 and its bottom edge at
    // y 794, so 997 and 799 count. The point (6, 6) is the first one past the corner, as the grip
    // covers only 0 to 5.
    struct Case {
        QPoint at;
        Qt::Edges edges;
    } cases[] = {
        {{500, 400}, {}},
        {{2, 400}, Qt::LeftEdge},
        {{997, 400}, Qt::RightEdge},
        {{500, 799}, Qt::BottomEdge},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge},
        {{999, 799}, Qt::RightEdge | Qt::BottomEdge},
        {{6, 6}, {}},
    };
    for (const Case& c : cases) {
        // Prints the point, so a failure tells which case it was.
        EXPECT_EQ(WindowEdgeResizer::edgesAt(size, c.at), c.edges) << c.at.x() << "," << c.at.y();
    }
}

} // namespace
