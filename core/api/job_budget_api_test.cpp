/*
 * Checks how call budgets and job budget statuses are parsed, merged and fetched, mostly by
 * changing a field or two in a valid JSON document and comparing the resulting value or the
 * FormatException text. The CallBudget tests start from ownBudget() or a small literal. The
 * JobBudgetTest fixture builds statuses and hints around one reservation id and one target, so
 * that its documents agree with each other until a test breaks them. Times are fixed literals, so
 * the expected remaining seconds follow from the documents and not from the clock. HTTP comes in
 * with the last test, where a fake service answers registered routes and records the requests.
 */
#include "core/api/job_budget_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/uuid.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

// The event tests move this time by minutes: 12:05 counts as tighter, 12:11 as looser.
const char* kDeadline = "2026-01-15T12:10:00Z";

// A complete budget with its own reservation and no session_limit. It is returned by value, so a
// test can alter its copy without affecting the others.
json ownBudget() {
    return {{"call_id", "c1"},
            {"reservation_id", "res-1"},
            {"reserved_credits", 50},
            {"max_duration_seconds", 900},
            {"deadline", kDeadline}};
}

// For documents known to carry a budget: fromJson gives an empty result when there is none, and
// that must not be dereferenced.
CallBudget budgetOf(const json& j) {
    return *CallBudget::fromJson(j);
}

TEST(CallBudget, ReadingRules) {
    // A call document without budget fields is no error, it just yields no budget.
    EXPECT_FALSE(CallBudget::fromJson({{"call_id", "c1"}, {"sdp", "x"}}));
    // A stop_reason is enough to make the document count as a budget, and then the absent fields
    // are an error. applyEvent does accept this two-key form, as the next test shows.
    EXPECT_EQ(formatErrorOf([] {
                  CallBudget::fromJson({{"call_id", "c1"}, {"stop_reason", "x"}});
              }),
              "Invalid server call budget");

    json shared = ownBudget();
    // The session limit allows 600 seconds and the call's own budget 900, and the parsed budget
    // carries the smaller 600. Both deadlines are equal here, which the next case shows to be
    // required.
    shared["session_limit"] = {
        {"session_id", "sess:1"}, {"max_duration_seconds", 600}, {"deadline", kDeadline}};
    const auto b = budgetOf(shared);
    EXPECT_EQ(b.maxDurationSeconds, 600);
    EXPECT_EQ(b.sharedSessionId, std::optional<QString>("sess:1"));

    // Durations may differ between budget and limit, but deadlines may not: 12:09 against 12:10 is
    // refused.
    json otherDeadline = shared;
    otherDeadline["deadline"] = "2026-01-15T12:09:00Z";
    EXPECT_EQ(formatErrorOf([&] { CallBudget::fromJson(otherDeadline); }), "Invalid server call budget");
    // Faults inside session_limit have their own messages, one for the limit and one for its
    // deadline, so these two cases also pin down which check fired.
    json badLimit = shared;
    badLimit["session_limit"]["session_id"] = "has space";
    EXPECT_EQ(formatErrorOf([&] { CallBudget::fromJson(badLimit); }), "Invalid shared call limit");
    json badLimitDeadline = shared;
    badLimitDeadline["session_limit"]["deadline"] = "tomorrow";
    EXPECT_EQ(formatErrorOf([&] { CallBudget::fromJson(badLimitDeadline); }), "Invalid shared call deadline");

    // A session_limit without a reservation is a valid budget. The reservation id is then empty
    // and the credits are 0, so callers cannot take a reservation for granted.
    const auto limitOnly = budgetOf(
        {{"call_id", "c1"},
         {"session_limit", {{"session_id", "s"}, {"max_duration_seconds", 300}, {"deadline", kDeadline}}}});
    EXPECT_TRUE(limitOnly.reservationId.isEmpty());
    EXPECT_EQ(limitOnly.reservedCredits, 0);
    EXPECT_EQ(limitOnly.maxDurationSeconds, 300);

    // Each row spoils one field of a valid budget. 5.0 fails because a JSON float is not accepted
    // as a whole number, and the deadline fails because it has no zone. reserved_credits appears
    // twice, which a map would collapse into one row.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, json>>{{"reserved_credits", 0},
                                                   {"reserved_credits", 5.0},
                                                   {"max_duration_seconds", 0},
                                                   {"recording_budgeted", "yes"},
                                                   {"stop_reason", ""},
                                                   {"deadline", "2026-01-15T12:10:00"},
                                                   {"call_id", ""}}) {
        json bad = ownBudget();
        bad[key] = value;
        EXPECT_EQ(formatErrorOf([&] { CallBudget::fromJson(bad); }), "Invalid server call budget") << key;
    }
}

