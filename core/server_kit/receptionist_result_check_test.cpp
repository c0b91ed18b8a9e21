/*
 * Drives ReceptionistResultCheck through its own button against a scripted service, and compares
 * the texts it draws with the requests the service counted. A test scripts the answers for kPath,
 * places the widget with make(), presses, and waits for checking() to turn false. The tests that
 * break off a request midway wait for the service to see the hang-up instead. Bodies start from
 * snapshot(), are wrapped by completed() or pending(), and are altered where a test needs it.
 * Accepted results reach told through onResult, which sets them apart from refused or failed ones.
 */
#include "core/server_kit/receptionist_result_check.h"

#include "core/server_kit/billing_reservation_check.h"
#include "core/server_kit/server_kit_test_support.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using namespace server_kit_testing;
using nlohmann::json;

// The id req-1 appears here, in the target made by make() and in preview_request_id of the bodies;
// change all three together, or the script no longer answers the widget's request.
const std::string kPath = "/api/v1/me/receptionist/previews/req-1/result";
const std::string kReservation = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// The plainest finished result: no person answered, the end is confirmed and nothing is
// incomplete, so the widget draws the title and summary alone. Tests alter a copy to bring out
// other lines. The authorization is what makes the nested credit check appear.
json snapshot() {
    return {{"agent_id", "agent-1"},
            {"service", "receptionist_preview"},
            {"original_authorization",
             {{"reservation_id", kReservation},
              {"authorized_credits", 10},
              {"initial_max_duration_seconds", 600},
              {"original_deadline", "2026-01-15T12:10:00Z"}}},
            {"answered", true},
            {"human_answered", false},
            {"termination_confirmed", true},
            {"reconciliation_required", false},
            {"billing_pending_as_recorded", false},
            {"capture_incomplete", false},
            {"outcome_incomplete", false},
            {"stop_reason", nullptr},
            {"failure", nullptr},
            {"outcome",
             {{"title", "Booked"},
              {"summary", "Booked for Tuesday."},
              {"confirmed_outcome", "appointment_booked"},
              {"processing_incomplete", false}}}};
}

// The default revision 4 lies above the 1 of pending(), so a completed answer can follow a pending
// one as the newer state. The result is taken by value, which lets a test pass its own altered
// copy.
json completed(int revision = 4, json result = snapshot()) {
    return {{"call_id", "call_1"},
            {"preview_request_id", "req-1"},
            {"revision", revision},
            {"state", "completed"},
            {"result", std::move(result)}};
}

json pending(int revision = 1) {
    return {
        {"call_id", "call_1"}, {"preview_request_id", "req-1"}, {"revision", revision}, {"state", "pending"}};
}

const QString kUnavailable =
    QStringLiteral("Couldn’t load the saved result. Nothing was restarted, so you can try again later.");

class ReceptionistResultCheckTest : public ServerKitTest {
protected:
    // The agent is the receptionist the answer must belong to: a body whose agent_id differs is
    // refused, so it must match the agent-1 of snapshot() for a result to show.
    ReceptionistResultCheck* make(QString agent = QStringLiteral("agent-1")) {
        ReceptionistResultCheckParams params{
            ReceptionistResultTarget::preview(QStringLiteral("req-1")), std::move(agent),
            [this](const ReceptionistCallResult& r) { told.push_back(r.revision); }};
        return place(new ReceptionistResultCheck(std::move(params)));
    }
    // Suits only answers that arrive without help; a held or stalled one would run into the time
    // limit of waitUntil. A failed assertion leaves this helper alone, and the calling test goes
    // on.
    void press(ReceptionistResultCheck* check) {
        ASSERT_NE(check->checkButton(), nullptr);
        check->checkButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    }
    // Revisions in the order they were accepted. A refused or failed answer adds no entry.
    std::vector<qint64> told;
};

