#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

http::HttpFailure failureWith(int status, Json body) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    return http::HttpFailure(http::Request{}, response, http::FailureKind::BadResponse,
                             QStringLiteral("HTTP"));
}

class AuthFailureMappingTest : public ::testing::Test {
protected:
    ProviderContainer container{
        {preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
         secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>()),
         apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:1/api/v1"))}};
    AuthService& auth() { return *container.read(authServiceProvider); }

    template <typename E>
    E mapped(const http::HttpFailure& failure, std::optional<QString> email = std::nullopt) {
        try {
            std::rethrow_exception(auth().handleHttpFailure(failure, email));
        } catch (const E& e) {
            return e;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "mapped to another type: " << other.what();
        }
        throw std::logic_error("unreachable");
    }
};

TEST_F(AuthFailureMappingTest, CodesPickTheirMembers) {
    const auto locked = mapped<AccountLockedException>(failureWith(429, {{"code", "account_locked"}}));
    EXPECT_EQ(locked.retryAfter, 60);
    EXPECT_EQ(locked.toString(), QStringLiteral("AccountLockedException: account_locked (retry after 60s)"));
    const auto lockedFor = mapped<AccountLockedException>(
        failureWith(401, {{"code", "account_locked"}, {"retry_after", 17}, {"error", "Locked"}}));
    EXPECT_EQ(lockedFor.retryAfter, 17);
    EXPECT_EQ(lockedFor.error, QStringLiteral("Locked"));

    const auto plain429 = mapped<AuthException>(failureWith(429, {{"error", "Slow down"}}));
    EXPECT_EQ(plain429.message, QStringLiteral("Slow down")) << "status alone never means lockout";
    EXPECT_EQ(plain429.code, QStringLiteral("auth_request_failed"));

    const auto mfa = mapped<MFARequiredException>(
        failureWith(401, {{"code", "mfa_required"}, {"challenge_token", "c1"}, {"has_passkey", true}}));
    EXPECT_EQ(mfa.response.challengeToken, QStringLiteral("c1"));
    EXPECT_EQ(mfa.response.mfaType, QStringLiteral("totp"));
    EXPECT_TRUE(mfa.response.hasPasskey);

    const auto device = mapped<DeviceChallengeException>(
        failureWith(403, {{"code", "device_challenge_required"}, {"user_id", "u1"}}),
        QStringLiteral("me@x.example"));
    EXPECT_EQ(device.response.emailHint, QStringLiteral("***"));
    EXPECT_EQ(device.email, QStringLiteral("me@x.example"));
}

TEST_F(AuthFailureMappingTest, UnstructuredAndUnknownFailures) {
    const auto bare = mapped<AuthException>(failureWith(500, Json::object()));
    EXPECT_EQ(bare.message, QStringLiteral("auth_request_failed"));
    EXPECT_EQ(bare.code, QStringLiteral("auth_request_failed"));

    const auto text = mapped<AuthException>(failureWith(502, Json("gateway down")));
    EXPECT_EQ(text.code, QStringLiteral("auth_request_failed"));

    const auto noResponse = mapped<AuthException>(http::HttpFailure(
        http::Request{}, std::nullopt, http::FailureKind::Connection, QStringLiteral("refused")));
    EXPECT_EQ(noResponse.code, QStringLiteral("auth_request_failed"));

    const auto coded = mapped<AuthException>(failureWith(400, {{"code", "invalid_code"}}));
    EXPECT_EQ(coded.message, QStringLiteral("invalid_code")) << "the code stands in for a missing error text";
}

TEST_F(AuthFailureMappingTest, RecentAuthenticationSendsTheUserToSignIn) {
    AppRouter::instance().setCurrent(QStringLiteral("/settings"), QStringLiteral("/settings"));
    const auto e = mapped<AuthException>(failureWith(403, {{"code", "recent_auth_required"}}));
    EXPECT_EQ(e.code, QStringLiteral("recent_auth_required"));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));

    AppRouter::instance().setCurrent(QStringLiteral("/mfa-verify"), QStringLiteral("/mfa-verify"));
    mapped<AuthException>(failureWith(403, {{"code", "recent_auth_required"}}));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/mfa-verify"));

    // Only a 403 asks for it.
    AppRouter::instance().setCurrent(QStringLiteral("/settings"), QStringLiteral("/settings"));
    mapped<AuthException>(failureWith(400, {{"code", "recent_auth_required"}}));
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/settings"));
}

TEST_F(AuthFailureMappingTest, AMalformedBodyIsATypeFailure) {
    EXPECT_THROW(
        std::rethrow_exception(auth().handleHttpFailure(failureWith(401, {{"code", "mfa_required"}}))),
        JsonTypeError);
    EXPECT_THROW(std::rethrow_exception(auth().handleHttpFailure(
                     failureWith(429, {{"code", "account_locked"}, {"retry_after", "x"}}))),
                 JsonTypeError);
}

} // namespace
} // namespace velquin
