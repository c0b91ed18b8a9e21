/*
 * Drives the rail controller against a scripted service, with a real container, the shared router
 * and an in-memory secure store. Each fixture test starts signed in at /build, acts through the
 * rail's entries or the controller, and then checks the route, the session, the sidebar state or
 * the rail's own state. Sign-out and profile loads finish asynchronously, so those tests wait for
 * a visible effect before checking the rest. The router, session presence and app container are
 * process-wide, so the fixture resets them around each test.
 */
#include "core/navigation/navigation_rail_controller.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/auth/user_scoped_providers.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/device_id_manager.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

const std::string kStream = "/api/v1/me/events/stream";

// The container, service and secure store come from the base fixture; the controller is created
// last, once the session and route it meets are in place.
class RailControllerTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        // Singletons keep their values between tests, so what an earlier test left is cleared
        // before the signed-in state is written.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        router.resetForTests();
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        secure->values.insert(DeviceIdManager::storageKey, QStringLiteral("dev-1"));
        SessionPresence::instance().set(true);
        router.go(QStringLiteral("/build"));
        controller =
            new NavigationRailController(*container, router, [this](int i) { selected.push_back(i); });
    }
    void TearDown() override {
        // The test deletes only the rail: its destroyed signal makes the controller schedule its
        // own deletion. Events are processed while the container, which the controller refers to,
        // still exists.
        delete controller->rail();
        QApplication::processEvents();
        // Only a stream service that the test already created is disconnected.
        if (container->exists(sseServiceProvider)) {
            container->read(sseServiceProvider)->disconnect();
        }
        service.releaseStalled();
        router.resetForTests();
        container.reset();
        setAppContainer(nullptr);
        SessionPresence::instance().resetForTests();
    }
    AppRouter& router = AppRouter::instance();
    NavigationRailController* controller = nullptr;
    std::vector<int> selected;
};

TEST_F(RailControllerTest, SignOutEndsTheWholeSessionNotOnlyTheTokens) {
    auto stream = service.onEventStream(kStream);
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, Json::object()));
    std::shared_ptr<SSEService> sse = container->read(sseServiceProvider);
    sse->connect();
    // The stream has to be up first, or the later check for disconnected would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return sse->state() == SSEConnectionState::connected; }));
    int userResets = 0;
    // The probe counts resets of user-scoped values. It refers to userResets, which is declared
    // before it and so outlives it.
    const UserScopedRegistration probe(QStringLiteral("profileProvider"),
                                       [&](ProviderContainer&) { ++userResets; });

    QTest::mouseClick(controller->rail()->entry(QStringLiteral("rail.signOut")), Qt::LeftButton);
    // Going to /login is the last step of a successful sign-out, so the checks that follow see a
    // finished teardown.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/logout"), 1);
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    EXPECT_EQ(sse->state(), SSEConnectionState::disconnected) << "the event stream stops";
    EXPECT_FALSE(sse->lastEventId());
    EXPECT_EQ(userResets, 1) << "the user-scoped values are dropped";
    EXPECT_FALSE(secure->values.contains(auth_keys::token));
    EXPECT_FALSE(secure->values.contains(auth_keys::userId));
}

TEST_F(RailControllerTest, SignOutWithTheServiceDownStillEndsTheSession) {
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(503, {{"error", "down"}}));
    int userResets = 0;
    const UserScopedRegistration probe(QStringLiteral("profileProvider"),
                                       [&](ProviderContainer&) { ++userResets; });
    controller->signOut();
    // On failure signOut() does not navigate itself, so the wait is on the reset. That runs after
    // clearLocalSession(), hence presence and token can be checked straight away.
    ASSERT_TRUE(waitUntil([&] { return userResets == 1; }));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
    EXPECT_FALSE(secure->values.contains(auth_keys::token));
}

TEST_F(RailControllerTest, SubEntriesSelectTheirDestinationAndSubPage) {
    // Tapping messages reports destination 2 to the scaffold and also stores sub-index 2; the two
    // numbers are equal here but come from different places.
    controller->rail()->entry(QStringLiteral("nav.phone.messages"))->tap();
    EXPECT_EQ(selected, std::vector<int>{2});
    EXPECT_EQ(container->read(sidebarStateProvider).phoneSubIndex, 2);
    controller->rail()->entry(QStringLiteral("nav.profile.plan"))->tap();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile?tab=1"));
    EXPECT_EQ(container->read(sidebarStateProvider).profileSubIndex, 1);
    controller->rail()->entry(QStringLiteral("rail.settings"))->tap();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
    // The two entries are the profile page, which go() put in place of the stack, and settings
    // pushed on top.
    EXPECT_EQ(router.stack().size(), 2u) << "settings is pushed";
}

TEST_F(RailControllerTest, TheUserBlockFollowsTheProfileAndTheFlagNarrowsTheRail) {
    EXPECT_FALSE(controller->rail()->state().user) << "nothing while the profile loads";
    container->invalidate(profileProvider);
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(200, {{"name", "Ada"}, {"email", "ada@example.com"}}));
    container->invalidate(profileProvider);
    ASSERT_TRUE(waitUntil([&] { return controller->rail()->state().user.has_value(); }));
    EXPECT_EQ(controller->rail()->state().user->name, QStringLiteral("Ada"));
    // A malformed profile is no profile: the block empties rather than showing half a record.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"name", "Ada"}, {"email", 5}}));
    container->invalidate(profileProvider);
    // The wait is on the provider's error, which sends the profile watch into its branch without
    // data, where the user is removed.
    ASSERT_TRUE(waitUntil([&] { return container->read(profileProvider).hasError(); }));
    EXPECT_FALSE(controller->rail()->state().user);

    // With nothing forced in a wide window the flag decides: false gives the full rail, and one
    // toggle makes it narrow.
    controller->setSizeClass(WindowSizeClass::wide, std::nullopt);
    EXPECT_FALSE(controller->rail()->state().narrow);
    sidebarStateProvider.notifier(*container)->toggleCollapsed();
    EXPECT_TRUE(controller->rail()->state().narrow);
    controller->setSizeClass(WindowSizeClass::medium, true);
    // This second toggle clears the flag again, so the rail is narrow below only because the width
    // was forced to true.
    sidebarStateProvider.notifier(*container)->toggleCollapsed();
    EXPECT_TRUE(controller->rail()->state().narrow) << "medium windows keep the narrow rail";
}

TEST(RailUserTest, ReadsTheProfileFields) {
    const NavigationRailUser u = railUserFromProfile(BasicProfile::fromJson(
        Json{{"name", "Ada"}, {"email", "a@x"}, {"avatar_url", "https://x/a.png"}, {"id", 3}}));
    EXPECT_EQ(u.name, QStringLiteral("Ada"));
    EXPECT_EQ(u.email, QStringLiteral("a@x"));
    EXPECT_EQ(u.avatarAddress, QStringLiteral("https://x/a.png"));
    // A missing name and a null email both read as defaults, so the result equals an untouched
    // user.
    EXPECT_EQ(railUserFromProfile(BasicProfile::fromJson(Json{{"email", nullptr}})), NavigationRailUser{});
}

} // namespace
} // namespace velquin
