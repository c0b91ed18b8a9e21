#include "core/jobs/job_response.h"

#include "core/models/mcp_server_selection.h"
#include "core/utils/json.h"

namespace velquin::jobs {

namespace {

bool presentAndNotFalse(const Json* value) {
    return value && !(value->is_boolean() && !value->get<bool>());
}

} // namespace

JobTranscriptTurn JobTranscriptTurn::fromJson(const Json& json) {
    const JsonReader r(json, "transcript turn");
    return {r.text("role").value_or(QStringLiteral("ai")), r.text("text").value_or(QString()),
            r.text("offset")};
}

JobQuestionResponse JobQuestionResponse::fromJson(const Json& json) {
    const JsonReader r(json, "question response");
    JobQuestionResponse q{r.text("question").value_or(QString()), r.text("response"), r.text("analysis")};
    r.text("store_as");
    return q;
}

JobTargetResult JobTargetResult::fromJson(const Json& json) {
    const JsonReader r(json, "target result");
    JobTargetResult t;
    t.transcript = r.records("transcript", JobTranscriptTurn::fromJson);
    // Out of range (or not an integer) is dropped, never an error.
    const qint64 turns = t.transcript ? static_cast<qint64>(t.transcript->size()) : 0;
    t.transcriptOmittedAfter = wire::integer(r.find("transcript_omitted_after"), 0, turns);
    t.outcome = r.text("outcome");
    if (const Json* data = r.object("collected_data")) {
        t.collectedData = *data;
    }
    t.questionResponses = r.records("question_responses", JobQuestionResponse::fromJson);
    t.summary = r.text("summary");
    t.aiAnalysis = r.text("ai_analysis", "AIAnalysis");
    return t;
}

JobAttempt JobAttempt::fromJson(const Json& json) {
    const JsonReader r(json, "attempt");
    JobAttempt a;
    a.attemptNumber = r.integer("attempt_number").value_or(0);
    a.startedAt = orNow(r.time("started_at"));
    a.endedAt = r.time("ended_at");
    a.durationSeconds = r.integer("duration_seconds");
    a.disposition = r.text("disposition");
    a.conversationId = r.text("conversation_id");
    if (!a.conversationId) {
        a.conversationId = r.text("ConversationID", nullptr);
    }
    a.recordingS3Key = r.text("recording_s3_key", "RecordingS3Key");
    a.costCents = r.integer("cost_cents");
    a.costPending = presentAndNotFalse(r.find("cost_pending"));
    a.failureReason = r.text("failure_reason");
    a.failureCode = r.text("failure_code");
    r.text("call_sid");
    return a;
}

JobTarget JobTarget::fromJson(const Json& json) {
    const JsonReader r(json, "target");
    JobTarget t;
    t.targetId = r.text("target_id").value_or(QString());
    t.phone = r.text("phone").value_or(QString());
    t.name = r.text("name");
    t.targetVariables = r.variables("target_variables");
    t.status = r.text("status").value_or(QStringLiteral("pending"));
    t.attempts = r.records("attempts", JobAttempt::fromJson);
    t.currentAttempt = r.integer("current_attempt");
    t.lastAttemptAt = r.time("last_attempt_at");
    t.result = r.record("result", JobTargetResult::fromJson);
    t.scheduledAt = r.time("scheduled_at");
    t.ignoreCallingWindow = r.flag("ignore_calling_window").value_or(false);
    r.integer("sequence");
    r.text("type");
    r.text("target_timezone");
    r.text("depends_on_target_id");
    r.text("depends_on_outcome");
    return t;
}

JobResponse JobResponse::fromJson(const Json& json) {
    const JsonReader r(json, "job");
    JobResponse j;
    const auto id = r.text("job_id");
    if (!id) {
        throw JsonTypeError("job.job_id is missing");
    }
    j.jobId = *id;
    j.jobType = r.text("job_type").value_or(QStringLiteral("single"));
    j.status = r.text("status").value_or(QStringLiteral("draft"));
    j.pauseReason = r.text("pause_reason");
    // Only an exact true counts (unlike "cost_pending").
    const Json* reconciliation = r.find("reconciliation_required");
    j.reconciliationRequired = reconciliation && reconciliation->is_boolean() && reconciliation->get<bool>();
    j.jobVariables = r.variables("job_variables", nullptr);
    j.targets = r.records("targets", JobTarget::fromJson).value_or(std::vector<JobTarget>{});
    j.mission = r.record("mission", JobMission::fromJson);
    j.successCriteria = r.record("success_criteria", JobSuccessCriteria::fromJson);
    j.constraints = r.record("constraints", JobConstraints::fromJson);
    j.scheduling = r.record("scheduling", JobScheduling::fromJson);
    j.aggregateResults = r.record("aggregate_results", JobAggregateResults::fromJson);
    j.createdAt = orNow(r.time("created_at"));
    j.updatedAt = orNow(r.time("updated_at"));
    j.callerId = r.text("caller_id");
    j.aiModel = r.text("ai_model", "AIModel");
    j.aiVoice = r.text("ai_voice", "AIVoice");

    r.text("template_id");
    r.record("execution_config", JobExecutionConfig::fromJson);
    r.record("post_job_actions", JobPostJobActions::fromJson);
    r.texts("tags");
    if (const Json* selections = r.array("mcp_server_selections", nullptr)) {
        for (const Json& item : *selections) {
            if (item.is_object()) {
                MCPServerSelection::fromJson(item);
            }
        }
    }
    return j;
}

int JobResponse::finishedTargets() const {
    int n = 0;
    for (const JobTarget& t : targets) {
        n += t.isTerminal() ? 1 : 0;
    }
    return n;
}

} // namespace velquin::jobs
