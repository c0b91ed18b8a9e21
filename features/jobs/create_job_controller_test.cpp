/*
 * Runs the job wizard's controller against a scripted HTTP service and checks what is sent, what
 * outcome comes back and which page and state remain. The fixture supplies consent, the
 * calling-window answer and the outbound number as plain fields, and make() wires them into a
 * controller that has already read the journal. A test then edits the draft, presses send and
 * inspects the recorded POST bodies. Controllers built in one test normally share one journal
 * store, so a request left unresolved by the first is met by the next, and the recovery tests rest
 * on that.
 */
#include "features/jobs/create_job_controller.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/string_sharing.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QWidget>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using Kind = SubmitOutcome::Kind;

// The journal is read back under this same id, so it must match the signed-in id that SetUp
// stores.
const QString kUser = QStringLiteral("u1");
const std::string kJobs = "/api/v1/me/jobs";

// fn runs last, so it can add to or replace the id and name set here.
JobTemplate tplWith(std::function<void(JobTemplate&)> fn) {
    JobTemplate t;
    t.templateId = QStringLiteral("tpl-1");
    t.name = QStringLiteral("Reminder");
    fn(t);
    return t;
}

// Members are constructed in declaration order, so home exists before the record storage is
// created, and records before the store that wraps it. The store also needs the address of the
// base class's service, which is already constructed by then.
class CreateJobControllerTest : public velquin::testing::ServiceTest {
protected:
    velquin::testing::ScopedAppDataHome home;
    std::shared_ptr<TransactionalRecordStorage> records{createJobSubmissionStorage()};
    JobSubmissionStore store{std::make_shared<EnvironmentJobSubmissionStorage>(
        records, QString::fromStdString(service.apiBase()))};
    QWidget window;
    // The injected steps read these fields when they are called, so a test may change an answer
    // after make(). The counters show whether a question was reached at all.
    bool consent = true;
    int consentAsked = 0;
    bool confirm = true;
    int confirmAsked = 0;
    // Empty stands for numbers not loaded yet, which does not stop a send; only an explicit false
    // does.
    std::optional<bool> outbound;

    // The session values must be in place before make(), because the journal read on entry looks
    // up the signed-in user.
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
    // The app container is registered as a raw pointer to an object the fixture owns, so it is
    // withdrawn before the fixture is destroyed.
    void TearDown() override {
        service.releaseStalled();
        setAppContainer(nullptr);
    }

    // Returns a controller whose journal read has finished. Its callbacks capture the fixture, so
    // it must not outlive the test. Passing another store replaces the shared one for this
    // controller only.
    std::unique_ptr<CreateJobController> make(std::optional<JobSubmissionStore> other = std::nullopt) {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        CreateJobEnvironment env{other.value_or(store)};
        env.userId = JobCreationSubmission::signedInUserId();
        env.lookup = JobCreationSubmission::apiLookup(api);
        env.create = JobCreationSubmission::apiCreate(api);
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame. The
        // closure therefore has to live until the task ends, which it does inside the environment
        // handed to the controller.
        env.consent = [this]() -> QCoro::Task<bool> {
            ++consentAsked;
            co_return consent;
        };
        env.confirmCallingWindow = [this](QPointer<QWidget>, CallingWindowPrompt) -> QCoro::Task<bool> {
            ++confirmAsked;
            co_return confirm;
        };
        env.hasOutboundNumber = [this] { return outbound; };
        env.account = [] { return DraftAccount{QStringLiteral("Ana Lima"), QStringLiteral("US")}; };
        // With this region "(415) 555-0100" normalises to +14155550100.
        env.region = [] { return QStringLiteral("US"); };
        auto c = std::make_unique<CreateJobController>(std::move(env), &window);
        // The status starts with checkingPending set; finishing the read here lets tests begin in
        // editing or recovery.
        run(c->loadPendingSubmission());
        return c;
    }

