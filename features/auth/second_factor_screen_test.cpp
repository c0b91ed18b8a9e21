/*
 * Drives the second-factor screen against a scripted service and checks the request bodies, the
 * notices and the route it ends on. The fixture mounts the screen on "/mfa-verify" and submits
 * codes with the Return key, so the tests go through the same submit callbacks as a user. Cases
 * cover both code modes, refusals, a stalled check, a limited session, a failed profile read and a
 * cancelled passkey. A last test, without the fixture, feeds route extras to the argument parser.
 */
#include "features/auth/second_factor_screen.h"

#include "core/auth/passkey_service.h"
#include "core/errors/platform_failures.h"
#include "core/widgets/auth_fields.h"
#include "features/auth/signup_screen_test_support.h"
#include "l10n/app_localizations.h"

#include <QLineEdit>

namespace velquin {
namespace {

using namespace signup_testing;

// The user closes the platform's passkey prompt.
class CancellingAuthenticator final : public WebAuthnAuthenticator {
public:
    // The co_return after the throw is never reached, but it makes the function a coroutine: the
    // exception is kept in the returned task and surfaces at the caller's co_await, not at the
    // call.
    QCoro::Task<WebAuthnAssertion> getAssertion(Json) override {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::noCredentialsOrCancelled);
        co_return {};
    }
    QCoro::Task<WebAuthnAttestation> makeCredential(Json) override {
        throw PasskeyAuthenticatorException(PasskeyFailureKind::other);
        co_return {};
    }
};

class SecondFactorScreenTest : public SignInScreenTest {
protected:
    // The route gets the token and passkey flag as its extra, while the screen gets them directly
    // as arguments. A link goes to the screen only and is not in the map.
    MFAVerificationScreen* open(bool hasPasskey = false, OAuthLinkHandle link = nullptr) {
        const QVariantMap extraMap{{QStringLiteral("challenge_token"), QStringLiteral("ch-1")},
                                   {QStringLiteral("has_passkey"), hasPasskey}};
        return mount(new MFAVerificationScreen(SecondFactorArgs{QStringLiteral("ch-1"), hasPasskey, link}),
                     QStringLiteral("/mfa-verify"), extraMap);
    }
    // Return is sent to the edit itself, so a submit is attempted even when the verify button is
    // disabled.
    void enter(MFAVerificationScreen* s, const QString& code) {
        type(s->codeField()->edit(), code);
        QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    }
};

TEST_F(SecondFactorScreenTest, AnAuthenticatorCodeSignsInAndLeavesForTheSplash) {
    service.on("POST", "/api/v1/auth/mfa/verify", ScriptedResponse::json(200, tokenAnswer("u1")));
    MFAVerificationScreen* s = open();
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Enter the 6-digit code from your authenticator app.")));
    EXPECT_EQ(s->codeField()->edit()->accessibleName(), QStringLiteral("Code"));
    EXPECT_EQ(s->passkeyButton(), nullptr);
    // Seven digits are typed but the expected body below holds six: the field drops the last one
    // before it is sent.
    enter(s, QStringLiteral("1234567"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/verify")[0].json(),
              (Json{{"challenge_token", "ch-1"}, {"totp_code", "123456"}}));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/verify-backup"), 0);
    // finish() reads the profile once before it goes to "/splash".
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 1);
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc-u1"));
}

TEST_F(SecondFactorScreenTest, TheBackupModeChangesTheFieldTheTextsAndTheCall) {
    service.on("POST", "/api/v1/auth/mfa/verify-backup", ScriptedResponse::json(200, tokenAnswer("u1")));
    MFAVerificationScreen* s = open();
    // Gives the switch something to clear; the empty text expected after it would otherwise prove
    // nothing.
    type(s->codeField()->edit(), QStringLiteral("12"));
    EXPECT_EQ(s->switchButton()->accessibleName(), QStringLiteral("Use a backup code instead"));
    press(s->switchButton());
    EXPECT_TRUE(s->backupMode());
    EXPECT_EQ(s->codeField()->edit()->text(), QString());
    EXPECT_EQ(s->codeField()->edit()->accessibleName(), QStringLiteral("Backup code"));
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Enter one of your saved backup codes.")));
    EXPECT_EQ(s->switchButton()->accessibleName(), QStringLiteral("Use your authenticator app instead"));
    // Spaces only: nothing to send.
    type(s->codeField()->edit(), QStringLiteral("   "));
    EXPECT_FALSE(s->verifyButton()->isEnabled());
    QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    // Leaves time for a wrongly started request to arrive, so that the zero count means something.
    settle(50);
    EXPECT_EQ(service.requests().size(), 0u);
    // Capped at eight characters, sent trimmed.
    s->codeField()->edit()->clear();
    // Ten characters with the leading space. The cap of eight keeps " ab12-cd" and trimming leaves
    // the seven of "ab12-cd", so the cap comes first and the trim second.
    enter(s, QStringLiteral(" ab12-cd34"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/mfa/verify-backup")[0].json(),
              (Json{{"challenge_token", "ch-1"}, {"backup_code", "ab12-cd"}}));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/verify"), 0);
}

// The three cases get the same 401 and the same error text; only "code" differs, so the sentence
// has to be chosen from that code.
TEST_F(SecondFactorScreenTest, RefusedChecksShowTheirSentenceAndKeepTheCode) {
    struct Case {
        const char* name;
        bool backup;
        const char* code;
        QString sentence;
    };
    const Case cases[] = {
        {"wrong authenticator code", false, "mfa_invalid_code", en().authErrorInvalidCode()},
        {"wrong backup code", true, "mfa_invalid_backup_code", en().authErrorMfaInvalidBackupCode()},
        {"expired challenge", false, "mfa_challenge_expired",
         QStringLiteral("This sign-in attempt expired. Sign in again.")},
    };
    for (const Case& c : cases) {
        const char* route = c.backup ? "/api/v1/auth/mfa/verify-backup" : "/api/v1/auth/mfa/verify";
        service.on("POST", route, ScriptedResponse::json(401, {{"code", c.code}, {"error", "no"}}));
        MFAVerificationScreen* s = open();
        if (c.backup) {
            press(s->switchButton());
        }
        // Six digits fit both fields, so one input serves both modes and can be compared unchanged
        // afterwards.
        enter(s, QStringLiteral("123456"));
        ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); })) << c.name;
        EXPECT_EQ(notices(), QStringList{c.sentence}) << c.name;
        EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("123456")) << c.name;
        EXPECT_EQ(path(), QStringLiteral("/mfa-verify")) << c.name;
        // Polled, because the notice is shown before verifying_ is cleared and the button enabled
        // again.
        EXPECT_TRUE(waitFor([s] { return s->verifyButton()->isEnabled(); })) << c.name;
        delete s;
        // Ages the notice past its display time and then carries out pending deletions at once.
        // Otherwise the next case could see this sentence and pass its wait too early.
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Holds the answer back so that the busy state can be inspected. The screen is opened with a
// passkey, so all three buttons exist and can be seen disabled.
TEST_F(SecondFactorScreenTest, WhileACheckRunsNothingElseStarts) {
    ScriptedResponse slow = ScriptedResponse::json(200, tokenAnswer("u1"));
    slow.stall = true;
    service.on("POST", "/api/v1/auth/mfa/verify", slow);
    MFAVerificationScreen* s = open(true);
    enter(s, QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([this] { return service.count("POST", "/api/v1/auth/mfa/verify") == 1; }));
    EXPECT_TRUE(s->verifyButton()->isBusy());
    EXPECT_FALSE(s->verifyButton()->isEnabled());
    EXPECT_FALSE(s->passkeyButton()->isEnabled());
    EXPECT_FALSE(s->switchButton()->isEnabled());
    // Return bypasses the disabled button, so this tries the flag check in verifyCode(). The count
    // of one further down shows that the second submit was dropped.
    QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    press(s->switchButton());
    EXPECT_FALSE(s->backupMode());
    service.releaseStalled();
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/mfa/verify"), 1);
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/login/begin"), 0);
}