// Events are merged into a budget that is already held. An event that would loosen it or swap its
// reservation leaves it as it was, without an error, while a malformed event throws.
TEST(CallBudget, EventsOnlyTightenOrStop) {
    const CallBudget current = budgetOf(ownBudget());
    // The compact form, just call_id and stop_reason, stops the call without repeating the budget.
    const auto stopped = current.applyEvent({{"call_id", "c1"}, {"stop_reason", "budget_expired"}});
    EXPECT_EQ(stopped.stopReason, std::optional<QString>("budget_expired"));
    // The first stop reason wins, whether the later one arrives as an event or through stopped().
    EXPECT_EQ(stopped.applyEvent({{"call_id", "c1"}, {"stop_reason", "other_reason"}}).stopReason,
              std::optional<QString>("budget_expired"));
    EXPECT_EQ(stopped.stopped("later").stopReason, std::optional<QString>("budget_expired"));

    // Not compact: read as a full budget, which it is not.
    EXPECT_THROW(current.applyEvent({{"call_id", "c1"}, {"stop_reason", "budget_expired"}, {"extra", 1}}),
                 FormatException);
    // A reason with a capital letter is refused, and so is the next one, which is 1 + 64 = 65
    // characters long.
    EXPECT_THROW(current.applyEvent({{"call_id", "c1"}, {"stop_reason", "Budget_expired"}}), FormatException);
    EXPECT_THROW(current.applyEvent({{"call_id", "c1"}, {"stop_reason", "a" + std::string(64, 'b')}}),
                 FormatException);

    // Builds a full event that equals the current budget except for what the change does to it.
    const auto with = [](std::function<void(json&)> change) {
        json e = ownBudget();
        change(e);
        return e;
    };
    // True when the event is accepted without throwing and yet leaves the budget as it was.
    const auto ignored = [&](const json& e) { return current.applyEvent(e).sameBudget(current); };
    // Against a current budget of 12:10, 900 seconds, res-1 and 50 credits, one minute more, one
    // second more, another reservation or one credit less is each enough to drop the event.
    EXPECT_TRUE(ignored(with([](json& e) { e["deadline"] = "2026-01-15T12:11:00Z"; })));
    EXPECT_TRUE(ignored(with([](json& e) { e["max_duration_seconds"] = 901; })));
    EXPECT_TRUE(ignored(with([](json& e) { e["reservation_id"] = "res-2"; })));
    EXPECT_TRUE(ignored(with([](json& e) { e["reserved_credits"] = 49; })));
    // Recording switched on with unchanged limits is dropped too. The last case of this test sends
    // the same flag with a tighter deadline and duration, and there it is taken. The flag itself
    // is checked as well, on the next line.
    EXPECT_TRUE(ignored(with([](json& e) { e["recording_budgeted"] = true; })));
    EXPECT_FALSE(current.applyEvent(with([](json& e) { e["recording_budgeted"] = true; })).recordingBudgeted);

    // Both limits go down, 12:10 to 12:05 and 900 to 600, under the same reservation and credits,
    // so the event is applied.
    const auto tighter = current.applyEvent(with([](json& e) {
        e["deadline"] = "2026-01-15T12:05:00Z";
        e["max_duration_seconds"] = 600;
    }));
    EXPECT_EQ(tighter.maxDurationSeconds, 600);
    EXPECT_FALSE(tighter.recordingBudgeted);

    const auto upgraded = current.applyEvent(with([](json& e) {
        e["recording_budgeted"] = true;
        e["deadline"] = "2026-01-15T12:05:00Z";
        e["max_duration_seconds"] = 600;
    }));
    EXPECT_TRUE(upgraded.recordingBudgeted);
    EXPECT_EQ(upgraded.reservationId, "res-1");
}