    // A task ready to send: an objective and the given recipients.
    static void ready(CreateJobController& c, std::vector<QString> phones) {
        // The spaces around the objective are deliberate: the body test expects it trimmed to
        // "Confirm the delivery window".
        c.update([&](CreateJobDraft& d) {
            d.objective = QStringLiteral("  Confirm the delivery window  ");
            for (const QString& p : phones)
                addTargets(d, {CreateJobTarget{p}});
        });
    }
    // Opens the review page first, because a press from an earlier page only leads to the review
    // and sends nothing.
    static SubmitOutcome send(CreateJobController& c) {
        c.open(TaskSection::review);
        return run(c.submit());
    }
    // Holds the POSTs recorded since the last clearRequests(), in the order they arrived.
    std::vector<Json> bodies() {
        std::vector<Json> out;
        for (const auto& r : service.requests("POST", kJobs))
            out.push_back(Json::parse(r.body));
        return out;
    }
    // A success answer has to name a job and carry the request id of the controller that sent it,
    // so callers pass that id in. Members of extra replace the defaults of the same name.
    static ScriptedResponse created(const QString& requestId, Json extra = Json::object()) {
        Json body{{"job_id", "job-7"}, {"request_id", sstr(requestId)}, {"status", "queued"}};
        body.update(extra);
        return ScriptedResponse::json(201, body);
    }
};

