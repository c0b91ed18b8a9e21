/*
 * Drives a real AdaptiveScaffold inside a RouterView, with small recording screens as its four
 * destinations. A test moves the router, lets the event loop run, and then reads the scaffold's
 * widgets, the calls the screens recorded and the sidebar state in the container. The router, the
 * gate, the session presence and the scaffold's factories outlive a single test, so SetUp resets
 * or binds what it needs and TearDown clears the bindings again. Steps that belong to the frame
 * after a route need an event pass or waitUntil before they are checked.
 */
#include "core/navigation/adaptive_scaffold.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/widgets/chrome/fab_clearance.h"
#include "core/widgets/chrome/nav_bar_footprint.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// A destination screen with a field and a tall scrolled list, so a test can
// see that typed text and scroll position survive.
class TestScreen : public QWidget {
public:
    // The widgets are created without a parent and owned through Qt: the layout hands the field
    // and the scroll area to this screen, and the scroll area takes the tall widget. The 3000
    // pixel minimum is far more than the 800 pixel window, so the scroll bar has a real range to
    // move in.
    explicit TestScreen(const QString& name) {
        setObjectName(name);
        auto* column = new QVBoxLayout(this);
        field = new QLineEdit;
        column->addWidget(field);
        scroll = new QScrollArea;
        auto* tall = new QWidget;
        tall->setMinimumHeight(3000);
        scroll->setWidget(tall);
        column->addWidget(scroll, 1);
    }
    QLineEdit* field;
    QScrollArea* scroll;
};

// Records the scaffold's calls in order, so a test can check both that a step ran and that no
// other step ran beside it. The sms entry carries its number, as in "sms:+15550100". Only the
// latest inputs are kept.
class TestPhone : public TestScreen, public PhoneDestination {
public:
    TestPhone() : TestScreen(QStringLiteral("phone")) {}
    void setPhoneInputs(const PhoneDestinationInputs& in) override { inputs = in; }
    void showKeypad() override { calls.push_back(QStringLiteral("keypad")); }
    void showMessages() override { calls.push_back(QStringLiteral("messages")); }
    void goToSms(const QString& phone) override { calls.push_back(QStringLiteral("sms:") + phone); }
    void refreshCurrentTab() override { calls.push_back(QStringLiteral("refresh")); }
    PhoneDestinationInputs inputs;
    std::vector<QString> calls;
};

// Same recording scheme as TestPhone. A tab change is logged with its index ("tab:1"), which tells
// it apart from a plain refresh.
class TestProfile : public TestScreen, public ProfileDestination {
public:
    TestProfile() : TestScreen(QStringLiteral("profile")) {}
    void setProfileInputs(const ProfileDestinationInputs& in) override { inputs = in; }
    void goToTab(int i) override { calls.push_back(QStringLiteral("tab:%1").arg(i)); }
    void refreshCurrentTab() override { calls.push_back(QStringLiteral("refresh")); }
    void openCreditPurchase() override { calls.push_back(QStringLiteral("credits")); }
    ProfileDestinationInputs inputs;
    std::vector<QString> calls;
};

// In the order of the destination indexes 0..3. Activity is bound under "/actions" alone, although
// tests also reach it through "/dashboard" and "/calendar". TearDown walks this list to unbind, so
// a route newly bound in SetUp belongs here too.
const QStringList kDestinationRoutes = {QStringLiteral("/build"), QStringLiteral("/actions"),
                                        QStringLiteral("/phone"), QStringLiteral("/profile")};

class ScaffoldTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        createContainer();
        // A signed-in user whose stored first-run answer sends nowhere else.
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        // These are process-wide objects; a location, a pending gate answer or a session left by
        // an earlier test would otherwise steer this one.
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        bindRouteBuilder(QStringLiteral("/build"), [](const RouteState&) { return new TestScreen("build"); });
        bindRouteBuilder(QStringLiteral("/actions"),
                         [](const RouteState&) { return new TestScreen("activity"); });
        bindRouteBuilder(QStringLiteral("/phone"), [](const RouteState&) { return new TestPhone; });
        bindRouteBuilder(QStringLiteral("/profile"), [](const RouteState&) { return new TestProfile; });
        ProviderContainer* c = container.get();
        // The builder captures the fixture and a raw container pointer, so it must not outlive the
        // test; TearDown replaces it with an empty one.
        RouterView::setScaffoldBuilder([this, c](const RouteState& s) {
            auto* scaffold = new AdaptiveScaffold(router, s);
            scaffold->setContainer(c);
            return scaffold;
        });
        w.window.resize(1280, 800);
        view = new RouterView(router, &w.window);
        view->setGeometry(w.window.rect());
        w.show();
    }
    // The view goes first, while the router and the container that its scaffold uses still exist.
    // The factories often capture locals of the test body by reference, and those are gone by now,
    // so the factories must be emptied before another test builds a scaffold.
    void TearDown() override {
        delete view;
        router.resetForTests();
        RouterView::setScaffoldBuilder({});
        AdaptiveScaffold::setCompactBarFactory({});
        AdaptiveScaffold::setFabFactory({});
        AdaptiveScaffold::setProfileBannerFactory({});
        for (const QString& p : kDestinationRoutes) {
            bindRouteBuilder(p, {});
        }
        service.releaseStalled();
    }
    // Runs one pass of the event loop after the route change. Tests that need to see the state
    // before that pass call router.go directly.
    void go(const QString& location) {
        router.go(location);
        QApplication::processEvents();
    }
    // Null when the current page is not a scaffold, so tests assert on it before use.
    AdaptiveScaffold* scaffold() const { return dynamic_cast<AdaptiveScaffold*>(view->currentPage()); }
    // No layout ties the view to the window, so its geometry is set by hand, and the media size is
    // changed along with it. All three have to agree, or the arrangement would be chosen for a
    // width the widgets do not have.
    void resize(int width) {
        w.window.resize(width, 800);
        view->setGeometry(w.window.rect());
        w.changeMedia([&](MediaData& m) { m.size = QSizeF(width, 800); });
    }
    std::shared_ptr<SidebarStateNotifier> sidebar() { return sidebarStateProvider.notifier(*container); }

    AppRouter& router = AppRouter::instance();
    kit_testing::KitWindow w{Brightness::light, Qt::LeftToRight, 1280};
    // A child of the window, but deleted by TearDown rather than left to the window's destructor.
    RouterView* view = nullptr;
};

// Comparing widget pointers, not just names, is what proves that a screen was kept: a rebuilt one
// would have an empty field and a scroll value of 0.
TEST_F(ScaffoldTest, FollowsTheRouteAndKeepsEveryVisitedScreenWithItsState) {
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    ASSERT_NE(s, nullptr);
    auto* build = dynamic_cast<TestScreen*>(s->destination(0));
    ASSERT_NE(build, nullptr) << "the screen comes from its route's builder";
    EXPECT_EQ(s->destination(1), nullptr) << "created on first visit only";
    QTest::keyClicks(build->field, QStringLiteral("half-typed"));
    build->scroll->verticalScrollBar()->setValue(300);

    go(QStringLiteral("/calendar"));
    EXPECT_EQ(scaffold(), s) << "one scaffold across its destinations";
    EXPECT_EQ(s->displayedIndex(), 1);
    // "/calendar" and "/dashboard" differ in the view number (2 and 0) but share the one Activity
    // widget.
    EXPECT_EQ(s->routeState().activityView(), 2);
    QWidget* activity = s->destination(1);
    ASSERT_NE(activity, nullptr);
    EXPECT_TRUE(activity->isVisible());
    EXPECT_FALSE(build->isVisible()) << "hidden, not gone";

    go(QStringLiteral("/dashboard"));
    EXPECT_EQ(s->destination(1), activity);
    EXPECT_EQ(s->routeState().activityView(), 0);

    go(QStringLiteral("/build"));
    EXPECT_EQ(s->destination(0), build);
    EXPECT_TRUE(build->isVisible());
    EXPECT_EQ(build->field->text(), QStringLiteral("half-typed"));
    EXPECT_EQ(build->scroll->verticalScrollBar()->value(), 300);

    // A page pushed over the frame leaves it where it was.
    router.push(QStringLiteral("/settings"));
    QApplication::processEvents();
    EXPECT_EQ(s->currentIndex(), 0);
    router.pop();
    QApplication::processEvents();
    EXPECT_EQ(scaffold(), s);
}

