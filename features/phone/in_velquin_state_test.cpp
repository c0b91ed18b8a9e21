/*
 * Checks the rules for failures and for offering the control as plain functions, then drives
 * InVelquinNotifier against a scripted service and a clock moved by hand. Events are played by
 * calling the notifier's on... methods directly, before, during or after a request, because the
 * order of answer and event decides the resulting state. Handlers that hold back their answer make
 * that order certain.
 */
#include "features/phone/in_velquin_state.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/api/http_client.h"
#include "l10n/app_localizations.h"

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// The paths as the service sees them, with the /api/v1 prefix that the notifier's own path does
// not contain.
const std::string kAdd = "/api/v1/me/calls/call-1/ai/add";
const std::string kDrop = "/api/v1/me/calls/call-1/ai/drop";

// No status builds a failure without a response, as when the connection breaks; a status wraps the
// body in a response.
std::exception_ptr httpError(std::optional<int> status, Json body = Json::object()) {
    http::Request request;
    std::optional<http::Response> response;
    if (status) {
        http::Response r;
        r.statusCode = *status;
        r.body = body;
        response = r;
    }
    return std::make_exception_ptr(http::HttpFailure(
        request, response, status ? http::FailureKind::BadResponse : http::FailureKind::Connection,
        QStringLiteral("failed")));
}

// The two 409 rows, one with a code and one without, pin down that a conflict is uncertain
// whatever its body says. The 502 and 503 rows differ by the billing code, which turns a server
// failure into a definite refusal.
TEST(InVelquinRulesTest, AddFailureMapping) {
    using F = InVelquinFailure;
    const struct {
        const char* name;
        std::exception_ptr error;
        F failure;
    } cases[] = {
        {"not an HTTP failure", std::make_exception_ptr(std::runtime_error("x")), F::addFailed},
        {"no answer", httpError(std::nullopt), F::uncertain},
        {"conflict", httpError(409), F::uncertain},
        {"server failure", httpError(502), F::uncertain},
        {"billing down", httpError(503, {{"code", "billing_unavailable"}}), F::unavailable},
        {"no credits", httpError(402, {{"code", "insufficient_credits"}}), F::insufficientCredits},
        {"another refusal", httpError(409, {{"code", "funds_reserved"}}), F::uncertain},
        {"plain refusal", httpError(403, {{"code", "forbidden"}}), F::addFailed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addAIFailureFor(c.error), c.failure) << c.name;
    }
    const AppLocalizations en(l10n::CatalogueLocale::En);
    EXPECT_EQ(addAIFailureMessage(en, F::uncertain), en.prepaidAddAiUncertain());
    EXPECT_EQ(addAIFailureMessage(en, F::didNotJoin), en.prepaidAddAiDidNotJoin());
    // unavailable has no text of its own and shows the general one.
    EXPECT_EQ(addAIFailureMessage(en, F::unavailable), en.prepaidAddAiFailed());
}

TEST(InVelquinRulesTest, WhenTheAddControlIsOffered) {
    const ServiceAvailability unknown;
    const ServiceAvailability allOn = ServiceAvailability::fromJson(
        Json{{"ai_live", true}, {"pstn_outbound", true}, {"call_assistant", true}});
    const ServiceAvailability assistantOff = ServiceAvailability::fromJson(
        Json{{"ai_live", true}, {"pstn_outbound", true}, {"call_assistant", false}});
    // Only "ai_live" is reported here, so the expectation below also covers a missing
    // "pstn_outbound" entry, which must not block the control.
    const ServiceAvailability noAssistantEntry = ServiceAvailability::fromJson(Json{{"ai_live", true}});
    EXPECT_TRUE(callAssistantOffered(unknown, false, false))
        << "an answer that reports nothing blocks nothing";
    EXPECT_TRUE(callAssistantOffered(allOn, true, true));
    EXPECT_FALSE(callAssistantOffered(allOn, false, true));
    EXPECT_FALSE(callAssistantOffered(allOn, true, false));
    EXPECT_FALSE(callAssistantOffered(assistantOff, true, true));
    EXPECT_TRUE(callAssistantOffered(noAssistantEntry, true, true));

    // Starts from a budget that passes and spoils one condition at a time: the kind of call, the
    // call id, the budget itself, the shared session and the reservation.
    CallBudget budget;
    budget.callId = QStringLiteral("call-1");
    budget.reservationId = QStringLiteral("r1");
    EXPECT_TRUE(isFundedPstnCall(false, budget, QStringLiteral("call-1")));
    EXPECT_FALSE(isFundedPstnCall(true, budget, QStringLiteral("call-1")));
    EXPECT_FALSE(isFundedPstnCall(false, budget, QStringLiteral("call-2")));
    EXPECT_FALSE(isFundedPstnCall(false, std::nullopt, QStringLiteral("call-1")));
    CallBudget shared = budget;
    shared.sharedSessionId = QStringLiteral("s1");
    EXPECT_FALSE(isFundedPstnCall(false, shared, QStringLiteral("call-1")));
    budget.reservationId.clear();
    EXPECT_FALSE(isFundedPstnCall(false, budget, QStringLiteral("call-1")));
}