// What the stand-in receives for a table of wizard states.
TEST_F(CreateJobControllerTest, BodiesFollowTheDraft) {
    // edit is applied on top of the ready draft, and check receives the one body that was sent.
    struct Case {
        const char* name;
        std::function<void(CreateJobDraft&)> edit;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases{
        {"one recipient, blank task", [](CreateJobDraft&) {},
         [](const Json& b) {
             EXPECT_EQ(jsonMember(b, "job_type"), "single");
             EXPECT_FALSE(b.contains("template_id"));
             EXPECT_EQ(jsonMember(jsonMember(b, "mission"), "objective"), "Confirm the delivery window");
             EXPECT_EQ(jsonMember(jsonMember(b, "mission"), "tone"), "professional");
             EXPECT_FALSE(jsonMember(b, "mission").contains("context"));
             EXPECT_FALSE(b.contains("success_criteria"));
             EXPECT_FALSE(b.contains("constraints"));
             EXPECT_FALSE(b.contains("job_variables"));
             EXPECT_FALSE(b.contains("caller_id"));
             // Comparing the whole array also proves that a bare number goes out without a name,
             // type or target variables.
             EXPECT_EQ(jsonMember(b, "targets"), Json::array({Json{{"phone", "+14155550100"}}}));
         }},
        {"two recipients without a schema go in parallel",
         [](CreateJobDraft& d) { addTargets(d, {CreateJobTarget{QStringLiteral("+14155550101")}}); },
         [](const Json& b) {
             // ready() adds one number and the edit a second; with no template to forbid it, two
             // targets turn the job type from single to parallel_batch.
             EXPECT_EQ(jsonMember(b, "job_type"), "parallel_batch");
             EXPECT_EQ(jsonMember(b, "targets").size(), 2u);
         }},
        {"a schema that forbids several keeps single; names fill _name fields; shared values",
         [](CreateJobDraft& d) {
             d.jobTemplate = tplWith([](JobTemplate& t) {
                 TargetSchema s;
                 s.allowMultiple = false;
                 s.defaultTargetType = QStringLiteral("business");
                 s.fields =
                     std::vector<TargetField>{{QStringLiteral("phone")}, {QStringLiteral("first_name")}};
                 t.targetSchema = s;
                 // agent is filled from the account name, "Ana Lima". note has no value anywhere
                 // in this draft, yet the send goes through and carries it as an empty string.
                 t.variables = {JobTemplateVariable{QStringLiteral("agent"), std::nullopt, std::nullopt,
                                                    std::nullopt, QStringLiteral("profile")},
                                JobTemplateVariable{QStringLiteral("note"), std::nullopt, std::nullopt,
                                                    std::nullopt, QStringLiteral("job"), true}};
             });
             d.targets.front().name = QStringLiteral("Bea");
             d.context = QStringLiteral("Calling for {{agent}}; {{note}}");
             // The time travels in whole seconds, so the same 1900000000 is expected in start_at.
             d.scheduledAt = QDateTime::fromSecsSinceEpoch(1900000000);
             d.callerId = QStringLiteral("+14155550199");
         },
         [](const Json& b) {
             EXPECT_EQ(jsonMember(b, "job_type"), "single");
             EXPECT_EQ(jsonMember(b, "template_id"), "tpl-1");
             EXPECT_EQ(jsonMember(jsonMember(b, "targets")[0], "type"), "business");
             EXPECT_EQ(jsonMember(jsonMember(b, "targets")[0], "name"), "Bea");
             // Only first_name appears: it takes the target's name, while the schema's phone field
             // is not repeated among the variables.
             EXPECT_EQ(jsonMember(jsonMember(b, "targets")[0], "target_variables"),
                       (Json{{"first_name", "Bea"}}));
             EXPECT_EQ(jsonMember(b, "job_variables"), (Json{{"agent", "Ana Lima"}, {"note", ""}}));
             EXPECT_EQ(jsonMember(b, "caller_id"), "+14155550199");
             EXPECT_EQ(jsonMember(jsonMember(b, "scheduling"), "start_at"), 1900000000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the size check on bodies() would also count the sends of earlier cases.
        service.clearRequests();
        auto controller = make();
        // Scripted after make(), since the answer must repeat a request id that exists only once
        // the controller does.
        service.on("POST", kJobs, created(controller->submission()->requestId()));
        ready(*controller, {QStringLiteral("+14155550100")});
        controller->update(c.edit);
        const SubmitOutcome out = send(*controller);
        // An assertion that ends the test, not just the case: the cases share one journal, and a
        // send left unresolved would put the next controller into recovery.
        ASSERT_EQ(out.kind, Kind::created);
        ASSERT_EQ(bodies().size(), 1u);
        EXPECT_EQ(bodies()[0]["request_id"], sstr(controller->submission()->requestId()));
        c.check(bodies()[0]);
    }
}

// The checks before a send, in their order; nothing reaches the service.
TEST_F(CreateJobControllerTest, ChecksStopTheSendInOrder) {
    // One controller walks through the checks, and each step repairs only the problem just
    // reported. The draft starts with neither recipients nor objective, so landing on the people
    // page shows that recipients are checked first.
    auto c = make();
    EXPECT_EQ(run(c->submit()).kind, Kind::problem);
    EXPECT_EQ(c->section(), TaskSection::people);
    EXPECT_EQ(c->recipientsError(), RecipientsProblem::none);

    ready(*c, {QStringLiteral("+14155550100")});
    c->setBulkText(QStringLiteral("+14155550111"));
    // The pasted number is valid and a recipient is already there, but text not yet added still
    // blocks the send; otherwise that number would be silently left out.
    EXPECT_EQ(run(c->submit()).problem->recipients, RecipientsProblem::pendingNumbers);
    c->setBulkText(QString());

    c->update([](CreateJobDraft& d) { d.objective = QStringLiteral("   "); });
    EXPECT_EQ(run(c->submit()).problem->anchor, DraftAnchor::objective);
    EXPECT_TRUE(c->objectiveError());
    EXPECT_TRUE(c->editingObjective());
    EXPECT_EQ(c->section(), TaskSection::draft);

    // Both placeholders lack a usable value: city is blank and date is absent. One press reports
    // only the first, so date does not appear in variableKeys yet.
    c->update([](CreateJobDraft& d) { d.objective = QStringLiteral("Ask {{city}} about {{date}}"); });
    c->update(
        [](CreateJobDraft& d) { d.variableValues.insert(QStringLiteral("city"), QStringLiteral("  ")); });
    const SubmitOutcome missing = run(c->submit());
    EXPECT_EQ(missing.problem->key, QStringLiteral("city")) << "blank counts as missing";
    EXPECT_EQ(c->section(), TaskSection::details);
    EXPECT_EQ(c->draft().variableKeys, QStringList{QStringLiteral("city")}) << "the missing key is appended";
    EXPECT_EQ(c->draft().missingKey, QStringLiteral("city"));

    c->update([](CreateJobDraft& d) {
        d.variableValues.insert(QStringLiteral("city"), QStringLiteral("Lisbon"));
        d.variableValues.insert(QStringLiteral("date"), QStringLiteral("Friday"));
    });
    // The section is still details, left by the previous problem. With nothing missing, this press
    // only moves to the review, and the next one goes on towards sending.
    EXPECT_EQ(run(c->submit()).kind, Kind::openedReview) << "the draft's button opens the review";
    EXPECT_EQ(c->section(), TaskSection::review);

    // The number check comes before consent. Setting it back to unknown lets the following press
    // reach the consent question.
    outbound = false;
    EXPECT_EQ(run(c->submit()).kind, Kind::noOutboundNumber);
    outbound = std::nullopt;
    consent = false;
    EXPECT_EQ(run(c->submit()).kind, Kind::declined);
    // One, not two: the press that failed for want of an outbound number ended before asking.
    EXPECT_EQ(consentAsked, 1);
    EXPECT_TRUE(bodies().empty());
    // The flag has to fall after a refusal too, or the wizard would go on showing a send in
    // progress.
    EXPECT_FALSE(c->status().submitting);
}

// Two recipients would pass without a template, but its minimum of three turns the press into a
// recipients problem.
TEST_F(CreateJobControllerTest, MinimumRecipientsOfTheTemplate) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100"), QStringLiteral("+14155550101")});
    c->update([](CreateJobDraft& d) {
        d.jobTemplate = tplWith([](JobTemplate& t) {
            TargetSchema s;
            s.allowMultiple = true;
            s.minTargets = 3;
            t.targetSchema = s;
        });
    });
    const SubmitOutcome out = run(c->submit());
    EXPECT_EQ(out.problem->recipients, RecipientsProblem::belowMinimum);
    EXPECT_EQ(minimumTargets(c->draft()), 3);
}

// The journal accepts only an answer that names its job: one without an id
// is not taken for a success, the form and the journal stay for a check.
TEST_F(CreateJobControllerTest, AnswerWithoutJobIdIsNotASuccess) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100")});
    // The request id matches, so the missing job id is the only thing that can make this 201 fail.
    service.on("POST", kJobs,
               ScriptedResponse::json(
                   201, {{"request_id", sstr(c->submission()->requestId())}, {"status", "queued"}}));
    const SubmitOutcome out = send(*c);
    EXPECT_EQ(out.kind, Kind::failed);
    EXPECT_FALSE(c->allowLeave());
    EXPECT_EQ(c->draft().targets.size(), 1u);
    // The service may have created the job despite the odd answer, and the record keeps the id
    // needed to look it up.
    EXPECT_TRUE(run(store.read(kUser)).has_value());
}

TEST_F(CreateJobControllerTest, CallingWindowRefusalAsksThenSendsWithTheFlag) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100")});
    const QString id = c->submission()->requestId();
    service.onSequence(
        "POST", kJobs,
        {ScriptedResponse::json(409, {{"code", "calling_window_confirmation"}, {"local_time", "9 PM"}}),
         created(id)});
    // One press covers both POSTs: the 409 raises the question, and the agreement sends again
    // within the same task.
    EXPECT_EQ(send(*c).kind, Kind::created);
    EXPECT_EQ(confirmAsked, 1);
    ASSERT_EQ(bodies().size(), 2u);
    EXPECT_FALSE(bodies()[0].contains("scheduling")) << "no schedule and the window not ignored";
    EXPECT_TRUE(bodies()[1]["scheduling"]["ignore_calling_window"].get<bool>());
    // The repeat keeps its request id, so it remains the same request and not a second job.
    EXPECT_EQ(bodies()[1]["request_id"], sstr(id));
}

TEST_F(CreateJobControllerTest, DeclinedCallingWindowChangesNothing) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100")});
    confirm = false;
    service.on("POST", kJobs, ScriptedResponse::json(409, {{"code", "calling_window_confirmation"}}));
    // A copy is needed because draft() returns a reference, and comparing that with itself would
    // prove nothing.
    const CreateJobDraft before = c->draft();
    EXPECT_EQ(send(*c).kind, Kind::declined);
    EXPECT_EQ(c->draft(), before);
    EXPECT_FALSE(c->status().submitting);
    // A declined question must not leave the wizard in recovery, as an unresolved request would.
    EXPECT_EQ(c->mode(), CreateJobMode::editing);
}

