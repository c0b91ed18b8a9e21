/*
 * Builds job records from the service's answer along two paths that must give the same result.
 * fromJson reads an nlohmann value throughout, while fromJsonText parses with simdjson, converts
 * the job's own keys to nlohmann values and reads the targets straight from the parsed text. The
 * job level goes through readJobWithoutTargets on both paths, and targets with all they contain go
 * through the read templates, so a new key is added in one place. Keys missing from the answer
 * become nullopt or a default, except the job id, which is required.
 */
#include "core/jobs/job_response.h"

#include "core/jobs/fast_json_reader.h"
#include "core/models/mcp_server_selection.h"
#include "core/utils/json.h"

namespace velquin::jobs {

namespace {

// Written once for both documents: the nlohmann value of small answers and
// the parsed text of large ones (readerOf picks the reader).
template <typename V> JobTranscriptTurn readTurn(const V& json) {
    const auto r = readerOf(json, "transcript turn");
    return {r.text("role").value_or(QStringLiteral("ai")), r.text("text").value_or(QString()),
            r.text("offset")};
}

template <typename V> JobQuestionResponse readQuestionResponse(const V& json) {
    const auto r = readerOf(json, "question response");
    JobQuestionResponse q{r.text("question").value_or(QString()), r.text("response"), r.text("analysis")};
    // The value is not kept; the call remains as a type check on the key.
    r.text("store_as");
    return q;
}

template <typename V> JobTargetResult readTargetResult(const V& json) {
    const auto r = readerOf(json, "target result");
    JobTargetResult t;
    // The generic lambda accepts an element of either document, which a fromJson taking Json could
    // not. The transcript must be read before the next field, because its length is the upper
    // limit there: with 3 turns, 3 is kept and 4 is dropped, and without a transcript the limit is
    // 0.
    t.transcript = r.records("transcript", [](const auto& v) { return readTurn(v); });
    // Out of range (or not an integer) is dropped, never an error.
    const qint64 turns = t.transcript ? static_cast<qint64>(t.transcript->size()) : 0;
    t.transcriptOmittedAfter = r.integerWithin("transcript_omitted_after", 0, turns);
    t.outcome = r.text("outcome");
    t.collectedData = r.objectJson("collected_data");
    t.questionResponses =
        r.records("question_responses", [](const auto& v) { return readQuestionResponse(v); });
    t.summary = r.text("summary");
    t.aiAnalysis = r.text("ai_analysis", "AIAnalysis");
    return t;
}

template <typename V> JobAttempt readAttempt(const V& json) {
    const auto r = readerOf(json, "attempt");
    JobAttempt a;
    a.attemptNumber = r.integer("attempt_number").value_or(0);
    // startedAt is not optional, so orNow has to supply a value when the key is missing.
    a.startedAt = orNow(r.time("started_at"));
    a.endedAt = r.time("ended_at");
    a.durationSeconds = r.integer("duration_seconds");
    a.disposition = r.text("disposition");
    a.conversationId = r.text("conversation_id");
    // The other spelling is looked up only when the first lookup finds nothing, so conversation_id
    // wins if both are sent.
    if (!a.conversationId) {
        a.conversationId = r.text("ConversationID", nullptr);
    }
    a.recordingS3Key = r.text("recording_s3_key", "RecordingS3Key");
    a.costCents = r.integer("cost_cents");
    a.costPending = r.presentAndNotFalse("cost_pending");
    a.failureReason = r.text("failure_reason");
    a.failureCode = r.text("failure_code");
    r.text("call_sid");
    return a;
}

template <typename V> JobTarget readTarget(const V& json) {
    const auto r = readerOf(json, "target");
    JobTarget t;
    t.targetId = r.text("target_id").value_or(QString());
    t.phone = r.text("phone").value_or(QString());
    t.name = r.text("name");
    t.targetVariables = r.variables("target_variables");
    // A target sent without a status counts as pending, and so as reschedulable.
    t.status = r.text("status").value_or(QStringLiteral("pending"));
    t.attempts = r.records("attempts", [](const auto& v) { return readAttempt(v); });
    t.currentAttempt = r.integer("current_attempt");
    t.lastAttemptAt = r.time("last_attempt_at");
    t.result = r.record("result", [](const auto& v) { return readTargetResult(v); });
    t.scheduledAt = r.time("scheduled_at");
    t.ignoreCallingWindow = r.flag("ignore_calling_window").value_or(false);
    // From here on the results are dropped: these keys have no field in JobTarget and are read for
    // their types alone.
    r.integer("sequence");
    r.text("type");
    r.text("target_timezone");
    r.text("depends_on_target_id");
    r.text("depends_on_outcome");
    return t;
}

// Every key of the job but its targets.
JobResponse readJobWithoutTargets(const JsonReader& r) {
    JobResponse j;
    // Without an id the whole answer is refused; the other texts of the job fall back to a default
    // or stay unset.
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

    // No field holds the keys from here down, but decoding them lets malformed content fail the
    // load.
    r.text("template_id");
    r.record("execution_config", JobExecutionConfig::fromJson);
    r.record("post_job_actions", JobPostJobActions::fromJson);
    r.texts("tags");
    if (const Json* selections = r.array("mcp_server_selections", nullptr)) {
        for (const Json& item : *selections) {
            // Items that are not objects are passed over, not treated as errors.
            if (item.is_object()) {
                MCPServerSelection::fromJson(item);
            }
        }
    }
    return j;
}

} // namespace

JobTranscriptTurn JobTranscriptTurn::fromJson(const Json& json) {
    return readTurn(json);
}

JobQuestionResponse JobQuestionResponse::fromJson(const Json& json) {
    return readQuestionResponse(json);
}

JobTargetResult JobTargetResult::fromJson(const Json& json) {
    return readTargetResult(json);
}

JobAttempt JobAttempt::fromJson(const Json& json) {
    return readAttempt(json);
}

JobTarget JobTarget::fromJson(const Json& json) {
    return readTarget(json);
}

JobResponse JobResponse::fromJson(const Json& json) {
    const JsonReader r(json, "job");
    // The job's own keys come before the targets on both paths, so an answer with faults in both
    // places reports the job's first.
    JobResponse j = readJobWithoutTargets(r);
    j.targets = r.records("targets", JobTarget::fromJson).value_or(std::vector<JobTarget>{});
    return j;
}

JobResponse JobResponse::fromJsonText(std::string_view text) {
    // Must stay alive until the targets are read, since simdjson elements point into the parsed
    // document and do not own their data.
    const FastJsonDocument document(text);
    const FastJsonReader r(document.root(), "job");
    // The job's own keys are few and small: they go on as nlohmann values;
    // the targets, which make up nearly all of a large job, are read in place.
    Json rest = Json::object();
    // value_unsafe makes no error check, so the root has to be an object by this point.
    const simdjson::dom::object members = document.root().get_object().value_unsafe();
    for (const auto field : members) {
        // Both spellings are held back; otherwise every target would also be built as an nlohmann
        // value, the cost this path avoids.
        if (field.key != "targets" && field.key != "Targets") {
            rest[std::string(field.key)] = toJson(field.value);
        }
    }
    JobResponse j = readJobWithoutTargets(JsonReader(rest, "job"));
    j.targets =
        r.records("targets", [](const auto& v) { return readTarget(v); }).value_or(std::vector<JobTarget>{});
    return j;
}

// Counts every terminal target, not just the successful ones: completed, failed and queued give 2.
int JobResponse::finishedTargets() const {
    int n = 0;
    for (const JobTarget& t : targets) {
        n += t.isTerminal() ? 1 : 0;
    }
    return n;
}

} // namespace velquin::jobs
