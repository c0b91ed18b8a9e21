/*
 * Exercises the passkey service and the neighbouring auth calls against a fake HTTP service with
 * scripted answers. The fixture joins in-memory storage, a software authenticator and a provider
 * container, so a test can run a whole ceremony and then inspect both the requests sent and the
 * values stored. A spy authenticator takes the software one's place where a test must show whether
 * the ceremony was reached. The options test needs no fixture, as it calls plain functions.
 */
#include "core/auth/passkey_service.h"

#include "core/auth/session_presence.h"
#include "core/auth/software_authenticator.h"
#include "core/errors/error_messages.h"
#include "core/errors/platform_failures.h"
#include "core/providers/app_providers.h"
#include "l10n/app_localizations.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/relying_party.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::RelyingParty;
using velquin::testing::run;

// Counts ceremonies and otherwise refuses.
class SpyAuthenticator final : public WebAuthnAuthenticator {
public:
    // Raised before the throw, so a refused ceremony is counted too.
    int calls = 0;
    QCoro::Task<WebAuthnAssertion> getAssertion(Json) override {
        ++calls;
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
        // Not reached, but its presence makes the function a coroutine, so the exception is
        // carried by the task and surfaces when it is awaited.
        co_return {};
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json) override {
        ++calls;
        throw PasskeyAuthenticatorException(PasskeyFailureKind::timedOut);
        co_return {};
    }
};

