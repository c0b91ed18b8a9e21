/*
 * Drives the one shared AppRouter through its public calls and checks the resulting location,
 * stack, route changes and pushed-route results. The router, the post-auth gate and the session
 * presence are process-wide, so the fixture resets them before and after each test and lets a
 * recorder listen in between. Redirects, refreshes and observer calls are checked straight after
 * the call that causes them, while the answer of a pushed route needs a turn of the event loop
 * first.
 */
#include "core/auth/session_presence.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"

#include "tools/testing/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// Keeps copies in order of arrival, so a test can look at a change after the navigation that
// caused it is over.
struct Recorder : RouteObserver {
    std::vector<RouteChange> changes;
    void didChangeRoute(const RouteChange& c) override { changes.push_back(c); }
};

// Results arrive from the event loop.
void settle() {
    QCoreApplication::processEvents();
}

// The router cannot name this type, so it can only carry it inside the QVariant.
struct Args {
    QString a;
    QString b;
};

class AppRouterTest : public ::testing::Test {
protected:
    // The recorder joins last, so nothing the resets cause ends up in its list.
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        // Reads the member at each call, so a test changes the window width by assigning to width.
        router.setWindowWidthSource([this] { return width; });
        router.addObserver(&recorder);
    }
    void TearDown() override {
        // The router outlives the fixture and must not keep a pointer to its recorder. Leaving
        // before the resets also keeps their effects out of the list.
        router.removeObserver(&recorder);
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
    }
    AppRouter& router = AppRouter::instance();
    Recorder recorder;
    double width = 1200;
};

TEST_F(AppRouterTest, RedirectsRunGlobalFirstThenPerRoute) {
    // An expected value equal to location means that no redirect applies.
    struct Row {
        const char* location;
        QVariant extra;
        double width;
        const char* expected;
    };
    // The same location is listed with different extras, queries or widths to show what decides.
    // "/verify" stays only with its string, and a map with a challenge token is enough for
    // "/mfa-verify" even though has_passkey is a string. The "/sms" rows differ only in width: 700
    // moves the number into the query of "/phone", still encoded as %2B, and 500 leaves the
    // location alone.
    const Row rows[] = {
        {"/verify", QVariant(), 1200, "/splash"},
        {"/verify", QStringLiteral("a@b.c"), 1200, "/verify"},
        {"/reset-password", QVariant(), 1200, "/forgot-password"},
        {"/device-challenge", QStringLiteral("wrong type"), 1200, "/splash"},
        {"/mfa-verify",
         QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("t")},
                     {QStringLiteral("has_passkey"), QStringLiteral("yes")}},
         1200, "/mfa-verify"},
        {"/mfa-verify", QVariantMap{}, 1200, "/splash"},
        {"/permissions", QVariant(), 1200, "/onboarding/outcomes"},
        {"/mcp-servers", QVariant(), 1200, "/settings/integrations"},
        {"/onboarding/start?capability=sms", QVariant(), 1200, "/onboarding/start?capability=sms"},
        {"/onboarding/start", QVariant(), 1200, "/onboarding/outcomes"},
        {"/onboarding/start?capability=fax", QVariant(), 1200, "/onboarding/outcomes"},
        {"/build/live_call_notes", QVariant(), 1200, "/build/calling?notes=1"},
        {"/sms/%2B4915112345", QVariant(), 700, "/phone?sms=%2B4915112345"},
        {"/sms/%2B4915112345", QVariant(), 500, "/sms/%2B4915112345"},
        {"/contacts/edit", QVariant(), 1200, "/phone"},
        {"/job-templates/edit/42", QVariant(), 1200, "/job-templates/edit/42"},
        {"/", QVariant(), 1200, "/splash"},
    };
    for (const Row& r : rows) {
        // Set before go, which asks for the width while it works out the redirects.
        width = r.width;
        router.go(QString::fromLatin1(r.location), r.extra);
        EXPECT_EQ(router.currentLocation(), QString::fromLatin1(r.expected)) << r.location;
        // The error page keeps the location that was asked for, so a row expecting no redirect
        // would pass the check above even if no route matched.
        EXPECT_FALSE(router.top()->isError) << r.location;
    }
    // Narrow again, since at 700 this location turns into "/phone". The path parameter comes out
    // decoded, %2B as "+", while the location keeps the encoded form.
    width = 500;
    router.go(QStringLiteral("/sms/%2B4915112345"));
    EXPECT_EQ(router.top()->state.pathParameter(QStringLiteral("phone")), QStringLiteral("+4915112345"));
}

