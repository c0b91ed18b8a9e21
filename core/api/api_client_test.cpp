/*
 * Drives ApiClient against a scripted fake service and checks which requests go out, which failure
 * comes back and what happens to the session and the route. A test typically signs in by filling
 * the stores, scripts answers per method and path, makes a call and reads the recorded requests.
 * Many cases turn on the 401 loop: one resend at once, then a token refresh, then further
 * attempts. Session presence, post-sign-in gate, router and client version are process-wide, so
 * the fixture resets them before each test. The closing tests cover plain string helpers and need
 * no fixture.
 */
#include "core/api/api_client.h"

#include "core/api/client_version.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

#include <algorithm>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// The refresh token is derived from the access token, so "tok-2" comes with "r-tok-2". There is no
// scope member; a test that needs one adds it to the result.
Json tokenAnswer(const std::string& access, qint64 tokenVersion = 1) {
    return {{"access_token", access},
            {"refresh_token", "r-" + access},
            {"user_id", "u1"},
            {"expires_in", 900},
            {"token_version", tokenVersion}};
}

class ApiClientTest : public velquin::testing::ServiceTest {
protected:
    // The container has to exist before it is published as the app's container. The singletons
    // keep their values from one test to the next, so a route or pending gate left by an earlier
    // test could otherwise satisfy an expectation here.
    void SetUp() override {
        // Waits of the 401 loop pass at once; the refresh's time-out never does.
        clock.setAutoAdvance(true, 5000);
        createContainer();
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
        ClientVersion::set(std::nullopt);
    }
    // The global holds a plain pointer to the fixture's container, so it is cleared before the
    // fixture is destroyed. Clearing it again after a test has already done so is harmless.
    void TearDown() override {
        setAppContainer(nullptr);
        ClientVersion::set(std::nullopt);
    }

    // Writes the stores directly, with no login request for the fake service to count. The tokens
    // go to the secure store and the token version to the preferences. SessionPresence is not set
    // here; a test that depends on it sets it itself.
    void signIn(const QString& token, qint64 tokenVersion = 1) {
        secure->values.insert(auth_keys::token, token);
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, tokenVersion);
    }

    ApiClient& api() { return *container->read(apiClientProvider); }

    // The waits scheduled besides every request's own connect and first-byte
    // bounds (which a 30 s refresh bound shares its length with).
    std::vector<qint64> waitsBesideRequestBounds() const {
        std::vector<qint64> out;
        for (const qint64 d : clock.scheduledDelays()) {
            // The filter goes by length alone: recorded delays of 30000, 500, 30000 and 1000 ms
            // leave {500, 1000}, and a wait of exactly the request bound's length would vanish
            // too.
            if (d != http::kServiceRequestTimeoutMs) {
                out.push_back(d);
            }
        }
        return out;
    }

    // Returns the failure by value so that a test can go on inspecting it. If the request
    // succeeds, the test is marked as failed and a placeholder of kind Unknown is returned, which
    // lets the caller's remaining checks run. An exception of another type is not caught here.
    http::HttpFailure expectFailure(QCoro::Task<http::Response>&& task) {
        try {
            run(std::move(task));
        } catch (const http::HttpFailure& f) {
            return f;
        }
        ADD_FAILURE() << "request did not fail";
        return http::HttpFailure(http::Request{}, std::nullopt, http::FailureKind::Unknown, QString());
    }
};

