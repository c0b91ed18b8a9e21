/*
 * Tests the receptionist result in three layers: the target's request id, the reading of a body
 * into a result, and the API call over a scripted service. Most of the work is done on JSON:
 * builders supply an accepted completed or pending body, a test changes part of it, and errorOf
 * gives the message of the refusal. The accept tests then feed one parsed result to another to
 * show which later answers may replace it.
 */
#include "core/api/receptionist_result_api.h"

#include "core/api/verified_client_test_support.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

const ReceptionistResultTarget kTarget = ReceptionistResultTarget::preview("req-1");

// An answered call with an authorization, an outcome and no failure: a combination accepted for
// the completed state. The flags have to agree with one another, so a change here can turn many
// cases below into another refusal.
json snapshot() {
    return {{"agent_id", "agent-1"},
            {"service", "receptionist_preview"},
            {"original_authorization",
             {{"reservation_id", "res-1"},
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

json completed(int revision = 4) {
    return {{"call_id", "call_1"},
            {"preview_request_id", "req-1"},
            {"revision", revision},
            {"state", "completed"},
            {"result", snapshot()}};
}

// Has no result key at all; even a null one makes a pending body invalid.
json pendingBody(int revision = 1) {
    return {
        {"call_id", "call_1"}, {"preview_request_id", "req-1"}, {"revision", revision}, {"state", "pending"}};
}

// Parses without a service, so the HTTP status is an argument and can be paired with a body that
// does not fit it.
ReceptionistCallResult read(const json& body, int status) {
    return ReceptionistCallResult::fromJson(body, kTarget, status);
}
QString errorOf(const json& body, int status) {
    return formatErrorOf([&] { read(body, status); });
}

TEST(ReceptionistResultTarget, RequestIdRules) {
    EXPECT_EQ(kTarget.path(), "/me/receptionist/previews/req-1/result");
    // The id becomes one segment of the path, so dot segments and a slash are refused, along with
    // an empty id and one of 129 characters.
    for (const QString& bad :
         {QStringLiteral("."), QStringLiteral(".."), QString(), QString(129, 'a'), QStringLiteral("a/b")}) {
        EXPECT_EQ(formatErrorOf([&] { ReceptionistResultTarget::preview(bad); }),
                  "Invalid original receptionist request");
    }
}

TEST(ReceptionistCallResult, ShapeAndStatusAgree) {
    EXPECT_FALSE(read(completed(), 200).pending());
    EXPECT_TRUE(read(pendingBody(), 202).pending());

    const QString invalid = "Invalid original receptionist result";
    // The status must fit the state: 200 goes with a completed body and 202 with a pending one,
    // and either swap is refused.
    EXPECT_EQ(errorOf(completed(), 202), invalid);
    EXPECT_EQ(errorOf(pendingBody(), 200), invalid);
    json pendingWithNull = pendingBody();
    pendingWithNull["result"] = nullptr;
    EXPECT_EQ(errorOf(pendingWithNull, 202), invalid);
    EXPECT_EQ(errorOf(pendingBody(0), 202), invalid);
    json otherRequest = completed();
    otherRequest["preview_request_id"] = "req-2";
    EXPECT_EQ(errorOf(otherRequest, 200), invalid);
    json withDeadline = completed();
    withDeadline["deadline"] = "2026-01-15T12:10:00Z";
    EXPECT_EQ(errorOf(withDeadline, 200), invalid);

    // A result of another service has its own message, so it can be told from a malformed one.
    json live = completed();
    live["result"]["service"] = "receptionist";
    EXPECT_EQ(errorOf(live, 200), "Not the original preview result");
}

TEST(ReceptionistCallResult, SnapshotRules) {
    // An incomplete call that never got an authorization: nothing may have happened.
    const auto unauthorized = [](json& r) {
        // Applied alone this gives an accepted incomplete result, as the end of the test shows.
        // The cases that build on it add a claim back, so the refusal comes from that claim.
        r.erase("original_authorization");
        r.erase("outcome");
        r["answered"] = false;
        r["termination_confirmed"] = false;
        r["outcome_incomplete"] = true;
        r["failure"] = "caller_dropped";
    };
    // state defaults to completed, so just the cases about an incomplete call name it. The order
    // of the fields matters, since the table fills them by position.
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
        const char* state = "completed";
    };
    const std::vector<Case> cases = {
        // 43 characters of 3 bytes each: 129 bytes.
        {"agent id over 128 bytes", [](json& r) { r["agent_id"] = QString(43, QChar(0x20AC)).toStdString(); },
         "Invalid receptionist result snapshot"},
        {"blank agent id", [](json& r) { r["agent_id"] = "   "; }, "Invalid receptionist result snapshot"},
        {"missing flag", [](json& r) { r.erase("capture_incomplete"); },
         "Invalid receptionist result snapshot"},
        {"billing key", [](json& r) { r["available_credits"] = 5; }, "Invalid receptionist result snapshot"},
        {"outcome as text", [](json& r) { r["outcome"] = "booked"; }, "Invalid receptionist result details"},
        {"authorization over 7200 s",
         [](json& r) { r["original_authorization"]["initial_max_duration_seconds"] = 7201; },
         "Invalid historical authorization"},
        {"zone-less deadline",
         [](json& r) { r["original_authorization"]["original_deadline"] = "2026-01-15T12:10:00"; },
         "Invalid historical authorization"},
        {"voicemail outcome", [](json& r) { r["outcome"]["confirmed_outcome"] = "voicemail"; },
         "Invalid saved receptionist outcome"},
        {"completed with failure", [](json& r) { r["failure"] = "provider_error"; },
         "Contradictory receptionist result"},
        {"completed with capture incomplete", [](json& r) { r["capture_incomplete"] = true; },
         "Contradictory receptionist result"},
        {"incomplete without failure", [](json&) {}, "Contradictory receptionist result", "incomplete"},
        {"human answered with outcome", [](json& r) { r["human_answered"] = true; },
         "Contradictory receptionist result"},
        {"answered without authorization",
         [&](json& r) {
             unauthorized(r);
             r["answered"] = true;
         },
         "Contradictory receptionist result", "incomplete"},
        {"terminated without authorization",
         [&](json& r) {
             unauthorized(r);
             r["termination_confirmed"] = true;
         },
         "Contradictory receptionist result", "incomplete"},
        {"reconciliation without authorization",
         [&](json& r) {
             unauthorized(r);
             // Both flags are set here; the next case sets billing pending alone, which is refused
             // as well.
             r["reconciliation_required"] = true;
             r["billing_pending_as_recorded"] = true;
         },
         "Contradictory receptionist result", "incomplete"},
        {"billing pending without authorization",
         [&](json& r) {
             unauthorized(r);
             r["billing_pending_as_recorded"] = true;
         },
         "Contradictory receptionist result", "incomplete"},
        {"outcome without authorization",
         [&](json& r) {
             unauthorized(r);
             r["outcome"] = completed()["result"]["outcome"];
         },
         "Contradictory receptionist result", "incomplete"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so one change cannot leak into the next. The change is made
        // inside result, while state sits beside it.
        json body = completed();
        body["state"] = c.state;
        c.change(body["result"]);
        EXPECT_EQ(errorOf(body, 200), c.message) << c.name;
    }
    json summaryAtLimit = completed();
    summaryAtLimit["result"]["summary"] = std::string(8192, 's');
    EXPECT_NO_THROW(read(summaryAtLimit, 200));

    // An incomplete result needs a failure but may keep its authorization and outcome; the next
    // step strips these and is accepted too.
    json incomplete = completed();
    incomplete["state"] = "incomplete";
    incomplete["result"]["failure"] = "caller_dropped";
    EXPECT_NO_THROW(read(incomplete, 200));
    unauthorized(incomplete["result"]);
    EXPECT_NO_THROW(read(incomplete, 200)) << "nothing happened, and nothing is claimed";
}

TEST(ReceptionistCallResult, AcceptAdvancesPendingAndConfirmsFinal) {
    // A pending result moves on to a completed one; a final one accepts a higher revision with the
    // same content.
    const auto pending3 = read(pendingBody(3), 202);
    EXPECT_EQ(pending3.accept(read(completed(4), 200)).state, "completed");
    const auto final4 = read(completed(4), 200);
    EXPECT_EQ(final4.accept(read(completed(5), 200)).revision, 5);

    json sameInstant = completed(5);
    // 13:10 at +01:00 is 12:10 UTC, the deadline of the stored result, so deadlines are compared
    // as instants and not as text.
    sameInstant["result"]["original_authorization"]["original_deadline"] = "2026-01-15T13:10:00+01:00";
    EXPECT_EQ(final4.accept(read(sameInstant, 200)).revision, 5);

    const QString changed = "Original receptionist result changed";
    json otherTitle = completed(5);
    otherTitle["result"]["outcome"]["title"] = "Rebooked";
    EXPECT_EQ(formatErrorOf([&] { final4.accept(read(otherTitle, 200)); }), changed);
    json otherCall = completed(5);
    otherCall["call_id"] = "call_2";
    EXPECT_EQ(formatErrorOf([&] { final4.accept(read(otherCall, 200)); }), changed);
    // Revision 3 is behind the stored 4 and is refused though its content is equal.
    EXPECT_EQ(formatErrorOf([&] { final4.accept(read(completed(3), 200)); }), changed);
    // A final result does not return to pending, even under a higher revision.
    EXPECT_EQ(formatErrorOf([&] { final4.accept(read(pendingBody(5), 202)); }), changed);
}

TEST(ReceptionistResultApi, ReadsTheResult) {
    ServiceFixture fx;
    ReceptionistResultApi api(*fx.client);
    const std::string path = "/api/v1/me/receptionist/previews/req-1/result";
    fx.service.on("GET", path, jsonAnswer(202, pendingBody()));
    EXPECT_TRUE(run(api.read(kTarget)).pending());
    EXPECT_EQ(fx.service.requests().at(0).header("cache-control"), "no-cache");
    expectLimits(fx.sent->requests.at(0), 5000, 5000, true);
    fx.service.on("GET", path, jsonAnswer(200, completed()));
    EXPECT_EQ(run(api.read(kTarget)).state, "completed");
    // An empty 200 leaves the body null, which is caught before the result is parsed.
    fx.service.on("GET", path, fake::ScriptedResponse::text(200, ""));
    EXPECT_EQ(formatErrorOf([&] { run(api.read(kTarget)); }), "Missing original call result");
    // Any other status, 2xx or not, is a failure that the client's interceptors see.
    struct FailureRecorder final : http::Interceptor {
        std::vector<int> statuses;
        QCoro::Task<http::FailureStep> onFailure(http::HttpFailure failure, http::HttpClient&) override {
            statuses.push_back(failure.statusCode());
            // Hands the failure on unchanged, so the caller still gets the HttpFailure that the
            // checks below expect.
            co_return http::FailureStep::next(std::move(failure));
        }
    };
    // Shared, because the test reads the recorded statuses after the client has taken the
    // interceptor. It is added after the earlier reads, so the list holds the two failures below
    // and nothing else.
    auto recorder = std::make_shared<FailureRecorder>();
    fx.client->addInterceptor(recorder);
    // This body is accepted with 200; 201 is outside onlyStatuses, so it fails in the client and
    // not in the parser.
    fx.service.on("GET", path, jsonAnswer(201, completed()));
    EXPECT_THROW(run(api.read(kTarget)), http::HttpFailure);
    fx.service.on("GET", path, jsonAnswer(404, {{"code", "x"}}));
    EXPECT_THROW(run(api.read(kTarget)), http::HttpFailure);
    EXPECT_EQ(recorder->statuses, (std::vector<int>{201, 404}));
}

} // namespace
