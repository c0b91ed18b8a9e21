#include "core/auth/auth_service.h"
#include "core/auth/password_validation.h"

#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/device_id_manager.h"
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
    return !secure.values.contains(auth_keys::token) && !secure.values.contains(auth_keys::refreshToken) &&
           !secure.values.contains(auth_keys::userId);
}

Json tokenAnswer(const std::string& user = "u1", const std::string& scope = "full") {
    return {{"access_token", "acc-" + user},
            {"refresh_token", "ref-" + user},
            {"user_id", user},
            {"expires_in", 900},
            {"scope", scope}};
}

class AuthSignInTest : public ::testing::Test {
protected:
    FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)}};

    void SetUp() override {
        SessionPresence::instance().resetForTests();
        AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    }

    AuthService& auth() { return *container.read(authServiceProvider); }
    QString deviceId() { return run(container.read(deviceIdManagerProvider)->getOrCreateDeviceId()); }

    template <typename E, typename T> E expectThrow(QCoro::Task<T>&& task) {
        try {
            run(std::move(task));
        } catch (const E& e) {
            return e;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "another failure: " << other.what();
            throw;
        }
        ADD_FAILURE() << "no failure";
        throw std::logic_error("no failure");
    }
};

TEST_F(AuthSignInTest, SignInSendsTheDeviceAndStoresTheSessionWithTheEmail) {
    service.on("POST", "/api/v1/auth/signin",
               ScriptedResponse::json(200, tokenAnswer("u1", "device_mgmt_only")));
    const AuthTokenResponse r =
        run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Secret-1")));
    EXPECT_EQ(r.scope, QStringLiteral("device_mgmt_only"));

    const auto sent = service.requests("POST", "/api/v1/auth/signin");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (Json{{"email", "me@example.com"},
                                    {"password", "Secret-1"},
                                    {"device_id", sstr(deviceId())},
                                    {"platform", "windows"}}));
    EXPECT_FALSE(sent[0].header("authorization").has_value());
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc-u1"));
    EXPECT_EQ(prefs->getString(auth_keys::email), QStringLiteral("me@example.com"));
    EXPECT_EQ(prefs->getString(auth_keys::scope), QStringLiteral("device_mgmt_only"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
}

TEST_F(AuthSignInTest, SignInFailuresBecomeTheirTypedExceptions) {
    const char* path = "/api/v1/auth/signin";
    auto signIn = [&] { return auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")); };

    service.on("POST", path,
               ScriptedResponse::json(401, {{"code", "mfa_required"},
                                            {"challenge_token", "mfa-1"},
                                            {"mfa_type", "totp"},
                                            {"has_passkey", true}}));
    const auto mfa = expectThrow<MFARequiredException>(signIn());
    EXPECT_EQ(mfa.response.challengeToken, QStringLiteral("mfa-1"));
    EXPECT_TRUE(mfa.response.hasPasskey);

    // The lockout countdown comes from the body; the status does not matter.
    struct Lock {
        int status;
        Json body;
        qint64 seconds;
        QString text;
    };
    const Lock locks[] = {
        {423,
         {{"code", "account_locked"}, {"retry_after", 900}, {"error", "Locked for 15 minutes"}},
         900,
         QStringLiteral("Locked for 15 minutes")},
        {429, {{"code", "account_locked"}}, 60, QStringLiteral("account_locked")},
        {401, {{"code", "account_locked"}, {"retry_after", 1}}, 1, QStringLiteral("account_locked")},
    };
    for (const Lock& lock : locks) {
        service.on("POST", path, ScriptedResponse::json(lock.status, lock.body));
        const auto locked = expectThrow<AccountLockedException>(signIn());
        EXPECT_EQ(locked.retryAfter, lock.seconds);
        EXPECT_EQ(locked.error, lock.text);
    }

    service.on("POST", path,
               ScriptedResponse::json(403, {{"code", "device_challenge_required"},
                                            {"challenge_token", "dc-1"},
                                            {"user_id", "u9"},
                                            {"email_hint", "m***@example.com"},
                                            {"device_limit", 3},
                                            {"active_count", 3}}));
    const auto challenge = expectThrow<DeviceChallengeException>(signIn());
    EXPECT_EQ(challenge.response.challengeToken, QStringLiteral("dc-1"));
    EXPECT_EQ(challenge.response.userId, QStringLiteral("u9"));
    EXPECT_EQ(challenge.response.emailHint, QStringLiteral("m***@example.com"));
    EXPECT_EQ(challenge.response.deviceLimit, 3);
    EXPECT_EQ(challenge.email, QStringLiteral("me@example.com")) << "sign-in carries the typed address";

    service.on("POST", path,
               ScriptedResponse::json(403, {{"code", "email_not_verified"}, {"error", "Verify first"}}));
    const auto unverified = expectThrow<AuthException>(signIn());
    EXPECT_EQ(unverified.code, QStringLiteral("email_not_verified"));
    EXPECT_EQ(unverified.message, QStringLiteral("Verify first"));

    service.on("POST", path, ScriptedResponse::text(502, "<html>bad gateway</html>"));
    EXPECT_EQ(expectThrow<AuthException>(signIn()).code, QStringLiteral("auth_request_failed"));

    service.on("POST", path, ScriptedResponse::json(200, Json::array()));
    EXPECT_THROW(run(signIn()), JsonTypeError) << "a success of the wrong shape is not mapped";
    EXPECT_TRUE(noSession(*secure)) << "no failure stores a session";
}

TEST_F(AuthSignInTest, SignUpVerificationAndPasswordResetSendTheirBodies) {
    service.on("POST", "/api/v1/auth/signup", ScriptedResponse::json(201, {{"ok", true}}));
    service.on("POST", "/api/v1/auth/resend-verification", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/auth/forgot-password", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/auth/reset-password", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/auth/verify-email", ScriptedResponse::json(200, tokenAnswer("u5")));

    run(auth().signUp(QStringLiteral("new@example.com"), QStringLiteral("Pw-12345"), QStringLiteral("Ada"),
                      QStringLiteral("DE")));
    run(auth().resendVerification(QStringLiteral("new@example.com")));
    run(auth().forgotPassword(QStringLiteral("new@example.com")));
    run(auth().resetPassword(QStringLiteral("new@example.com"), QStringLiteral("123456"),
                             QStringLiteral("Pw-2")));
    EXPECT_TRUE(noSession(*secure)) << "sign-up and reset create no session";

    EXPECT_EQ(service.requests("POST", "/api/v1/auth/signup")[0].json(),
              (Json{{"email", "new@example.com"},
                    {"password", "Pw-12345"},
                    {"name", "Ada"},
                    {"country", "DE"},
                    {"store_platform", "windows"}}));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/resend-verification")[0].json(),
              (Json{{"email", "new@example.com"}}));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/reset-password")[0].json(),
              (Json{{"email", "new@example.com"}, {"code", "123456"}, {"new_password", "Pw-2"}}));

    run(auth().verifyEmail(QStringLiteral("new@example.com"), QStringLiteral("654321")));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/verify-email")[0].json(),
              (Json{{"email", "new@example.com"},
                    {"code", "654321"},
                    {"device_id", sstr(deviceId())},
                    {"platform", "windows"}}));
    EXPECT_EQ(secure->values.value(auth_keys::userId), QStringLiteral("u5"));
    EXPECT_EQ(prefs->getString(auth_keys::email), QStringLiteral("new@example.com"));
}

