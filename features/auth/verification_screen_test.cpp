/*
 * Drives the verification screen against a scripted HTTP service and checks where the user ends
 * up, which notices appear and what stays stored. The usual path saves a pending verification,
 * mounts the screen at its route, types a code, then waits for a route or a notice, because
 * requests finish asynchronously. Scripted answers are registered before the screen is opened. The
 * route, the notices and the stored pending address together tell success, refusal, an already
 * verified address and going back apart.
 */
#include "features/auth/verification_screen.h"

#include "core/widgets/auth_fields.h"
#include "features/auth/signup_screen_test_support.h"
#include "l10n/app_localizations.h"
#include "tools/testing/json_member.h"

#include <QLineEdit>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace signup_testing;

const QString kEmail = QStringLiteral("ada@example.com");

class VerificationScreenTest : public SignInScreenTest {
protected:
    // Saves the pending address before mounting, so that a test can later tell whether the screen
    // cleared it or kept it.
    VerificationScreen* open() {
        auth().savePendingVerification(kEmail);
        return mount(new VerificationScreen(kEmail), QStringLiteral("/verify"), kEmail);
    }
    // Submits with Return, which covers the field's own submit path; pressing the verify button
    // covers the other.
    void enter(VerificationScreen* s, const QString& code) {
        type(s->codeField()->edit(), code);
        QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    }
};

TEST_F(VerificationScreenTest, ACorrectCodeStartsTheSessionAndLeavesForTheSplash) {
    service.on("POST", "/api/v1/auth/verify-email", ScriptedResponse::json(200, tokenAnswer("u1")));
    VerificationScreen* s = open();
    EXPECT_FALSE(s->verifyButton()->isEnabled());
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Check your email")));
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Enter the code we sent to ada@example.com.")));
    type(s->codeField()->edit(), QStringLiteral("12a34 56"));
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("123456")); // digits only
    EXPECT_TRUE(s->verifyButton()->isEnabled());
    press(s->verifyButton());
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    const Json body = service.requests("POST", "/api/v1/auth/verify-email")[0].json();
    EXPECT_EQ(jsonMember(body, "email"), "ada@example.com");
    EXPECT_EQ(jsonMember(body, "code"), "123456");
    EXPECT_EQ(jsonMember(body, "platform"), "windows");
    EXPECT_TRUE(jsonMember(body, "device_id").is_string());
    EXPECT_FALSE(auth().pendingVerification().has_value());
    // The access token goes to the secure store, while the typed code must never have reached the
    // plain preferences.
    EXPECT_EQ(secure->values.value(auth_keys::token), QStringLiteral("acc-u1"));
    EXPECT_TRUE(prefs->neverHeld(QStringLiteral("123456")));
}

TEST_F(VerificationScreenTest, AWrongCodeIsOneSentenceAndEverythingStays) {
    service.on("POST", "/api/v1/auth/verify-email",
               ScriptedResponse::json(400, {{"code", "invalid_code"}, {"error", "bad"}}));
    VerificationScreen* s = open();
    enter(s, QStringLiteral("000000"));
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    // Comparing the whole list proves there is exactly one notice, and that its text is the
    // localised sentence, not the server's "bad".
    EXPECT_EQ(notices(), QStringList{en().authErrorInvalidCode()});
    EXPECT_EQ(path(), QStringLiteral("/verify"));
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("000000"));
    EXPECT_TRUE(auth().pendingVerification().has_value()); // a restart still resumes here
    // The notice is shown before verifying_ is reset, so the button is waited for.
    EXPECT_TRUE(waitFor([s] { return s->verifyButton()->isEnabled(); }));
}