TEST_F(ScaffoldTest, TheProfileBannerStandsAboveTheProfileRoutesOnly) {
    int made = 0;
    // Installed before the first route, so it is in place when the scaffold is built. The banner
    // exists from the start and is only shown or hidden after that.
    AdaptiveScaffold::setProfileBannerFactory([&](AdaptiveScaffold&) {
        ++made;
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("banner"));
        banner->setMinimumHeight(40);
        return banner;
    });
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    ASSERT_NE(s->profileBanner(), nullptr);
    EXPECT_FALSE(s->profileBanner()->isVisible());
    go(QStringLiteral("/profile?tab=1"));
    EXPECT_TRUE(s->profileBanner()->isVisible());
    // The screen's top is mapped into the coordinates of content(), which mapTo requires to be an
    // ancestor of the screen.
    EXPECT_LT(s->profileBanner()->geometry().top(), s->destination(3)->mapTo(s->content(), QPoint(0, 0)).y())
        << "above the screen";
    go(QStringLiteral("/dashboard"));
    EXPECT_FALSE(s->profileBanner()->isVisible());
    go(QStringLiteral("/profile"));
    EXPECT_TRUE(s->profileBanner()->isVisible());
    EXPECT_EQ(made, 1) << "one banner for the frame's life";
}

TEST_F(ScaffoldTest, TheRailInWideWindowsTheCompactBarBelow600AndTheScreensSurviveTheSwap) {
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    auto* build = dynamic_cast<TestScreen*>(s->destination(0));
    QTest::keyClicks(build->field, QStringLiteral("kept"));
    ASSERT_NE(s->rail(), nullptr);
    EXPECT_TRUE(s->rail()->isVisible());
    // The full width is 260 + 12 = 272, and the content starts at exactly that x.
    EXPECT_EQ(s->rail()->width(), 260 + 12);
    EXPECT_EQ(s->content()->x(), 272);
    EXPECT_FALSE(s->compactBar());

    // Collects each scaffold that asks for a bar, which shows both who asked and how often.
    std::vector<AdaptiveScaffold*> asked;
    AdaptiveScaffold::setCompactBarFactory([&](AdaptiveScaffold& owner) {
        asked.push_back(&owner);
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("island"));
        return bar;
    });
    resize(390);
    EXPECT_TRUE(s->isCompactArrangement());
    EXPECT_FALSE(s->rail()->isVisible());
    ASSERT_NE(s->compactBar(), nullptr);
    EXPECT_EQ(s->compactBar()->objectName(), QStringLiteral("island"));
    EXPECT_EQ(asked, std::vector<AdaptiveScaffold*>{s});
    EXPECT_TRUE(s->compactBar()->isVisible());
    EXPECT_EQ(s->content()->x(), 0);
    EXPECT_GT(s->islandFootprint(), 0);
    // Scrolling content learns the room to leave from the scope.
    EXPECT_EQ(DesignTokens::islandFootprint(build), s->islandFootprint());
    EXPECT_EQ(s->destination(0), build);
    EXPECT_EQ(build->field->text(), QStringLiteral("kept"));

    resize(1280);
    EXPECT_TRUE(s->rail()->isVisible());
    EXPECT_FALSE(s->compactBar()->isVisible());
    EXPECT_EQ(NavBarFootprintScope::nearest(build), nullptr) << "only the compact arrangement publishes one";
    // Going wide hides the bar without dropping it, and the factory has been asked once in all.
    EXPECT_EQ(asked.size(), 1u);
}