TEST_F(AppRouterTest, SignedOutUsersLandOnSignInAndUnknownLocationsOnTheErrorPage) {
    SessionPresence::instance().set(false);
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login"));
    router.go(QStringLiteral("/signup"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/signup"));
    router.go(QStringLiteral("/no/such/place"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login")); // the global redirect comes first
    SessionPresence::instance().set(true);
    router.go(QStringLiteral("/no/such/place"));
    EXPECT_TRUE(router.top()->isError);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/no/such/place"));
}

TEST_F(AppRouterTest, RefreshFollowsTheGateAndThePresence) {
    SessionPresence::instance().set(true);
    router.go(QStringLiteral("/dashboard"));
    // No navigation follows: setting the gate moves the router by itself, before set returns.
    PostAuthGate::instance().set(PostAuthDestination::legalConsent);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/legal/consent"));
    PostAuthGate::instance().clear();
    router.go(QStringLiteral("/settings"));
    SessionPresence::instance().set(false);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/login"));
    // Stops the test here when nothing was recorded, as back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.changes.empty());
    EXPECT_EQ(recorder.changes.back().kind, RouteChange::Kind::refresh);
    EXPECT_EQ(recorder.changes.back().previousLocation, QStringLiteral("/settings"));
}

TEST_F(AppRouterTest, ExtrasReachTheRouteUnchanged) {
    const QVariant extra = QVariant::fromValue(Args{QStringLiteral("x"), QStringLiteral("y")});
    router.go(QStringLiteral("/login"), extra);
    EXPECT_EQ(router.currentExtra().value<Args>().a, QStringLiteral("x"));
    EXPECT_EQ(router.currentRoutePattern(), QStringLiteral("/login"));
    // The pattern names the route and the parameter holds the decoded value: "j%201" gives
    // "/job/:id" and "j 1".
    router.go(QStringLiteral("/job/j%201"));
    EXPECT_EQ(router.currentRoutePattern(), QStringLiteral("/job/:id"));
    EXPECT_EQ(router.top()->state.pathParameter(QStringLiteral("id")), QStringLiteral("j 1"));
}

TEST_F(AppRouterTest, PushPopRemoveAndPopGuards) {
    router.go(QStringLiteral("/settings"));
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.pop());
    // The id stays valid for removeRoute while another route lies on top.
    const quint64 first = router.push(QStringLiteral("/settings/security"));
    router.push(QStringLiteral("/settings/passkeys"));
    EXPECT_TRUE(router.canPop());
    EXPECT_FALSE(router.removeRoute(router.top()->id)); // the top is popped, not removed
    EXPECT_TRUE(router.removeRoute(first));
    // One entry from go and two pushes make three, less the one removed from the middle.
    EXPECT_EQ(router.stack().size(), 2u);
    // Captured by reference, so the one guard first refuses the pop and then lets it through.
    bool allow = false;
    router.setPopGuard(router.top()->id, [&] { return allow; });
    EXPECT_FALSE(router.pop());
    allow = true;
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));
}

TEST_F(AppRouterTest, PushForResultAlwaysCompletes) {
    router.go(QStringLiteral("/settings"));
    // The outer optional is empty until the coroutine resumes; the inner one is empty when the
    // route ended without a bool.
    std::optional<std::optional<bool>> answer;
    // The coroutine reads its captures through this closure, so ask has to outlive the tasks it
    // starts.
    auto ask = [&]() -> QCoro::Task<void> {
        answer = co_await pushRouteForResult<bool>(router, QStringLiteral("/legal/recording-responsibility"));
    };
    // The task runs at once up to its co_await, so the route is already pushed on the next line.
    auto task = ask();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/legal/recording-responsibility"));
    EXPECT_FALSE(answer);
    router.pop(true);
    settle();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::optional<bool>(true));

    answer.reset();
    auto left = ask();
    // Leaves the pushed route without popping it: the wait still ends, with an empty inner
    // optional.
    router.go(QStringLiteral("/build"));
    settle();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);

    answer.reset();
    auto mistyped = ask();
    // QVariant could convert this string to true, but an answer of another type counts as none.
    router.pop(QStringLiteral("yes"));
    settle();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);

    // A refresh that keeps the location keeps the pending answer.
    answer.reset();
    SessionPresence::instance().set(true);
    auto kept = ask();
    PostAuthGate::instance().set(PostAuthDestination::home);
    SessionPresence::instance().set(std::nullopt);
    settle();
    EXPECT_FALSE(answer);
    router.pop(false);
    settle();
    ASSERT_TRUE(answer);
    // Compared with a held false, because an empty inner optional would mean no answer at all.
    EXPECT_EQ(*answer, std::optional<bool>(false));
}

