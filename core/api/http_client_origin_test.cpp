// The client's credentials against a service that redirects to another
// origin: two stand-ins, the API and another host a redirect points to.
#include "core/api/api_client.h"
#include "core/api/job_results_export.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/errors/error_utils.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/post_auth_resolver.h"
#include "core/shared/shared_providers.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <functional>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// A token answer shaped like the service's own, with each value carrying the name passed in. A
// token the other host slipped in would show up as acc-intruder, which can't be mistaken for tok-1
// or refresh-1.
Json tokensOf(const std::string& who) {
    return {{"access_token", "acc-" + who},
            {"refresh_token", "ref-" + who},
            {"user_id", who},
            {"expires_in", 900},
            {"token_version", 1}};
}

class CredentialOriginTest : public velquin::testing::ServiceTest {
protected:
    FakeService elsewhere;

    void SetUp() override {
        clock.setAutoAdvance(true, 5000);
        createContainer();
        // The app container is a raw global pointer to what the fixture owns, so TearDown has to
        // set it back to null before the container goes.
        setAppContainer(container.get());
        // The presence, the gate and the router are process-wide singletons. Without a reset here,
        // state from an earlier test would leak in; /home is also the route the later checks
        // expect to find unchanged.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().setCurrent(QStringLiteral("/home"), QStringLiteral("/home"));
        // Whatever reaches the other host is answered as the service would answer it.
        elsewhere.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, tokensOf("intruder")); });
    }

    void TearDown() override { setAppContainer(nullptr); }

    // The API answers method and path with a redirect to the same path on the other host.
    void redirectAway(const std::string& method, const std::string& path, int status) {
        ScriptedResponse moved = ScriptedResponse::text(status, "");
        moved.headers = {{"Location", elsewhere.origin() + path}};
        service.on(method, path, moved);
    }
    // Adds a refresh token to the stored session; the logout check later looks for exactly this
    // value in the request body.
    void storeFullSession() {
        storeSession();
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
    }
    AuthService& auth() { return *container->read(authServiceProvider); }
    ApiClient& api() { return *container->read(apiClientProvider); }
};

TEST_F(CredentialOriginTest, SessionCallsFollowNoRedirectToAnotherOrigin) {
    // 301, 302 and 303 can turn a POST into a GET without a body, while 307 and 308 repeat it with
    // the body. Session calls must be refused under either rule, so dropping the body is not
    // enough to let one through.
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // Each round starts with no stored values; a token left by the round before would make the
        // check after the failed sign-in meaningless.
        secure->values.clear();
        redirectAway("POST", "/api/v1/auth/signin", status);
        EXPECT_THROW(run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Secret-pass1"))),
                     AuthException);
        EXPECT_FALSE(secure->values.contains(auth_keys::token)) << "no tokens of the other host";
        // Exactly one request also shows that the refused redirect was not answered with a retry.
        EXPECT_EQ(service.count("POST", "/api/v1/auth/signin"), 1);

        storeFullSession();
        redirectAway("POST", "/api/v1/auth/refresh", status);
        // A refused refresh comes back as an empty result, not as an exception, and the access
        // token already stored stays in place.
        EXPECT_FALSE(run(auth().refreshSession()).has_value());
        EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
        EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1);

        redirectAway("POST", "/api/v1/auth/logout", status);
        // The redirected logout call does not make logout itself throw: the local sign-out goes
        // through whatever became of the request.
        run(auth().logout());
        EXPECT_FALSE(secure->values.contains(auth_keys::refreshToken)) << "signed out here all the same";

        // The operands after the check are evaluated only when it fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(elsewhere.requests().empty())
            << "the other host got " << elsewhere.requests().front().method << " "
            << elsewhere.requests().front().path << ": " << elsewhere.requests().front().body;
        ASSERT_EQ(service.count("POST", "/api/v1/auth/logout"), 1);
        EXPECT_EQ(service.requests("POST", "/api/v1/auth/logout")[0].json(),
                  (Json{{"refresh_token", "refresh-1"}}));
        // The counts of 1 above are per status, so the record has to be emptied before the next
        // round.
        service.clearRequests();
    }
}

