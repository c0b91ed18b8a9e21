/*
 * Drives the check widget against a scripted service and reads back its button, its texts and the
 * number of requests sent. The status() helper builds the service's answers, make() places a
 * widget that uses the default loader, and press() runs one check to its end. Tests that need a
 * request caught midway hold the response and let it go later with releaseStalled(). Scripted
 * sequences are consumed in order, so the order of presses in a test matters.
 */
#include "core/server_kit/billing_reservation_check.h"

#include "core/server_kit/server_kit_test_support.h"

#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using namespace server_kit_testing;
using nlohmann::json;

// Passes the widget's pattern: the third group starts with 7 and the fourth with 8. kPath repeats
// the id and must change along with it.
const QString kReservation = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
const std::string kPath = "/api/v1/me/billing/reservations/0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// Keeps reserved, charged and released credits adding up to the authorized 100. status(5, 1,
// false) gives 99, 1 and 0, while status(9, 40, true) gives 0, 40 and 60.
json status(int revision, int charged, bool final) {
    return {{"reservation_id", kReservation.toStdString()},
            {"session_id", "call_1"},
            {"service", "receptionist_preview"},
            {"state", final ? "settled" : "active"},
            {"wallet_revision", revision},
            {"authorized_credits", 100},
            {"reserved_credits", final ? 0 : 100 - charged},
            {"credits_charged", charged},
            {"released_credits", final ? 100 - charged : 0},
            {"customer_charge_final", final},
            {"termination_confirmed", final},
            {"price_version", "p1"},
            {"deadline", "2026-01-15T12:10:00Z"}};
}