TEST_F(ApiClientTest, AServerThatAcceptsAndNeverAnswersFailsAfterThirtySeconds) {
    signIn(QStringLiteral("t1"));
    ScriptedResponse stalled = ScriptedResponse::json(200, Json::object());
    stalled.stall = true;
    service.on("GET", "/api/v1/me/profile", stalled);
    std::optional<http::HttpFailure> failure;
    // The request runs as a coroutine beside the test body, because the test itself has to move
    // the clock while the request is pending. The lambda is kept in a variable since the coroutine
    // reaches its captures through it after each suspension.
    auto send = [&]() -> QCoro::Task<void> {
        try {
            co_await api().get(QStringLiteral("/me/profile"));
        } catch (const http::HttpFailure& f) {
            failure = f;
        }
    };
    auto task = send();
    // Sent, and its first-byte bound armed (the second bound of the request).
    const auto bounds = [&] {
        const auto& d = clock.scheduledDelays();
        return std::count(d.begin(), d.end(), http::kServiceRequestTimeoutMs);
    };
    // Both conditions must hold before the clock moves. A bound armed only after the first advance
    // would count from that later time, and the single millisecond below would not reach its end.
    ASSERT_TRUE(velquin::testing::waitUntil(
        [&] { return service.count("GET", "/api/v1/me/profile") == 1 && bounds() >= 2; }));
    // Stops one millisecond short of the bound, at 29999 of 30000 ms, and lets pending events run,
    // so a bound that fires early would show. The next millisecond must then bring the failure.
    clock.advance(http::kServiceRequestTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure.has_value());
    clock.advance(1);
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind(), http::FailureKind::Timeout);
    // The receive phase tells this case from a failed connect: the service had accepted the
    // request and only the answer was missing.
    EXPECT_EQ(failure->timeoutPhase(), http::TimeoutPhase::receive);
    // The fake service still holds the stalled answer, so it is let go before the test ends.
    service.releaseStalled();
}

TEST_F(ApiClientTest, NothingIsSentWithoutAToken) {
    // The second path shows that lying under /auth does not exempt a request from needing a token.
    // The failure is a Cancel without a response, because the request ends before anything reaches
    // the service; the count at the end confirms this for the missing and the empty token alike.
    for (const QString& path : {QStringLiteral("/me/jobs"), QStringLiteral("/auth/api-keys")}) {
        const auto f = expectFailure(api().get(path));
        EXPECT_EQ(f.message(), QStringLiteral("No auth token available"));
        EXPECT_EQ(f.kind(), http::FailureKind::Cancel);
        EXPECT_FALSE(f.response().has_value());
    }
    secure->values.insert(auth_keys::token, QString());
    EXPECT_EQ(expectFailure(api().post(QStringLiteral("/me/jobs"))).message(),
              QStringLiteral("No auth token available"))
        << "an empty stored token counts as none";
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ApiClientTest, EveryRequestCarriesTheClientHeaders) {
    signIn(QStringLiteral("tok-1"));
    ClientVersion::set(clientVersionHeaderValue(QStringLiteral("1.0.5"), QStringLiteral("173")));
    // The empty middle part of the locale leaves no gap in the tag: "pt", nothing and "BR" are
    // sent as "pt-BR", in both language headers.
    localeProvider.set(*container, AppLocaleState{.explicitLocale = AppLocale{
                                                      QStringLiteral("pt"), {}, QStringLiteral("BR")}});
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"id", "u1"}}));

    const http::Response r = run(api().get(QStringLiteral("/me/profile")));
    EXPECT_EQ(jsonMember(r.body, "id"), "u1");
    const auto sent = service.requests("GET", "/api/v1/me/profile");
    // An ASSERT rather than an EXPECT, since the lines below index the first element and would
    // read past an empty list.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].header("accept-language"), "pt-BR");
    EXPECT_EQ(sent[0].header("x-app-locale"), "pt-BR");
    EXPECT_EQ(sent[0].header("x-client-platform"), "windows");
    EXPECT_EQ(sent[0].header("x-velquin-client-version"), "1.0.5+173");
    // A missing header becomes an empty string, which the pattern rejects, so absence shows up as
    // a failed expectation. The ids differ per request, so only their length and lower-case hex
    // form are checked.
    const QString traceparent = QString::fromStdString(sent[0].header("traceparent").value_or(""));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^00-[0-9a-f]{32}-[0-9a-f]{16}-01$")).match(traceparent).hasMatch())
        << traceparent.toStdString();
}