// The scope is not "full", so finishSignInChecks() navigates and returns true, and finish() stops
// before the profile read and "/splash".
TEST_F(SecondFactorScreenTest, ALimitedSessionEndsAtDeviceManagement) {
    service.on("POST", "/api/v1/auth/mfa/verify",
               ScriptedResponse::json(200, tokenAnswer("u1", "device_mgmt_only")));
    MFAVerificationScreen* s = open();
    enter(s, QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/device-management"); }));
    // The path is checked again after a pause, because a late move to "/splash" would come after
    // the first match.
    settle();
    EXPECT_EQ(path(), QStringLiteral("/device-management"));
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 0);
}

// finish() catches the profile error itself, so it does not reach the catch in verifyCode() that
// shows notices. Hence the empty list along with the normal route.
TEST_F(SecondFactorScreenTest, AFailedProfileReadStillLeavesForTheSplash) {
    service.on("POST", "/api/v1/auth/mfa/verify", ScriptedResponse::json(200, tokenAnswer("u1")));
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "down"}}));
    MFAVerificationScreen* s = open();
    enter(s, QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(SecondFactorScreenTest, ACancelledPasskeyIsItsSentenceAndTheScreenStays) {
    // Replaced before open(), so that the passkey service the screen reads is built on the
    // cancelling authenticator.
    container =
        makeContainer(service.apiBase(),
                      {webAuthnAuthenticatorProvider.overrideWithValue(std::shared_ptr<WebAuthnAuthenticator>(
                          std::make_shared<CancellingAuthenticator>()))});
    // The begin call has to succeed for the login to get as far as the authenticator. Its
    // exception then ends the login, which is why no finish request is expected.
    service.on("POST", "/api/v1/auth/passkey/login/begin",
               ScriptedResponse::json(200, {{"session_id", "s1"}, {"publicKey", {{"challenge", "abc"}}}}));
    MFAVerificationScreen* s = open(true);
    ASSERT_NE(s->passkeyButton(), nullptr);
    EXPECT_EQ(s->passkeyButton()->accessibleName(), QStringLiteral("Use a passkey instead"));
    // A half-typed code must survive the passkey attempt, so the user can go back to typing.
    type(s->codeField()->edit(), QStringLiteral("12"));
    press(s->passkeyButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{en().passkeyErrorNoCredentialsOrCancelled()});
    EXPECT_EQ(path(), QStringLiteral("/mfa-verify"));
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("12"));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/passkey/login/finish"), 0);
    EXPECT_TRUE(waitFor([s] { return s->passkeyButton()->isEnabled(); }));
}