class BillingReservationCheckTest : public ServerKitTest {
protected:
    // The authorized default has to equal the 100 in status(), or check() refuses the answer as
    // belonging to another reservation.
    BillingReservationCheck* make(QString id = kReservation, qint64 authorized = 100) {
        return place(new BillingReservationCheck({id, QStringLiteral("call_1"), authorized}));
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT ends press() but not the
    // test that called it, which goes on to its next line.
    void press(BillingReservationCheck* check) {
        ASSERT_NE(check->checkButton(), nullptr);
        check->checkButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    }
};

TEST_F(BillingReservationCheckTest, ReadsOnlyWhenPressedAndMergesForward) {
    // The revisions run 5, 4, 9. The second answer is older, so merging keeps the charge of 1 and
    // the check does not count as failed.
    service.onSequence("GET", kPath,
                       {ScriptedResponse::json(200, status(5, 1, false)),
                        ScriptedResponse::json(200, status(4, 0, false)), // older revision: ignored
                        ScriptedResponse::json(200, status(9, 40, true))});
    BillingReservationCheck* check = make();
    settle();
    EXPECT_EQ(service.count("GET", kPath), 0) << "nothing is read by itself";
    EXPECT_EQ(check->checkButton()->text(), QStringLiteral("Check credit status"));

    check->checkButton()->click();
    // checkButton() is fetched again because the first click has already rebuilt the content. The
    // new button is disabled, and check() would also return at once while checking_ is set.
    check->checkButton()->click(); // a second press while checking sends nothing
    EXPECT_TRUE(check->checking());
    EXPECT_FALSE(check->checkButton()->isEnabled());
    EXPECT_TRUE(check->shownTexts().isEmpty()) << "figures hide while a check runs";
    ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    // One request after two clicks shows that the second was dropped, not queued until the first
    // had finished.
    EXPECT_EQ(service.count("GET", kPath), 1);
    EXPECT_EQ(check->shownTexts(),
              QStringList{QStringLiteral("1 credit charged so far. The final charge isn’t ready yet.")});

    press(check);
    EXPECT_EQ(check->shownTexts(),
              QStringList{QStringLiteral("1 credit charged so far. The final charge isn’t ready yet.")});

    press(check);
    EXPECT_EQ(
        check->shownTexts(),
        (QStringList{QStringLiteral("Final charge: 40 credits."),
                     QStringLiteral("Monthly credits may have expired, so check your available credits. "
                                    "Saved results may still be processing.")}));
}

TEST_F(BillingReservationCheckTest, ItSpeaksThePagesLanguageOnceItJoinsItAndFollowsAChange) {
    service.on("GET", kPath, ScriptedResponse::json(200, status(9, 40, true)));
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de")});
    const AppLocalizations fr = lookupAppLocalizations(AppLocale{QStringLiteral("fr")});
    QWidget* page = view->currentPage();
    installLocalizationScope(page, de);
    // Built into a section that is placed later, as screens do.
    auto* section = new QWidget;
    // The section has no parent yet, so the page's German cannot be found at construction. It has
    // to be picked up when place() puts the section on the page.
    auto* check = new BillingReservationCheck({kReservation, QStringLiteral("call_1"), 100}, section);
    place(section);
    EXPECT_EQ(check->checkButton()->text(), de.prepaidReservationCheck());
    press(check);
    installLocalizationScope(page, fr);
    QApplication::processEvents();
    ASSERT_FALSE(check->shownTexts().isEmpty());
    // status_ holds numbers rather than sentences, so the same 40 credits can be worded again
    // without another request.
    EXPECT_EQ(check->shownTexts().first(), fr.prepaidReservationFinal(40)) << "the answer stays, in French";
    EXPECT_EQ(check->checkButton()->text(), fr.prepaidReservationCheck());
}

TEST_F(BillingReservationCheckTest, RegressionOrFailureShowsUnavailableAndRecovers) {
    const QString unavailable = QStringLiteral(
        "Couldn’t confirm credit status. Checking again later won’t restart work or release credits.");
    // Revision 6 is newer than 5 but lowers the charge from 30 to 20, which makes merging throw.
    // The 500 then fails in the loader instead. Both end in the same line, and revision 7 with 35
    // still merges onto the held 30.
    service.onSequence("GET", kPath,
                       {ScriptedResponse::json(200, status(5, 30, false)),
                        ScriptedResponse::json(200, status(6, 20, false)), // fewer charged: a regression
                        ScriptedResponse::json(500, {{"error", "down"}}),
                        ScriptedResponse::json(200, status(7, 35, false))});
    BillingReservationCheck* check = make();
    press(check);
    EXPECT_EQ(check->status()->creditsCharged, 30);
    press(check);
    EXPECT_EQ(check->shownTexts(), QStringList{unavailable});
    EXPECT_EQ(check->status()->creditsCharged, 30) << "the held status stays for merging";
    press(check);
    EXPECT_EQ(check->shownTexts(), QStringList{unavailable});
    press(check);
    EXPECT_EQ(check->shownTexts(),
              QStringList{QStringLiteral("35 credits charged so far. The final charge isn’t ready yet.")});
}

TEST_F(BillingReservationCheckTest, AnswerForAnotherAuthorizationIsRefused) {
    // The loader hands back a snapshot of the same reservation first authorized at 90.
    BillingReservationCheckParams params{kReservation, QStringLiteral("call_1"), 100};
    // Replaces the service altogether and ignores the target it is given, so the answer can differ
    // from what was asked.
    params.load = [](BillingReservationTarget, CancelTokenPtr) -> QCoro::Task<BillingReservationStatus> {
        json body = status(5, 10, false);
        body["authorized_credits"] = 90;
        body["reserved_credits"] = 80;
        // The body and the target given to fromJson agree on 90, with 80 reserved and 10 charged.
        // The refusal is thus left to check(), which compares 90 with the 100 it asked for.
        co_return BillingReservationStatus::fromJson(
            body, BillingReservationTarget(90, kReservation, QStringLiteral("call_1")));
    };
    auto* check = place(new BillingReservationCheck(std::move(params)));
    press(check);
    EXPECT_TRUE(check->failed());
    EXPECT_FALSE(check->status().has_value());
}

TEST_F(BillingReservationCheckTest, MalformedIdsDrawNothing) {
    // Each id breaks the pattern in its own way: upper-case digits, a version digit of 4 in the
    // third group, and no UUID form at all.
    for (const QString& id :
         {QStringLiteral("0190A1B2-C3D4-7E5F-8A9B-0C1D2E3F4A5B"),
          QStringLiteral("0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5b"), QStringLiteral("res-1")}) {
        SCOPED_TRACE(id.toStdString());
        BillingReservationCheck* check = make(id);
        EXPECT_EQ(check->checkButton(), nullptr);
        // With no content the widget must take no room, so a screen can place it without testing
        // the id first.
        EXPECT_EQ(check->sizeHint(), QSize(0, 0));
        delete check;
    }
}

TEST_F(BillingReservationCheckTest, TheKeyboardStaysOnTheCheckWhileItsButtonIsRebuilt) {
    auto held = ScriptedResponse::json(200, status(5, 1, false));
    // Keeps the request open until releaseStalled(), so that focus can be examined while the check
    // is still running.
    held.hold = true;
    service.on("GET", kPath, held);
    BillingReservationCheck* check = make();
    // A control after it, where the keyboard would otherwise land.
    auto* next = new QPushButton(QStringLiteral("next"), view->currentPage());
    next->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    check->checkButton()->setFocus(Qt::TabFocusReason);
    // Space goes through the real key path: the button clicks on release, and its own click
    // handler then replaces it while it has the focus.
    QTest::keyClick(check->checkButton(), Qt::Key_Space);
    ASSERT_TRUE(sawRequests("GET", kPath, 1));
    EXPECT_TRUE(check->checking());
    EXPECT_EQ(QApplication::focusWidget(), check) << "held by the check while its button is disabled";
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    EXPECT_EQ(QApplication::focusWidget(), check->checkButton()) << "back on the new button";
    EXPECT_NE(QApplication::focusWidget(), next);
}

TEST_F(BillingReservationCheckTest, SignOutWhileCheckingHidesItAndDropsTheAnswer) {
    auto held = ScriptedResponse::json(200, status(5, 1, false));
    held.hold = true;
    service.on("GET", kPath, held);
    BillingReservationCheck* check = make();
    check->checkButton()->click();
    ASSERT_TRUE(sawRequests("GET", kPath, 1));
    // The lines below expect the result without waiting, so the change of presence has to reach
    // onSession() within this call.
    SessionPresence::instance().set(false);
    EXPECT_TRUE(check->isHiddenBySession());
    EXPECT_EQ(check->checkButton(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; })) << "the request was aborted";
    // Gives a late answer its chance to arrive. The status must stay empty, since sign-out raised
    // generation_ and cancelled the token.
    service.releaseStalled();
    settle();
    EXPECT_FALSE(check->status().has_value());
    SessionPresence::instance().set(true);
    // onSession() ignores any value but false, and hidden_ is worked out again only when
    // setParams() brings changed values.
    EXPECT_TRUE(check->isHiddenBySession()) << "a later sign-in does not bring it back";