// No compact bar factory is set here, so the scaffold supplies its own bar. The tapped item is
// still valid after the navigation, which means the bar is not rebuilt for a new route.
TEST_F(ScaffoldTest, ThePlainBarStandsInUntilTheIslandIsInstalled) {
    resize(390);
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    ASSERT_NE(s->compactBar(), nullptr);
    auto* activity = s->compactBar()->findChild<InteractiveSurface*>(QStringLiteral("nav.activity"));
    ASSERT_NE(activity, nullptr);
    QTest::mouseClick(activity, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/actions"));
    EXPECT_TRUE(activity->semantics().selected);
}

TEST_F(ScaffoldTest, ATapOnAnotherDestinationResetsTheSubPagesAndReplacesTheLocation) {
    go(QStringLiteral("/phone"));
    AdaptiveScaffold* s = scaffold();
    auto* phone = dynamic_cast<TestPhone*>(s->destination(2));
    // Values other than 0, so that a reset can be told from a state that was never touched.
    sidebar()->setPhoneSubIndex(1);
    sidebar()->setProfileSubIndex(1);
    // The current destination again: sub-pages stay, the keypad comes up.
    phone->calls.clear();
    // The log was cleared because opening "/phone" brings up the keypad by itself; the entry found
    // at the front now must come from the tap.
    s->onItemTapped(2);
    QApplication::processEvents();
    EXPECT_EQ(container->read(sidebarStateProvider).phoneSubIndex, 1);
    EXPECT_EQ(phone->calls.front(), QStringLiteral("keypad"));

    s->onItemTapped(0);
    QApplication::processEvents();
    EXPECT_EQ(container->read(sidebarStateProvider).phoneSubIndex, 0);
    EXPECT_EQ(container->read(sidebarStateProvider).profileSubIndex, 0);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build"));
    EXPECT_EQ(router.stack().size(), 1u) << "replaced, not pushed";

    // Activity is already current here, but the tap still changes the location: view 2 (calendar)
    // becomes view 1 (actions).
    go(QStringLiteral("/calendar"));
    s->onItemTapped(1);
    QApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/actions")) << "back to the destination's first page";
    EXPECT_EQ(s->routeState().activityView(), 1);
}

TEST_F(ScaffoldTest, ALinkToAPhoneSubPageHoldsBuildForAFrameThenOpensTheConversation) {
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    // Not go(), whose event pass could let the held frame end before the next line looks at it.
    router.go(QStringLiteral("/phone?sms=%2B15550100"));
    EXPECT_EQ(s->displayedIndex(), 0) << "Build stays on display for this frame";
    // The phone screen already exists during the hold, though Build is the one displayed.
    auto* phone = dynamic_cast<TestPhone*>(s->destination(2));
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(waitUntil([&] { return s->displayedIndex() == 2; }));
    // The whole log is compared: a conversation link must not bring up the keypad or the message
    // list as well.
    EXPECT_EQ(phone->calls, std::vector<QString>{QStringLiteral("sms:+15550100")});
    EXPECT_EQ(container->read(sidebarStateProvider).phoneSubIndex, 2);

    // You with a credit purchase link: once per new route text.
    go(QStringLiteral("/profile?buy=credits"));
    auto* profile = dynamic_cast<TestProfile*>(s->destination(3));
    ASSERT_NE(profile, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !profile->calls.empty(); }));
    EXPECT_EQ(profile->calls, std::vector<QString>{QStringLiteral("credits")});
    // 1100 is still above the compact limit of 600, so the arrangement stays and just the width
    // changes.
    resize(1100); // a rebuild with the same route
    QApplication::processEvents();
    EXPECT_EQ(profile->calls.size(), 1u);
    go(QStringLiteral("/profile?tab=1"));
    ASSERT_TRUE(waitUntil([&] { return profile->calls.size() == 2; }));
    // In a wide window the tab is chosen through the sidebar's sub-index, so the screen gets a
    // refresh and no "tab:1" call.
    EXPECT_EQ(profile->calls.back(), QStringLiteral("refresh"));
    EXPECT_EQ(container->read(sidebarStateProvider).profileSubIndex, 1);
}