// A 422 is a definite refusal, so the wizard stays in editing and can send again under the same
// id. Compare the 503 in the tests below, which leaves a request pending.
TEST_F(CreateJobControllerTest, RefusalKeepsTheFormAndTheRequestId) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100")});
    const QString id = c->submission()->requestId();
    service.on("POST", kJobs, ScriptedResponse::json(422, {{"code", "invalid_target"}, {"message", "Bad"}}));
    const SubmitOutcome out = send(*c);
    EXPECT_EQ(out.kind, Kind::failed);
    EXPECT_TRUE(out.error);
    EXPECT_EQ(c->mode(), CreateJobMode::editing);
    EXPECT_EQ(c->submission()->requestId(), id);
    EXPECT_EQ(c->draft().targets.size(), 1u);

    service.on("POST", kJobs, created(id));
    // submit() is enough here because the review page is still open from the first send.
    EXPECT_EQ(run(c->submit()).kind, Kind::created);
    EXPECT_EQ(bodies().back()["request_id"], sstr(id));
}

TEST_F(CreateJobControllerTest, SecondPressWhileSendingDoesNothing) {
    auto c = make();
    ready(*c, {QStringLiteral("+14155550100")});
    // send() would wait for the end of the task, and this test needs it in flight, so the page is
    // opened by hand.
    c->open(TaskSection::review);
    ScriptedResponse slow = created(c->submission()->requestId());
    slow.stall = true;
    service.on("POST", kJobs, slow);
    auto first = c->submit();
    // submitting rises before the POST arrives, which is why the request itself is awaited
    // separately further down.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return c->status().submitting; }));
    EXPECT_EQ(run(c->submit()).kind, Kind::ignored);
    // The answer is released only once the request has reached the service, so there is a held
    // response to let go.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return service.count("POST", kJobs) == 1; }));
    service.releaseStalled();
    EXPECT_EQ(run(std::move(first)).kind, Kind::created);
    EXPECT_EQ(service.count("POST", kJobs), 1);
}