    // Signed out at creation: nothing at all.
    SessionPresence::instance().set(false);
    BillingReservationCheck* idle = make();
    EXPECT_EQ(idle->checkButton(), nullptr);
}

TEST_F(BillingReservationCheckTest, ClosingItCancelsTheRequest) {
    auto held = ScriptedResponse::json(200, status(5, 1, false));
    held.hold = true;
    service.on("GET", kPath, held);
    BillingReservationCheck* check = make();
    check->checkButton()->click();
    ASSERT_TRUE(sawRequests("GET", kPath, 1));
    // From here the pointer must not be used; what remains is observed through the service alone.
    delete check;
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; }));
    // Lets any leftover of the coroutine run after the widget is gone. No expectation follows,
    // because the point is that nothing touches the deleted object.
    service.releaseStalled();
    settle();
}

TEST_F(BillingReservationCheckTest, NewParametersStartOver) {
    service.on("GET", kPath, ScriptedResponse::json(200, status(5, 1, false)));
    BillingReservationCheck* check = make();
    press(check);
    ASSERT_TRUE(check->status().has_value());
    // The values are equal though the struct is new: reservation, session and credits are
    // compared, the loader is not.
    check->setParams({kReservation, QStringLiteral("call_1"), 100});
    EXPECT_TRUE(check->status().has_value()) << "unchanged parameters keep the status";
    // One differing field is enough to drop the status. Nothing is fetched for call_2 until the
    // button is pressed.
    check->setParams({kReservation, QStringLiteral("call_2"), 100});
    EXPECT_FALSE(check->status().has_value());
}

} // namespace
} // namespace velquin