TEST_F(VerificationScreenTest, AnAlreadyVerifiedAddressGoesToLoginWithTheAddress) {
    service.on("POST", "/api/v1/auth/verify-email",
               ScriptedResponse::json(400, {{"code", "already_verified"}, {"error", "done"}}));
    VerificationScreen* s = open();
    enter(s, QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/login"); }));
    // The login route receives the address as its extra, and the refusal shows no notice.
    EXPECT_EQ(extra().toString(), kEmail);
    EXPECT_FALSE(auth().pendingVerification().has_value());
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(VerificationScreenTest, APendingDeletionEndsAtTheDeletionScreenNotTheSplash) {
    Json answer = tokenAnswer("u1");
    answer["deletion_scheduled_for"] = "2027-01-01T00:00:00Z";
    service.on("POST", "/api/v1/auth/verify-email", ScriptedResponse::json(200, answer));
    VerificationScreen* s = open();
    enter(s, QStringLiteral("123456"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/account-deletion"); }));
    // Lets outstanding work run, so that a late move to the splash would be caught by the second
    // check.
    settle();
    EXPECT_EQ(path(), QStringLiteral("/account-deletion"));
}

TEST_F(VerificationScreenTest, ResendAsksAgainEachTimeOnlyAfterThePreviousEnded) {
    // The first answer is held back to keep the resend running while the buttons are examined; the
    // second is not held.
    ScriptedResponse held = ScriptedResponse::json(200, Json::object());
    held.stall = true;
    service.onSequence("POST", "/api/v1/auth/resend-verification",
                       {held, ScriptedResponse::json(200, Json::object())});
    VerificationScreen* s = open();
    type(s->codeField()->edit(), QStringLiteral("12"));
    press(s->resendButton());
    ASSERT_TRUE(waitFor([this] { return service.count("POST", "/api/v1/auth/resend-verification") == 1; }));
    EXPECT_TRUE(s->resendButton()->isBusy());
    EXPECT_FALSE(s->resendButton()->isEnabled());
    EXPECT_TRUE(s->verifyButton()->isEnabled()); // verifying stays possible meanwhile
    // Pressed while the first request is still held: the count has to stay at 1.
    press(s->resendButton());
    settle();
    EXPECT_EQ(service.count("POST", "/api/v1/auth/resend-verification"), 1);
    service.releaseStalled();
    ASSERT_TRUE(waitFor([s] { return s->resendButton()->isEnabled(); }));
    press(s->resendButton());
    ASSERT_TRUE(waitFor([this] { return service.count("POST", "/api/v1/auth/resend-verification") == 2; }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/resend-verification")[1].json(),
              (Json{{"email", "ada@example.com"}}));
    // One success notice per finished request, so two resends give two equal entries.
    ASSERT_TRUE(waitFor([] { return notices().size() == 2; }));
    EXPECT_EQ(notices(), (QStringList{QStringLiteral("New code sent"), QStringLiteral("New code sent")}));
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("12"));
}

TEST_F(VerificationScreenTest, AFailedResendChangesNothingButTheNotice) {
    // The container is replaced before open(), so the pending address is saved and the screen
    // mounted after the swap; the request then fails without a scripted answer.
    container = makeContainer("http://127.0.0.1:9/api/v1");
    VerificationScreen* s = open();
    type(s->codeField()->edit(), QStringLiteral("12"));
    press(s->resendButton());
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{en().authErrorRequestFailed()});
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("12"));
    EXPECT_TRUE(auth().pendingVerification().has_value());
}

TEST_F(VerificationScreenTest, GoingBackAbandonsTheVerification) {
    VerificationScreen* s = open();
    // A compact window has no title bar: the screen's own back shows there.
    kit.window.resize(390, 600);
    kit.changeMedia([](MediaData& m) { m.size = QSizeF(390, 600); });
    QWidget* back = s->findChild<QWidget*>(QStringLiteral("auth.verify.back"));
    ASSERT_TRUE(back && back->isVisible());
    press(back);
    // No wait is needed, as back() clears the pending state and navigates without suspending.
    EXPECT_EQ(path(), QStringLiteral("/login"));
    EXPECT_FALSE(extra().isValid());
    EXPECT_FALSE(auth().pendingVerification().has_value());

    // Escape is the same back.
    AppRouter::instance().setCurrent(QStringLiteral("/verify"), QStringLiteral("/verify"), kEmail);
    // The first back already cleared the pending address, so it is saved again; otherwise the last
    // check would pass without Escape doing anything.
    auth().savePendingVerification(kEmail);
    s->codeField()->edit()->setFocus();
    QTest::keyClick(s->codeField()->edit(), Qt::Key_Escape);
    EXPECT_EQ(path(), QStringLiteral("/login"));
    EXPECT_FALSE(auth().pendingVerification().has_value());
}

} // namespace
} // namespace velquin