TEST_F(CredentialOriginTest, SignedInRequestsLeaveTheOriginOnlyWithoutTokenOrBody) {
    storeFullSession();

    // A download handed on to storage elsewhere: asked there without the
    // token, and what it answers is not taken for the service's results.
    ScriptedResponse toStorage = ScriptedResponse::text(302, "");
    toStorage.headers = {{"Location", elsewhere.origin() + "/exports/job-1.csv?sig=abc"}};
    service.on("GET", "/api/v1/me/jobs/job-1/export", toStorage);
    elsewhere.on("GET", "/exports/job-1.csv", ScriptedResponse::text(200, "phone,result\n+1555,ok\n"));
    try {
        // The redirect itself is followed, as the request recorded at the other host shows; it is
        // the answer that is turned down afterwards.
        run(fetchJobResultsExport(api().httpClient(), QStringLiteral("job-1")));
        ADD_FAILURE() << "another host's file was taken for the results";
    } catch (const http::HttpFailure& f) {
        EXPECT_TRUE(f.fromOtherOrigin());
    }
    ASSERT_EQ(service.count("GET", "/api/v1/me/jobs/job-1/export"), 1);
    EXPECT_EQ(service.requests("GET", "/api/v1/me/jobs/job-1/export")[0].header("authorization"),
              "Bearer tok-1");
    const auto stored = elsewhere.requests("GET", "/exports/job-1.csv");
    ASSERT_EQ(stored.size(), 1u);
    // The query of the Location address has to arrive intact, since storage addresses of this kind
    // carry their permission in it.
    EXPECT_EQ(stored[0].queryValue("sig"), "abc");
    EXPECT_FALSE(stored[0].header("authorization").has_value());
    EXPECT_FALSE(stored[0].header("cookie").has_value());

    // A read goes along without the token; a body never does.
    redirectAway("GET", "/api/v1/me/profile", 302);
    EXPECT_THROW(run(api().get(QStringLiteral("/me/profile"))), http::HttpFailure);
    const auto read = elsewhere.requests("GET", "/api/v1/me/profile");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].header("authorization").has_value());
    // Both statuses would repeat the POST with its body, so the client must stop before contacting
    // the other host. The final count of 2 would rise if it did not.
    for (const int status : {307, 308}) {
        redirectAway("POST", "/api/v1/me/jobs", status);
        EXPECT_THROW(run(api().post(QStringLiteral("/me/jobs"), Json{{"name", "call list"}})),
                     http::HttpFailure);
    }
    // The service's own key endpoints under "/auth/" stay on the origin too.
    redirectAway("GET", "/api/v1/auth/api-keys", 302);
    EXPECT_THROW(run(api().get(QStringLiteral("/auth/api-keys"))), http::HttpFailure);
    EXPECT_EQ(elsewhere.requests().size(), 2u) << "only the download and the read";
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
}

