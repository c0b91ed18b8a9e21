/*
 * Tests the account calls of AuthService (deletion, its status and cancelling, data export and its
 * download address) against a scripted fake service. Each test starts from a stored session,
 * scripts the answer for a route, runs the call to its end and then checks the result, the
 * requests the service received or what is left in storage. Preferences and secure storage are
 * in-memory objects that the fixture shares with the container.
 */
#include "core/auth/auth_service.h"

#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

// None of the session's secrets is stored (the device id may be).
bool noSession(const InMemorySecureStorage& secure) {
    // Looks for the keys, not their values, so a key left behind with an empty value still counts
    // as a session.
    return !secure.values.contains(auth_keys::token) && !secure.values.contains(auth_keys::refreshToken) &&
           !secure.values.contains(auth_keys::userId);
}

class AuthAccountTest : public ::testing::Test {
protected:
    // Declaration order matters: the container's initializer reads the service address and both
    // storages, so they must be constructed before it.
    FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)}};

    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("ref-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        // Session presence and the current route live in process-wide instances, so they are set
        // again for each test; the deletion test, for one, leaves the presence false.
        SessionPresence::instance().set(true);
        AppRouter::instance().setCurrent(QStringLiteral("/settings"), QStringLiteral("/settings"));
    }
    AuthService& auth() { return *container.read(authServiceProvider); }
};

// Walks one session through three refusals and then a success. The order matters, because the
// accepted deletion removes the token that the earlier calls need.
TEST_F(AuthAccountTest, DeletionClearsTheSessionOnlyWhenScheduled) {
    service.on(
        "DELETE", "/api/v1/auth/account",
        ScriptedResponse::json(
            409, {{"code", "credits_remaining"}, {"error", "Credits left"}, {"credits_balance", 1200}}));
    try {
        run(auth().deleteAccount());
        ADD_FAILURE() << "a refused deletion must fail";
    } catch (const AccountDeletionBlockedError& e) {
        EXPECT_EQ(e.code, QStringLiteral("credits_remaining"));
        EXPECT_EQ(e.creditsBalance, 1200);
        EXPECT_EQ(e.toString(),
                  QStringLiteral("AccountDeletionBlockedError(credits_remaining): Credits left"));
    }
    // The token must survive the refusal; the later calls in this test are sent with it.
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("tok-1"))
        << "a refused deletion keeps the session";

    // A blocked deletion may carry just its code: the missing balance must read as absent, not as
    // 0, and the missing text as an empty string.
    service.on("DELETE", "/api/v1/auth/account",
               ScriptedResponse::json(409, {{"code", "active_subscription"}}));
    try {
        run(auth().deleteAccount());
        ADD_FAILURE();
    } catch (const AccountDeletionBlockedError& e) {
        EXPECT_FALSE(e.creditsBalance.has_value());
        EXPECT_EQ(e.error, QString());
    }

    // The same status with a plain text body has no code to read, so the general request error is
    // expected.
    service.on("DELETE", "/api/v1/auth/account", ScriptedResponse::text(409, "conflict"));
    try {
        run(auth().deleteAccount());
        ADD_FAILURE();
    } catch (const AuthException& e) {
        EXPECT_EQ(e.code, QStringLiteral("auth_request_failed"))
            << "a 409 without a JSON body is no blocked deletion";
    }

    service.on("DELETE", "/api/v1/auth/account", ScriptedResponse::text(200, ""));
    // An empty 200 body counts as success and reads as an empty object.
    EXPECT_EQ(run(auth().deleteAccount(true)), Json::object());
    auto sent = service.requests("DELETE", "/api/v1/auth/account");
    // The first request came from deleteAccount() without an argument and carries an empty object;
    // the last one, made with true, carries the acknowledgement.
    EXPECT_EQ(sent.front().json(), Json::object());
    EXPECT_EQ(sent.back().json(), (Json{{"acknowledge_credit_loss", true}}));
    EXPECT_EQ(sent.back().header("authorization"), "Bearer tok-1");
    EXPECT_TRUE(noSession(*secure));
    // Compared with a set false, because an empty optional would mean that the presence is not
    // known.
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(false));
}

