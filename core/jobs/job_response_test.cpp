/*
 * Reads job records from JSON texts and checks defaults, fallback spellings, refusals, status
 * predicates and the omitted-turn count. The fixture's read() picks the reader from the test
 * parameter; target(), attempt() and result() give one nested record, which for the fast decoder
 * means wrapping the text in a whole job and unwrapping it again. A clock override holds during
 * each test, so times that default to now can be compared exactly. The closing test takes no
 * parameter and compares the records of both readers.
 */
#include "core/jobs/job_response.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// Every case runs through both readers: the nlohmann document and the fast
// decoder of large answers must read, and refuse, the same.
class JobResponseTest : public ::testing::TestWithParam<bool> {
protected:
    // Declared before useClock because members are built in this order and the override is given
    // this clock; destruction runs the other way, so the override ends while the clock still
    // exists.
    ManualClock clock;
    ScopedClockOverride useClock{clock};

    bool fast() const { return GetParam(); }
    JobResponse read(const std::string& text) const {
        return fast() ? JobResponse::fromJsonText(text) : JobResponse::fromJson(Json::parse(text));
    }
    // A target, an attempt and a result of a job with only that one.
    JobTarget target(const std::string& text) const {
        // The text becomes the one entry of targets in a minimal job, and at(0) throws if the
        // decoder returned none. The result is a copy, as the temporary job dies with this
        // statement.
        return fast() ? read(R"({"job_id":"j","targets":[)" + text + "]}").targets.at(0)
                      : JobTarget::fromJson(Json::parse(text));
    }
    JobAttempt attempt(const std::string& text) const {
        // Wraps twice, since target() adds the job: {} ends up as
        // {"job_id":"j","targets":[{"attempts":[{}]}]}.
        return fast() ? target(R"({"attempts":[)" + text + "]}").attempts->at(0)
                      : JobAttempt::fromJson(Json::parse(text));
    }
    JobTargetResult result(const std::string& text) const {
        return fast() ? *target(R"({"result":)" + text + "}").result
                      : JobTargetResult::fromJson(Json::parse(text));
    }
};

TEST_P(JobResponseTest, OnlyAJobIdGivesTheDefaults) {
    const JobResponse job = read(R"({"job_id":"j1"})");
    EXPECT_EQ(job.jobId, QStringLiteral("j1"));
    EXPECT_EQ(job.jobType, QStringLiteral("single"));
    EXPECT_EQ(job.status, QStringLiteral("draft"));
    EXPECT_TRUE(job.targets.empty());
    EXPECT_FALSE(job.mission || job.scheduling || job.aggregateResults || job.pauseReason);
    EXPECT_FALSE(job.reconciliationRequired);
    EXPECT_EQ(job.createdAt, clock.now());
    // QDateTime compares moments, so the check above would also pass for a time in UTC; the kind
    // of time needs its own check.
    EXPECT_EQ(job.createdAt.timeSpec(), Qt::LocalTime) << "the current local time";
    EXPECT_EQ(job.updatedAt, clock.now());
}

// A wrong type in these members throws for the whole job instead of dropping the bad part; that
// holds at depth and for members that are checked without being stored.
TEST_P(JobResponseTest, UnreadableRecordsFailWhole) {
    const std::vector<std::pair<std::string, std::string>> typeErrors = {
        {"empty object: no job id", R"({})"},
        {"job id of the wrong type", R"({"job_id":42})"},
        {"null job id and no fallback", R"({"job_id":null})"},
        {"status is a number", R"({"job_id":"j","status":1})"},
        {"targets is an object", R"({"job_id":"j","targets":{}})"},
        {"a target that is not an object", R"({"job_id":"j","targets":["+1"]})"},
        {"deep: an attempt's cost is a real",
         R"({"job_id":"j","targets":[{"attempts":[{"cost_cents":1.5}]}]})"},
        {"deep: a transcript turn's text is a number",
         R"({"job_id":"j","targets":[{"result":{"transcript":[{"text":1}]}}]})"},
        {"mission is a text", R"({"job_id":"j","mission":"call"})"},
        {"aggregate outcome count is a real",
         R"({"job_id":"j","aggregate_results":{"outcomes":{"ok":1.5}}})"},
        {"unstored template id is checked", R"({"job_id":"j","TemplateId":3})"},
        {"unstored tags are checked", R"({"job_id":"j","tags":[1]})"},
        {"unstored post-job actions are checked",
         R"({"job_id":"j","post_job_actions":{"create_calendar_events":"yes"}})"},
        {"unstored target sequence is checked", R"({"job_id":"j","targets":[{"sequence":"1"}]})"},
        {"a tool-server selection with a numeric id",
         R"({"job_id":"j","mcp_server_selections":[{"server_id":1}]})"},
        {"job variables are a list", R"({"job_id":"j","job_variables":[]})"},
    };
    for (const auto& [name, text] : typeErrors) {
        EXPECT_THROW(read(text), JsonTypeError) << name;
    }
    // Here the type is right, a text, but its content is no time, which gives a FormatException
    // instead.
    EXPECT_THROW(read(R"({"job_id":"j","created_at":"yesterday"})"), FormatException);
    EXPECT_THROW(read(R"({"job_id":"j","targets":[{"attempts":[{"ended_at":"later"}]}]})"), FormatException);
}

