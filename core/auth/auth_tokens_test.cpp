#include "core/auth/auth_tokens.h"

#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

class AuthTokensTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ProviderContainer container{
        {preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure),
         apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:1/api/v1"))}};
    AuthTokens& tokens() { return *container.read(authTokensProvider); }
    AuthService& auth() { return *container.read(authServiceProvider); }

    static AuthTokenResponse answer() {
        return AuthTokenResponse::fromJson(Json{{"access_token", "acc"},
                                                {"refresh_token", "ref"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900},
                                                {"scope", "full"},
                                                {"device_limit", 3},
                                                {"token_version", 2}});
    }
};

TEST_F(AuthTokensTest, StaleSecureStorageIsNeverRead) {
    secure->values.insert(auth_keys::token, QStringLiteral("old-secure"));
    prefs->setValue(auth_keys::secureStorageStale, true);
    EXPECT_EQ(run(tokens().getAccessToken()), std::nullopt);
    prefs->setValue(auth_keys::token, QStringLiteral("legacy"));
    EXPECT_EQ(run(tokens().getAccessToken()), QStringLiteral("legacy"));
    tokens().holdRunCopy(QStringLiteral("run-acc"), QStringLiteral("run-ref"));
    for (int i = 0; i < 2; ++i) { // reading must not use the run copy up
        EXPECT_EQ(run(tokens().getAccessToken()), QStringLiteral("run-acc"));
        EXPECT_EQ(run(tokens().getRefreshToken()), QStringLiteral("run-ref"));
    }
}

TEST_F(AuthTokensTest, LegacyPreferenceValuesMoveIntoSecureStorage) {
    prefs->setValue(auth_keys::refreshToken, QStringLiteral("legacy-ref"));
    prefs->setValue(auth_keys::userId, QStringLiteral("u7"));
    EXPECT_EQ(run(tokens().getRefreshToken()), QStringLiteral("legacy-ref"));
    EXPECT_EQ(secure->values.value(auth_keys::refreshToken), QStringLiteral("legacy-ref"));
    EXPECT_FALSE(prefs->contains(auth_keys::refreshToken));

    EXPECT_EQ(run(tokens().getUserId()), QStringLiteral("u7"));
    EXPECT_EQ(secure->values.value(auth_keys::userId), QStringLiteral("u7"));

    secure->failWrites.insert(auth_keys::token);
    prefs->setValue(auth_keys::token, QStringLiteral("legacy-acc"));
    EXPECT_EQ(run(tokens().getAccessToken()), QStringLiteral("legacy-acc"));
    EXPECT_TRUE(prefs->contains(auth_keys::token)) << "a failed move keeps the preference";
    EXPECT_EQ(tokens().getTokenVersion(), 0);
}

TEST_F(AuthTokensTest, PersistStoresSecretsOnlyInSecureStorage) {
    prefs->setValue(auth_keys::email, QStringLiteral("old@example.com"));
    run(auth().persistTokens(answer()));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc"));
    EXPECT_EQ(secure->values.value(auth_keys::refreshToken), QStringLiteral("ref"));
    EXPECT_EQ(secure->values.value(auth_keys::userId), QStringLiteral("u1"));
    EXPECT_FALSE(prefs->contains(auth_keys::token));
    EXPECT_FALSE(prefs->contains(auth_keys::refreshToken));
    EXPECT_EQ(prefs->getString(auth_keys::userId), QStringLiteral("u1"));
    EXPECT_EQ(prefs->getInt(auth_keys::deviceLimit), 3);
    EXPECT_EQ(tokens().getTokenVersion(), 2);
    EXPECT_EQ(prefs->getString(auth_keys::email), QStringLiteral("old@example.com"))
        << "no e-mail keeps the old one";
}