TEST_F(AuthAccountTest, StatusAnswersThatAreNotObjectsReadAsNone) {
    // The answers are served in order: the first call gets an array, which must read as status
    // "none", and the second an object whose fields must come through.
    service.onSequence("GET", "/api/v1/auth/account/deletion-status",
                       {ScriptedResponse::json(200, Json::array()),
                        ScriptedResponse::json(200, {{"scheduled_for", "2026-02-01T00:00:00Z"},
                                                     {"requested_at", "2026-01-02T00:00:00Z"}})});
    EXPECT_EQ(run(auth().getDeletionStatus()).value(QStringLiteral("status")).toString(),
              QStringLiteral("none"));
    EXPECT_EQ(run(auth().getDeletionStatus()).value(QStringLiteral("scheduled_for")).toString(),
              QStringLiteral("2026-02-01T00:00:00Z"));

    // An empty body is treated like the array above and becomes status "none", while a real object
    // is returned unchanged.
    service.onSequence(
        "GET", "/api/v1/auth/account/data-export/status",
        {ScriptedResponse::text(200, ""), ScriptedResponse::json(200, {{"status", "processing"}})});
    EXPECT_EQ(run(auth().getDataExportStatus()), (Json{{"status", "none"}}));
    EXPECT_EQ(run(auth().getDataExportStatus()), (Json{{"status", "processing"}}));

    // Here a body that is not an object becomes an empty object, without a "none" status.
    service.on("POST", "/api/v1/auth/account/data-export", ScriptedResponse::json(202, Json::array()));
    EXPECT_EQ(run(auth().requestDataExport()), Json::object());
    service.on("POST", "/api/v1/auth/account/cancel-deletion", ScriptedResponse::json(200, Json::object()));
    run(auth().cancelDeletion());
    EXPECT_EQ(service.count("POST", "/api/v1/auth/account/cancel-deletion"), 1);
}

TEST_F(AuthAccountTest, TheDownloadAddressIsReadWithoutFollowingTheRedirect) {
    const char* path = "/api/v1/auth/account/data-export/download";
    // The redirect target gets a working answer and its own request count, so following the
    // redirect would show up as a request.
    service.on("GET", "/export.zip", ScriptedResponse::text(200, "zip"));

    ScriptedResponse redirect = ScriptedResponse::text(302, "");
    redirect.headers = {{"Location", service.origin() + "/export.zip"}};
    service.on("GET", path, redirect);
    EXPECT_EQ(run(auth().getDataExportDownloadUrl()),
              QString::fromStdString(service.origin() + "/export.zip"));
    EXPECT_EQ(service.count("GET", "/export.zip"), 0) << "the client never follows the redirect";

    // A Location header that is present but empty must not win over the address in the body.
    ScriptedResponse emptyLocation =
        ScriptedResponse::json(200, {{"download_url", "https://files.example/e.zip"}});
    emptyLocation.headers = {{"Location", ""}};
    service.on("GET", path, emptyLocation);
    EXPECT_EQ(run(auth().getDataExportDownloadUrl()), QStringLiteral("https://files.example/e.zip"));

    // With neither a Location header nor a download_url, a successful answer gives no address
    // instead of an error.
    service.on("GET", path, ScriptedResponse::json(200, Json::object()));
    EXPECT_EQ(run(auth().getDataExportDownloadUrl()), std::nullopt);

    // An error status is different: it throws, with the code taken from the body.
    service.on("GET", path, ScriptedResponse::json(410, {{"code", "export_expired"}, {"error", "Expired"}}));
    try {
        run(auth().getDataExportDownloadUrl());
        ADD_FAILURE();
    } catch (const AuthException& e) {
        EXPECT_EQ(e.code, QStringLiteral("export_expired"));
    }
}

TEST_F(AuthAccountTest, EveryCallNeedsAStoredToken) {
    // Removes the whole session that SetUp() stored, the refresh token included.
    secure->values.clear();
    int refused = 0;
    // Counts just the refusals with code "invalid_token". A call that succeeds or fails with
    // another code leaves the total short of the six calls below.
    auto expectRefused = [&](auto&& task) {
        try {
            run(std::move(task));
        } catch (const AuthException& e) {
            refused += e.code == QLatin1String("invalid_token");
        }
    };
    expectRefused(auth().deleteAccount());
    expectRefused(auth().cancelDeletion());
    expectRefused(auth().getDeletionStatus());
    expectRefused(auth().requestDataExport());
    expectRefused(auth().getDataExportStatus());
    expectRefused(auth().getDataExportDownloadUrl());
    EXPECT_EQ(refused, 6);
    // The refusal has to come before any network traffic, so the service must have seen no request
    // at all.
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace velquin
