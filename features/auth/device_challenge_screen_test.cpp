/*
 * Drives the device challenge screen against a scripted service and checks the requests it sends,
 * the route it leaves for, the token it holds and the pending record. open() stores that record
 * and mounts the screen; enter() submits a code with the Return key. Answers arrive
 * asynchronously, so the tests wait for a visible result before they look at requests or state.
 */
#include "features/auth/device_challenge_screen.h"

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

// Only the limit, the active count and the link vary; the tests compare against the fixed token
// "dc-1" and user "u1".
DeviceChallengeArgs challenge(qint64 limit, qint64 active, OAuthLinkHandle link = nullptr) {
    DeviceChallengeResponse c;
    c.challengeToken = QStringLiteral("dc-1");
    c.userId = QStringLiteral("u1");
    c.emailHint = QStringLiteral("a***@example.com");
    c.deviceLimit = limit;
    c.activeCount = active;
    return {c, kEmail, std::move(link)};
}

class DeviceChallengeScreenTest : public SignInScreenTest {
protected:
    // Saves the pending record first, as the login does before it navigates here, so a test can
    // tell whether the screen kept or cleared it. The default of 0 active devices out of 1 stays
    // below the limit.
    DeviceChallengeScreen* open(DeviceChallengeArgs args = challenge(1, 0)) {
        auth().savePendingDeviceChallenge(kEmail, args.challenge.userId, args.challenge.challengeToken);
        return mount(new DeviceChallengeScreen(args), QStringLiteral("/device-challenge"),
                     QVariant::fromValue(args));
    }
    // Return goes through the field's submit callback and not through the verify button, so it
    // also reaches verify() while the button is disabled.
    void enter(DeviceChallengeScreen* s, const QString& code) {
        type(s->codeField()->edit(), code);
        QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    }
};

TEST(DeviceLimitTest, TheLimitIsReachedOnlyWhenKnownAndFull) {
    struct Case {
        qint64 limit, active;
        bool atLimit;
    };
    // The pair 0 and 5 shows that a zero limit is not reached at any count; 2 and 3 shows that a
    // count above the limit still counts as reached.
    const Case cases[] = {{0, 0, false}, {0, 5, false}, {2, 1, false},
                          {2, 2, true},  {2, 3, true},  {1, 0, false}};
    for (const Case& c : cases) {
        DeviceChallengeResponse r;
        r.deviceLimit = c.limit;
        r.activeCount = c.active;
        EXPECT_EQ(isAtDeviceLimit(r), c.atLimit) << c.limit << "/" << c.active;
    }
}

TEST_F(DeviceChallengeScreenTest, TheScreenNamesTheHintAndThePlanLimitOnlyWhenReached) {
    DeviceChallengeScreen* s = open(challenge(2, 2));
    EXPECT_TRUE(labelsOf(s).contains(QStringLiteral("Confirm it’s you")));
    EXPECT_TRUE(labelsOf(s).contains(
        QStringLiteral("To finish signing in on this device, enter the code we sent to a***@example.com.")));
    // An assertion that ends the test, because the next check dereferences the pointer.
    ASSERT_NE(s->planLimitText(), nullptr);
    EXPECT_EQ(
        s->planLimitText()->label()->text(),
        QStringLiteral(
            "Your plan allows 2 active devices. After you verify, remove a device to use Velquin here."));
    delete s;
    s = open(challenge(0, 0)); // as the splash rebuilds it
    EXPECT_EQ(s->planLimitText(), nullptr);
}

TEST_F(DeviceChallengeScreenTest, ACorrectCodeSignsInAndLeavesForTheSplash) {
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(200, tokenAnswer("u1")));
    DeviceChallengeScreen* s = open();
    // The field is still empty, so there is nothing to verify.
    EXPECT_FALSE(s->verifyButton()->isEnabled());
    enter(s, QStringLiteral("654321"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/splash"); }));
    // A first request must exist here: the route changes only after the verification was answered.
    const Json body = service.requests("POST", "/api/v1/auth/verify-device-challenge")[0].json();
    EXPECT_EQ(jsonMember(body, "email"), "ada@example.com");
    EXPECT_EQ(jsonMember(body, "code"), "654321");
    EXPECT_EQ(jsonMember(body, "user_id"), "u1");
    EXPECT_EQ(jsonMember(body, "challenge_token"), "dc-1");
    EXPECT_EQ(jsonMember(body, "platform"), "windows");
    // Only the type is checked, so the test does not depend on a particular identifier.
    EXPECT_TRUE(jsonMember(body, "device_id").is_string());
    // An accepted code clears the record that open() stored.
    EXPECT_FALSE(auth().pendingVerification().has_value());
    EXPECT_TRUE(prefs->neverHeld(QStringLiteral("654321")));
}

TEST_F(DeviceChallengeScreenTest, ALimitedSessionGoesToDeviceManagementWithTheLink) {
    // The second argument makes this the answer of a limited session, which the sign-in checks
    // route to device management by themselves.
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(200, tokenAnswer("u1", "device_mgmt_only")));
    const auto link = std::make_shared<OAuthLinkRequest>(QStringLiteral("apple"), kEmail,
                                                         QStringLiteral("u1"), QStringLiteral("lt-1"));
    DeviceChallengeScreen* s = open(challenge(2, 2, link));
    enter(s, QStringLiteral("654321"));
    ASSERT_TRUE(waitFor([] { return path() == QStringLiteral("/device-management"); }));
    // Lets remaining work finish, so a late move to "/splash" would show up in the repeated path
    // check.
    settle();
    EXPECT_EQ(path(), QStringLiteral("/device-management"));
    // Compares shared pointers, so the very same link object has to arrive. A missing extra
    // becomes null and fails the comparison.
    EXPECT_EQ(routeExtraOf<OAuthLinkHandle>(extra()).value_or(nullptr), link);
}