// The 401 loop first sends the request again as it is. Here the second scripted answer is a 200,
// so the loop ends after two sends, before any refresh and without a scheduled wait.
TEST_F(ApiClientTest, AFirstRetryThatSucceedsCostsNoRefresh) {
    signIn(QStringLiteral("tok-1"));
    service.onSequence(
        "GET", "/api/v1/me/jobs",
        {ScriptedResponse::json(401, {{"error", "expired"}}), ScriptedResponse::json(200, Json::array())});
    const http::Response r = run(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs"), 2);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 0);
    EXPECT_TRUE(waitsBesideRequestBounds().empty());
}

// A job creation spends money: its sends are counted by the job journal, so
// the client refreshes the session on a 401 but never sends it again itself.
TEST_F(ApiClientTest, AJobCreationRefusedWith401IsRefreshedForButNotResent) {
    signIn(QStringLiteral("tok-1"));
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(200, tokenAnswer("tok-2")));
    // One scripted answer per call: the first call gets a 401 and triggers the refresh, the second
    // gets a 401 and finds the refresh result cached, the third gets the 201. An automatic resend
    // would consume the answers early and break the counts below.
    service.onSequence("POST", "/api/v1/me/jobs",
                       {ScriptedResponse::json(401, {{"error", "expired"}}), ScriptedResponse::json(401, {}),
                        ScriptedResponse::json(201, {{"job_id", "j1"}})});
    const Json body{{"request_id", "01890a5d-ac96-774b-bcce-b302099a8057"}, {"name", "n"}};
    // Both overloads are covered, the one taking finished text and the one taking a Json value,
    // since each must keep the rule of one send per call.
    const std::vector<std::function<QCoro::Task<Json>()>> sends = {
        [&] { return api().createJob(QByteArray::fromStdString(body.dump())); },
        [&] { return api().createJob(body); },
    };
    for (const auto& send : sends) {
        // The try block is written out because createJob returns Json, while expectFailure takes a
        // task that yields a Response.
        try {
            run(send());
            ADD_FAILURE() << "the 401 was not passed on";
        } catch (const http::HttpFailure& f) {
            EXPECT_EQ(f.statusCode(), 401);
        }
    }
    EXPECT_EQ(service.count("POST", "/api/v1/me/jobs"), 2) << "one send per call";
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1)
        << "the second refresh comes from the 30 s cache";
    // Calling the text overload again stands for the caller's own next attempt. It takes the third
    // scripted answer and returns the decoded body itself.
    EXPECT_EQ(run(sends[0]()), Json({{"job_id", "j1"}}));
    const auto sent = service.requests("POST", "/api/v1/me/jobs");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[2].header("authorization"), "Bearer tok-2") << "the caller's next attempt is authorised";
    EXPECT_EQ(sent[0].body, body.dump()) << "the given text as it is";
}

// The service answers 401 to every send, whatever the token, so the loop runs to its end: one
// request plus four attempts makes five. The refresh itself succeeds, and a token that is still
// refused after it does not sign the user out.
TEST_F(ApiClientTest, FourFailedRetriesRefreshOnceThenKeepTheSession) {
    signIn(QStringLiteral("tok-1"));
    service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(401, {{"error", "expired"}}));
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(200, tokenAnswer("tok-2")));

    const auto f = expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(f.statusCode(), 401);
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs"), 5) << "the request and four attempts";
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1) << "later refreshes come from the 30 s cache";
    EXPECT_EQ(waitsBesideRequestBounds(), (std::vector<qint64>{500, 1000})) << "the loop's waits";
    const auto sent = service.requests("GET", "/api/v1/me/jobs");
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[4].header("authorization"), "Bearer tok-2")
        << "retries carry the token stored at that moment";
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-2")) << "the session stays";
    // Compared with false and not with true, because signIn leaves the presence unset and an unset
    // value is fine here; only a recorded sign-out would be wrong.
    EXPECT_NE(SessionPresence::instance().present(), std::optional<bool>(false));
    // The loop's own marker must not remain on the request that the failure hands to the caller.
    EXPECT_FALSE(f.request().extras.contains(ApiClient::backoffExtra));
}