// A null counts as missing, so the second spelling is tried; a few members accept odd values
// instead of throwing. Entry 5 of mcp_server_selections does not fail the read, whereas the object
// with a numeric server_id in the test before does.
TEST_P(JobResponseTest, FallbackKeysAndTolerantValues) {
    const JobResponse job = read(R"({"job_id":null,"JobId":"j2","JobType":"parallel_batch","AIModel":"m",
        "ai_voice":null,"AIVoice":"v","job_variables":{"a":3,"b":true,"c":null},"JobVariables":{"x":"y"},
        "reconciliation_required":"yes","mcp_server_selections":[5,{"server_id":"s"}],"created_at":0,
        "UpdatedAt":"2026-02-01T08:30:00+01:00"})");
    EXPECT_EQ(job.jobId, QStringLiteral("j2"));
    EXPECT_EQ(job.jobType, QStringLiteral("parallel_batch"));
    EXPECT_EQ(job.aiModel, QStringLiteral("m"));
    EXPECT_EQ(job.aiVoice, QStringLiteral("v"));
    // Values that are not texts are stored as their JSON spelling: 3 as "3", true as "true", and
    // null as "null" instead of being left out.
    const VariableMap variables{{"a", "3"}, {"b", "true"}, {"c", "null"}};
    EXPECT_EQ(job.jobVariables, variables) << "no camel fallback for job_variables";
    EXPECT_FALSE(job.reconciliationRequired) << "only an exact true counts";
    EXPECT_EQ(job.createdAt, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(job.updatedAt, QDateTime(QDate(2026, 2, 1), QTime(7, 30), Qt::UTC));
    EXPECT_TRUE(read(R"({"job_id":"j","ReconciliationRequired":true})").reconciliationRequired);

    // Neither an integer nor a text: such a value gives the default of now, while a text that is
    // no time throws, as "yesterday" does above.
    for (const char* odd : {"true", "1.5", "{}"}) {
        const JobResponse j = read(std::string(R"({"job_id":"j","created_at":)") + odd + "}");
        EXPECT_EQ(j.createdAt, clock.now()) << odd << " counts as missing";
    }
}

