/*
 * Tests call quotes in three stages: building a target, parsing an answer against it, and the full
 * request through CallQuoteApi. Three builder functions give valid answers for a paid call, a free
 * in-app call and a saved job, and the refusal cases each alter one of them. Their credit amounts
 * depend on each other, so changing a number in a builder can make a case fail for another reason
 * than the one it names. The bodies expire at 12:05, which matters only in the last stage, where a
 * manual clock starts at 12:00.
 */
#include "core/api/call_quote_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/clock.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

// A price version must be in lower case; the same length in capitals is refused further down.
const std::string kPrice(64, 'a');

json paid() {
    // The component's 100 credits and the 10 for finalization make 110, inside the estimate of
    // 120. The cases that raise a component's credits rely on that gap of 10.
    return {{"service", "pstn_outbound"},
            {"estimated_credits", 120},
            {"minimum_required_credits", 60},
            {"max_duration_seconds", 600},
            {"finalization_credits", 10},
            {"price_version", kPrice},
            {"expires_at", "2026-01-15T12:05:00Z"},
            {"components",
             json::array({{{"component", "carrier:primary"}, {"credits", 100}, {"price_version", "v1"}}})}};
}

json freeInApp() {
    // Nothing is charged, so the amounts are 0 and the component list is empty. The shared limit
    // of 300 seconds lies below the general 600, and displaySeconds gives 300.
    return {{"service", "in_app_call"},
            {"estimated_credits", 0},
            {"minimum_required_credits", 0},
            {"max_duration_seconds", 600},
            {"shared_max_duration_seconds", 300},
            {"finalization_credits", 0},
            {"price_version", kPrice},
            {"expires_at", "2026-01-15T12:05:00Z"},
            {"components", json::array()}};
}

json jobEstimate() {
    // Starts from paid() and replaces what a job estimate needs. The components' 40 + 60 equal the
    // estimate of 100 with finalization at 0, and the ids match the target jobCall(0, "job1",
    // "t1").
    json j = paid();
    j["service"] = "job_call";
    j["estimated_credits"] = 100;
    j["minimum_required_credits"] = 50;
    j["finalization_credits"] = 0;
    j["components"] =
        json::array({{{"component", "carrier:primary"}, {"credits", 40}, {"price_version", "v1"}},
                     {{"component", "ai_live:voice"}, {"credits", 60}, {"price_version", "v1"}}});
    j["job_id"] = "job1";
    j["target_id"] = "t1";
    j["job_updated_at"] = "2026-01-15T11:00:00Z";
    j["draft"] = false;
    j["estimate_only"] = true;
    j["requires_execution_reservation"] = true;
    return j;
}

const CallQuoteTarget kPhone{"+14155550100", "+14155550199"};

TEST(CallQuoteTarget, ConstructionEqualityAndServices) {
    // A number needs a plus sign followed by a digit other than 0. This caller id breaks the
    // second part, and the destination in the next check lacks the sign.
    EXPECT_EQ(formatErrorOf([] { CallQuoteTarget("+14155550100", "+04155550199"); }),
              "Invalid call quote target");
    EXPECT_EQ(formatErrorOf([] { CallQuoteTarget("14155550100", "+14155550199"); }),
              "Invalid call quote target");
    EXPECT_EQ(formatErrorOf([] { CallQuoteTarget::jobCall(-1, "j", "t"); }), "Invalid job quote target");
    // The slash is refused as soon as the target is built, before apiPath would get to encode it.
    EXPECT_EQ(formatErrorOf([] { CallQuoteTarget::jobCall(0, "j/1", "t"); }), "Invalid job quote target");

    // {"k":"..."} is 8 characters around the value.
    const json exact = {{"k", std::string(131072 - 8, 'x')}};
    EXPECT_NO_THROW(CallQuoteTarget::jobDraft(exact));
    // The text above comes to 131064 + 8 = 131072 characters and is accepted; this one has 131073
    // and is refused.
    const json over = {{"k", std::string(131072 - 7, 'x')}};
    EXPECT_EQ(formatErrorOf([&] { CallQuoteTarget::jobDraft(over); }), "Invalid draft quote target");

    EXPECT_EQ(CallQuoteTarget::jobCall(1, "j", "t"), CallQuoteTarget::jobCall(1, "j", "t"));
    // The index takes part in equality, so the same two ids with another index make a different
    // target.
    EXPECT_FALSE(CallQuoteTarget::jobCall(1, "j", "t") == CallQuoteTarget::jobCall(2, "j", "t"));
    EXPECT_EQ(qHash(CallQuoteTarget::jobCall(1, "j", "t")), qHash(CallQuoteTarget::jobCall(1, "j", "t")));

    // The service in the answer need not be the one requested: a phone target asks for
    // "webrtc_call" and accepts either of these two.
    EXPECT_TRUE(kPhone.acceptsService("pstn_outbound"));
    EXPECT_TRUE(kPhone.acceptsService("in_app_call"));
    EXPECT_FALSE(kPhone.acceptsService("ai_live"));
    EXPECT_TRUE(CallQuoteTarget::aiLine().acceptsService("ai_live"));
    EXPECT_FALSE(CallQuoteTarget::aiLine().acceptsService("in_app_call"));
    EXPECT_EQ(CallQuoteTarget::jobDraft(json::object()).requestedService(), "job_call");
}