TEST_F(AuthSignInTest, DeviceChallengeVerifyAndResend) {
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(200, tokenAnswer("u9")));
    run(auth().verifyDeviceChallenge(QStringLiteral("me@example.com"), QStringLiteral("111222"),
                                     QStringLiteral("u9"), QStringLiteral("dc-1")));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/verify-device-challenge")[0].json(),
              (Json{{"email", "me@example.com"},
                    {"code", "111222"},
                    {"user_id", "u9"},
                    {"device_id", sstr(deviceId())},
                    {"challenge_token", "dc-1"},
                    {"platform", "windows"}}));
    EXPECT_EQ(prefs->getString(auth_keys::email), QStringLiteral("me@example.com"));

    service.onSequence("POST", "/api/v1/auth/resend-device-challenge",
                       {ScriptedResponse::json(200, {{"challenge_token", "dc-2"}}),
                        ScriptedResponse::json(200, Json::object())});
    EXPECT_EQ(run(auth().resendDeviceChallenge(QStringLiteral("me@example.com"), QStringLiteral("u9"),
                                               QStringLiteral("dc-1"))),
              QStringLiteral("dc-2"));
    EXPECT_EQ(run(auth().resendDeviceChallenge(QStringLiteral("me@example.com"), QStringLiteral("u9"),
                                               QStringLiteral("dc-2"))),
              QStringLiteral("dc-2"))
        << "without a new token the given one stays";

    // A challenge raised by another flow carries no e-mail.
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(403, {{"code", "device_challenge_required"}, {"user_id", "u9"}}));
    const auto again = expectThrow<DeviceChallengeException>(auth().verifyDeviceChallenge(
        QStringLiteral("me@example.com"), QStringLiteral("1"), QStringLiteral("u9"), QStringLiteral("dc-2")));
    EXPECT_FALSE(again.email.has_value());
}

TEST_F(AuthSignInTest, ExternalSignInBodyKeepsItsOrderAndLeavesOutEmptyTokens) {
    service.on("POST", "/api/v1/auth/oauth", ScriptedResponse::json(200, tokenAnswer("u3")));
    run(auth().oauthSignIn(QStringLiteral("apple"), QStringLiteral("US"), QStringLiteral("id-tok"),
                           {.accessToken = QString(),
                            .name = QStringLiteral("Ada Lovelace"),
                            .nonce = QStringLiteral("raw-nonce")}));
    run(auth().oauthSignIn(QStringLiteral("google"), QStringLiteral("US"), QString(),
                           {.accessToken = QStringLiteral("g-acc")}));
    const auto sent = service.requests("POST", "/api/v1/auth/oauth");
    ASSERT_EQ(sent.size(), 2u);
    const std::string device = sstr(deviceId());
    EXPECT_EQ(sent[0].body,
              R"({"provider":"apple","nonce":"raw-nonce","id_token":"id-tok","name":"Ada Lovelace",)"
              R"("country":"US","store_platform":"windows","device_id":")" +
                  device + R"(","platform":"windows"})");
    EXPECT_EQ(sent[1].body,
              R"({"provider":"google","access_token":"g-acc","country":"US","store_platform":"windows",)"
              R"("device_id":")" +
                  device + R"(","platform":"windows"})");
    EXPECT_EQ(sent[0].header("content-type"), "application/json");
    EXPECT_FALSE(prefs->contains(auth_keys::email)) << "external sign-in stores no e-mail";
}