// The current budget rests on a session limit alone and so has no reservation. An event that
// brings one would normally be a change of reservation; the funding_upgrade marker is what lets it
// through.
TEST(CallBudget, SharedLimitRecordingUpgradeTakesTheFundedBudget) {
    const json limit = {{"session_id", "s"}, {"max_duration_seconds", 300}, {"deadline", kDeadline}};
    const CallBudget current = budgetOf({{"call_id", "c1"}, {"session_limit", limit}});
    json event = ownBudget();
    event["session_limit"] = limit;
    event["recording_budgeted"] = true;
    event["funding_upgrade"] = "in_app_recording";
    const auto upgraded = current.applyEvent(event);
    EXPECT_EQ(upgraded.reservationId, "res-1");
    EXPECT_TRUE(upgraded.recordingBudgeted);
    // The same event without the marker is ignored, so the reservation id stays empty.
    event.erase("funding_upgrade");
    EXPECT_TRUE(current.applyEvent(event).reservationId.isEmpty());
}

// GoogleTest builds a new fixture object for each test, so the reservation id is fresh per test
// but constant within it. Budget and accounting both quote it and have to agree.
class JobBudgetTest : public ::testing::Test {
protected:
    const QString reservationId = uuidV7();
    JobBudgetTarget target{"job1", "t1"};

    // A valid active status. Reservation, reserved credits, duration and deadline stand in both
    // budget and accounting, so a test that wants a readable document with another duration must
    // change both places. The arguments are the parts that accept() weighs: execution, wallet
    // revision and observation time.
    json status(const std::string& execution = "ex1", int revision = 3,
                const std::string& observed = "2026-01-15T12:00:00Z") const {
        return {{"job_id", "job1"},
                {"target_id", "t1"},
                {"execution_id", execution},
                {"work_state", "active"},
                {"observed_at", observed},
                {"budget",
                 {{"reservation_id", reservationId.toStdString()},
                  {"reserved_credits", 100},
                  {"max_duration_seconds", 900},
                  {"deadline", "2026-01-15T12:10:00Z"}}},
                {"accounting",
                 {{"reservation_id", reservationId.toStdString()},
                  {"session_id", "job_" + execution},
                  {"service", "job_call"},
                  {"state", "active"},
                  {"wallet_revision", revision},
                  {"authorized_credits", 100},
                  {"reserved_credits", 100},
                  {"credits_charged", 0},
                  {"released_credits", 0},
                  {"customer_charge_final", false},
                  {"termination_confirmed", false},
                  {"price_version", "p1"},
                  {"deadline", "2026-01-15T12:10:00Z"},
                  {"max_duration_seconds", 900}}}};
    }
    // A hint whose budget is copied from the status of the same execution, so by default it
    // matches what the tests have read.
    json hint(int sequence, const std::string& stage, std::optional<int> warning, int remaining,
              const std::string& execution = "ex1") const {
        json h = {{"job_id", "job1"},
                  {"target_id", "t1"},
                  {"execution_id", execution},
                  {"sequence", sequence},
                  {"stage", stage},
                  {"remaining_seconds", remaining},
                  {"budget", status(execution)["budget"]}};
        // Without a warning the key is left out altogether, not sent as null.
        if (warning) {
            h["warning_seconds"] = *warning;
        }
        // Sequence 4 is the stopped step, and its budget must name a stop reason. A test below
        // erases it to show the refusal.
        if (sequence == 4) {
            h["budget"]["stop_reason"] = "budget_expired";
        }
        return h;
    }
    // Reads against the fixture's target, so a document naming another job or target throws here,
    // before any later step sees it.
    JobBudgetStatus read(const json& j) const { return JobBudgetStatus::fromJson(j, target); }
};

