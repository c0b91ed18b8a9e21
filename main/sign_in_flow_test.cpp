// The client as a user first meets it: the splash, then sign-in against the
// stand-in service, then the signed-in frame.
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_card.h"
#include "core/widgets/chrome/bottom_bar.h"
#include "features/auth/login_screen.h"
#include "features/auth/splash_screen.h"
#include "features/build/workflow_return_banner.h"
#include "features/build/workflow_setup_return.h"
#include "main/app_root.h"
#include "main/root_state.h"
#include "main/signed_in_chrome.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The router, session presence and the post-auth gate are process-wide instances, and the route
// builders, scaffold builder and container pointer are registered globally too. What one test
// leaves there would reach the next, so SetUp and TearDown both clear them. A test calls
// startClient first, since root and state stay null until then.
class SignInFlowTest : public testing::ServiceTest {
protected:
    AppRouter& router = AppRouter::instance();
    std::unique_ptr<RootState> state;
    AppRoot* root = nullptr;

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        router.resetForTests();
        createContainer();
        // Needs the container that createContainer has just made; TearDown takes the pointer back.
        setAppContainer(container.get());
        registerSplashScreen();
        registerLoginScreen();
        installSignedInChrome();
        // The builder captures this fixture, so TearDown has to replace it before the fixture
        // goes.
        RouterView::setScaffoldBuilder(
            [this](const RouteState& s) { return new AdaptiveScaffold(router, s); });
        scriptSignedInAccount();
    }
    void TearDown() override {
        // The root was handed a raw pointer to the state, so it goes first and the state after it.
        // Both steps also work when a test never called startClient, because root and state are
        // then null.
        delete root;
        state.reset();
        bindRouteBuilder(QStringLiteral("/splash"), {});
        bindRouteBuilder(QStringLiteral("/login"), {});
        RouterView::setScaffoldBuilder({});
        setAppContainer(nullptr);
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }
    // Dereferences root, so it is only for use after startClient. The result is checked for null
    // before use because a route change may leave no page for a moment.
    QWidget* page() const { return root->routerView()->currentPage(); }

    void startClient() {
        // The state comes first because the root takes a plain pointer to it; the fixture keeps
        // ownership of both.
        state = std::make_unique<RootState>(*container, router, RootHooks{}, nullptr);
        root = new AppRoot(*container, router, state.get());
        root->resize(1280, 800);
        root->show();
    }
    // Types the account into the sign-in screen once it is shown and sends it.
    void submitSignIn() {
        // A failed ASSERT returns from this helper only, not from the calling test, which then
        // goes on to its own wait for the route.
        ASSERT_TRUE(waitUntil([&] { return page() && page()->findChild<LoginScreen*>(); }));
        auto* email = page()->findChild<QLineEdit*>(QStringLiteral("auth.login.email.edit"));
        auto* password = page()->findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit"));
        ASSERT_TRUE(email && password);
        QTest::keyClicks(email, QStringLiteral("me@example.com"));
        QTest::keyClicks(password, QStringLiteral("pw"));
        // Return in the password field sends the form, so the test needs no button.
        QTest::keyClick(password, Qt::Key_Return);
    }
};

TEST_F(SignInFlowTest, TheSplashLeadsToSignInAndASignInReachesTheSignedInFrame) {
    startClient();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/splash"));
    ASSERT_NE(page(), nullptr);
    EXPECT_NE(qobject_cast<SplashScreen*>(page()), nullptr);
    // The work after the first frame is run by hand, which is why the splash can be checked above
    // before anything leads away from it.
    testing::run(state->afterFirstFrame());

    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    // The value is an optional: false here means that the absence of a session has been
    // established, which an empty optional would not satisfy.
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    submitSignIn();

    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }))
        << router.currentLocation().toStdString();
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    // Exactly one request: pressing Return must not send the form twice.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/signin"), 1);
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->isVisible());
    EXPECT_EQ(page()->findChild<LoginScreen*>(), nullptr);
    EXPECT_TRUE(state->authServicesStarted()) << "the move inside starts the signed-in services";

    // The signed-in frame: the side rail in a wide window, the island in a compact one.
    auto* scaffold = root->findChild<AdaptiveScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    const QString shots = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    // The window is 1280 wide, so the rail is expected. It is awaited because the route can change
    // before the frame has been laid out and shown.
    ASSERT_TRUE(waitUntil([&] { return scaffold->rail() && scaffold->rail()->isVisible(); }));
    EXPECT_FALSE(scaffold->isCompactArrangement());
    // Pictures are written only when the variable names a directory, which has to exist already
    // because save does not create it. The checks do not depend on them.
    if (!shots.isEmpty()) {
        root->grab().save(shots + QStringLiteral("/signed-in-1280.png"));
    }
    // Narrowing the same window from 1280 to 390 must rearrange the existing scaffold, so the
    // pointer found above is used again.
    root->resize(390, 800);
    ASSERT_TRUE(waitUntil([&] { return scaffold->isCompactArrangement(); }));
    // The bar comes from the factory that installSignedInChrome registers; a widget of another
    // type makes the cast null.
    auto* island = qobject_cast<BottomBar*>(scaffold->compactBar());
    ASSERT_NE(island, nullptr) << "the kit's island, not the plain stand-in";
    EXPECT_TRUE(island->isVisible());
    // The island has to take over the destination that the frame already displays.
    EXPECT_EQ(island->selectedIndex(), scaffold->displayedIndex());
    if (!shots.isEmpty()) {
        root->grab().save(shots + QStringLiteral("/signed-in-390.png"));
    }
}

// The preference is written before startClient so that the client finds it on loading. Its key
// joins the service's base address with user u1, and its value sms becomes the last part of
// /build/sms, where the banner leads.
TEST_F(SignInFlowTest, TheWayBackToAWorkflowStandsAboveTheProfileRoutes) {
    // Left for a setup step before the client was last closed.
    prefs->setValue(workflowSetupReturnKey(QString::fromStdString(service.apiBase()), QStringLiteral("u1")),
                    QStringLiteral("sms"));
    startClient();
    testing::run(state->afterFirstFrame());
    submitSignIn();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }));
    auto* scaffold = root->findChild<AdaptiveScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    auto* banner = scaffold->findChild<WorkflowReturnBanner*>();
    ASSERT_NE(banner, nullptr);
    // Loading is awaited before the banner is checked to be hidden; otherwise it could be hidden
    // merely because nothing had been remembered yet.
    ASSERT_TRUE(waitUntil([&] { return banner->remembered().has_value(); })) << "loaded with the frame";
    EXPECT_FALSE(banner->isVisible()) << "only above the profile routes";

    router.go(QStringLiteral("/profile?tab=1"));
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    QTest::mouseClick(banner->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QLatin1String("/build/sms"); }));
    router.go(QStringLiteral("/profile"));
    // There is no change to wait for when a banner should stay hidden, so pending events are run
    // once to give it the chance to appear.
    QApplication::processEvents();
    EXPECT_FALSE(banner->isVisible()) << "forgotten once it led back";
}

} // namespace
} // namespace velquin