TEST_F(AuthSignInTest, LinkingAnExternalIdentityUsesTheLinkTokenOnce) {
    service.on("POST", "/api/v1/auth/oauth",
               ScriptedResponse::json(409, {{"code", "oauth_link_required"},
                                            {"email", "me@example.com"},
                                            {"link_token", "lt-1"},
                                            {"user_id", "u1"}}));
    auto link = expectThrow<OAuthLinkRequest>(
        auth().oauthSignIn(QStringLiteral("google"), QStringLiteral("US"), QStringLiteral("id")));
    EXPECT_EQ(link.provider, QStringLiteral("google"));
    EXPECT_EQ(link.email, QStringLiteral("me@example.com"));
    EXPECT_TRUE(noSession(*secure));

    // Without a session the link is refused before anything is sent.
    EXPECT_EQ(expectThrow<AuthException>(auth().completeOAuthLink(QStringLiteral("lt-1"))).code,
              QStringLiteral("invalid_token"));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/oauth/link"), 0);

    service.on("POST", "/api/v1/auth/signin", ScriptedResponse::json(200, tokenAnswer("u1")));
    service.on("POST", "/api/v1/auth/oauth/link", ScriptedResponse::json(200, Json::object()));
    const auto session = run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")));
    ASSERT_EQ(session.userId, link.userId);
    const auto token = link.takeToken();
    ASSERT_TRUE(token.has_value());
    run(auth().completeOAuthLink(*token));
    EXPECT_FALSE(link.takeToken().has_value()) << "the link token is single-use";
    const auto sent = service.requests("POST", "/api/v1/auth/oauth/link");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (Json{{"link_token", "lt-1"}}));
    EXPECT_EQ(sent[0].header("authorization"), "Bearer acc-u1");

    // A 409 missing a link value is no link request.
    service.on("POST", "/api/v1/auth/oauth",
               ScriptedResponse::json(409, {{"code", "oauth_link_required"},
                                            {"email", "me@example.com"},
                                            {"link_token", ""},
                                            {"user_id", "u1"}}));
    EXPECT_EQ(expectThrow<AuthException>(
                  auth().oauthSignIn(QStringLiteral("google"), QStringLiteral("US"), QStringLiteral("id")))
                  .code,
              QStringLiteral("oauth_link_required"));
}

TEST_F(AuthSignInTest, PendingVerificationRecord) {
    auth().savePendingDeviceChallenge(QStringLiteral("me@example.com"), QStringLiteral("u9"),
                                      QStringLiteral("dc-1"));
    auto record = auth().pendingVerification();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->type, QStringLiteral("device_challenge"));
    EXPECT_EQ(record->challengeToken, QStringLiteral("dc-1"));

    auth().savePendingVerification(QStringLiteral("other@example.com"));
    record = auth().pendingVerification();
    EXPECT_EQ(record->type, QStringLiteral("email"));
    EXPECT_EQ(record->email, QStringLiteral("other@example.com"));
    EXPECT_EQ(prefs->getString(QStringLiteral("pending_verify_user_id")), QStringLiteral("u9"))
        << "an e-mail record leaves the old challenge keys";

    auth().clearPendingVerification();
    for (const char* key : {"pending_verify_email", "pending_verify_type", "pending_verify_user_id",
                            "pending_verify_challenge_token"}) {
        EXPECT_FALSE(prefs->contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_FALSE(auth().pendingVerification().has_value());
}

TEST(PasswordValidationTest, EachRuleIsCheckedOnItsOwn) {
    struct Case {
        QString password;
        PasswordValidation expected;
    };
    const Case cases[] = {
        {QStringLiteral("Abcdef1!"), {true, true, true, true, true}},
        {QStringLiteral("abcdef1'"), {true, false, true, true, false}},
        {QStringLiteral("Abcde1!"), {false, true, true, true, true}},
        {QString::fromUtf8("äÄbcdefg"), {true, false, true, false, false}},
        {QStringLiteral("ABCDEFGH"), {true, true, false, false, false}},
        {QStringLiteral("        "), {true, false, false, false, false}},
        {QStringLiteral("a\\b`c~d|"), {true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordValidation::validate(c.password), c.expected) << c.password.toStdString();
    }
    EXPECT_TRUE(PasswordValidation::validate(QStringLiteral("Abcdef1!")).allMet());
}

} // namespace
} // namespace velquin