TEST(CallQuote, ValidAnswers) {
    const auto q = CallQuote::fromJson(paid(), kPhone, false);
    EXPECT_EQ(q.estimatedCredits, 120);
    EXPECT_EQ(q.displaySeconds(), 600);
    EXPECT_FALSE(q.isFreeParticipant());

    const auto f = CallQuote::fromJson(freeInApp(), kPhone, false);
    EXPECT_TRUE(f.isFreeParticipant());
    EXPECT_EQ(f.displaySeconds(), 300);

    EXPECT_EQ(CallQuote::fromJson(jobEstimate(), CallQuoteTarget::jobCall(0, "job1", "t1"), false)
                  .components.size(),
              2u);

    // The component total of 60 is above the estimate of 0 and still passes, so the estimate is
    // not the sole bound when the answer is a 402.
    json short402 = paid();
    short402["code"] = "insufficient_credits";
    short402["estimated_credits"] = 0;
    short402["max_duration_seconds"] = 0;
    short402["components"][0]["credits"] = 50; // finalization 10 + 50 = the minimum of 60
    const auto insufficient = CallQuote::fromJson(short402, kPhone, true);
    EXPECT_TRUE(insufficient.insufficientCredits);
}

TEST(CallQuote, RefusedAnswers) {
    struct Case {
        const char* name;
        std::function<json()> body;
        bool insufficient;
        const char* message;
    };
    // Returns a function that builds the altered body when called. base and change are captured by
    // value because the parameters of this lambda are gone by the time the case runs, and each
    // call works on its own copy.
    const auto with = [](json base, std::function<void(json&)> change) {
        return [base, change]() mutable {
            json b = base;
            change(b);
            return b;
        };
    };
    // The message shows which group of rules refused the body, so a case must stay valid for the
    // rules checked before its own. 31536001 seconds is one more than 365 days of 86400. In
    // "components above estimate", 111 + 10 makes 121 against an estimate of 120.
    const std::vector<Case> cases = {
        {"ai service for a phone", with(paid(), [](json& b) { b["service"] = "ai_live"; }), false,
         "Invalid call quote"},
        {"real estimate", with(paid(), [](json& b) { b["estimated_credits"] = 120.0; }), false,
         "Invalid call quote"},
        {"upper-case price version", with(paid(), [](json& b) { b["price_version"] = std::string(64, 'A'); }),
         false, "Invalid call quote"},
        {"zone-less expiry", with(paid(), [](json& b) { b["expires_at"] = "2026-01-15T12:05:00"; }), false,
         "Invalid call quote"},
        {"null recording_budgeted", with(paid(), [](json& b) { b["recording_budgeted"] = nullptr; }), false,
         "Invalid call quote"},
        {"null code on 200", with(paid(), [](json& b) { b["code"] = nullptr; }), false, "Invalid call quote"},
        {"402 with another code", with(paid(), [](json& b) { b["code"] = "other"; }), true,
         "Invalid call quote"},
        {"longer than a year", with(paid(), [](json& b) { b["max_duration_seconds"] = 31536001; }), false,
         "Invalid call quote"},
        {"has a deadline", with(paid(), [](json& b) { b["deadline"] = "2026-01-15T12:05:00Z"; }), false,
         "Invalid call quote"},
        {"65 components",
         with(paid(),
              [](json& b) {
                  // Distinct names and zero credits keep the duplicate and overflow rules out of
                  // play, leaving the number of entries as the cause.
                  b["components"] = json::array();
                  for (int i = 0; i < 65; ++i) {
                      b["components"].push_back(
                          {{"component", "c" + std::to_string(i)}, {"credits", 0}, {"price_version", "v"}});
                  }
              }),
         false, "Invalid call quote"},
        {"duplicate component", with(paid(), [](json& b) { b["components"].push_back(b["components"][0]); }),
         false, "Invalid call quote component"},
        {"branch key", with(paid(), [](json& b) { b["components"][0]["branch"] = "x"; }), false,
         "Invalid call quote component"},
        {"257-character name",
         with(paid(), [](json& b) { b["components"][0]["component"] = std::string(257, 'c'); }), false,
         "Invalid call quote component"},
        {"overflowing total",
         with(paid(),
              [](json& b) {
                  // The single component is exactly 2^53 - 1, still in range on its own; the 10
                  // finalization credits from paid() carry the total past that limit.
                  b["components"] = json::array(
                      {{{"component", "a"}, {"credits", 9007199254740991LL}, {"price_version", "v"}}});
              }),
         false, "Call quote component total overflow"},
        {"free pstn", with(freeInApp(), [](json& b) { b["service"] = "pstn_outbound"; }), false,
         "Unqualified free call quote"},
        {"free with recording", with(freeInApp(), [](json& b) { b["recording_budgeted"] = true; }), false,
         "Unqualified free call quote"},
        {"paid without components", with(paid(), [](json& b) { b["components"] = json::array(); }), false,
         "Incomplete paid call quote"},
        {"components above estimate", with(paid(), [](json& b) { b["components"][0]["credits"] = 111; }),
         false, "Incomplete paid call quote"},
        {"paid in-app without recording",
         with(paid(),
              [](json& b) {
                  // paid() has no recording_budgeted, and an in-app call with a price is refused
                  // without it.
                  b["service"] = "in_app_call";
                  b["shared_max_duration_seconds"] = 300;
              }),
         false, "Incomplete paid call quote"},
        {"unfunded shared duration",
         with(paid(),
              [](json& b) {
                  // recording_budgeted is set so that the rule of the case before does not apply.
                  // What remains is a 402 that still promises 300 shared seconds.
                  b["service"] = "in_app_call";
                  b["shared_max_duration_seconds"] = 300;
                  b["recording_budgeted"] = true;
                  b["code"] = "insufficient_credits";
              }),
         true, "Unfunded shared duration"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatErrorOf([&] { CallQuote::fromJson(c.body(), kPhone, c.insufficient); }), c.message)
            << c.name;
    }

    const auto job = CallQuoteTarget::jobCall(0, "job1", "t1");
    // Starts each check from a new valid estimate, parsed against the same saved job.
    const auto jobError = [&](std::function<void(json&)> change) {
        json b = jobEstimate();
        change(b);
        return formatErrorOf([&] { CallQuote::fromJson(b, job, false); });
    };
    const QString mismatch = "Incomplete or mismatched job estimate";
    // The extra component costs 0, so the total still matches the estimate; a job estimate is
    // refused for the additional entry itself.
    EXPECT_EQ(jobError([](json& b) {
                  b["components"].push_back({{"component", "x"}, {"credits", 0}, {"price_version", "v"}});
              }),
              mismatch);
    EXPECT_EQ(jobError([](json& b) { b["components"][0]["component"] = "carrier:backup"; }), mismatch);
    EXPECT_EQ(jobError([](json& b) { b["target_id"] = "t2"; }), mismatch);
    // One minute after the quote's own expiry of 12:05, so the job would have been updated later
    // than the quote is valid.
    EXPECT_EQ(jobError([](json& b) { b["job_updated_at"] = "2026-01-15T12:06:00Z"; }), mismatch);
    EXPECT_EQ(jobError([](json& b) { b["estimate_only"] = false; }), mismatch);

    // The form expected for a draft target: draft is true, both ids are empty and the update time
    // is the Unix epoch. The credits and components stay those of a saved job.
    json draft = jobEstimate();
    draft["draft"] = true;
    draft["job_id"] = "";
    draft["target_id"] = "";
    draft["job_updated_at"] = "1970-01-01T00:00:00Z";
    EXPECT_NO_THROW(CallQuote::fromJson(draft, CallQuoteTarget::jobDraft({{"name", "x"}}), false));
}

