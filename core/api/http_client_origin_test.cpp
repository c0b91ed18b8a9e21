// The client's credentials against a service that redirects to another
// origin: two stand-ins, the API and another host a redirect points to.
#include "core/api/api_client.h"
#include "core/api/job_results_export.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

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
        setAppContainer(container.get());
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
    void storeFullSession() {
        storeSession();
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
    }
    AuthService& auth() { return *container->read(authServiceProvider); }
    ApiClient& api() { return *container->read(apiClientProvider); }
};

TEST_F(CredentialOriginTest, SessionCallsFollowNoRedirectToAnotherOrigin) {
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        secure->values.clear();
        redirectAway("POST", "/api/v1/auth/signin", status);
        EXPECT_THROW(run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Secret-pass1"))),
                     AuthException);
        EXPECT_FALSE(secure->values.contains(auth_keys::token)) << "no tokens of the other host";
        EXPECT_EQ(service.count("POST", "/api/v1/auth/signin"), 1);

        storeFullSession();
        redirectAway("POST", "/api/v1/auth/refresh", status);
        EXPECT_FALSE(run(auth().refreshSession()).has_value());
        EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"));
        EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1);

        redirectAway("POST", "/api/v1/auth/logout", status);
        run(auth().logout());
        EXPECT_FALSE(secure->values.contains(auth_keys::refreshToken)) << "signed out here all the same";

        EXPECT_TRUE(elsewhere.requests().empty())
            << "the other host got " << elsewhere.requests().front().method << " "
            << elsewhere.requests().front().path << ": " << elsewhere.requests().front().body;
        ASSERT_EQ(service.count("POST", "/api/v1/auth/logout"), 1);
        EXPECT_EQ(service.requests("POST", "/api/v1/auth/logout")[0].json(),
                  (Json{{"refresh_token", "refresh-1"}}));
        service.clearRequests();
    }
}

TEST_F(CredentialOriginTest, SignedInRequestsLeaveTheOriginOnlyWithoutTokenOrBody) {
    storeFullSession();

    // A download handed on to storage elsewhere: fetched there without the token.
    ScriptedResponse toStorage = ScriptedResponse::text(302, "");
    toStorage.headers = {{"Location", elsewhere.origin() + "/exports/job-1.csv?sig=abc"}};
    service.on("GET", "/api/v1/me/jobs/job-1/export", toStorage);
    elsewhere.on("GET", "/exports/job-1.csv", ScriptedResponse::text(200, "phone,result\n+1555,ok\n"));
    EXPECT_EQ(run(fetchJobResultsExport(api().httpClient(), QStringLiteral("job-1"))),
              QByteArray("phone,result\n+1555,ok\n"));
    ASSERT_EQ(service.count("GET", "/api/v1/me/jobs/job-1/export"), 1);
    EXPECT_EQ(service.requests("GET", "/api/v1/me/jobs/job-1/export")[0].header("authorization"),
              "Bearer tok-1");
    const auto stored = elsewhere.requests("GET", "/exports/job-1.csv");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].queryValue("sig"), "abc");
    EXPECT_FALSE(stored[0].header("authorization").has_value());
    EXPECT_FALSE(stored[0].header("cookie").has_value());

    // A read goes along without the token; a body never does.
    redirectAway("GET", "/api/v1/me/profile", 302);
    run(api().get(QStringLiteral("/me/profile")));
    const auto read = elsewhere.requests("GET", "/api/v1/me/profile");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].header("authorization").has_value());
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

} // namespace
} // namespace velquin
