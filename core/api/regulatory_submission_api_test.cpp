/*
 * Tests the form digest on its own, then the submission client against a scripted service that
 * records what it receives. The fixture holds one submission, and its helpers script the answer to
 * the status read that the client makes before acting. A test then runs a call to its end and
 * checks the result or the thrown message. Request counts matter as much as results, because the
 * main rule under test is when a form must not be sent.
 */
#include "core/api/regulatory_submission_api.h"

#include "core/api/verified_client_test_support.h"
#include "core/utils/uuid.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::testing;
using nlohmann::json;

namespace {

// r2 stands before r1, so this order differs from the canonical one and a digest that skipped
// sorting would fail the comparison below.
const json kValues = json::array({{{"requirement_id", "r2"}, {"field_value", "Main St 1"}},
                                  {{"requirement_id", "r1"}, {"field_value", "Ada"}}});

class RegulatorySubmissionApiTest : public ::testing::Test {
protected:
    // Declaration order matters: submission is initialised from fx and requestId, and api from the
    // client inside fx, so those members have to come first.
    ServiceFixture fx;
    const QString requestId = uuidV7();
    RegulatoryRequest submission{fx.apiBase(), "DE",    1700000000000, regulatoryInputDigest("DE", kValues),
                                 requestId,    "user_1"};
    RegulatorySubmissionApi api{*fx.client};
    const std::string groups = "/api/v1/me/numbers/requirement-groups";

    // Builds a body that agrees with submission on ID and country, so a test can spoil a single
    // field and know what caused the refusal.
    json result(const std::string& operation, const std::string& status) const {
        json body = {{"request_id", requestId.toStdString()},
                     {"country", "DE"},
                     {"phone_number_type", "local"},
                     {"operation", operation},
                     {"status", status}};
        // A completed result with a known outcome needs a time with a UTC offset as evidence.
        // RefusedAnswers shows that dropping the time, or just its offset, fails with "Missing
        // submission evidence".
        if (operation == "completed" && status != "unknown") {
            body["updated_at"] = "2026-01-15T12:00:00+01:00";
        }
        return body;
    }
    // The two headers that an accepted result must echo; RefusedAnswers leaves out one at a time.
    std::vector<std::pair<std::string, std::string>> echo() const {
        return {{"X-Regulatory-Submission-Protocol", "journal-v1"},
                {"Idempotency-Key", requestId.toStdString()}};
    }
    // The default of 202 fits open states only. A terminal state has to be scripted with 200, or
    // decode rejects it as inconsistent.
    void known(const std::string& operation, const std::string& status, int http = 202) {
        fx.service.on("GET", groups, jsonAnswer(http, result(operation, status), echo()));
    }
    // Carries the protocol header but no idempotency key: a not-found answer is accepted without
    // the key, though not without the protocol.
    void unknown() {
        fx.service.on("GET", groups,
                      jsonAnswer(404, {{"code", "regulatory_submission_not_found"}},
                                 {{"X-Regulatory-Submission-Protocol", "journal-v1"}}));
    }
};

TEST(RegulatoryInputDigest, CanonicalFormAndLimits) {
    // Order of entries does not matter; the canonical text is sorted by id with fixed key order.
    const json reversed = json::array({kValues[1], kValues[0]});
    EXPECT_EQ(regulatoryInputDigest("DE", kValues), regulatoryInputDigest("DE", reversed));
    // Compact JSON with the country first and the entries sorted by requirement ID. The digest is
    // the lower-case hex SHA-256 of exactly these bytes, so a change in spacing or key order would
    // alter it.
    const QByteArray canonical =
        R"({"country":"DE","values":[{"requirement_id":"r1","field_value":"Ada"},{"requirement_id":"r2","field_value":"Main St 1"}]})";
    EXPECT_EQ(regulatoryInputDigest("DE", kValues),
              QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));