TEST_F(DeviceChallengeScreenTest, AWrongCodeKeepsTheCodeTheTokenAndTheRecord) {
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(400, {{"code", "invalid_code"}, {"error", "bad"}}));
    DeviceChallengeScreen* s = open();
    enter(s, QStringLiteral("111111"));
    ASSERT_TRUE(waitFor([] { return !notices().isEmpty(); }));
    // Comparing the whole list also proves that the failure is reported just once.
    EXPECT_EQ(notices(), QStringList{en().authErrorInvalidCode()});
    EXPECT_EQ(s->codeField()->edit()->text(), QStringLiteral("111111"));
    EXPECT_EQ(s->challengeToken(), QStringLiteral("dc-1"));
    // The refusal throws before verify() reaches the line that clears the record.
    EXPECT_TRUE(auth().pendingVerification().has_value());
    // Waited for, because the notice may show before the request has ended and the button is
    // enabled again.
    EXPECT_TRUE(waitFor([s] { return s->verifyButton()->isEnabled(); }));
}

TEST_F(DeviceChallengeScreenTest, AResendReplacesTheTokenAFailedOneKeepsIt) {
    // The first resend hands out "dc-2" and the second is refused, which covers both outcomes in
    // one run.
    service.onSequence("POST", "/api/v1/auth/resend-device-challenge",
                       {ScriptedResponse::json(200, {{"challenge_token", "dc-2"}}),
                        ScriptedResponse::json(400, {{"error", "refused"}})});
    service.on("POST", "/api/v1/auth/verify-device-challenge",
               ScriptedResponse::json(400, {{"code", "invalid_code"}}));
    DeviceChallengeScreen* s = open();
    press(s->resendButton());
    ASSERT_TRUE(waitFor([] { return notices().contains(QStringLiteral("New code sent")); }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/resend-device-challenge")[0].json(),
              (Json{{"email", "ada@example.com"}, {"user_id", "u1"}, {"challenge_token", "dc-1"}}));
    EXPECT_EQ(s->challengeToken(), QStringLiteral("dc-2"));

    // The notice is shown from inside the request, so the button can still be disabled at that
    // moment and a press would be lost.
    ASSERT_TRUE(waitFor([s] { return s->resendButton()->isEnabled(); }));
    press(s->resendButton());
    ASSERT_TRUE(
        waitFor([this] { return service.count("POST", "/api/v1/auth/resend-device-challenge") == 2; }));
    ASSERT_TRUE(waitFor([s] { return s->resendButton()->isEnabled(); }));
    // The second request already carries the token that the first one brought.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/resend-device-challenge")[1].json()["challenge_token"],
              "dc-2");
    // The refused resend never reaches the assignment, so "dc-2" survives.
    EXPECT_EQ(s->challengeToken(), QStringLiteral("dc-2"));

    enter(s, QStringLiteral("222222"));
    ASSERT_TRUE(
        waitFor([this] { return service.count("POST", "/api/v1/auth/verify-device-challenge") == 1; }));
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/verify-device-challenge")[0].json()["challenge_token"],
              "dc-2");
    // The refusal arrives and the screen is ready again; nothing is left in flight.
    EXPECT_TRUE(waitFor([s] { return s->verifyButton()->isEnabled(); }));
}

TEST_F(DeviceChallengeScreenTest, VerifyingAndResendingExcludeEachOther) {
    ScriptedResponse held = ScriptedResponse::json(200, Json::object());
    // Holds the answer back, which keeps the screen in its resending state until releaseStalled().
    held.stall = true;
    service.on("POST", "/api/v1/auth/resend-device-challenge", held);
    DeviceChallengeScreen* s = open();
    // With text in the field, a disabled verify button can only come from the running resend.
    type(s->codeField()->edit(), QStringLiteral("12"));
    press(s->resendButton());
    ASSERT_TRUE(
        waitFor([this] { return service.count("POST", "/api/v1/auth/resend-device-challenge") == 1; }));
    EXPECT_TRUE(s->resendButton()->isBusy());
    EXPECT_FALSE(s->verifyButton()->isEnabled());
    // Gets past the disabled button, so the check inside verify() has to refuse.
    QTest::keyClick(s->codeField()->edit(), Qt::Key_Return);
    // Gives an unwanted request time to appear before the count of zero is checked.
    settle();
    EXPECT_EQ(service.count("POST", "/api/v1/auth/verify-device-challenge"), 0);
    service.releaseStalled();
    ASSERT_TRUE(waitFor([s] { return s->verifyButton()->isEnabled(); }));
    // An answer without a token keeps the one in use.
    EXPECT_EQ(s->challengeToken(), QStringLiteral("dc-1"));
}

TEST_F(DeviceChallengeScreenTest, BackAbandonsTheChallenge) {
    DeviceChallengeScreen* s = open();
    // A compact window has no title bar: the screen's own back shows there.
    kit.window.resize(390, 600);
    // The media data is set to the same size as the window, so both describe a compact layout.
    kit.changeMedia([](MediaData& m) { m.size = QSizeF(390, 600); });
    QWidget* back = s->findChild<QWidget*>(QStringLiteral("auth.deviceChallenge.back"));
    ASSERT_TRUE(back && back->isVisible());
    press(back);
    // Checked without waiting: going back clears the record and navigates within the press itself.
    EXPECT_EQ(path(), QStringLiteral("/login"));
    EXPECT_FALSE(auth().pendingVerification().has_value());
}

} // namespace
} // namespace velquin