// Wires the real auth and passkey services to in-memory stores and the fake service; each test
// gets a new fixture and so starts with empty stores of its own.
class PasskeyServiceTest : public ::testing::Test {
protected:
    FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<SoftwareAuthenticator> authenticator = std::make_shared<SoftwareAuthenticator>();
    // Declared last because members are built in order and the overrides use the service address,
    // both stores and the authenticator above.
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure),
         webAuthnAuthenticatorProvider.overrideWithValue(authenticator)}};

    // Puts credentials straight into secure storage without a login request. A test that needs a
    // signed-in user calls it before the request concerned.
    void signIn() {
        secure->values.insert(auth_keys::token, QStringLiteral("acc-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    }
    AuthService& auth() { return *container.read(authServiceProvider); }
    PasskeyService& passkeys() { return *container.read(passkeyServiceProvider); }
};

// Full round trip: the credential made during registration stays in the authenticator and signs
// the later login, while the relying party collects whatever it finds wrong.
TEST_F(PasskeyServiceTest, RegisterThenSignInWithASignedAssertion) {
    RelyingParty rp;
    rp.install(service);
    signIn();
    run(passkeys().registerPasskey());
    EXPECT_EQ(authenticator->credentialCount(), 1);
    const Json attestation = service.requests("POST", "/api/v1/auth/passkey/register/finish")[0].json();
    EXPECT_EQ(jsonMember(attestation, "type"), "public-key");
    EXPECT_EQ(jsonMember(jsonMember(attestation, "response"), "transports"), Json::array({"internal"}));
    EXPECT_EQ(jsonMember(attestation, "clientExtensionResults"), Json::object());

    // Clears the stored credentials and the presence flag, so that the token and the flag checked
    // below can only come from the passkey login.
    secure->values.clear();
    SessionPresence::instance().set(false);
    const AuthTokenResponse tokens = run(passkeys().login());
    EXPECT_EQ(tokens.accessToken, QStringLiteral("acc-passkey"));
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc-passkey"));
    EXPECT_EQ(SessionPresence::instance().present(), std::optional<bool>(true));
    std::lock_guard lock(rp.mutex);
    // The streamed front() is evaluated only when the check fails, that is when the list has an
    // entry to show.
    EXPECT_TRUE(rp.failures.empty()) << rp.failures.front();
}

// Covers the two places where a ceremony stops early: a begin answer without a session id, which
// must not reach the authenticator, and an authenticator failure, which must not reach the finish
// call.
TEST_F(PasskeyServiceTest, ABeginAnswerWithoutASessionFailsBeforeTheAuthenticator) {
    auto spy = std::make_shared<SpyAuthenticator>();
    // Built by hand rather than read from the container, whose passkey service would use the
    // software authenticator; the auth service is still the container's.
    PasskeyService withSpy(container.read(authServiceProvider), spy);
    service.on("POST", "/api/v1/auth/passkey/login/begin",
               ScriptedResponse::json(200, {{"challenge", "abc"}}));
    // The error display shows the failure's own text.
    const AppLocalizationsEn en;
    try {
        run(withSpy.login());
        // Records a failure without throwing by default, so a login that wrongly succeeds is not
        // taken for the expected exception.
        ADD_FAILURE();
    } catch (...) {
        EXPECT_EQ(getErrorMessage(std::current_exception(), en),
                  QStringLiteral("Missing session ID from passkey login begin"));
    }
    signIn();
    service.on("POST", "/api/v1/auth/passkey/register/begin",
               ScriptedResponse::json(200, {{"challenge", "abc"}}));
    try {
        run(withSpy.registerPasskey());
        ADD_FAILURE();
    } catch (...) {
        EXPECT_EQ(getErrorMessage(std::current_exception(), en),
                  QStringLiteral("Missing session ID from passkey register begin"));
    }
    // Both attempts above ended in splitBegin, before getAssertion or makeCredential.
    EXPECT_EQ(spy->calls, 0);

    // An authenticator failure reaches the caller unchanged.
    ScriptedResponse begin = ScriptedResponse::json(200, {{"challenge", "abc"}, {"rpId", "velquin.example"}});
    // The session id comes in a header here and not in the body. The call count of 1 below shows
    // that it still reached splitBegin as session_id.
    begin.headers = {{"x-webauthn-session", "s-1"}};
    service.on("POST", "/api/v1/auth/passkey/login/begin", begin);
    try {
        run(withSpy.login());
        ADD_FAILURE();
    } catch (const PasskeyAuthenticatorException& e) {
        // The kind set by the spy survives the log-and-rethrow in login().
        EXPECT_EQ(e.kind(), PasskeyFailureKind::noCredentialsOrCancelled);
    }
    EXPECT_EQ(spy->calls, 1);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/login/finish"), 0);
}

// Checks the selection defaults, then that the JSON forms of the two ceremony results leave out
// optional fields that hold nothing.
TEST(PasskeyOptionsTest, AuthenticatorSelectionIsCompletedWithoutOverwriting) {
    struct Case {
        Json selection;
        Json expected;
    };
    // With userVerification "required" alone, residentKey becomes "required"; an empty selection
    // gets "preferred"; a complete one is unchanged, so residentKey stays "discouraged" although
    // userVerification is "required".
    const Case cases[] = {
        {{{"userVerification", "required"}},
         {{"userVerification", "required"}, {"requireResidentKey", false}, {"residentKey", "required"}}},
        {Json::object(), {{"requireResidentKey", false}, {"residentKey", "preferred"}}},
        {{{"residentKey", "discouraged"}, {"requireResidentKey", true}, {"userVerification", "required"}},
         {{"residentKey", "discouraged"}, {"requireResidentKey", true}, {"userVerification", "required"}}},
    };
    for (const Case& c : cases) {
        const Json patched =
            PasskeyService::patchAuthenticatorSelection(Json{{"authenticatorSelection", c.selection}});
        EXPECT_EQ(jsonMember(patched, "authenticatorSelection"), c.expected) << c.selection.dump();
    }
    // Options without an authenticatorSelection come back as they were; none is created.
    EXPECT_EQ(PasskeyService::patchAuthenticatorSelection(Json{{"challenge", "x"}}),
              (Json{{"challenge", "x"}}));

    // A null user handle and an empty transport list must be absent from the response object, not
    // sent as empty values.
    WebAuthnAssertion assertion{"id", "{}", "ad", "sig", QByteArray()};
    EXPECT_FALSE(assertionToJson(assertion)["response"].contains("userHandle"));
    WebAuthnAttestation attestation{"id", "{}", "att", {}};
    EXPECT_FALSE(attestationToJson(attestation)["response"].contains("transports"));
}

// Walks through the second-factor, email and passkey-list calls in one signed-in session, checking
// for each the body sent or the way the answer is read.
TEST_F(PasskeyServiceTest, SecondFactorAndCredentialChangesSendTheirBodies) {
    signIn();
    service.on(
        "POST", "/api/v1/auth/mfa/verify-backup",
        ScriptedResponse::json(
            200, {{"access_token", "a2"}, {"refresh_token", "r2"}, {"user_id", "u1"}, {"expires_in", 60}}));
    service.on("DELETE", "/api/v1/auth/mfa/totp", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/auth/mfa/backup-codes/regenerate",
               ScriptedResponse::json(200, {{"backup_codes", {"AAAA-1111", "BBBB-2222"}}}));
    service.on("GET", "/api/v1/auth/mfa/status", ScriptedResponse::json(200, {{"totp_enabled", true}}));

    run(auth().mfaVerifyBackup(QStringLiteral("ch-1"), QStringLiteral("abcd-1234")));
    // The backup code goes out as typed here, unlike in MFAChangeProof, which upper-cases it.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/verify-backup")[0].json(),
              (Json{{"challenge_token", "ch-1"}, {"backup_code", "abcd-1234"}}));
    // This step is proved by the challenge token, so no authorization header goes out even though
    // a token is stored.
    EXPECT_FALSE(service.requests("POST", "/api/v1/auth/mfa/verify-backup")[0].header("authorization"));
    // The token from the answer replaces the "acc-1" that signIn() stored.
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("a2"));

    // The last field marks the code as a backup code, so it is sent under backup_code and
    // "abcd-1234" becomes "ABCD-1234".
    run(auth().mfaDisable({QStringLiteral("pw"), QStringLiteral("abcd-1234"), true}));
    EXPECT_EQ(service.requests("DELETE", "/api/v1/auth/mfa/totp")[0].json(),
              (Json{{"password", "pw"}, {"backup_code", "ABCD-1234"}}));
    // With the flag false the code is sent unchanged under totp_code.
    EXPECT_EQ(run(auth().mfaRegenerateBackupCodes({QStringLiteral("pw"), QStringLiteral("123456"), false})),
              (QStringList{QStringLiteral("AAAA-1111"), QStringLiteral("BBBB-2222")}));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/backup-codes/regenerate")[0].json(),
              (Json{{"password", "pw"}, {"totp_code", "123456"}}));
    const MFAStatusResponse status = run(auth().mfaStatus());
    EXPECT_TRUE(status.totpEnabled);
    // The scripted answer has no backup_codes_remaining, which reads as 0.
    EXPECT_EQ(status.backupCodesRemaining, 0);

    struct Confirm {
        ScriptedResponse answer;
        bool expected;
    };
    // Only an explicit false gives false; an empty body, a body that is not an object and a null
    // value all count as true.
    const Confirm confirms[] = {
        {ScriptedResponse::text(200, ""), true},
        {ScriptedResponse::json(200, Json::array()), true},
        {ScriptedResponse::json(200, {{"reauthenticate", false}}), false},
        {ScriptedResponse::json(200, {{"reauthenticate", nullptr}}), true},
    };
    for (const Confirm& c : confirms) {
        service.on("POST", "/api/v1/auth/confirm-email-change", c.answer);
        EXPECT_EQ(run(auth().confirmEmailChange(QStringLiteral("123456"))), c.expected) << c.answer.body;
    }

    service.on("GET", "/api/v1/auth/passkeys",
               ScriptedResponse::json(200, {{"passkeys",
                                             {{{"credential_id", "c1"},
                                               {"display_name", "Key"},
                                               {"created_at", "2026-01-10T08:30:00Z"},
                                               {"last_used_at", nullptr}}}}}));
    const auto list = run(auth().getPasskeys());
    // Ends the test on a wrong size, before list[0] could be read out of range.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].lastUsedAtTime().has_value());
    ASSERT_TRUE(list[0].createdAtTime().has_value());
    // createdAtTime() answers in local time, so the check is on the instant, 08:30 UTC, and holds
    // in whatever zone the machine uses.
    EXPECT_EQ(list[0].createdAtTime()->toUTC(), QDateTime(QDate(2026, 1, 10), QTime(8, 30), Qt::UTC));

    service.on("POST", "/api/v1/auth/mfa/verify",
               ScriptedResponse::json(400, {{"code", "mfa_invalid_code"}, {"error", "Wrong code"}}));
    // The code field of a 400 answer must arrive as the exception's code.
    try {
        run(auth().mfaVerify(QStringLiteral("ch-1"), QStringLiteral("000000")));
        ADD_FAILURE();
    } catch (const AuthException& e) {
        EXPECT_EQ(e.code, QStringLiteral("mfa_invalid_code"));
    }

    service.on("GET", "/api/v1/auth/identities",
               ScriptedResponse::json(200, {{"email_change_available", true}}));
    // Reads the flag through its provider, which takes it from the identities answer scripted
    // above.
    EXPECT_TRUE(run(emailChangeAvailableProvider.future(container)));
}

} // namespace
} // namespace velquin