    // Refused in turn: an empty list, the same entry twice, an empty value, an unexpected key and
    // an ID that is not a string.
    for (const json& bad : {json::array(), json::array({kValues[0], kValues[0]}),
                            json::array({{{"requirement_id", "r1"}, {"field_value", ""}}}),
                            json::array({{{"requirement_id", "r1"}, {"field_value", "x"}, {"extra", 1}}}),
                            json::array({{{"requirement_id", 1}, {"field_value", "x"}}})}) {
        EXPECT_EQ(formatErrorOf([&] { regulatoryInputDigest("DE", bad); }), "Invalid regulatory input")
            << bad.dump();
    }
    const json big = json::array({{{"requirement_id", "r1"}, {"field_value", std::string(70000, 'x')}}});
    EXPECT_EQ(formatErrorOf([&] { regulatoryInputDigest("DE", big); }), "Regulatory input too large");

    // The bound is on the canonical bytes: 65,536 pass, one more fails.
    const size_t frame =
        std::string(R"({"country":"DE","values":[{"requirement_id":"r","field_value":""}]})").size();
    // Pads the value so that the canonical text is exactly total bytes long. The frame around an
    // empty value takes 67 bytes, so a total of 65536 needs 65469 characters of one byte each.
    const auto sized = [&](size_t total) {
        return json::array({{{"requirement_id", "r"}, {"field_value", std::string(total - frame, 'x')}}});
    };
    EXPECT_NO_THROW(regulatoryInputDigest("DE", sized(65536)));
    EXPECT_EQ(formatErrorOf([&] { regulatoryInputDigest("DE", sized(65537)); }),
              "Regulatory input too large");
    json many = json::array();
    for (int i = 0; i < 33; ++i) {
        many.push_back({{"requirement_id", "r" + std::to_string(i)}, {"field_value", "x"}});
    }
    EXPECT_EQ(formatErrorOf([&] { regulatoryInputDigest("DE", many); }), "Invalid regulatory input");
    // Leaves 32 of the 33 entries, which pins the limit from both sides: 32 pass, 33 fail.
    many.erase(many.end() - 1);
    EXPECT_NO_THROW(regulatoryInputDigest("DE", many));
}

TEST_F(RegulatorySubmissionApiTest, SubmitSendsTheFormOnlyWhileTheServiceHasNotStarted) {
    unknown();
    fx.service.on("POST", groups, jsonAnswer(202, result("creating", "unknown"), echo()));
    const auto r = run(api.submit(submission, kValues));
    EXPECT_EQ(r.operation, "creating");
    EXPECT_FALSE(r.isTerminal());
    const auto post = fx.service.requests("POST", groups).at(0);
    // Covers the status read as well as the POST, since both are built as journaled requests: 30 s
    // to send, 70 s to receive, no redirects.
    for (const http::Request& sentRequest : fx.sent->requests) {
        expectLimits(sentRequest, 30000, 70000, false);
    }
    EXPECT_EQ(post.json(), json({{"country", "DE"}, {"values", kValues}}));
    EXPECT_EQ(post.header("idempotency-key"), requestId.toStdString());
    EXPECT_EQ(post.header("x-regulatory-submission-protocol"), "journal-v1");
    const auto get = fx.service.requests("GET", groups).at(0);
    EXPECT_EQ(get.queryValue("country"), "DE");
    EXPECT_EQ(get.queryValue("request_id"), requestId.toStdString());

    // Drops the recorded requests so that the counts below start at zero. The scripted POST answer
    // has to stay, because the last submit in this test still uses it.
    fx.service.clearRequests();
    known("created", "unapproved");
    EXPECT_TRUE(run(api.submit(submission, kValues)).canResume());
    EXPECT_EQ(fx.service.count("POST", groups), 0) << "a created group is never sent again";

    known("prepared", "unknown");
    run(api.submit(submission, kValues));
    EXPECT_EQ(fx.service.count("POST", groups), 1) << "a prepared submission is still sent";
}

TEST_F(RegulatorySubmissionApiTest, LocalRefusalsSendNothing) {
    const json changed = json::array({{{"requirement_id", "r1"}, {"field_value", "Bob"}}});
    EXPECT_EQ(formatErrorOf([&] { run(api.submit(submission, changed)); }), "Original form changed");

    // Country, digest and ID match the fixture while the base URL does not. The refusal comes
    // while the request is being built, so not even the status read goes out.
    const RegulatoryRequest elsewhere{"https://api.example.com/api/v1", "DE",      1,
                                      submission.inputDigest(),         requestId, "user_1"};
    EXPECT_EQ(formatErrorOf([&] { run(api.status(elsewhere)); }), "Original environment changed");
    EXPECT_TRUE(fx.service.requests().empty());

    // "accepted" is past "prepared", not terminal and not resumable, so both calls read the state
    // once and then throw.
    known("accepted", "unknown");
    EXPECT_THROW(run(api.cancel(submission)), StateError);
    EXPECT_THROW(run(api.resume(submission)), StateError);
    EXPECT_EQ(fx.service.requests().size(), 2u) << "only the two status reads";
}