TEST_F(AppRouterTest, ResultsArriveAfterObserversAndOutsidePop) {
    router.go(QStringLiteral("/settings"));
    // True only while pop runs. The coroutine copies it on resuming, which shows whether it was
    // resumed from within pop.
    bool insidePop = false;
    std::optional<bool> answer;
    bool answeredInsidePop = false;
    auto ask = [&]() -> QCoro::Task<void> {
        answer = co_await pushRouteForResult<bool>(router, QStringLiteral("/legal/job-calling"));
        answeredInsidePop = insidePop;
        // The caller navigates on with its answer.
        router.go(QStringLiteral("/jobs"));
    };
    auto task = ask();
    // Drops the changes of the go and the push, so the pop is at index 0.
    recorder.changes.clear();
    insidePop = true;
    EXPECT_TRUE(router.pop(true));
    insidePop = false;
    EXPECT_FALSE(answer); // not yet: pop has only just returned
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].kind, RouteChange::Kind::pop);
    settle();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    EXPECT_FALSE(answeredInsidePop);
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[1].kind, RouteChange::Kind::go);
    // The pop had already finished, so the caller's go starts from "/settings" and not from the
    // popped route.
    EXPECT_EQ(recorder.changes[1].previousLocation, QStringLiteral("/settings"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/jobs"));
}

TEST_F(AppRouterTest, NestedNavigationsSettleBeforeLocationSignalsInOrder) {
    // An observer that redirects on its own, and a stack listener that does too.
    struct Redirector : RouteObserver {
        // A local struct cannot reach the fixture's members, so it is handed the router.
        AppRouter* router = nullptr;
        void didChangeRoute(const RouteChange& c) override {
            if (c.location == QLatin1String("/settings"))
                router->push(QStringLiteral("/settings/security"));
        }
    } redirector;
    redirector.router = &router;
    router.addObserver(&redirector);
    // The chain is go to "/settings", the observer's push of "/settings/security", then this push
    // of "/settings/passkeys". Neither condition matches that last location, which ends it.
    auto onStack = QObject::connect(&router, &AppRouter::stackChanged, &router, [this] {
        if (router.currentLocation() == QLatin1String("/settings/security"))
            router.push(QStringLiteral("/settings/passkeys"));
    });
    std::vector<std::pair<QString, QString>> signals_; // signalled location, current at that moment
    auto onLocation =
        QObject::connect(&router, &AppRouter::locationChanged, &router, [&](const QString& location) {
            signals_.emplace_back(location, router.currentLocation());
        });
    router.go(QStringLiteral("/settings"));
    // The router outlives this test, while the lambda's list and the redirector are locals, so all
    // must be detached before they go.
    QObject::disconnect(onStack);
    QObject::disconnect(onLocation);
    router.removeObserver(&redirector);

    const QString settled = QStringLiteral("/settings/passkeys");
    // One signal for each navigation, oldest first, yet each is sent when the router already
    // stands at the last location.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("/settings"), settled},
        {QStringLiteral("/settings/security"), settled},
        {settled, settled},
    };
    EXPECT_EQ(signals_, expected);
    ASSERT_EQ(recorder.changes.size(), 3u);
    EXPECT_EQ(recorder.changes[0].location, QStringLiteral("/settings"));
    EXPECT_EQ(recorder.changes[1].previousLocation, QStringLiteral("/settings"));
    EXPECT_EQ(recorder.changes[2].previousLocation, QStringLiteral("/settings/security"));
    EXPECT_EQ(router.stack().size(), 3u);
}