TEST_F(ReceptionistResultCheckTest, PendingThenCompletedWithItsCreditCheck) {
    service.onSequence("GET", kPath,
                       {ScriptedResponse::json(202, pending()), ScriptedResponse::json(200, completed())});
    ReceptionistResultCheck* check = make();
    // Gives a request sent without a press time to reach the service, so the count of 0 shows that
    // placing the widget asks for nothing.
    settle();
    EXPECT_EQ(service.count("GET", kPath), 0);
    // Both clicks come before the event loop runs again, so the second lands while the first check
    // is still under way. The button is fetched anew for each click because a press rebuilds it.
    check->checkButton()->click();
    check->checkButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    EXPECT_EQ(service.count("GET", kPath), 1) << "one request for two quick presses";
    EXPECT_EQ(
        check->blockTexts(),
        QStringList{QStringLiteral("No final result yet. This doesn’t mean the call is still connected.")});
    // A pending body has no result, hence no authorization to check credits for.
    EXPECT_EQ(check->reservationCheck(), nullptr);

    press(check);
    EXPECT_EQ(check->blockTexts(),
              (QStringList{QStringLiteral("Booked"), QStringLiteral("Booked for Tuesday.")}));
    ASSERT_NE(check->reservationCheck(), nullptr);
    EXPECT_NE(check->reservationCheck()->checkButton(), nullptr);
    EXPECT_EQ(told, (std::vector<qint64>{1, 4}));
}

TEST_F(ReceptionistResultCheckTest, SnapshotLinesByWhatWasSaved) {
    // Seven fields and the state are altered, yet four lines are expected, in this order. The raw
    // failure code media_dropped is not among them, and the null outcome adds no line because a
    // person answered.
    json human = snapshot();
    human["human_answered"] = true;
    human["outcome"] = nullptr;
    human["capture_incomplete"] = true;
    human["reconciliation_required"] = true;
    human["billing_pending_as_recorded"] = true;
    human["termination_confirmed"] = false;
    human["failure"] = "media_dropped";
    json body = completed(4, human);
    body["state"] = "incomplete";
    service.on("GET", kPath, ScriptedResponse::json(200, body));
    ReceptionistResultCheck* check = make();
    press(check);
    EXPECT_EQ(
        check->blockTexts(),
        (QStringList{
            QStringLiteral("The original attempt was incomplete. Any saved summary below may be partial."),
            QStringLiteral("A person answered. No AI summary was generated."),
            QStringLiteral("The original recording or transcript was incomplete."),
            QStringLiteral("The end of the call wasn’t confirmed when this result was saved. "
                           "Check credit status separately.")}))
        << "and no \"No summary\" line for a person";
    EXPECT_NE(check->reservationCheck(), nullptr) << "the authorization's credit check";
}

TEST_F(ReceptionistResultCheckTest, ConflictsAndFailuresShowUnavailableThenRecover) {
    // The five presses get, in turn: agent-2 (refused), revision 4 (accepted), revision 5 with
    // another summary (refused), status 500 (failed), and revision 4 again (accepted). That is why
    // told ends as 4, 4.
    json otherAgent = completed();
    otherAgent["result"]["agent_id"] = "agent-2";
    json changed = completed(5);
    changed["result"]["outcome"]["summary"] = "Cancelled.";
    service.onSequence("GET", kPath,
                       {ScriptedResponse::json(200, otherAgent), ScriptedResponse::json(200, completed()),
                        ScriptedResponse::json(200, changed), ScriptedResponse::json(500, {{"error", "x"}}),
                        ScriptedResponse::json(200, completed())});
    ReceptionistResultCheck* check = make();
    press(check);
    EXPECT_EQ(check->blockTexts(), QStringList{kUnavailable}) << "another receptionist's result";
    press(check);
    EXPECT_TRUE(check->resultShown());
    press(check);
    EXPECT_EQ(check->blockTexts(), QStringList{kUnavailable}) << "a final result may not change";
    // The refused revision 5 must not replace the held result, since later answers are still
    // measured against revision 4.
    EXPECT_EQ(check->heldResult()->revision, 4);
    press(check);
    EXPECT_EQ(check->blockTexts(), QStringList{kUnavailable});
    press(check);
    EXPECT_EQ(check->blockTexts(),
              (QStringList{QStringLiteral("Booked"), QStringLiteral("Booked for Tuesday.")}));
    EXPECT_EQ(told, (std::vector<qint64>{4, 4}));
}