TEST_F(JobBudgetTest, StatusReadingAndRemainingSeconds) {
    const auto s = read(status());
    // The budget part of the document has no call_id; the expected value equals the session_id in
    // accounting.
    EXPECT_EQ(s.budget.callId, "job_ex1");
    // From 12:00:00 observed to the 12:10:00 deadline is 600 seconds, below the 900 allowed.
    EXPECT_EQ(s.serverRemainingSeconds(), 600);
    // Completed work has no time left, even though the deadline is still ten minutes after the
    // observation.
    json completed = status();
    completed["work_state"] = "completed";
    EXPECT_EQ(read(completed).serverRemainingSeconds(), 0);

    // One second of difference, 899 against 900, is enough.
    json disagree = status();
    disagree["accounting"]["max_duration_seconds"] = 899;
    EXPECT_EQ(formatErrorOf([&] { read(disagree); }), "Job budget and accounting disagree");
    json otherJob = status();
    otherJob["job_id"] = "job2";
    EXPECT_EQ(formatErrorOf([&] { read(otherJob); }), "Unverified job execution status");
    // An observation time one second before 2020 is refused with the same message as a foreign
    // job.
    json early = status();
    early["observed_at"] = "2019-12-31T23:59:59Z";
    EXPECT_EQ(formatErrorOf([&] { read(early); }), "Unverified job execution status");
    // Call budgets may carry recording_budgeted, but here the key is refused even when it is
    // false.
    json shared = status();
    shared["budget"]["recording_budgeted"] = false;
    EXPECT_EQ(formatErrorOf([&] { read(shared); }), "Unverified job budget");
    // Accounting keeps its 2026 deadline, so the two parts disagree as well. The message shows
    // that the age of the deadline is judged before the comparison.
    json oldDeadline = status();
    oldDeadline["budget"]["deadline"] = "2019-01-01T00:00:00Z";
    EXPECT_EQ(formatErrorOf([&] { read(oldDeadline); }), "Missing original job authorization");
    EXPECT_EQ(formatErrorOf([] { JobBudgetTarget("job 1", "t"); }), "Invalid job budget target");
}

// accept() weighs a newly read status against the current one, here ex1 at revision 3, observed at
// 12:00. Stale input returns the current status without an error, while a contradiction throws.
TEST_F(JobBudgetTest, AcceptRules) {
    const auto current = read(status());
    EXPECT_EQ(current.accept(read(status("ex1", 2))).accounting.walletRevision, 3)
        << "lower revision is stale";
    EXPECT_EQ(current.accept(read(status("ex1", 3, "2026-01-15T11:59:00Z"))).observedAt, current.observedAt)
        << "earlier observation is stale";
    // A different execution with a higher revision and a later time replaces the current one.
    EXPECT_EQ(current.accept(read(status("ex2", 4, "2026-01-15T12:01:00Z"))).executionId, "ex2");

    // Both parts say 800, so the document reads without error and the refusal comes from accept().
    // Within one execution even a shorter duration is refused, unlike a tighter call budget event.
    json changed = status("ex1", 4, "2026-01-15T12:01:00Z");
    changed["budget"]["max_duration_seconds"] = 800;
    changed["accounting"]["max_duration_seconds"] = 800;
    EXPECT_EQ(formatErrorOf([&] { current.accept(read(changed)); }), "Original job budget changed");

    // Completed is final for an execution: a newer status that says active again throws, it does
    // not reopen the work.
    json done = status();
    done["work_state"] = "completed";
    json reopened = status("ex1", 4, "2026-01-15T12:01:00Z");
    EXPECT_EQ(formatErrorOf([&] { read(done).accept(read(reopened)); }), "Original job budget changed");

    // Parsed with its own target, because read() would already refuse t2. That way the mismatch
    // reaches accept().
    const JobBudgetStatus other = JobBudgetStatus::fromJson(
        [&] {
            json j = status();
            j["target_id"] = "t2";
            return j;
        }(),
        JobBudgetTarget("job1", "t2"));
    EXPECT_EQ(formatErrorOf([&] { current.accept(other); }), "Job budget account changed");
}