TEST_F(RegulatorySubmissionApiTest, ResumeAndCancelFollowTheReadState) {
    // The state in which canResume holds, so the resume goes on from the status read to its POST.
    known("created", "unapproved");
    fx.service.on("POST", groups + "/" + requestId.toStdString() + "/resume",
                  jsonAnswer(202, result("submitting", "unknown"), echo()));
    EXPECT_EQ(run(api.resume(submission)).operation, "submitting");
    EXPECT_EQ(fx.service.requests("POST", groups + "/" + requestId.toStdString() + "/resume")
                  .at(0)
                  .queryValue("country"),
              "DE");

    // Cancelling what is final sends nothing.
    known("completed", "approved", 200);
    EXPECT_EQ(run(api.cancel(submission)).status, "approved");
    // Unknown to the service: the cancel is sent.
    unknown();
    fx.service.on("POST", groups + "/" + requestId.toStdString() + "/cancel",
                  jsonAnswer(200, result("cancelled", "cancelled"), echo()));
    EXPECT_TRUE(run(api.cancel(submission)).isTerminal());
    // The count spans both cancels in this test, so a value of 1 also proves that cancelling the
    // approved group sent nothing.
    EXPECT_EQ(fx.service.count("POST", groups + "/" + requestId.toStdString() + "/cancel"), 1);
}

TEST_F(RegulatorySubmissionApiTest, RefusedAnswers) {
    struct Case {
        const char* name;
        int status;
        json body;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* message;
    };
    json noEvidence = result("completed", "approved");
    noEvidence.erase("updated_at");
    json localEvidence = result("completed", "approved");
    localEvidence["updated_at"] = "2026-01-15T12:00:00";
    json otherCountry = result("creating", "unknown");
    otherCountry["country"] = "FR";
    // Rows differ from an acceptable answer in status code, body or headers, and the expected
    // message tells which check refused them. A completed result whose status is "unknown" is not
    // terminal, so it parses without a time but would need 202; under 200 it is inconsistent.
    const std::vector<Case> cases = {
        {"pending with 200", 200, result("creating", "unknown"), echo(),
         "Inconsistent regulatory acknowledgement"},
        {"final with 202", 202, result("cancelled", "cancelled"), echo(),
         "Inconsistent regulatory acknowledgement"},
        {"completed unknown with 200", 200, result("completed", "unknown"), echo(),
         "Inconsistent regulatory acknowledgement"},
        {"no evidence", 200, noEvidence, echo(), "Missing submission evidence"},
        {"local evidence", 200, localEvidence, echo(), "Missing submission evidence"},
        {"cancelled unknown", 202, result("cancelled", "unknown"), echo(), "Unverified regulatory result"},
        {"prepared unapproved", 202, result("prepared", "unapproved"), echo(),
         "Unverified regulatory result"},
        {"other country", 202, otherCountry, echo(), "Unverified regulatory result"},
        {"no protocol",
         202,
         result("creating", "unknown"),
         {{"Idempotency-Key", requestId.toStdString()}},
         "Regulatory recovery protocol unavailable"},
        {"no key",
         202,
         result("creating", "unknown"),
         {{"X-Regulatory-Submission-Protocol", "journal-v1"}},
         "Missing original regulatory result"},
    };
    for (const auto& c : cases) {
        fx.service.on("GET", groups, jsonAnswer(c.status, c.body, c.headers));
        EXPECT_EQ(formatErrorOf([&] { run(api.status(submission)); }), c.message) << c.name;
    }
    // The code alone is not enough: without the protocol header this 404 throws and does not come
    // back as nullopt.
    fx.service.on("GET", groups, jsonAnswer(404, {{"code", "regulatory_submission_not_found"}}));
    EXPECT_EQ(formatErrorOf([&] { run(api.status(submission)); }),
              "Regulatory recovery protocol unavailable");
}

} // namespace