// "Check saved result" pressed from the keyboard: the button is rebuilt
// (a ring while checking, the text again after the answer) and the keyboard
// is on it again once the answer is in, failed or not.
TEST_F(ReceptionistResultCheckTest, TheKeyboardStaysOnTheCheckAcrossItsRebuilds) {
    service.onSequence(
        "GET", kPath,
        {ScriptedResponse::json(500, {{"error", "x"}}), ScriptedResponse::json(200, completed())});
    // A second place for the focus to go: Qt moves focus on when the focused widget is disabled or
    // hidden, and this button would reveal such a jump.
    auto* before = new QPushButton(QStringLiteral("Before"), view->currentPage());
    before->move(0, 500);
    before->show();
    ReceptionistResultCheck* check = make();
    // Without an active window QApplication::focusWidget() has nothing to report, and the focus
    // checks below would mean nothing.
    QApplication::setActiveWindow(&window);
    check->checkButton()->setFocus(Qt::TabFocusReason);
    // The order must follow the script above: the first press meets the 500, the second the
    // completed result.
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "refused" : "answered");
        // Kept for comparing addresses only; the rebuild may have deleted this button by the time
        // the answer is in.
        QPushButton* pressed = check->checkButton();
        QTest::keyClick(pressed, Qt::Key_Return);
        ASSERT_TRUE(check->checking());
        EXPECT_NE(QApplication::focusWidget(), before);
        ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
        EXPECT_EQ(check->blockTexts().contains(kUnavailable), fails);
        ASSERT_NE(check->checkButton(), pressed) << "a new button";
        EXPECT_EQ(QApplication::focusWidget(), check->checkButton());
    }
}

TEST_F(ReceptionistResultCheckTest, HoldsItsHeightWhileCheckingAndHidesInTheBackground) {
    auto later = ScriptedResponse::json(200, completed());
    service.on("GET", kPath, ScriptedResponse::json(200, completed()));
    ReceptionistResultCheck* check = make();
    press(check);
    ASSERT_TRUE(check->resultShown());
    // Measured before the next press, because the check swaps this block for the empty box that
    // must keep the same height.
    const int blockHeight = check->resultBlock()->sizeHint().height();

    // The stalled answer keeps the widget in its checking state until releaseStalled(), long
    // enough to look at the box.
    later.stall = true;
    service.on("GET", kPath, later);
    check->checkButton()->click();
    ASSERT_TRUE(check->checking());
    ASSERT_TRUE(sawRequests("GET", kPath, 2));
    ASSERT_NE(check->resultBlock(), nullptr);
    EXPECT_EQ(check->resultBlock()->objectName(), QStringLiteral("receptionistResult.hold"));
    EXPECT_EQ(check->resultBlock()->minimumHeight(), blockHeight) << "the button does not move";
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !check->checking(); }));
    ASSERT_TRUE(check->resultShown());

    // Emitting the signal by hand stands in for the application really losing the foreground,
    // which a test window can't bring about reliably.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(check->resultShown());
    EXPECT_TRUE(check->blockTexts().isEmpty());
    EXPECT_TRUE(check->heldResult().has_value()) << "kept for merging";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Replaces the stalled script, so the next press gets its answer at once. The same revision 4
    // with the same content is accepted again.
    service.on("GET", kPath, ScriptedResponse::json(200, completed()));
    press(check);
    EXPECT_TRUE(check->resultShown());
}

TEST_F(ReceptionistResultCheckTest, SignOutEmptiesItAndALateAnswerChangesNothing) {
    auto held = ScriptedResponse::json(200, completed());
    held.hold = true;
    service.on("GET", kPath, held);
    ReceptionistResultCheck* check = make();
    check->checkButton()->click();
    // The request must have arrived before the sign-out; otherwise there would be no open
    // connection for the service to see closed.
    ASSERT_TRUE(sawRequests("GET", kPath, 1));
    SessionPresence::instance().set(false);
    EXPECT_TRUE(check->isHiddenBySession());
    EXPECT_EQ(check->checkButton(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; }));
    // Lets the late answer go after the sign-out, and settle() gives it the chance to do harm
    // before the state is examined.
    service.releaseStalled();
    settle();
    EXPECT_FALSE(check->heldResult().has_value());
    EXPECT_TRUE(told.empty());
}

TEST_F(ReceptionistResultCheckTest, ClosingItCancelsTheRequest) {
    auto held = ScriptedResponse::json(200, completed());
    held.hold = true;
    service.on("GET", kPath, held);
    ReceptionistResultCheck* check = make();
    check->checkButton()->click();
    ASSERT_TRUE(sawRequests("GET", kPath, 1));
    // Deleting the widget is the only cancel signal here. From this point the test may read just
    // the service and told, not check.
    delete check;
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; }));
    service.releaseStalled();
    settle();
    EXPECT_TRUE(told.empty());
}

} // namespace
} // namespace velquin