TEST_F(AuthTokensTest, AFailedSecureWriteHoldsTheTokensForThisRunOnly) {
    secure->failWrites.insert(auth_keys::refreshToken);
    run(auth().persistTokens(answer(), QStringLiteral("me@example.com")));
    EXPECT_FALSE(secure->values.contains(auth_keys::token))
        << "the access token written first is deleted again";
    EXPECT_FALSE(prefs->contains(auth_keys::token));
    EXPECT_FALSE(prefs->contains(auth_keys::refreshToken));
    EXPECT_EQ(prefs->getBool(auth_keys::secureStorageStale), true);
    EXPECT_EQ(run(tokens().getAccessToken()), QStringLiteral("acc"));
    EXPECT_EQ(run(tokens().getRefreshToken()), QStringLiteral("ref"));

    secure->failWrites.clear();
    run(auth().clearLocalSession());
    EXPECT_EQ(run(tokens().getAccessToken()), std::nullopt);
    EXPECT_FALSE(prefs->contains(auth_keys::secureStorageStale));
    for (const QString& key : {auth_keys::userId, auth_keys::scope, auth_keys::deviceLimit,
                               auth_keys::tokenVersion, auth_keys::email}) {
        EXPECT_FALSE(prefs->contains(key)) << key.toStdString();
    }
}

TEST(AuthTokenResponseJson, DefaultsAndRequiredFields) {
    const auto r = AuthTokenResponse::fromJson(Json{{"user_id", "u"}, {"expires_in", 60}});
    EXPECT_EQ(r.scope, QStringLiteral("full"));
    EXPECT_EQ(r.deviceLimit, 1);
    EXPECT_EQ(r.tokenVersion, 0);
    EXPECT_FALSE(r.hasPendingDeletion());
    EXPECT_FALSE(AuthTokenResponse::fromJson(
                     Json{{"user_id", "u"}, {"expires_in", 60}, {"deletion_scheduled_for", ""}})
                     .hasPendingDeletion());
    EXPECT_TRUE(AuthTokenResponse::fromJson(
                    Json{{"user_id", "u"}, {"expires_in", 60}, {"deletion_scheduled_for", "x"}})
                    .hasPendingDeletion());

    const Json bad[] = {
        Json{{"expires_in", 60}},
        Json{{"user_id", "u"}},
        Json{{"user_id", "u"}, {"expires_in", 60.0}},
        Json{{"user_id", 5}, {"expires_in", 60}},
        Json{{"user_id", "u"}, {"expires_in", 60}, {"device_limit", "3"}},
        Json{{"user_id", "u"}, {"expires_in", 60}, {"token_type", 1}},
        Json::array(),
    };
    for (const Json& j : bad) {
        EXPECT_THROW(AuthTokenResponse::fromJson(j), JsonTypeError) << j.dump();
    }
}

TEST(AuthExceptionText, TextFormsAndTheOneTimeLinkToken) {
    EXPECT_EQ(AccountLockedException(60, QStringLiteral("account_locked")).toString(),
              QStringLiteral("AccountLockedException: account_locked (retry after 60s)"));
    EXPECT_EQ(AuthException(QStringLiteral("Bad"), QStringLiteral("x")).toString(),
              QStringLiteral("AuthException: Bad"));
    EXPECT_EQ(MFARequiredException(MFARequiredResponse::fromJson(Json{{"challenge_token", "c"}})).toString(),
              QStringLiteral("MFARequiredException: MFA required (type: totp)"));
    const auto challenge = DeviceChallengeResponse::fromJson(Json{{"user_id", "u"}});
    EXPECT_EQ(challenge.emailHint, QStringLiteral("***"));
    EXPECT_EQ(challenge.challengeToken, QString());
    EXPECT_THROW(MFARequiredResponse::fromJson(Json{{"mfa_type", "totp"}}), JsonTypeError);

    OAuthLinkRequest link(QStringLiteral("google"), QStringLiteral("a@b.c"), QStringLiteral("u"),
                          QStringLiteral("lt"));
    EXPECT_EQ(link.takeToken(), QStringLiteral("lt"));
    EXPECT_EQ(link.takeToken(), std::nullopt);
}

} // namespace
} // namespace velquin
