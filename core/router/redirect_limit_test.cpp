/*
 * Drives the router through redirect chains of a chosen length to pin down where the limit falls.
 * Each case replaces the redirects of two routes with closures that share one counter, navigates
 * once and looks at the top entry; the fixture puts the old redirects back afterwards.
 */
#include "core/auth/session_presence.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// "/chat" and "/jobs" send to each other for exactly `hops` redirects, then
// stay: the chain ends on "/chat" or "/jobs" or on the error page.
struct ChainCase {
    int hops;
    bool error;
    const char* location;
};

class RedirectLimitTest : public ::testing::TestWithParam<ChainCase> {
protected:
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
    }
    void TearDown() override {
        // Restored before anything else, because the test's closures refer to a counter local to
        // the test body, which is gone by now.
        replaceRouteRedirectForTests(QStringLiteral("/chat"), oldChat);
        replaceRouteRedirectForTests(QStringLiteral("/jobs"), oldJobs);
        router.resetForTests();
    }
    AppRouter& router = AppRouter::instance();
    RouteRedirect oldChat;
    RouteRedirect oldJobs;
};

TEST_P(RedirectLimitTest, TheSixthRedirectInARowEndsOnTheErrorPage) {
    int taken = 0;
    const int hops = GetParam().hops;
    auto to = [&taken, hops](const char* target) {
        return [&taken, hops, target](const RouteState&) -> std::optional<QString> {
            if (taken >= hops) {
                return std::nullopt;
            }
            ++taken;
            return QString::fromLatin1(target);
        };
    };
    oldChat = replaceRouteRedirectForTests(QStringLiteral("/chat"), to("/jobs"));
    oldJobs = replaceRouteRedirectForTests(QStringLiteral("/jobs"), to("/chat"));
    router.go(QStringLiteral("/chat"));
    ASSERT_NE(router.top(), nullptr);
    EXPECT_EQ(router.top()->isError, GetParam().error);
    if (!GetParam().error) {
        EXPECT_EQ(router.currentLocation(), QString::fromLatin1(GetParam().location));
    }
}

// With a limit of 5, four hops from /chat end on /chat and five on /jobs; the sixth redirect is
// refused, so 6 and 7 both give the error page and leave location unused.
INSTANTIATE_TEST_SUITE_P(Chains, RedirectLimitTest,
                         ::testing::Values(ChainCase{0, false, "/chat"}, ChainCase{4, false, "/chat"},
                                           ChainCase{5, false, "/jobs"}, ChainCase{6, true, ""},
                                           ChainCase{7, true, ""}));

} // namespace