// Gives each test a fresh notifier for "call-1" and collects the failure of every state its
// listener is told of, which shows repeated reports that the final state would hide.
class InVelquinNotifierTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // Time stands still until a test advances it, so the join timeout cannot fire by itself.
        clock.setAutoAdvance(false);
        notifier = make(QStringLiteral("call-1"));
    }
    void TearDown() override {
        // Disposed before the base fixture takes down what the notifier works with.
        notifier->dispose();
        EndpointTest::TearDown();
    }
    // Notifiers made here beyond the fixture's own have to be disposed by the test that made them.
    // Their failures land in the same list.
    std::shared_ptr<InVelquinNotifier> make(const QString& callId) {
        auto n = std::make_shared<InVelquinNotifier>(container->read(apiClientProvider), callId);
        n->addListener([this](const InVelquinState& s) { failures.push_back(s.failure); });
        return n;
    }
    std::shared_ptr<InVelquinNotifier> notifier;
    std::vector<std::optional<InVelquinFailure>> failures;
};

// Follows an accepted add that no event answers: connecting, then uncertain at the timeout, then
// settled by a drop.
TEST_F(InVelquinNotifierTest, AcceptedAddWithoutJoinBecomesUncertainAfterThirtySeconds) {
    notifier->onPhaseChanged(QStringLiteral("owner"));
    service.on("POST", kAdd, ScriptedResponse::json(200, Json::object()));
    run(notifier->addAI());
    const auto sent = service.requests("POST", kAdd);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "") << "no body";
    EXPECT_TRUE(notifier->state().connecting);
    EXPECT_TRUE(notifier->joinTimerRunning());
    // This call returns at the connecting check, so the count of requests stays at 1.
    run(notifier->addAI());
    EXPECT_EQ(service.count("POST", kAdd), 1) << "no second add while connecting";

    // At 29999 ms the add is still awaited; the next millisecond reaches the limit of 30000.
    clock.advance(InVelquinNotifier::kJoinTimeoutMs - 1);
    EXPECT_TRUE(notifier->state().connecting);
    clock.advance(1);
    EXPECT_FALSE(notifier->state().connecting);
    EXPECT_TRUE(notifier->state().uncertain);
    EXPECT_EQ(notifier->state().failure, InVelquinFailure::uncertain);
    // Exactly one state change may carry the uncertain failure, so that it is reported once.
    EXPECT_EQ(std::count(failures.begin(), failures.end(), std::optional(InVelquinFailure::uncertain)), 1);

    // The drop answers 404: the add never took hold.
    service.on("POST", kDrop, ScriptedResponse::json(404, Json::object()));
    run(notifier->dropAI());
    EXPECT_FALSE(notifier->state().uncertain);
    EXPECT_FALSE(notifier->state().connecting);
    EXPECT_FALSE(notifier->state().failure);
    EXPECT_FALSE(notifier->state().busy);
}

