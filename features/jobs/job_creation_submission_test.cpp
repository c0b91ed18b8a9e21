/*
 * Runs job submissions against a scripted HTTP service and checks three things together: what the
 * caller gets back, which requests went out, and what is left in the journal. The fixture wires up
 * a signed-in account, one store and an API client; its helpers submit a draft, catch the failure
 * and read the journal back. A typical test scripts an answer, submits, scripts the next answer
 * for the same route and submits again, since the record left by the first send decides how the
 * second behaves. The calling-window tests add a user confirmation between two sends.
 */
#include "features/jobs/job_creation_submission.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/canonical_json.h"
#include "core/utils/format_exception.h"
#include "features/jobs/calling_window_confirm.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <memory>

namespace velquin::jobs {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// The id is fixed because kLookup spells it out: changing one without the other would leave the
// lookups unanswered and uncounted.
const QString kRequestId = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");
const QString kUser = QStringLiteral("u1");
const std::string kJobs = "/api/v1/me/jobs";
const std::string kLookup = "/api/v1/me/jobs/requests/01890a5d-ac96-774b-bcce-b302099a8057";

Json draft() {
    return Json{{"name", "Book a table"},
                {"targets", Json::array({Json{{"phone", "+14155550100"}}})},
                {"scheduling", Json{{"mode", "now"}}}};
}

Json withFlag(Json body) {
    body["scheduling"]["ignore_calling_window"] = true;
    return body;
}

// The answer names the request it belongs to, since a submission accepts a job only when the ids
// fit; AnAnswerMustNameThisRequest goes through the accepted forms.
ScriptedResponse created(const QString& requestId = kRequestId) {
    return ScriptedResponse::json(
        201, {{"job_id", "job-1"}, {"request_id", sstr(requestId)}, {"status", "queued"}});
}
ScriptedResponse notFound() {
    return ScriptedResponse::json(404, {{"code", "job_request_not_found"}});
}
// The code is what sets this 409 apart: the table of first-send answers drops the record for it
// but keeps the record for a 409 with the code in_progress. The local time comes back in the
// confirmation prompt.
ScriptedResponse callingWindow() {
    return ScriptedResponse::json(409, {{"code", "calling_window_confirmation"},
                                        {"local_time", "9:30 PM"},
                                        {"target_timezone", "America/New_York"}});
}

class JobCreationSubmissionTest : public velquin::testing::ServiceTest {
protected:
    // Declared before store because members are constructed in this order: the app data home is in
    // place before the storage is created, and it outlives the storage on destruction.
    velquin::testing::ScopedAppDataHome home;
    JobSubmissionStore store{std::make_shared<EnvironmentJobSubmissionStorage>(
        std::shared_ptr<TransactionalRecordStorage>(createJobSubmissionStorage()),
        QString::fromStdString(service.apiBase()))};

    void SetUp() override {
        clock.setAutoAdvance(true, 5000);
        createContainer();
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, kUser);
        prefs->setValue(auth_keys::tokenVersion, 1);
    }
    void TearDown() override {
        service.releaseStalled();
        setAppContainer(nullptr);
    }

    std::shared_ptr<ApiClient> api() { return container->read(apiClientProvider); }
    // Gives a new object with the same id over the same store, so what a second object knows of an
    // earlier send can come only from the journal.
    std::shared_ptr<JobCreationSubmission> fresh() {
        return std::make_shared<JobCreationSubmission>(store, kRequestId);
    }
    // Blocks until the submission ends and lets its exception through, which failureOf() relies
    // on. A test that has to act while the send is open calls submit() on the object itself.
    Json submit(const std::shared_ptr<JobCreationSubmission>& s, Json body, CancelTokenPtr token = {}) {
        return run(s->submit(std::move(body), JobCreationSubmission::apiLookup(api()),
                             JobCreationSubmission::apiCreate(api(), token)));
    }
    // Submits and keeps the failure; nullptr when it succeeded.
    std::exception_ptr failureOf(const std::shared_ptr<JobCreationSubmission>& s, Json body) {
        try {
            submit(s, std::move(body));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    std::optional<PendingJobSubmission> journal() { return run(store.read(kUser)); }
    std::vector<RecordedRequest> posts() { return service.requests("POST", kJobs); }
    int lookups() { return service.count("GET", kLookup); }
};

// Turns a failure into text that EXPECT_EQ can compare. Other standard exceptions give a marked
// text with their what(), so a mismatch prints the real cause.
QString stateMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("<other: %1>").arg(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    return QStringLiteral("<none>");
}

// No HTTP status is -1, so a failure of another kind can't pass for the expected code.
int statusOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpFailure& f) {
        return f.statusCode();
    } catch (...) {
    }
    return -1;
}