// Member order matters here. The clock exists before the override that refers to it and outlives
// it, and the service fixture is built before the API that keeps a reference to its client.
class CallQuoteApiTest : public ::testing::Test {
protected:
    // 12:00 is five minutes before the expiry in the builders, so quotes are valid until a test
    // moves the clock.
    ManualClock clock{QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC)};
    ScopedClockOverride useClock{clock};
    ServiceFixture fx;
    CallQuoteApi api{*fx.client};
};

TEST_F(CallQuoteApiTest, RequestsPerTargetAndAnswerHandling) {
    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(200, paid()));
    EXPECT_EQ(run(api.quote(kPhone)).service, "pstn_outbound");
    const auto get = fx.service.requests().at(0);
    // The query names "webrtc_call" although the answer said "pstn_outbound"; the target accepts
    // that service in reply.
    EXPECT_EQ(get.queryValue("service"), "webrtc_call");
    EXPECT_EQ(get.queryValue("destination"), "+14155550100");
    EXPECT_EQ(get.queryValue("caller_id"), "+14155550199");
    EXPECT_EQ(get.header("cache-control"), "no-cache");
    expectLimits(fx.sent->requests.at(0), 5000, 5000, true);

    fx.service.on("GET", "/api/v1/me/jobs/job1/targets/t1/quote", jsonAnswer(200, jobEstimate()));
    // The index 3 does not appear in the registered path: a saved job is addressed by its two ids
    // alone.
    EXPECT_EQ(run(api.quote(CallQuoteTarget::jobCall(3, "job1", "t1"))).service, "job_call");

    json draft = jobEstimate();
    draft["draft"] = true;
    draft["job_id"] = "";
    draft["target_id"] = "";
    draft["job_updated_at"] = "1970-01-01T00:00:00Z";
    fx.service.on("POST", "/api/v1/me/jobs/quote", jsonAnswer(200, draft));
    run(api.quote(CallQuoteTarget::jobDraft({{"name", "x"}})));
    // The body wraps the draft under "job" and sends 0 as the index, since this target was made
    // without one.
    EXPECT_EQ(fx.service.requests("POST", "/api/v1/me/jobs/quote").at(0).json(),
              json({{"job", {{"name", "x"}}}, {"target_index", 0}}));

    // Empties the record so that at(0) further down is the recording request and not the first
    // phone quote.
    fx.service.clearRequests();
    json insufficient = paid();
    insufficient["code"] = "insufficient_credits";
    json recording = paid();
    recording["service"] = "recording";
    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(200, recording));
    run(api.quote(CallQuoteTarget::recordingLine()));
    const auto recordingGet = fx.service.requests().at(0);
    EXPECT_EQ(recordingGet.queryValue("service"), "recording");
    // Phone numbers are sent for "webrtc_call" only, so the other lines have just the service in
    // their query.
    EXPECT_FALSE(recordingGet.queryValue("destination"));
    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(402, insufficient));
    EXPECT_TRUE(run(api.quote(kPhone)).insufficientCredits);

    // A 201 gets through the client and is refused by the API even with a valid body, whereas a
    // 500 already fails in the client as HttpFailure.
    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(201, paid()));
    EXPECT_EQ(formatErrorOf([&] { run(api.quote(kPhone)); }), "Missing verified call quote");
    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(500, {{"error", "x"}}));
    EXPECT_THROW(run(api.quote(kPhone)), http::HttpFailure);

    fx.service.on("GET", "/api/v1/me/billing/quote", jsonAnswer(200, paid()));
    // 5 * 60 * 1000 milliseconds take the clock from 12:00 to exactly 12:05, which equals
    // expires_at and already counts as expired. This step comes last because the clock stays there
    // and the quotes above would be refused too.
    clock.advance(5 * 60 * 1000);
    EXPECT_EQ(formatErrorOf([&] { run(api.quote(kPhone)); }), "Expired call quote");
}

} // namespace