// A caller can keep the client through an await after its container went
// (a page closed mid-request); the 401 loop then ends without reaching it.
TEST_F(ApiClientTest, A401LoopThatOutlivesItsContainerEndsWithoutIt) {
    signIn(QStringLiteral("tok-1"));
    service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(401, {{"error", "expired"}}));
    ScriptedResponse held = ScriptedResponse::json(200, tokenAnswer("tok-2"));
    // Holding back the refresh answer suspends the loop at a known point, so the container can be
    // removed while the loop is waiting.
    held.stall = true;
    service.on("POST", "/api/v1/auth/refresh", held);
    // This shared pointer keeps the client alive once the container is gone; without it the reset
    // below could destroy the client in the middle of its request.
    std::shared_ptr<ApiClient> client = container->read(apiClientProvider);
    std::optional<http::HttpFailure> failure;
    auto send = [&]() -> QCoro::Task<void> {
        try {
            co_await client->get(QStringLiteral("/me/jobs"));
        } catch (const http::HttpFailure& f) {
            failure = f;
        }
    };
    auto task = send();
    ASSERT_TRUE(
        velquin::testing::waitUntil([&] { return service.count("POST", "/api/v1/auth/refresh") == 1; }));
    // The global pointer is cleared before the container is destroyed, so nothing can look up a
    // dead container in between. Only then is the refresh answer released, which makes the loop
    // resume with its container already gone.
    setAppContainer(nullptr);
    container.reset();
    service.releaseStalled();
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->statusCode(), 401);
    EXPECT_FALSE(failure->request().extras.contains(ApiClient::backoffExtra));
    // The two sends are the request and the immediate retry, both made before the refresh. The
    // caller still gets the original 401 and not an error about the missing container.
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs"), 2) << "no attempt after the container went";
    client.reset();
}

// The loop goes on only while the answer is a 401, so the 404 on the first retry ends it after two
// sends. A failure that comes out of a retry keeps the client's own message, whereas one from a
// first send takes the body's error text, as the next test shows.
TEST_F(ApiClientTest, AFailureOtherThan401EndsTheLoopWithTheClientsOwnMessage) {
    signIn(QStringLiteral("tok-1"));
    service.onSequence("GET", "/api/v1/me/jobs/j1",
                       {ScriptedResponse::json(401, {{"error", "expired"}}),
                        ScriptedResponse::json(404, {{"error", "Job not found"}})});
    const auto f = expectFailure(api().get(QStringLiteral("/me/jobs/j1")));
    EXPECT_EQ(f.statusCode(), 404);
    EXPECT_NE(f.message(), QStringLiteral("Job not found"));
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs/j1"), 2);
}

TEST_F(ApiClientTest, TheBodysErrorTextBecomesTheMessage) {
    signIn(QStringLiteral("tok-1"));
    service.on("POST", "/api/v1/me/jobs",
               ScriptedResponse::json(500, {{"error", "Server exploded"}, {"code", "x"}}));
    // The error member here is a number. Only a string can become the message, so the failure
    // falls back to the client's text with the status code.
    service.on("POST", "/api/v1/me/other", ScriptedResponse::json(500, {{"error", 42}}));
    EXPECT_EQ(expectFailure(api().post(QStringLiteral("/me/jobs"))).message(),
              QStringLiteral("Server exploded"));
    const auto f = expectFailure(api().post(QStringLiteral("/me/other")));
    EXPECT_EQ(f.message(), QStringLiteral("The request failed with status code 500."));
}