// The join event comes while the add request is still unanswered. The late answer must then clear
// busy without setting connecting again.
TEST_F(InVelquinNotifierTest, JoinEventDuringTheRequestLeavesNothingPending) {
    notifier->onPhaseChanged(QStringLiteral("owner"));
    std::atomic<bool> release{false};
    // Holds the answer until release is set. The flag is atomic because the handler waits on it
    // while the test goes on.
    service.onHandler("POST", kAdd, [&](const RecordedRequest&) {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ScriptedResponse::json(200, Json::object());
    });
    // Started without waiting, as the test has to act while the request is in flight.
    notifier->tasks().start([this](TaskScope::Guard) { return notifier->addAI(); });
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kAdd) == 1; }));
    EXPECT_TRUE(notifier->state().busy);
    // These two events move the generation on from the one addAI took at its start, which is how
    // it knows that nothing is pending.
    notifier->onAIAdded(QStringLiteral("ai-leg-1"));
    notifier->onPhaseChanged(QStringLiteral("owner+ai"));
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !notifier->state().busy; }));
    EXPECT_FALSE(notifier->state().connecting);
    EXPECT_FALSE(notifier->joinTimerRunning());
    EXPECT_EQ(notifier->state().aiCallId, QStringLiteral("ai-leg-1"));
    EXPECT_EQ(notifier->state().phase, QStringLiteral("owner+ai"));
}

// Covers refusals that settle an add at once, then an accepted add that a phase event ends.
TEST_F(InVelquinNotifierTest, RefusalsAndEvents) {
    notifier->onPhaseChanged(QStringLiteral("owner"));
    service.on("POST", kAdd, ScriptedResponse::json(503, {{"code", "billing_unavailable"}}));
    run(notifier->addAI());
    EXPECT_EQ(notifier->state().failure, InVelquinFailure::unavailable);
    EXPECT_TRUE(notifier->state().addUnavailable);
    EXPECT_FALSE(notifier->state().uncertain);
    EXPECT_TRUE(notifier->state().error);

    // A new notifier starts without the addUnavailable mark that the first one now carries.
    auto second = make(QStringLiteral("call-1"));
    service.on("POST", kAdd, ScriptedResponse::json(402, {{"code", "insufficient_credits"}}));
    run(second->addAI());
    EXPECT_EQ(second->state().failure, InVelquinFailure::insufficientCredits);
    EXPECT_FALSE(second->state().addUnavailable);

    // A refusal for credits leaves neither connecting nor uncertain set, so the same notifier may
    // ask again.
    service.on("POST", kAdd, ScriptedResponse::json(200, Json::object()));
    second->onPhaseChanged(QStringLiteral("owner"));
    run(second->addAI());
    ASSERT_TRUE(second->state().connecting);
    // The phase is the same as before, yet its arrival during an open add says that the AI did not
    // join, and it stops the timer.
    second->onPhaseChanged(QStringLiteral("owner"));
    EXPECT_EQ(second->state().failure, InVelquinFailure::didNotJoin);
    EXPECT_FALSE(second->joinTimerRunning());
    second->dispose();
}

// The id is refused before a request is built. The exception surfaces in addAI, which reports
// addFailed and clears busy.
TEST_F(InVelquinNotifierTest, ACallIdOfAnotherFormIsNeverSent) {
    auto odd = make(QStringLiteral("../../admin"));
    run(odd->addAI());
    EXPECT_EQ(service.requests().size(), 0u);
    EXPECT_EQ(odd->state().failure, InVelquinFailure::addFailed);
    EXPECT_FALSE(odd->state().busy);
    odd->dispose();
}

// An answer that arrives after disposal must neither touch the state nor start the join timer.
TEST_F(InVelquinNotifierTest, AnswerAfterDisposalChangesNothing) {
    std::atomic<bool> release{false};
    service.onHandler("POST", kAdd, [&](const RecordedRequest&) {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ScriptedResponse::json(200, Json::object());
    });
    detach(notifier->addAI());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kAdd) == 1; }));
    // Taken in the middle of the request, so busy is set in it and has to be still set at the end.
    const InVelquinState before = notifier->state();
    notifier->dispose();
    release = true;
    // The condition is never met, so this simply waits out its limit and gives the late answer
    // time to do harm.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(notifier->state(), before);
    EXPECT_FALSE(notifier->joinTimerRunning());
}

} // namespace
} // namespace velquin