TEST_F(CreateJobControllerTest, StorageFailureShowsTheRecoveryPanel) {
    // A journal that cannot be used fails every transaction.
    JobSubmissionStore broken{
        std::make_shared<EnvironmentJobSubmissionStorage>(records, QStringLiteral("not a url"))};
    // The failed read is kept in the status instead of escaping from make().
    auto c = make(broken);
    EXPECT_EQ(c->mode(), CreateJobMode::recovery) << "the journal read already fails";
    EXPECT_TRUE(c->status().recoveryError);
    // Recovery mode does not imply a pending record; code that shows the panel must check before
    // using it.
    EXPECT_FALSE(c->status().pending);
}

// The signed-in id comes off the wire as heap text that the session and
// telemetry share: looking for a pending send gives back every reference to it
// that it took.
TEST_F(CreateJobControllerTest, LookingForAPendingSendLeavesTheSharedIdWhole) {
    // Built at run time on purpose: a QStringLiteral lives in static data and has no reference
    // count to compare.
    const QString wireId = QString::fromLatin1("u-wire-1");
    secure->values.insert(auth_keys::userId, wireId);
    const int sharers = velquin::testing::sharersOf(wireId);
    ASSERT_GT(sharers, 1) << "counted text, held here and by the session";
    // The controller is a temporary destroyed at the end of this statement, so the count below no
    // longer includes references it held itself.
    EXPECT_EQ(make()->mode(), CreateJobMode::editing);
    EXPECT_EQ(velquin::testing::sharersOf(wireId), sharers);
}

TEST_F(CreateJobControllerTest, AnotherPendingRecordIsAdopted) {
    // Two wizards open before either sends; the first leaves its request unresolved.
    auto first = make();
    // Made before the first send, so its journal read finds nothing and it starts in editing. The
    // conflict can only surface during its own send.
    auto second = make();
    ready(*first, {QStringLiteral("+14155550100")});
    ready(*second, {QStringLiteral("+14155550101")});
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"code", "unavailable"}}));
    ASSERT_EQ(send(*first).kind, Kind::failed);
    const QString firstId = first->submission()->requestId();

    const SubmitOutcome out = send(*second);
    EXPECT_EQ(out.kind, Kind::recovery);
    ASSERT_EQ(second->mode(), CreateJobMode::recovery);
    EXPECT_EQ(second->status().pending->requestId(), firstId);
    // Adopting the record replaces the second wizard's own request id, so the unresolved request
    // is settled before another is started.
    EXPECT_EQ(second->submission()->requestId(), firstId) << "a new send reuses the pending request id";
    EXPECT_FALSE(second->status().submitting);
    EXPECT_EQ(service.count("POST", kJobs), 1) << "the second draft was never sent";
}