TEST_F(ApiClientTest, DeviceLimitHoldsOnDeviceManagementUnlessSignedOut) {
    signIn(QStringLiteral("tok-1"));
    service.on(
        "GET", "/api/v1/me/jobs",
        ScriptedResponse::json(403, {{"code", "device_limit_exceeded"}, {"error", "Too many devices"}}));

    // First pass, with a session present: the refusal moves the route and also leaves a pending
    // destination in the gate, which holds the user on that screen.
    SessionPresence::instance().set(true);
    auto f = expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_NE(f.message(), QStringLiteral("Too many devices")) << "a routing 403 keeps the client's message";
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/device-management"));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::deviceManagement);

    // Gate and route go back to their starting values, or the second pass would find what the
    // first one left. With presence set to false the route still changes, but no pending
    // destination is recorded.
    PostAuthGate::instance().clear();
    AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
    SessionPresence::instance().set(false);
    expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/device-management"));
    EXPECT_FALSE(PostAuthGate::instance().pending().has_value());
}

TEST_F(ApiClientTest, ARefreshToADeviceManagementScopeEndsThe401LoopThere) {
    signIn(QStringLiteral("tok-1"));
    SessionPresence::instance().set(true);
    Json limited = tokenAnswer("tok-2");
    // The refresh succeeds but yields a token limited to device management. Another attempt at the
    // jobs list would be pointless, so the loop stops there: the request, the immediate retry, one
    // refresh and no third send.
    limited["scope"] = "device_mgmt_only";
    service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(401, {{"error", "expired"}}));
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(200, limited));
    const auto f = expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(f.statusCode(), 401);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1);
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs"), 2)
        << "the loop ends at the refresh that changed the scope";
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/device-management"));
    EXPECT_EQ(PostAuthGate::instance().pending(), PostAuthDestination::deviceManagement);
    EXPECT_FALSE(f.request().extras.contains(ApiClient::backoffExtra));
}