// A wrong token type rejects the whole extra, whereas a wrong passkey or link type only switches
// that option off. For example, the text "true" gives hasPasskey false, and the text "lt" gives a
// null link.
TEST(SecondFactorArgsTest, TheExtraIsReadStrictly) {
    const auto link = std::make_shared<OAuthLinkRequest>(QStringLiteral("google"), QStringLiteral("a@b.c"),
                                                         QStringLiteral("u1"), QStringLiteral("lt"));
    struct Case {
        const char* name;
        QVariant extra;
        bool valid;
        bool hasPasskey;
        bool hasLink;
    };
    const Case cases[] = {
        {"no extra", QVariant(), false, false, false},
        {"token not a text", QVariantMap{{QStringLiteral("challenge_token"), 5}}, false, false, false},
        {"token only", QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")}}, true, false,
         false},
        {"passkey true",
         QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")},
                     {QStringLiteral("has_passkey"), true}},
         true, true, false},
        {"passkey as text",
         QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")},
                     {QStringLiteral("has_passkey"), QStringLiteral("true")}},
         true, false, false},
        {"with a link",
         QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")},
                     {QStringLiteral("link"), QVariant::fromValue(OAuthLinkHandle(link))}},
         true, false, true},
        {"link of another kind",
         QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")},
                     {QStringLiteral("link"), QStringLiteral("lt")}},
         true, false, false},
    };
    for (const Case& c : cases) {
        const auto args = secondFactorArgsFromExtra(c.extra);
        ASSERT_EQ(args.has_value(), c.valid) << c.name;
        // Rejected extras have no fields to compare; for them the has_value() check is the whole
        // test.
        if (args) {
            EXPECT_EQ(args->challengeToken, QStringLiteral("c")) << c.name;
            EXPECT_EQ(args->hasPasskey, c.hasPasskey) << c.name;
            EXPECT_EQ(args->link != nullptr, c.hasLink) << c.name;
        }
    }
}

} // namespace
} // namespace velquin