// The factory receives the route as its key, and the recorded keys show when a new button was
// made.
TEST_F(ScaffoldTest, TheQuickActionButtonSitsOnBuildAndActivityAndFadesWithTheTray) {
    std::vector<QString> keys;
    AdaptiveScaffold::setFabFactory([&](AdaptiveScaffold&, const QString& key) {
        keys.push_back(key);
        auto* fab = new QWidget;
        fab->setFixedSize(56, 56);
        return fab;
    });
    go(QStringLiteral("/build"));
    AdaptiveScaffold* s = scaffold();
    ASSERT_NE(s->fab(), nullptr);
    go(QStringLiteral("/build/sms"));
    go(QStringLiteral("/actions"));
    go(QStringLiteral("/calendar"));
    // Four routes give three keys: "/build/sms" keeps the button made for "/build".
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("/build"), QStringLiteral("/actions"),
                                          QStringLiteral("/calendar")}))
        << "afresh when the Activity view changes, not inside Build";
    // QRect::right() and bottom() name the last pixel inside, hence the extra 1. With a content
    // width of 1008 the right edge is 991, which leaves a 16 pixel margin; the bottom margin is
    // 24.
    const QRect at = s->fab()->geometry();
    EXPECT_EQ(at.right(), s->content()->width() - 16 - 1);
    EXPECT_EQ(at.bottom(), s->content()->height() - 24 - 1);

    s->setTrayProgress(0.5);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(s->fab()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    // Clicks pass through the button while the tray is partly open, and it takes them again once
    // progress is back at 0.
    EXPECT_TRUE(s->fab()->testAttribute(Qt::WA_TransparentForMouseEvents));
    s->setTrayProgress(0);
    EXPECT_FALSE(s->fab()->testAttribute(Qt::WA_TransparentForMouseEvents));

    go(QStringLiteral("/phone"));
    EXPECT_EQ(s->fab(), nullptr);
    go(QStringLiteral("/profile"));
    EXPECT_EQ(s->fab(), nullptr);
}

// An Activity page with a composer (send button at its end) along its
// bottom, as the conversation pane's ask-AI mode has: the quick-action
// button stands above it while it is there, never over it, in either
// reading direction, and goes back to its corner when it goes.
TEST_F(ScaffoldTest, TheQuickActionButtonStepsAboveAComposerInItsCorner) {
    AdaptiveScaffold::setFabFactory([](AdaptiveScaffold&, const QString&) {
        auto* fab = new QWidget;
        fab->setFixedSize(56, 56);
        return fab;
    });
    // The second pass reuses the same router and view, so it has to leave the page as it found it.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        w.window.setLayoutDirection(direction);
        go(QStringLiteral("/actions"));
        AdaptiveScaffold* s = scaffold();
        ASSERT_NE(s->fab(), nullptr);
        QApplication::processEvents();
        const QRect corner = s->fab()->geometry();
        // The end corner is on the right when reading left to right and on the left otherwise.
        EXPECT_EQ(corner.left() < s->content()->width() / 2, direction == Qt::RightToLeft)
            << "the end corner";
        auto* page = s->destination(1);
        ASSERT_NE(page, nullptr);
        auto* composer = new QWidget(page);
        auto* send = new QPushButton(QStringLiteral("Send"), composer);
        send->setGeometry(composer->width() - 48, 0, 48, 48);
        keepClearOfFloatingButton(composer);
        // Placed to collide with the resting button. If the page fills the content, the composer
        // covers height - 64 to height - 8, while the 56 pixel button 24 above the bottom covers
        // height - 80 to height - 24.
        composer->setGeometry(0, page->height() - 64, page->width(), 56);
        composer->show();
        QApplication::processEvents();
        QApplication::processEvents();
        const QRect composerRect(composer->mapTo(s->content(), QPoint(0, 0)), composer->size());
        EXPECT_FALSE(s->fab()->geometry().intersects(composerRect)) << "never over the composer";
        EXPECT_LT(s->fab()->geometry().bottom(), composerRect.top());
        // The button may only move up; a sideways step would also avoid the overlap but fails
        // here.
        EXPECT_EQ(s->fab()->geometry().left(), corner.left()) << "it keeps its side";

        composer->hide();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(s->fab()->geometry(), corner) << "back in its corner";
        // The page outlives this pass, so the composer is removed by hand before the other
        // direction is tried.
        delete composer;
    }
}

// SetUp stores a user id for the other tests; it has to be removed before the first route, since
// the check belongs to the scaffold's start.
TEST_F(ScaffoldTest, AtItsStartTheFrameSendsAUserWithoutASessionToSignIn) {
    secure->values.remove(auth_keys::userId);
    go(QStringLiteral("/build"));
    // The redirect does not have to be finished when go() returns, so the path is polled.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::login);
}

} // namespace
} // namespace velquin