TEST_F(CreateJobControllerTest, UnresolvedSendShowsRecoveryOnReopening) {
    auto first = make();
    ready(*first, {QStringLiteral("+14155550100")});
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"code", "unavailable"}}));
    ASSERT_EQ(send(*first).kind, Kind::failed);
    // The reopened controller shares only the journal with the first, so the pending record and
    // its request id can come from nowhere else.
    auto reopened = make();
    ASSERT_EQ(reopened->mode(), CreateJobMode::recovery);
    EXPECT_EQ(reopened->status().pending->requestId(), first->submission()->requestId());
    EXPECT_EQ(reopened->submission()->requestId(), first->submission()->requestId());
}

TEST_F(CreateJobControllerTest, RecoveryChecksThenResendsTheJournaledBody) {
    auto first = make();
    ready(*first, {QStringLiteral("+14155550100")});
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"code", "unavailable"}}));
    ASSERT_EQ(send(*first).kind, Kind::failed);
    const QString id = first->submission()->requestId();
    const Json sent = bodies().front();

    // This controller's draft is never filled in, so a correct body on resend can only come from
    // the journal.
    auto c = make();
    ASSERT_EQ(c->mode(), CreateJobMode::recovery);
    const std::string lookup = "/api/v1/me/jobs/requests/" + sstr(id);
    service.on("GET", lookup, ScriptedResponse::json(404, {{"code", "job_request_not_found"}}));
    // Only created is ruled out here; what matters is that not-found is flagged and the resend
    // remains possible.
    EXPECT_NE(run(c->recover(false)).kind, Kind::created);
    EXPECT_TRUE(c->status().recoveryNotFound);
    EXPECT_FALSE(c->status().recovering);

    service.clearRequests();
    service.on("POST", kJobs, created(id));
    const SubmitOutcome out = run(c->recover(true));
    ASSERT_EQ(out.kind, Kind::created);
    ASSERT_FALSE(bodies().empty());
    // Both sides are parsed JSON, so this compares members and values.
    EXPECT_EQ(bodies().back(), sent) << "the original request, byte for byte";
    // A confirmed job clears the record; otherwise the next wizard would open in recovery again.
    EXPECT_FALSE(run(store.read(kUser)).has_value());
}

TEST_F(CreateJobControllerTest, RecoveryCheckFindsTheJob) {
    auto first = make();
    ready(*first, {QStringLiteral("+14155550100")});
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"code", "unavailable"}}));
    ASSERT_EQ(send(*first).kind, Kind::failed);
    const QString id = first->submission()->requestId();
    auto c = make();
    // The lookup answers with the job, so the check alone ends in created and hands back the
    // answer that holds job-7.
    service.on("GET", "/api/v1/me/jobs/requests/" + sstr(id), created(id));
    const SubmitOutcome out = run(c->recover(false));
    ASSERT_EQ(out.kind, Kind::created);
    EXPECT_EQ(JobCreationSubmission::jobIdOf(*out.answer), QStringLiteral("job-7"));
    EXPECT_EQ(service.count("POST", kJobs), 1) << "checking never sends";
}

TEST_F(CreateJobControllerTest, BulkPreviewThenAdd) {
    auto c = make();
    c->update([](CreateJobDraft& d) {
        d.jobTemplate = tplWith([](JobTemplate& t) {
            TargetSchema s;
            s.allowMultiple = true;
            t.targetSchema = s;
        });
        // Fills 48 places, +14155551000 to +14155551047, leaving room for two of the pasted
        // numbers before the total of 50.
        for (int i = 0; i < 48; ++i)
            d.targets.push_back({QStringLiteral("+1415555%1").arg(1000 + i)});
    });
    // Mixes commas, semicolons and line breaks, with empty pieces that are skipped; spaces inside
    // a number do not split it. The last entry repeats the first existing target.
    c->setBulkText(QStringLiteral(
        "+14155552001, +1 415 555 2002;;+14155552003\n\n+14155552004\nnot a number\n+14155551000"));
    run(c->previewOrAddNumbers());
    ASSERT_TRUE(c->bulkPreview());
    EXPECT_EQ(c->bulkPreview()->accepted,
              (QStringList{QStringLiteral("+14155552001"), QStringLiteral("+14155552002")}));
    // In pasted order: 2003 and 2004 find no room, the words are invalid, and 1000 is a duplicate.
    ASSERT_EQ(c->bulkPreview()->rejected.size(), 4u);
    EXPECT_EQ(c->bulkPreview()->rejected[0].reason, BulkRejection::overLimit);
    EXPECT_EQ(c->bulkPreview()->rejected[2].reason, BulkRejection::invalid);
    EXPECT_TRUE(c->bulkPreview()->rejected[3].duplicate);
    EXPECT_FALSE(c->status().previewingNumbers);

    // With a preview present, the same call now adds: 48 + 2 = 50. Numbers over the limit and
    // invalid text stay in the field, one per line, while the duplicate is dropped.
    run(c->previewOrAddNumbers());
    EXPECT_EQ(c->draft().targets.size(), 50u);
    EXPECT_EQ(c->draft().bulkText, QStringLiteral("+14155552003\n+14155552004\nnot a number"));
    EXPECT_FALSE(c->bulkPreview());
}