TEST_F(JobBudgetTest, HintsFollowTheSequenceTable) {
    // Sequence and warning belong together: the valid hints below pair 2 with 30 seconds and 3
    // with 10, so 2 with 10 is refused.
    EXPECT_EQ(formatErrorOf([&] { JobBudgetHint::fromJson(hint(2, "warning", 10, 10)); }),
              "Invalid job budget hint");
    // A stopped hint must have 0 seconds remaining.
    EXPECT_EQ(formatErrorOf([&] { JobBudgetHint::fromJson(hint(4, "stopped", std::nullopt, 1)); }),
              "Invalid job budget hint");
    json unstopped = hint(4, "stopped", std::nullopt, 0);
    unstopped["budget"].erase("stop_reason");
    EXPECT_EQ(formatErrorOf([&] { JobBudgetHint::fromJson(unstopped); }), "Inconsistent job budget hint");

    const auto status0 = read(status());
    // Hints may be missed: the sequence goes from 0 straight to 3.
    const auto after3 = status0.applyHint(JobBudgetHint::fromJson(hint(3, "warning", 10, 8)));
    EXPECT_EQ(after3.lastAppliedHintSequence, 3);
    // A repeated 3 and a late 2 both leave the sequence at 3, and a hint for execution ex9 does
    // not touch the status of ex1.
    EXPECT_EQ(after3.applyHint(JobBudgetHint::fromJson(hint(3, "warning", 10, 5))).lastAppliedHintSequence,
              3);
    EXPECT_EQ(after3.applyHint(JobBudgetHint::fromJson(hint(2, "warning", 30, 20))).lastAppliedHintSequence,
              3);
    EXPECT_EQ(status0.applyHint(JobBudgetHint::fromJson(hint(1, "started", std::nullopt, 600, "ex9")))
                  .lastAppliedHintSequence,
              0);
    const auto stoppedStatus = after3.applyHint(JobBudgetHint::fromJson(hint(4, "stopped", std::nullopt, 0)));
    EXPECT_EQ(stoppedStatus.budget.stopReason, std::optional<QString>("budget_expired"));
    EXPECT_TRUE(stoppedStatus.stopping());
    EXPECT_EQ(stoppedStatus.serverRemainingSeconds(), 0);

    // The hint still counts, so the sequence moves to 4, but its budget_expired does not displace
    // the earlier caller_limit.
    json alreadyStopped = status();
    alreadyStopped["budget"]["stop_reason"] = "caller_limit";
    const auto twice =
        read(alreadyStopped).applyHint(JobBudgetHint::fromJson(hint(4, "stopped", std::nullopt, 0)));
    EXPECT_EQ(twice.lastAppliedHintSequence, 4);
    EXPECT_EQ(twice.budget.stopReason, std::optional<QString>("caller_limit"))
        << "the first stop reason stays";
}

TEST_F(JobBudgetTest, ApiReadsAndIncomingOffers) {
    ServiceFixture fx;
    JobBudgetApi api(*fx.client);
    fx.service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", jsonAnswer(200, status()));
    EXPECT_EQ(run(api.status(target)).executionId, "ex1");
    EXPECT_EQ(fx.service.requests().at(0).header("cache-control"), "no-cache");
    expectLimits(fx.sent->requests.at(0), 5000, 5000, true);
    // Registering the route again replaces its answer. The body is still valid, so the 202 alone
    // causes the refusal.
    fx.service.on("GET", "/api/v1/me/jobs/job1/targets/t1/budget", jsonAnswer(202, status()));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(target)); }), "Missing job budget evidence");

    json offer = ownBudget();
    offer["call_id"] = "call:1";
    offer["sdp_type"] = "offer";
    fx.service.on("GET", "/api/v1/me/webrtc/calls/call:1/offer", jsonAnswer(200, offer));
    const auto budget = run(fetchIncomingCallBudget(*fx.client, "call:1"));
    expectLimits(fx.sent->requests.back(), 3000, 3000, true);
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->reservedCredits, 50);
    // The call id still matches, so it is sdp_type alone that causes the mismatch.
    offer["sdp_type"] = "answer";
    fx.service.on("GET", "/api/v1/me/webrtc/calls/call:1/offer", jsonAnswer(200, offer));
    EXPECT_EQ(formatErrorOf([&] { run(fetchIncomingCallBudget(*fx.client, "call:1")); }),
              "Incoming offer identity mismatch");

    // Drops the earlier requests, so that the final check proves the bad ids were refused before
    // anything was sent.
    fx.service.clearRequests();
    for (const QString& bad : {QStringLiteral("call 1"), QString(257, 'a'), QString()}) {
        EXPECT_EQ(formatErrorOf([&] { run(fetchIncomingCallBudget(*fx.client, bad)); }),
                  "Invalid incoming call identity");
    }
    EXPECT_TRUE(fx.service.requests().empty());
}

} // namespace