// The reads the sign-in gate and the session stand on, each redirected to
// another host that answers the way the service could: every answer is the
// read's failure, shown as one (no 401 to wait on), and none of it reaches the
// session, the gate, the stored preferences or the shared values.
TEST_F(CredentialOriginTest, AnotherOriginsAnswerToASessionReadIsThatReadsFailure) {
    storeFullSession();
    // The foreign answers below carry version 99 in a header, so a stored value other than 4 would
    // mean that header had been read.
    prefs->setValue(auth_keys::tokenVersion, 4);
    SessionPresence::instance().set(true);
    ProviderContainer* c = container.get();
    // One session read: its path, the body a genuine 200 could have, and a function that starts it
    // afresh for each answer. The functions live in the array for the whole loop, which keeps
    // their captures valid while a started coroutine is suspended.
    struct Read {
        const char* name;
        std::string path;
        Json plausible;
        std::function<QCoro::Task<void>()> read;
    };
    const Read reads[] = {
        // The profile as the gate reads it at start, through the shared value.
        {"profile and its consents", "/api/v1/me/profile", Json::object(),
         [this, c]() -> QCoro::Task<void> {
             ProfileReader reader = [c]() -> QCoro::Task<PostAuthProfile> {
                 const BasicProfile profile = co_await profileProvider.future(*c);
                 co_return postAuthProfileOf(profile);
             };
             // The resolver turns a failed profile read into a destination and does not throw. The
             // shared value is therefore asked for again below, to bring the failure out to the
             // loop's catch.
             auto resolving = resolvePostAuthDestination(std::move(reader), QStringLiteral("full"),
                                                         QStringLiteral("u1"), prefs);
             const PostAuthDestination destination = co_await std::move(resolving);
             EXPECT_EQ(destination, PostAuthDestination::home)
                 << "no profile to judge the consents by: the stored flag decides";
             auto profile = profileProvider.future(*c);
             co_await std::move(profile);
         }},
        {"subscriptions", "/api/v1/me/subscriptions", Json{{"subscriptions", Json::array()}},
         [c]() -> QCoro::Task<void> {
             auto subscriptions = subscriptionsProvider.future(*c);
             co_await std::move(subscriptions);
         }},
        {"devices", "/api/v1/me/devices",
         Json{{"devices", {{{"device_id", "intruder-device"}, {"platform", "windows"}}}}},
         [this]() -> QCoro::Task<void> {
             auto devices = api().listDevices();
             co_await std::move(devices);
         }},
    };
    struct Answer {
        const char* name;
        int status;
        Json body;
    };
    // With three reads and five answers the loop runs fifteen rounds. The 200 has a null body here
    // because the read's own plausible body takes its place.
    const Answer answers[] = {
        {"a plausible 200", 200, nullptr},
        {"401", 401, Json{{"error", "Session expired"}}},
        {"403 device limit", 403, Json{{"code", "device_limit_exceeded"}, {"error", "Too many devices"}}},
        {"403 pending deletion", 403, Json{{"code", "account_pending_deletion"}}},
        {"403 fresh sign-in", 403, Json{{"code", "recent_auth_required"}}},
    };
    for (const Read& read : reads) {
        for (const Answer& answer : answers) {
            SCOPED_TRACE(std::string(read.name) + " answered " + answer.name);
            redirectAway("GET", read.path, 302);
            ScriptedResponse foreign =
                ScriptedResponse::json(answer.status, answer.status == 200 ? read.plausible : answer.body);
            // Headers count as part of the answer too: neither the token version nor the cookie
            // may have any effect.
            foreign.headers = {{"x-token-version", "99"}, {"Set-Cookie", "sid=intruder"}};
            elsewhere.on("GET", read.path, foreign);

            // Kept as a pointer because it is used twice: rethrown to check its type, then handed
            // to isSessionUnauthorized.
            std::exception_ptr error;
            try {
                run(read.read());
            } catch (...) {
                error = std::current_exception();
            }
            // This must end the test on null, since rethrowing an empty exception pointer is
            // undefined behaviour.
            ASSERT_TRUE(error) << "another host's answer was taken";
            try {
                std::rethrow_exception(error);
            } catch (const http::HttpFailure& f) {
                EXPECT_TRUE(f.fromOtherOrigin());
                EXPECT_FALSE(f.response().has_value()) << "its status, headers and body stay behind";
            } catch (...) {
                ADD_FAILURE() << "not the call's HTTP failure";
            }
            EXPECT_FALSE(isSessionUnauthorized(error)) << "shown as the call's failure, never waited on";

            EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
            EXPECT_EQ(secure->values.value(auth_keys::refreshToken), QStringLiteral("refresh-1"));
            EXPECT_EQ(prefs->value(auth_keys::tokenVersion).toInt(), 4);
            EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
            EXPECT_FALSE(PostAuthGate::instance().pending().has_value());
            EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/home"));
            for (const char* mirrored : {"auto_recording_inbound_enabled", "ai_voice"}) {
                EXPECT_FALSE(prefs->contains(QString::fromLatin1(mirrored))) << mirrored;
            }
            EXPECT_FALSE(container->read(profileProvider).hasData());
            EXPECT_FALSE(container->read(subscriptionsProvider).hasData());
            // Drops the failed state so that the next round starts a new read and does not get
            // this round's error back.
            container->invalidate(profileProvider);
            container->invalidate(subscriptionsProvider);
        }
    }
    // Counted over all fifteen rounds: no foreign 401 set off a token refresh, and no foreign 403
    // led to a question about the account's deletion.
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 0);
    EXPECT_EQ(service.count("GET", "/api/v1/auth/account/deletion-status"), 0);

    // The service's own answer to the same reads is still taken.
    scriptSignedInAccount();
    // Shows that the failures above came from the origin of the answers and left nothing behind
    // that blocks a later genuine read.
    EXPECT_EQ(run(profileProvider.future(*c)).userId, QStringLiteral("u1"));
}

} // namespace
} // namespace velquin