// Editable is the opposite of terminal in each row. The schedule is also locked while in_progress,
// and queued and in_progress are the active states.
TEST_P(JobResponseTest, StatusPredicates) {
    struct Row {
        const char* status;
        bool terminal, editable, scheduleEditable, active;
    };
    // The last two rows are open jobs: skipped ends a target but not a job, and Completed fails
    // because the match is case-sensitive.
    const Row rows[] = {
        {"draft", false, true, true, false},
        {"scheduled", false, true, true, false},
        {"queued", false, true, true, true},
        {"in_progress", false, true, false, true},
        {"paused", false, true, true, false},
        {"completed", true, false, false, false},
        {"partially_completed", true, false, false, false},
        {"failed", true, false, false, false},
        {"cancelled", true, false, false, false},
        {"skipped", false, true, true, false},
        {"Completed", false, true, true, false},
    };
    for (const Row& row : rows) {
        const JobResponse job = read(std::string(R"({"job_id":"j","status":")") + row.status + "\"}");
        SCOPED_TRACE(row.status);
        EXPECT_EQ(job.isTerminal(), row.terminal);
        EXPECT_EQ(job.isEditable(), row.editable);
        EXPECT_EQ(job.isScheduleEditable(), row.scheduleEditable);
        EXPECT_EQ(job.isActive(), row.active);
    }
    EXPECT_TRUE(read(R"({"job_id":"j","status":"paused"})").isPaused());
    EXPECT_TRUE(read(R"({"job_id":"j","status":"scheduled"})").isScheduled());
    EXPECT_TRUE(read(R"({"job_id":"j","status":"partially_completed"})").isPartiallyCompleted());

    // Five targets, of which completed, skipped and failed are finished, so the count is 3; the
    // skipped one also proves that Status is accepted as a fallback.
    const JobResponse mixed = read(R"({"job_id":"j","targets":[{"status":"pending"},{"status":"completed"},
        {"Status":"skipped"},{"status":"failed"},{"status":"in_progress"}]})");
    EXPECT_EQ(mixed.finishedTargets(), 3);
    EXPECT_TRUE(mixed.targets[2].isTerminal());
    EXPECT_TRUE(mixed.targets[0].isReschedulable());
    EXPECT_FALSE(mixed.targets[4].isReschedulable());
    EXPECT_TRUE(target(R"({"status":"queued"})").isReschedulable());
    EXPECT_TRUE(target(R"({"status":"cancelled"})").isTerminal());
    EXPECT_FALSE(target(R"({"status":"odd"})").isTerminal());
}

TEST_P(JobResponseTest, TargetAndAttemptFields) {
    const JobTarget t =
        target(R"({"TargetId":"t1","phone":"+15550001","Name":"Ann","target_variables":{"n":1},
        "CurrentAttempt":2,"last_attempt_at":100,"ScheduledAt":"2026-01-20T09:00:00Z","ignore_calling_window":true,
        "attempts":[{"attempt_number":1,"started_at":10,"ConversationID":"c1","RecordingS3Key":"r","cost_pending":0,
        "FailureCode":"busy","failure_reason":"line busy","duration_seconds":12}]})");
    EXPECT_EQ(t.targetId, QStringLiteral("t1"));
    EXPECT_EQ(t.name, QStringLiteral("Ann"));
    // The text has no status, so the default for a target applies, which differs from a job's
    // draft.
    EXPECT_EQ(t.status, QStringLiteral("pending"));
    EXPECT_EQ(t.currentAttempt, 2);
    EXPECT_EQ(t.lastAttemptAt, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_TRUE(t.ignoreCallingWindow);
    ASSERT_TRUE(t.attempts);
    const JobAttempt& a = t.attempts->at(0);
    EXPECT_EQ(a.conversationId, QStringLiteral("c1")) << "second fallback spelling";
    EXPECT_EQ(a.recordingS3Key, QStringLiteral("r"));
    EXPECT_TRUE(a.costPending) << "any present value but false";
    EXPECT_EQ(a.failureCode, QStringLiteral("busy"));
    EXPECT_EQ(a.durationSeconds, 12);

    // Three cases of one rule: "yes" is present and not false, false is false, and a missing
    // member is false.
    EXPECT_TRUE(attempt(R"({"cost_pending":"yes"})").costPending);
    EXPECT_FALSE(attempt(R"({"cost_pending":false})").costPending);
    EXPECT_FALSE(attempt(R"({})").costPending);
    EXPECT_EQ(attempt(R"({})").startedAt, clock.now()) << "a required time defaults to now";
    // These two lines fix the order of the three spellings: conversation_id, then ConversationId,
    // then ConversationID.
    EXPECT_EQ(attempt(R"({"conversation_id":"a","ConversationId":"b"})").conversationId, QStringLiteral("a"));
    EXPECT_EQ(attempt(R"({"ConversationId":"b","ConversationID":"c"})").conversationId, QStringLiteral("b"));
    EXPECT_THROW(attempt(R"({"call_sid":5})"), JsonTypeError);
}