TEST_F(CreateJobControllerTest, StaleBulkPreviewIsDropped) {
    auto c = make();
    c->setBulkText(QStringLiteral("+14155552001"));
    // The preview is worked out against the targets of this moment. Once they change, its
    // duplicates and remaining room may no longer hold, so the result must be discarded.
    auto task = c->previewOrAddNumbers();
    // The targets change before the preview is read back.
    c->update([](CreateJobDraft& d) { d.targets.push_back({QStringLiteral("+14155559999")}); });
    run(std::move(task));
    EXPECT_FALSE(c->bulkPreview());
    // The busy flag is cleared even though the result was dropped.
    EXPECT_FALSE(c->status().previewingNumbers);
}

TEST_F(CreateJobControllerTest, TypedNumbersAreCheckedAfterNormalising) {
    auto c = make();
    EXPECT_EQ(c->addRecipient(QStringLiteral("(415) 555-0100"), QStringLiteral("Ana")),
              CreateJobController::AddResult::added);
    EXPECT_EQ(c->draft().targets.front().phone, QStringLiteral("+14155550100"));
    // A different spelling of the same number: duplicates are compared after normalising, not as
    // typed.
    EXPECT_EQ(c->addRecipient(QStringLiteral("+1 415 555 0100")), CreateJobController::AddResult::duplicate);
    EXPECT_EQ(c->addRecipient(QStringLiteral("abc")), CreateJobController::AddResult::invalid);
    c->update([](CreateJobDraft& d) {
        d.jobTemplate = tplWith([](JobTemplate&) {});
        // A default schema takes a single target, and one is already there. The number tried next
        // is new and valid, so only the lack of room can refuse it.
        d.jobTemplate->targetSchema = TargetSchema{};
    });
    EXPECT_EQ(c->addRecipient(QStringLiteral("+14155550123")), CreateJobController::AddResult::full);
    EXPECT_EQ(c->draft().targets.size(), 1u);
}

TEST_F(CreateJobControllerTest, LeavingAndParents) {
    auto c = make();
    EXPECT_FALSE(c->leaveNeedsConfirm());
    c->update([](CreateJobDraft& d) { d.objective = QStringLiteral("x"); });
    EXPECT_TRUE(c->leaveNeedsConfirm());
    c->update([](CreateJobDraft& d) { d.objective.clear(); });
    // questions is a page under the plan, so going back takes two steps: first to plan, then to
    // draft.
    c->open(TaskSection::questions);
    c->backToParent();
    EXPECT_EQ(c->section(), TaskSection::plan);
    c->backToParent();
    EXPECT_EQ(c->section(), TaskSection::draft);
    // These three edits lie outside the mission text, and each alone must count as a change.
    for (auto edit : std::vector<std::function<void(CreateJobDraft&)>>{
             [](CreateJobDraft& d) { d.scheduledAt = QDateTime::currentDateTimeUtc(); },
             [](CreateJobDraft& d) { d.callerId = QStringLiteral("+14155550100"); },
             [](CreateJobDraft& d) { d.bulkText = QStringLiteral("+1415"); }}) {
        // A new controller for each edit, so that an earlier change cannot make the next one look
        // dirty.
        auto fresh = make();
        fresh->applyTemplate(tplWith([](JobTemplate&) {}));
        // Applying a template moves the seeds along with the draft, so the template itself is no
        // unsaved change.
        EXPECT_FALSE(fresh->isDirty());
        fresh->update(edit);
        EXPECT_TRUE(fresh->isDirty()) << "dirty even after a template was applied";
    }
}

} // namespace
} // namespace velquin::jobs