TEST_F(JobCreationSubmissionTest, AnAnswerIsVerifiedAndClearsTheJournal) {
    service.on("POST", kJobs, created());
    const auto submission = fresh();
    const Json answer = submit(submission, draft());
    EXPECT_EQ(JobCreationSubmission::jobIdOf(answer), QStringLiteral("job-1"));
    EXPECT_FALSE(journal().has_value());
    EXPECT_FALSE(submission->journaledRecord().has_value());
    EXPECT_FALSE(submission->busy());

    ASSERT_EQ(posts().size(), 1u);
    const RecordedRequest sent = posts()[0];
    Json expected = draft();
    expected["request_id"] = sstr(kRequestId);
    EXPECT_EQ(sent.body, canonicalJson(expected)) << "the journaled canonical text, byte for byte";
    EXPECT_EQ(sent.header("idempotency-key"), sstr(kRequestId));
    EXPECT_EQ(sent.header("x-velquin-job-id-mode"), std::string("server"));
    EXPECT_EQ(sent.header("content-type"), std::string("application/json"));
    EXPECT_EQ(lookups(), 0) << "nothing unresolved: no question first";
}

// How the first send of a record ends decides whether the record stays and
// whether the next submit asks the service first.
TEST_F(JobCreationSubmissionTest, OnlyADefinitiveRefusalOfTheFirstSendDropsTheJournal) {
    struct Row {
        const char* name;
        ScriptedResponse answer;
        // Stands for two things at once: the record is still in the journal after the answer, and
        // the next submit starts with one lookup.
        bool kept;
    };
    // The first seven answers refuse the request as such, so the record can go. The other five
    // leave the outcome open: after a 503, for example, the job may exist, and forgetting the
    // request could lead to a second one.
    const std::vector<Row> rows = {
        {"422", ScriptedResponse::json(422, {{"error", "invalid"}}), false},
        {"400", ScriptedResponse::json(400, {{"error", "bad"}}), false},
        {"402", ScriptedResponse::json(402, {{"error", "credits"}}), false},
        {"403", ScriptedResponse::json(403, {{"error", "forbidden"}}), false},
        {"429", ScriptedResponse::json(429, {{"error", "slow down"}}), false},
        {"401, not resent by the client", ScriptedResponse::json(401, {{"error", "expired"}}), false},
        {"409 calling window", callingWindow(), false},
        {"409 of another code", ScriptedResponse::json(409, {{"code", "in_progress"}}), true},
        {"404", ScriptedResponse::json(404, {{"code", "no_route"}}), true},
        {"408", ScriptedResponse::json(408, {{"error", "slow"}}), true},
        {"503", ScriptedResponse::json(503, {{"error", "down"}}), true},
        {"an answer of the wrong shape", ScriptedResponse::json(200, Json::array()), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        service.on("POST", kJobs, row.answer);
        service.on("GET", kLookup, notFound());
        const auto submission = fresh();
        EXPECT_NE(failureOf(submission, draft()), nullptr);
        EXPECT_EQ(posts().size(), 1u) << "one send per submit";
        const auto left = journal();
        EXPECT_EQ(left.has_value(), row.kept);
        if (left) {
            EXPECT_EQ(left->attempts(), 1);
            EXPECT_EQ(submission->journaledRecord()->encode(), left->encode());
        }

        service.on("POST", kJobs, created());
        // Same object, same draft. After a 503 the course is POST, GET answered with 404, POST;
        // after a 422 it is POST, POST. Both end with two sends of the same bytes.
        submit(submission, draft());
        EXPECT_EQ(lookups(), row.kept ? 1 : 0) << "an open outcome is asked about first";
        ASSERT_EQ(posts().size(), 2u);
        EXPECT_EQ(posts()[1].body, posts()[0].body);
        EXPECT_FALSE(journal().has_value());
    }
}

TEST_F(JobCreationSubmissionTest, AStalledSendKeepsTheJournalAndTheObjectBusyUntilItEnds) {
    ScriptedResponse stalled = created();
    stalled.stall = true;
    service.on("POST", kJobs, stalled);
    const auto submission = fresh();
    const auto token = CancelToken::create();
    auto pending = submission->submit(draft(), JobCreationSubmission::apiLookup(api()),
                                      JobCreationSubmission::apiCreate(api(), token));
    // The checks below hold only while the send is open, so the test waits until the service has
    // seen the POST.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kJobs) == 1; }));
    EXPECT_TRUE(submission->busy());
    EXPECT_EQ(journal()->attempts(), 1) << "counted and committed before the send";

    EXPECT_EQ(stateMessage(failureOf(submission, draft())), JobCreationSubmission::busyMessage);
    EXPECT_THROW(run(submission->recover(JobCreationSubmission::apiLookup(api()))), StateError);
    // Cancelling ends the wait, not the doubt: the service did receive the request, so the record
    // stays with its one attempt and can be asked about later.
    token->cancel();
    EXPECT_THROW(run(std::move(pending)), http::HttpFailure);
    EXPECT_FALSE(submission->busy());
    EXPECT_EQ(service.count("POST", kJobs), 1) << "the busy calls sent nothing";
    EXPECT_EQ(journal()->attempts(), 1);
}

TEST_F(JobCreationSubmissionTest, AfterAMissingAnswerTheServiceIsAskedFirst) {
    struct Row {
        const char* name;
        ScriptedResponse lookup;
        // Counts the first send too, so 1 means that nothing was sent again and 2 means one
        // resend.
        int postsAfter;
    };
    const std::vector<Row> rows = {
        {"the service made the job: its answer, nothing sent", created(), 1},
        {"the service never got it: the same body again", notFound(), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
        const auto submission = fresh();
        EXPECT_EQ(statusOf(failureOf(submission, draft())), 503);
        service.on("GET", kLookup, row.lookup);
        service.on("POST", kJobs, created());
        EXPECT_EQ(JobCreationSubmission::jobIdOf(submit(submission, draft())), QStringLiteral("job-1"));
        EXPECT_EQ(lookups(), 1);
        ASSERT_EQ(int(posts().size()), row.postsAfter);
        EXPECT_EQ(posts().back().body, posts().front().body);
        EXPECT_EQ(posts().back().header("idempotency-key"), sstr(kRequestId));
        EXPECT_FALSE(journal().has_value());
    }
}

TEST_F(JobCreationSubmissionTest, AnUnresolvedSendWithAnotherBodyIsNotSent) {
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
    service.on("GET", kLookup, notFound());
    const auto submission = fresh();
    failureOf(submission, draft());
    Json changed = draft();
    // The service may hold the first body under this request id, so a changed draft can't go out
    // under the same id, even though the lookup finds nothing. The refusal leaves the attempt
    // count at 1, as nothing was sent.
    changed["name"] = "Book two tables";
    EXPECT_EQ(
        stateMessage(failureOf(submission, changed)),
        QStringLiteral("The previous job submission is unresolved. Restore its original details or check "
                       "request 01890a5d-ac96-774b-bcce-b302099a8057 before creating another."));
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_EQ(journal()->attempts(), 1);
}

TEST_F(JobCreationSubmissionTest, LocalRefusalsSendNothing) {
    service.on("POST", kJobs, created());
    Json other = draft();
    // A request_id inside the draft has to be the submission's own. Sending another would put the
    // body and the idempotency key at odds.
    other["request_id"] = "0190a5d0-ac96-774b-bcce-b302099a8057";
    EXPECT_EQ(stateMessage(failureOf(fresh(), other)), JobCreationSubmission::identityChangedMessage);

    auto anonymous = std::make_shared<JobCreationSubmission>(
        store, kRequestId, []() -> QCoro::Task<std::optional<QString>> { co_return QString(); });
    EXPECT_EQ(stateMessage(failureOf(anonymous, draft())), JobCreationSubmission::accountRequiredMessage);

    // Another draft of the account is unresolved in the journal.
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
    // Built without an id, so it gets one of its own and counts as another draft than those from
    // fresh().
    const auto first = std::make_shared<JobCreationSubmission>(store);
    failureOf(first, draft());
    service.clearRequests();
    try {
        submit(fresh(), draft());
        ADD_FAILURE() << "sent beside an unresolved request";
    } catch (const PendingJobSubmissionExists& e) {
        EXPECT_EQ(e.stored().requestId(), first->requestId());
    }
    EXPECT_TRUE(service.requests().empty());
}

// A draft refused before it was sent leaves nothing expected of the service:
// the corrected draft is sent at once, without asking about a request that
// never went out.
TEST_F(JobCreationSubmissionTest, ALocallyRefusedDraftDoesNotHoldBackTheCorrectedOne) {
    Json oversized = draft();
    // The name alone has as many bytes as the whole body may have, so the quotes, keys and other
    // fields push it over the limit.
    oversized["name"] = std::string(PendingJobSubmission::maxBodyBytes, 'x');
    const struct {
        const char* name;
        Json refused;
        bool signedOutFirst;
    } rows[] = {
        {"a body over the journal's limit", oversized, false},
        {"no signed-in account", draft(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        service.on("POST", kJobs, created());
        auto signedIn = std::make_shared<bool>(!row.signedOutFirst);
        auto submission = std::make_shared<JobCreationSubmission>(
            store, kRequestId, [signedIn]() -> QCoro::Task<std::optional<QString>> {
                co_return *signedIn ? std::optional<QString>(kUser) : std::nullopt;
            });
        EXPECT_NE(failureOf(submission, row.refused), nullptr);
        // If the refused draft stayed as the expected body, the corrected name below could make
        // the next submit look like a changed resend.
        EXPECT_FALSE(submission->expectedBody().has_value());
        EXPECT_FALSE(submission->journaledRecord().has_value());
        EXPECT_FALSE(journal().has_value());
        *signedIn = true;

        Json corrected = draft();
        corrected["name"] = "Book a table for two";
        const Json answer = submit(submission, corrected);
        EXPECT_EQ(JobCreationSubmission::jobIdOf(answer), QStringLiteral("job-1"));
        EXPECT_EQ(lookups(), 0) << "nothing was sent, so nothing is asked";
        EXPECT_EQ(posts().size(), 1u);
    }
}

TEST_F(JobCreationSubmissionTest, AnAnswerMustNameThisRequest) {
    struct Row {
        const char* name;
        Json answer;
        bool accepted;
    };
    const std::string id = sstr(kRequestId);
    // Acceptance needs a non-empty job id and a tie to this request: either the request id comes
    // back, or it is empty and the job id equals it. With job-1 alone there is no tie, so the
    // answer is refused although its status is 201.
    const std::vector<Row> rows = {
        {"job id and request id", {{"job_id", "job-1"}, {"request_id", id}}, true},
        {"an empty request id and the request id as job id", {{"job_id", id}, {"request_id", ""}}, true},
        {"upper-camel keys", {{"JobId", "job-1"}, {"RequestId", id}}, true},
        {"a job id only, not the request id", {{"job_id", "job-1"}}, false},
        {"another request id", {{"job_id", "job-1"}, {"request_id", "other"}}, false},
        {"no job id", {{"request_id", id}}, false},
        {"an empty job id", {{"job_id", ""}, {"request_id", id}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A refused row leaves its record behind. Without clearing it the next row would start
        // from an open request and ask the service first, instead of testing the answer to a first
        // send.
        if (const auto left = journal()) {
            run(store.clear(*left));
        }
        service.on("POST", kJobs, ScriptedResponse::json(201, row.answer));
        const auto failure = failureOf(fresh(), draft());
        if (row.accepted) {
            EXPECT_EQ(failure, nullptr);
            EXPECT_FALSE(journal().has_value());
        } else {
            EXPECT_EQ(stateMessage(failure), JobCreationSubmission::unverifiedAnswerMessage);
            ASSERT_TRUE(journal().has_value()) << "the record stays for the next question";
            EXPECT_EQ(journal()->attempts(), 1);
        }
    }
}

TEST_F(JobCreationSubmissionTest, RecoverAsksOnlyAboutAnUnresolvedSend) {
    const auto submission = fresh();
    EXPECT_FALSE(run(submission->recover(JobCreationSubmission::apiLookup(api()))).has_value());
    EXPECT_TRUE(service.requests().empty());

    service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
    failureOf(submission, draft());
    // An empty result here means something else than above: the service was asked and does not
    // know the request. The record is kept, so a later submit can still send the same body.
    service.on("GET", kLookup, notFound());
    EXPECT_FALSE(run(submission->recover(JobCreationSubmission::apiLookup(api()))).has_value());
    EXPECT_EQ(journal()->attempts(), 1) << "unknown to the service: kept";

    service.on("GET", kLookup, created());
    const auto job = run(submission->recover(JobCreationSubmission::apiLookup(api())));
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(JobCreationSubmission::jobIdOf(*job), QStringLiteral("job-1"));
    EXPECT_FALSE(journal().has_value());
    // One question for each recover() that had a record; the first recover() and the failed submit
    // asked none.
    EXPECT_EQ(lookups(), 2);

    // A lookup answer is checked like the answer to a send. This one names another request, so
    // recover() throws rather than hand over a foreign job, and the record stays.
    service.on("GET", kLookup, ScriptedResponse::json(200, {{"job_id", "job-1"}, {"request_id", "other"}}));
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
    failureOf(submission, draft());
    EXPECT_THROW(run(submission->recover(JobCreationSubmission::apiLookup(api()))), StateError);
    EXPECT_TRUE(journal().has_value());
}

TEST_F(JobCreationSubmissionTest, RestoreTakesUpAJournaledRequestAfterARestart) {
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"error", "down"}}));
    failureOf(fresh(), withFlag(draft()));
    const auto restored = JobCreationSubmission::restore(*journal(), store);
    EXPECT_EQ(restored->requestId(), kRequestId);
    service.on("GET", kLookup, notFound());
    service.on("POST", kJobs, created());
    // The draft as the screen rebuilds it: the confirmation is kept without asking.
    submit(restored, draft());
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(posts()[1].body, posts()[0].body);
    // The draft passed in has no flag, so the flag in the resent body can only come from the
    // record. Sending the draft as it is would change the body under the same request id.
    EXPECT_TRUE(Json::parse(posts()[1].body)["scheduling"]["ignore_calling_window"].get<bool>());
    EXPECT_EQ(lookups(), 1);
}

// The calling-window flow through runWithCallingWindowConfirm, with a confirm
// that answers as a user would.
class CallingWindowFlowTest : public JobCreationSubmissionTest {
protected:
    QWidget screen;
    int asked = 0;

    std::optional<Json> submitWithConfirm(const std::shared_ptr<JobCreationSubmission>& s,
                                          bool confirm = true) {
        // The flow calls this with false first and, after a yes, again with true. Both calls go to
        // the same submission object, so both sends use the same request id.
        CallingWindowAction action = [this, s](bool ignore) {
            return s->submit(ignore ? withFlag(draft()) : draft(), JobCreationSubmission::apiLookup(api()),
                             JobCreationSubmission::apiCreate(api()));
        };
        CallingWindowConfirm answer = [this, confirm](QPointer<QWidget>,
                                                      CallingWindowPrompt prompt) -> QCoro::Task<bool> {
            ++asked;
            EXPECT_EQ(prompt.localTime, QStringLiteral("9:30 PM"));
            co_return confirm;
        };
        return run(runWithCallingWindowConfirm(&screen, action, answer));
    }
};

TEST_F(CallingWindowFlowTest, CallAnywayResendsTheSameRequestWithTheFlagAndKeepsIt) {
    // The three answers are used in order. The first submitWithConfirm() takes two: the 409, then
    // after the confirmation the 503. The second call takes the 201, after a lookup that finds
    // nothing.
    service.onSequence("POST", kJobs,
                       {callingWindow(), ScriptedResponse::json(503, {{"error", "down"}}), created()});
    service.on("GET", kLookup, notFound());
    const auto submission = fresh();
    EXPECT_THROW(submitWithConfirm(submission), http::HttpFailure) << "the confirmed send had no answer";
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_FALSE(wire::has(Json::parse(posts()[0].body)["scheduling"], "ignore_calling_window"));
    EXPECT_TRUE(Json::parse(posts()[1].body)["scheduling"]["ignore_calling_window"].get<bool>());
    EXPECT_EQ(posts()[1].header("idempotency-key"), sstr(kRequestId));
    EXPECT_EQ(lookups(), 0) << "the refused first send was dropped";

    // The unchanged draft again: the flag stays and nobody is asked.
    const auto job = submitWithConfirm(submission);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(posts().size(), 3u);
    // The draft was submitted without the flag again, yet the journaled body goes out. Sending the
    // plain one could bring the calling-window refusal and the question back.
    EXPECT_EQ(posts()[2].body, posts()[1].body);
    EXPECT_FALSE(journal().has_value());
}

TEST_F(CallingWindowFlowTest, ADeclineSendsNothingMore) {
    service.on("POST", kJobs, callingWindow());
    // The 409 has already dropped the record, so declining has nothing to clean up and the draft
    // is free to be changed.
    EXPECT_FALSE(submitWithConfirm(fresh(), false).has_value());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_FALSE(journal().has_value());
}

// A calling-window refusal of a resend used to leave the draft stuck: the
// confirmed body differed from the journaled one and every resend without the
// flag was refused again.
TEST_F(CallingWindowFlowTest, ARefusedResendIsNoDeadEnd) {
    service.onSequence("POST", kJobs,
                       {ScriptedResponse::json(503, {{"error", "down"}}), callingWindow(), created()});
    service.on("GET", kLookup, notFound());
    const auto submission = fresh();
    EXPECT_EQ(statusOf(failureOf(submission, draft())), 503);

    const auto job = submitWithConfirm(submission);
    ASSERT_TRUE(job.has_value()) << "confirmed and created";
    EXPECT_EQ(JobCreationSubmission::jobIdOf(*job), QStringLiteral("job-1"));
    ASSERT_EQ(posts().size(), 3u);
    EXPECT_EQ(posts()[1].body, posts()[0].body);
    EXPECT_TRUE(Json::parse(posts()[2].body)["scheduling"]["ignore_calling_window"].get<bool>());
    for (const auto& p : posts()) {
        EXPECT_EQ(p.header("idempotency-key"), sstr(kRequestId));
    }
    // The 409 is an answer about this request, so the outcome is no longer open and the confirmed
    // send needs no second lookup.
    EXPECT_EQ(lookups(), 1) << "asked once, before the resend";
    EXPECT_FALSE(journal().has_value());
}

TEST_F(CallingWindowFlowTest, AConfirmedBodyTakesOverAJournaledEntryTheServiceNeverGot) {
    // A record left by an earlier run: sent twice without the flag.
    Json journaled = draft();
    journaled["request_id"] = sstr(kRequestId);
    run(store.prepare(PendingJobSubmission::create(journaled, kRequestId, kUser, {.attempts = 2})));
    service.on("GET", kLookup, notFound());
    service.on("POST", kJobs, created());
    const auto restored = JobCreationSubmission::restore(*journal(), store);
    // The draft already carries the user's confirmation.
    submit(restored, withFlag(draft()));
    // The confirmed body may replace the journaled one here because the lookup found no job and
    // the two differ in nothing but the flag.
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_TRUE(Json::parse(posts()[0].body)["scheduling"]["ignore_calling_window"].get<bool>());
    EXPECT_EQ(lookups(), 1);
    EXPECT_FALSE(journal().has_value());

    // Another definition is still refused.
    run(store.prepare(PendingJobSubmission::create(journaled, kRequestId, kUser, {.attempts = 2})));
    Json changed = withFlag(draft());
    changed["name"] = "Other";
    EXPECT_EQ(stateMessage(failureOf(JobCreationSubmission::restore(*journal(), store), changed)),
              JobCreationSubmission::unresolvedMessage(kRequestId));
    // Still the one send from the first half, and the stored attempts stay at 2: the refused draft
    // was neither sent nor counted.
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_EQ(journal()->attempts(), 2);
}

TEST(JobBodyComparisonTest, TheCallingWindowFlagIsNoPartOfTheDefinition) {
    const Json plain = draft();
    // sameJobBody compares content, so a copy that went through text is equal while the added flag
    // makes a difference. sameJobDefinition leaves the flag out, which is the case of a confirmed
    // draft.
    EXPECT_TRUE(sameJobBody(plain, Json::parse(plain.dump())));
    EXPECT_FALSE(sameJobBody(plain, withFlag(plain)));
    EXPECT_TRUE(sameJobDefinition(plain, withFlag(plain)));
    // Once the flag is taken out this scheduling is empty, and an empty one counts the same as
    // none.
    Json onlyFlag = Json{{"name", "n"}, {"scheduling", Json{{"ignore_calling_window", true}}}};
    EXPECT_TRUE(sameJobDefinition(onlyFlag, Json{{"name", "n"}}));
    EXPECT_TRUE(sameJobDefinition(onlyFlag, Json{{"name", "n"}, {"scheduling", Json::object()}}))
        << "a scheduling left empty goes";
    Json otherTime = withFlag(plain);
    // Leaving out the flag must not hide other changes in scheduling: mode goes from now to later,
    // so the definitions differ.
    otherTime["scheduling"]["mode"] = "later";
    EXPECT_FALSE(sameJobDefinition(plain, otherTime));
}

} // namespace
} // namespace velquin::jobs