TEST_F(AppRouterTest, AWidthSourceGoesWithItsOwner) {
    double seen = 0;
    auto* owner = new QObject;
    router.setWindowWidthSource(
        [&seen] {
            seen = 700;
            return 700.0;
        },
        owner);
    router.go(QStringLiteral("/sms/%2B4915112345"));
    EXPECT_EQ(seen, 700);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/phone?sms=%2B4915112345"));
    // With seen back at 0, the check below shows that the function is no longer called, not just
    // that its result is ignored.
    delete owner;
    seen = 0;
    // No width once the owner is gone: the narrow-window rule does not apply.
    router.go(QStringLiteral("/sms/%2B4915112345"));
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/sms/%2B4915112345"));
}

TEST_F(AppRouterTest, RouteSourceFeedsTheNavigationTracing) {
    RouteSource source = router.routeSource();
    int calls = 0;
    auto stop = source.listen([&] { ++calls; });
    router.go(QStringLiteral("/job/42"));
    // Tracing gets the pattern, so "/job/42" and other ids share one name.
    EXPECT_EQ(source.currentFullPath(), QStringLiteral("/job/:id"));
    EXPECT_EQ(calls, 1);
    // Ends only this listener; the recorder still hears of the next navigation.
    stop();
    router.go(QStringLiteral("/jobs"));
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(recorder.changes.empty());
    EXPECT_EQ(recorder.changes.back().pattern, QStringLiteral("/jobs"));
}

TEST_F(AppRouterTest, MoreThanFiveRedirectsEndOnTheErrorPage) {
    // "/chat" and "/jobs" sending to each other form a loop.
    auto toJobs = [](const RouteState&) { return std::optional<QString>(QStringLiteral("/jobs")); };
    auto toChat = [](const RouteState&) { return std::optional<QString>(QStringLiteral("/chat")); };
    // The redirects replaced here outlast the test, so the old ones are kept to be put back at the
    // end.
    RouteRedirect oldChat = replaceRouteRedirectForTests(QStringLiteral("/chat"), toJobs);
    RouteRedirect oldJobs = replaceRouteRedirectForTests(QStringLiteral("/jobs"), toChat);
    router.go(QStringLiteral("/chat"));
    EXPECT_TRUE(router.top()->isError);
    // Five hops are still fine: a chain that stops at the fifth.
    int hops = 0;
    // From "/chat" the hops are jobs, chat, jobs, chat, jobs. This function runs at the first,
    // third and fifth, and the third run, with hops at 3, returns nothing and stays on "/jobs".
    replaceRouteRedirectForTests(QStringLiteral("/jobs"), [&](const RouteState&) -> std::optional<QString> {
        return ++hops < 3 ? std::optional<QString>(QStringLiteral("/chat")) : std::nullopt;
    });
    router.go(QStringLiteral("/chat"));
    EXPECT_FALSE(router.top()->isError);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/jobs"));
    // Also takes the lambda that refers to the local hops out of the route table before that
    // variable goes.
    replaceRouteRedirectForTests(QStringLiteral("/chat"), oldChat);
    replaceRouteRedirectForTests(QStringLiteral("/jobs"), oldJobs);
    EXPECT_FALSE(bindRouteBuilder(QStringLiteral("/nowhere"), nullptr));
}

} // namespace