// Both answers carry the same code and differ only in status. The 400 must leave the route alone;
// the 403 leads to the login screen, with the reason passed as the route's extra in integer form.
TEST_F(ApiClientTest, RecentAuthenticationIsAskedOnlyByA403) {
    signIn(QStringLiteral("tok-1"));
    AppRouter::instance().setCurrent(QStringLiteral("/settings/security"),
                                     QStringLiteral("/settings/security"));
    service.on("GET", "/api/v1/me/a", ScriptedResponse::json(400, {{"code", "recent_auth_required"}}));
    expectFailure(api().get(QStringLiteral("/me/a")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/settings/security"));
    service.on("GET", "/api/v1/me/b", ScriptedResponse::json(403, {{"code", "recent_auth_required"}}));
    expectFailure(api().get(QStringLiteral("/me/b")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
    EXPECT_EQ(AppRouter::instance().currentExtra().toInt(),
              static_cast<int>(LoginReason::recentAuthentication));
}

TEST_F(ApiClientTest, PendingDeletionOpensTheDeletionScreenWithTheStatus) {
    signIn(QStringLiteral("tok-1"));
    service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(403, {{"code", "account_pending_deletion"}}));
    service.on("GET", "/api/v1/auth/account/deletion-status",
               ScriptedResponse::json(
                   200, {{"scheduled_for", "2027-01-01T00:00:00Z"}, {"requested_at", "2026-12-01"}}));
    // The 403 makes the client fetch the deletion status by itself, with the stored token, before
    // it opens the screen. The fields of that answer travel as the route's extra.
    expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/account-deletion"));
    const QVariantMap extra = AppRouter::instance().currentExtra().toMap();
    EXPECT_EQ(extra.value(QStringLiteral("scheduled_for")).toString(),
              QStringLiteral("2027-01-01T00:00:00Z"));
    EXPECT_EQ(extra.value(QStringLiteral("requested_at")).toString(), QStringLiteral("2026-12-01"));
    const auto status = service.requests("GET", "/api/v1/auth/account/deletion-status");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].header("authorization"), "Bearer tok-1");

    // Now the status request fails. The screen must open all the same, only without a date, so the
    // lookup yields an empty string. The route is set back to /home first, to show that the second
    // refusal does the moving.
    service.on("GET", "/api/v1/auth/account/deletion-status", ScriptedResponse::json(500, Json::object()));
    AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
    expectFailure(api().get(QStringLiteral("/me/jobs")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/account-deletion"));
    EXPECT_EQ(AppRouter::instance().currentExtra().toMap().value(QStringLiteral("scheduled_for")).toString(),
              QString());
}

TEST_F(ApiClientTest, TokenVersionAboveTheStoredOneForcesSignOut) {
    struct Case {
        qint64 stored;
        std::string header;
        bool signsOut;
    };
    // Only a header number above a known stored version signs out: 5 against 4 does, 5 against 5
    // or 7 does not. A stored 0 counts as no known version, so 5 against 0 is ignored, as is a
    // header that is not a number.
    const Case cases[] = {
        {4, "5", true}, {0, "5", false}, {5, "5", false}, {7, "5", false}, {4, "abc", false}};
    for (const Case& c : cases) {
        // Signing in anew each time matters, because the first case ends by removing the token and
        // without one the next request would not be sent.
        signIn(QStringLiteral("tok-1"), c.stored);
        SessionPresence::instance().set(true);
        AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
        ScriptedResponse ok = ScriptedResponse::json(200, Json::object());
        ok.headers = {{"x-token-version", c.header}};
        service.on("GET", "/api/v1/me/profile", ok);

        const http::Response r = run(api().get(QStringLiteral("/me/profile")));
        EXPECT_EQ(r.statusCode, 200) << "the answer is delivered in every case";
        // The sign-out may finish after the answer has been delivered, so the cases that expect it
        // wait for the presence to change, up to a limit. The other cases are checked straight
        // away.
        if (c.signsOut) {
            velquin::testing::waitUntil([] { return !SessionPresence::instance().present().value_or(true); },
                                        2000);
        }
        const bool signedOut = SessionPresence::instance().present() == std::optional<bool>(false);
        EXPECT_EQ(signedOut, c.signsOut) << "stored " << c.stored << " header " << c.header;
        if (c.signsOut) {
            EXPECT_FALSE(secure->values.contains(auth_keys::token));
            EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
        }
    }
}

// A signed-in read that a redirect takes to another host: whatever that host
// answers is the read's failure, and none of it acts on the session.
TEST_F(ApiClientTest, AnotherHostsAnswerNeverActsOnTheSession) {
    FakeService elsewhere;
    struct Case {
        std::string path;
        ScriptedResponse answer;
        int status;
    };
    // 999 is far above the stored version 4, so this header would force a sign-out if it came from
    // the service itself.
    ScriptedResponse versioned = ScriptedResponse::json(200, Json::object());
    versioned.headers = {{"x-token-version", "999"}};
    const Case cases[] = {
        {"/expired", ScriptedResponse::json(401, {{"error", "expired"}}), 401},
        {"/limit", ScriptedResponse::json(403, {{"code", "device_limit_exceeded"}}), 403},
        {"/deleting", ScriptedResponse::json(403, {{"code", "account_pending_deletion"}}), 403},
        {"/recent", ScriptedResponse::json(403, {{"code", "recent_auth_required"}}), 403},
        {"/version", versioned, 200},
    };
    signIn(QStringLiteral("tok-1"), 4);
    SessionPresence::instance().set(true);
    // A working refresh is scripted on purpose: if the foreign 401 did start one, the stored token
    // would turn into tok-2 and the checks after the loop would notice.
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(200, tokenAnswer("tok-2")));
    for (const Case& c : cases) {
        AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
        ScriptedResponse away = ScriptedResponse::text(302, "");
        // The service's own path only redirects: /api/v1/me/expired leads to /expired on the other
        // host, which then gives the case's answer.
        away.headers = {{"Location", elsewhere.origin() + c.path}};
        service.on("GET", "/api/v1/me" + c.path, away);
        elsewhere.on("GET", c.path, c.answer);
        // Even the case answered with 200 has to fail, since an answer from another origin is not
        // accepted as the result of the read.
        const http::HttpFailure f = expectFailure(api().get(QString::fromStdString("/me" + c.path)));
        EXPECT_TRUE(f.fromOtherOrigin()) << c.path << " (" << c.status << ")";
        EXPECT_EQ(f.statusCode(), 0) << c.path << ": nothing of the answer is kept";
        EXPECT_EQ(elsewhere.count("GET", c.path), 1) << c.path << ": sent once, never retried";
        EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/home")) << c.path;
    }
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 0);
    EXPECT_FALSE(PostAuthGate::instance().pending().has_value());
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
    EXPECT_NE(SessionPresence::instance().present(), std::optional<bool>(false));
    for (const auto& sent : elsewhere.requests()) {
        // The bearer token and the tracing headers belong to the service, so they must be dropped
        // when the redirect leaves its origin.
        for (const char* header : {"authorization", "baggage", "traceparent"}) {
            EXPECT_FALSE(sent.header(header).has_value()) << header << " reached the other host";
        }
    }

    // The same refusal from the service itself still runs the session's rules.
    service.on("GET", "/api/v1/me/limit", ScriptedResponse::json(403, {{"code", "device_limit_exceeded"}}));
    // The path that redirected before now answers directly with the same code, and this time the
    // route moves. That shows the origin makes the difference, and that the checks above did not
    // pass merely because the rule was inactive.
    expectFailure(api().get(QStringLiteral("/me/limit")));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/device-management"));
}

TEST(ClientVersionHeader, AcceptsOnlyThreeNumericParts) {
    struct Case {
        QString version;
        QString build;
        std::optional<QString> expected;
    };
    // A bad version yields no header value at all, while a bad build only loses its suffix.
    // Surrounding spaces are trimmed. Numbers have to fit in 32 unsigned bits: 4294967295 passes
    // as a version part, 4294967296 voids the version, and as a build it is merely left out.
    const Case cases[] = {
        {QStringLiteral("1.0.5"), QStringLiteral("173"), QStringLiteral("1.0.5+173")},
        {QStringLiteral("1.0.5"), QStringLiteral("abc"), QStringLiteral("1.0.5")},
        {QStringLiteral("1.0.5"), QString(), QStringLiteral("1.0.5")},
        {QStringLiteral(" 1.0.5 "), QStringLiteral(" 7 "), QStringLiteral("1.0.5+7")},
        {QStringLiteral("1.0"), QStringLiteral("1"), std::nullopt},
        {QStringLiteral("4294967296.0.0"), QStringLiteral("1"), std::nullopt},
        {QStringLiteral("4294967295.0.0"), QStringLiteral("4294967296"), QStringLiteral("4294967295.0.0")},
        {QStringLiteral("1.0.x"), QStringLiteral("1"), std::nullopt},
        {QStringLiteral("1.0.5.1"), QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clientVersionHeaderValue(c.version, c.build), c.expected) << c.version.toStdString();
    }
}

// The prefix is added when absent and not doubled when present, and a trailing slash is removed,
// so the three spellings give one base to which paths starting with a slash can be appended.
TEST(ApiBaseUrl, EndsInExactlyOneVersionPrefix) {
    EXPECT_EQ(ApiClient::apiBaseUrlFrom(QStringLiteral("https://api.example/api/v1")),
              QStringLiteral("https://api.example/api/v1"));
    EXPECT_EQ(ApiClient::apiBaseUrlFrom(QStringLiteral("https://api.example")),
              QStringLiteral("https://api.example/api/v1"));
    EXPECT_EQ(ApiClient::apiBaseUrlFrom(QStringLiteral("https://api.example/api/v1/")),
              QStringLiteral("https://api.example/api/v1"));
}

} // namespace
} // namespace velquin