// The count is kept when it is an integer from 0 to the number of turns in the transcript, both
// ends included; without a transcript the limit is 0. Other values, even the text "2", are dropped
// without an exception.
TEST_P(JobResponseTest, ResultKeepsTheOmittedCountOnlyInRange) {
    const std::string turns = R"("transcript":[{"role":"ai","text":"a"},{"Role":"user"},{"text":"c"}])";
    struct Row {
        std::string value;
        std::string transcript;
        std::optional<qint64> kept;
    };
    const std::vector<Row> rows = {
        {"3", turns, 3},
        {"4", turns, std::nullopt},
        {"-1", turns, std::nullopt},
        {"2.5", turns, std::nullopt},
        {"0", "", 0},
        {"1", "", std::nullopt},
        {"\"2\"", turns, std::nullopt},
    };
    for (const Row& row : rows) {
        // The comma is added only when a transcript precedes it, or the text would not be valid
        // JSON.
        const std::string text = "{" + row.transcript + (row.transcript.empty() ? "" : ",") +
                                 R"("transcript_omitted_after":)" + row.value + "}";
        EXPECT_EQ(result(text).transcriptOmittedAfter, row.kept) << text;
    }
    const JobTargetResult r =
        result("{" + turns + R"(,"Outcome":"ok","collected_data":{"n":1},"AIAnalysis":"{}",
        "question_responses":[{"Question":"q","response":"r","store_as":"k"}]})");
    ASSERT_TRUE(r.transcript);
    EXPECT_EQ(r.transcript->at(1).role, QStringLiteral("user"));
    EXPECT_EQ(r.transcript->at(1).text, QString());
    EXPECT_EQ(r.transcript->at(2).role, QStringLiteral("ai"));
    EXPECT_EQ(r.outcome, QStringLiteral("ok"));
    EXPECT_EQ(r.collectedData, Json::parse(R"({"n":1})"));
    EXPECT_EQ(r.aiAnalysis, QStringLiteral("{}"));
    ASSERT_TRUE(r.questionResponses);
    EXPECT_EQ(r.questionResponses->at(0).question, QStringLiteral("q"));
    EXPECT_FALSE(r.questionResponses->at(0).analysis);
    EXPECT_THROW(result(R"({"collected_data":[1]})"), JsonTypeError);
}

// Runs each TEST_P above once per value and names the runs after the reader: false is Document,
// true is FastDecoder. Without this line none of them would run.
INSTANTIATE_TEST_SUITE_P(Readers, JobResponseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FastDecoder" : "Document"; });

// A whole job read both ways is the same record; text that is not JSON, or
// nests too deep, is refused as a type error.
TEST(JobResponseReadersTest, TheFastDecoderReadsTheSameRecord) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    // Covers in one job what the readers could treat differently: both spellings, nested
    // variables, times as seconds, in UTC and with an offset, a null name beside a Name,
    // cost_pending of 0, and an omitted count of 2 that equals the number of turns.
    const std::string text = R"({"job_id":"j9","JobType":"parallel_batch","status":"in_progress",
        "mission":{"objective":"Confirm","tone":"warm"},"created_at":1767261600,"UpdatedAt":"2026-01-01T10:00:00Z",
        "job_variables":{"n":5,"f":1.25,"o":{"k":[1,"x"]}},"tags":["a"],
        "Targets":[{"target_id":"t1","Phone":"+15550100","target_variables":{"tier":2,"vip":true,"note":null},
          "status":"completed","current_attempt":1,"last_attempt_at":"2026-01-01T10:05:00+01:00",
          "attempts":[{"attempt_number":1,"started_at":1767261600,"duration_seconds":95,"cost_pending":0,
            "ConversationID":"c1","RecordingS3Key":"k"}],
          "result":{"outcome":"booked","collected_data":{"party":2,"at":"19:00","ok":true,"x":null},
            "Transcript":[{"role":"ai","text":"Hi"},{"Role":"user","text":"Yo"}],"transcript_omitted_after":2}},
         {"phone":"+15550101","name":null,"Name":"Ann","ignore_calling_window":true,"scheduled_at":0}]})";
    EXPECT_EQ(JobResponse::fromJsonText(text), JobResponse::fromJson(Json::parse(text)));
    // A cut-off object, a top level that is no object, an empty text, and balanced brackets 200
    // levels deep.
    for (const std::string& bad : {std::string("{\"job_id\":"), std::string("[]"), std::string(""),
                                   std::string(200, '[') + std::string(200, ']')}) {
        EXPECT_THROW(JobResponse::fromJsonText(bad), JsonTypeError) << bad.substr(0, 20);
    }
}

} // namespace
} // namespace velquin::jobs
