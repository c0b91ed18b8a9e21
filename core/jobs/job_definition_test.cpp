/*
 * Table-driven checks of how the job records are read from JSON and written back. Small templates
 * wrap a record type's fromJson in a std::function, so one loop can drive many record types from
 * plain text input. The writer tests compare the serialised string exactly, which pins key order
 * as well as content. The reader tests look at the exception raised, at its message, and at the
 * fields after a successful read. No state is shared between the tests.
 */
#include "core/jobs/job_definition.h"

#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velquin::jobs {
namespace {

// One row of the writer table. The callable hides the record type, which lets rows for different
// records sit in one vector.
struct RoundTrip {
    std::string name;
    std::function<OrderedJson(const Json&)> readWrite;
    std::string input;
    std::string written; // the exact serialised text
};

// T needs a static fromJson(Json) and a toJson() returning OrderedJson. The record lives just for
// the call, so nothing carries over from one row to the next.
template <typename T> std::function<OrderedJson(const Json&)> via() {
    return [](const Json& j) { return T::fromJson(j).toJson(); };
}

// Inputs list their keys out of order on purpose, since the order written must come from the
// record and not from the input. Rows also pin what is left out: false flags, empty lists and a
// maximum that is not positive, so 0 and -5 both write {}. An empty purpose is still written while
// a null one counts as absent.
TEST(JobDefinitionWriters, ReadThenWriteKeepsTheFixedKeyOrder) {
    const std::vector<RoundTrip> rows = {
        {"question, every key, camel fallbacks", via<JobQuestion>(),
         R"({"StoreAs":"s","follow_up":"f","Purpose":"p","question":"q"})",
         R"({"question":"q","purpose":"p","follow_up":"f","store_as":"s"})"},
        {"question: missing text is empty and always written", via<JobQuestion>(), R"({})",
         R"({"question":""})"},
        {"question: empty purpose written, null purpose not", via<JobQuestion>(),
         R"({"question":"q","purpose":"","follow_up":null})", R"({"question":"q","purpose":""})"},
        {"data field with only a key", via<JobDataField>(), R"({"key":"k"})", R"({"key":"k"})"},
        {"data field: false flags, empty enum and no hints are left out", via<JobDataField>(),
         R"({"key":"k","required":false,"enum_values":[],"ask_directly":false})", R"({"key":"k"})"},
        {"data field, every key", via<JobDataField>(),
         R"({"extraction_hints":{"normalize_to":"n","Examples":[{"output":"o","input":"i"}],"synonyms":[],
             "patterns":["a"]},"AskDirectly":true,"required":true,"enum_values":["x","y"],"type":"enum",
             "description":"d","key":"k"})",
         R"({"key":"k","description":"d","type":"enum","enum_values":["x","y"],"required":true,)"
         R"("ask_directly":true,"extraction_hints":{"patterns":["a"],"examples":[{"input":"i","output":"o"}],)"
         R"("normalize_to":"n"}})"},
        {"outcome read from the camel key only", via<JobOutcome>(), R"({"Outcome":"done"})",
         R"({"outcome":"done"})"},
        {"outcome with success", via<JobOutcome>(),
         R"({"next_action":"n","is_success":true,"description":"d","outcome":"o"})",
         R"({"outcome":"o","description":"d","is_success":true,"next_action":"n"})"},
        {"constraints with nothing set", via<JobConstraints>(), R"({})", R"({})"},
        {"constraints: a maximum of 0 is not written", via<JobConstraints>(), R"({"max_duration_seconds":0})",
         R"({})"},
        {"constraints: a negative maximum is not written", via<JobConstraints>(),
         R"({"MaxDurationSeconds":-5})", R"({})"},
        {"constraints, every key", via<JobConstraints>(),
         R"({"verification_required":{"security_questions":true,"verify_speaking_to":"Ann"},
             "max_duration_seconds":300,"do_not_discuss":["b"],"DoNotShare":["a"]})",
         R"({"do_not_share":["a"],"do_not_discuss":["b"],"max_duration_seconds":300,)"
         R"("verification_required":{"verify_speaking_to":"Ann","security_questions":true}})"},
        {"verification with a false flag writes nothing", via<VerificationConfig>(),
         R"({"security_questions":false})", R"({})"},
        {"post-job actions: camel keys of the two action records are not read", via<JobPostJobActions>(),
         R"({"OnAllComplete":{"send_summary_report":true},"OnEachTargetComplete":{"notify_immediately":true},
             "CreateCalendarEvents":true})",
         R"({"create_calendar_events":true})"},
        {"post-job actions, every key", via<JobPostJobActions>(),
         R"({"create_calendar_events":true,"on_each_target_complete":{"notification_filter":["f"],
             "notify_immediately":true},"on_all_complete":{"trigger_webhook":{"include_transcript":true,
             "url":"https://h"},"report_email":"e","report_format":"pdf","send_summary_report":true}})",
         R"({"on_all_complete":{"send_summary_report":true,"report_format":"pdf","report_email":"e",)"
         R"("trigger_webhook":{"url":"https://h","include_transcript":true}},)"
         R"("on_each_target_complete":{"notify_immediately":true,"notification_filter":["f"]},)"
         R"("create_calendar_events":true})"},
        {"webhook reads snake keys only", via<WebhookConfig>(), R"({"Url":"x","IncludeTranscript":true})",
         R"({})"},
    };
    for (const RoundTrip& row : rows) {
        SCOPED_TRACE(row.name);
        // Json sorts members by key while OrderedJson keeps insertion order, so a string
        // comparison catches a reordered writer that comparing parsed values would miss.
        EXPECT_EQ(row.readWrite(Json::parse(row.input)).dump(), row.written);
    }
}

TEST(JobDefinitionWriters, EqualValuesWriteEqualText) {
    JobDataField a;
    a.key = QStringLiteral("k");
    a.enumValues = QStringList{QStringLiteral("x")};
    // A hints record that is set but empty differs from no hints: it is written as {} and must
    // come back as set.
    a.extractionHints = ExtractionHints{};
    // Goes through text rather than handing the value over directly, so b holds just what survives
    // serialising and parsing.
    JobDataField b = JobDataField::fromJson(Json::parse(a.toJson().dump()));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toJson().dump(), b.toJson().dump());
    // The line above would still pass if both sides were wrong in the same way; this fixes the
    // actual text.
    EXPECT_EQ(a.toJson().dump(), R"({"key":"k","enum_values":["x"],"extraction_hints":{}})");
}

// One row of the refusal table; the input must be valid JSON whose shape the record rejects.
struct Refusal {
    std::string name;
    std::function<void(const Json&)> read;
    std::string input;
};

// Discards the record, because these rows care about the exception alone.
template <typename T> std::function<void(const Json&)> reads() {
    return [](const Json& j) { T::fromJson(j); };
}

// Nothing is coerced or skipped: "yes" is no flag, 30.0 is no integer though its value is whole,
// and one bad list item refuses the list. Errors in a nested record, such as max_retries inside
// retry_policy, pass up through the outer read.
TEST(JobDefinitionReaders, WrongTypesFailTheWholeRecord) {
    const std::vector<Refusal> rows = {
        {"question text is a number", reads<JobQuestion>(), R"({"question":5})"},
        {"camel fallback of the wrong type", reads<JobQuestion>(), R"({"Purpose":true})"},
        {"data field flag is a text", reads<JobDataField>(), R"({"key":"k","required":"yes"})"},
        {"enum values hold a number", reads<JobDataField>(), R"({"key":"k","enum_values":["a",1]})"},
        {"hints are a list", reads<JobDataField>(), R"({"key":"k","extraction_hints":[]})"},
        {"example item is not an object", reads<ExtractionHints>(), R"({"examples":["x"]})"},
        {"maximum is a real", reads<JobConstraints>(), R"({"max_duration_seconds":30.0})"},
        {"verification is a text", reads<JobConstraints>(), R"({"verification_required":"yes"})"},
        {"mission questions hold a text", reads<JobMission>(), R"({"questions":["q"]})"},
        {"mission shared info is a list", reads<JobMission>(), R"({"user_info_to_share":[]})"},
        {"success criteria primary is a number", reads<JobSuccessCriteria>(), R"({"primary":1})"},
        {"success criteria required data is a text", reads<JobSuccessCriteria>(), R"({"RequiredData":"a"})"},
        {"retry policy under scheduling has a real", reads<JobScheduling>(),
         R"({"retry_policy":{"max_retries":1.5}})"},
        {"scheduling time zone is a number", reads<JobScheduling>(), R"({"timezone":1})"},
        {"execution config list holds a number", reads<JobExecutionConfig>(), R"({"stop_on_outcomes":[1]})"},
        {"webhook url is a number", reads<WebhookConfig>(), R"({"url":1})"},
        {"not an object at all", reads<JobOutcome>(), R"([])"},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        // A typing mistake in a row's JSON raises the parser's own exception, which fails the
        // check instead of passing as a refusal.
        EXPECT_THROW(row.read(Json::parse(row.input)), JsonTypeError);
    }
}

// Messages name the snake_case key even when the value came from the fallback, so {"Purpose":true}
// reports question.purpose. A nested failure carries the name of the innermost record: a bad url
// under on_all_complete reports webhook.url, not the whole path.
TEST(JobDefinitionReaders, ARefusalNamesTheRecordAndTheKeyAsWritten) {
    const struct {
        std::function<void(const Json&)> read;
        const char* input;
        const char* message;
    } rows[] = {
        {reads<JobQuestion>(), R"({"Purpose":true})", "question.purpose is not a text"},
        {reads<JobDataField>(), R"({"key":"k","required":"yes"})", "data field.required is not a flag"},
        {reads<JobDataField>(), R"({"extraction_hints":{"examples":["x"]}})",
         "extraction hints.examples is not a list of objects"},
        {reads<JobConstraints>(), R"({"max_duration_seconds":30.0})",
         "constraints.max_duration_seconds is not an integer"},
        {reads<JobMission>(), R"({"user_info_to_share":[]})", "mission.user_info_to_share is not an object"},
        {reads<JobPostJobActions>(), R"({"on_all_complete":{"trigger_webhook":{"url":1}}})",
         "webhook.url is not a text"},
        // Of several wrong fields the one read first is named.
        {reads<JobOutcome>(), R"({"next_action":1,"is_success":"y","outcome":2})",
         "outcome.outcome is not a text"},
    };
    for (const auto& row : rows) {
        // These rows have no name, so the input text identifies the failing one.
        SCOPED_TRACE(row.input);
        try {
            row.read(Json::parse(row.input));
            // Reached only when no exception was thrown; without it a record that wrongly accepts
            // the input would pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const JsonTypeError& e) {
            // Compares characters; EXPECT_EQ on two C strings would compare pointers.
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(JobDefinitionReaders, MissionConvertsSharedValuesToTexts) {
    const JobMission m = JobMission::fromJson(Json::parse(
        R"({"Objective":"o","user_info_to_share":{"n":5,"f":false,"z":null,"s":"t"},
            "data_to_collect":[{"key":"a"}],"questions":[{"question":"q"}]})"));
    EXPECT_EQ(m.objective, QStringLiteral("o"));
    // Null inside this map is a value, not a missing entry, so z becomes the text "null".
    // Elsewhere a null member counts as absent.
    const VariableMap expected{{"n", "5"}, {"f", "false"}, {"z", "null"}, {"s", "t"}};
    EXPECT_EQ(m.userInfoToShare, expected);
    // Stops here if either list is missing, since the lines below dereference both optionals.
    ASSERT_TRUE(m.dataToCollect && m.questions);
    EXPECT_EQ(m.dataToCollect->at(0).key, QStringLiteral("a"));
    EXPECT_EQ(m.questions->at(0).question, QStringLiteral("q"));
    EXPECT_FALSE(m.tone);
}

// Times follow looser rules than other fields: a wrong JSON type is treated as missing, while a
// text that is no date-time throws FormatException rather than JsonTypeError.
TEST(JobDefinitionReaders, SchedulingTimesAndTheEndByFallback) {
    const JobScheduling s = JobScheduling::fromJson(Json::parse(R"({"StartAt":86400,"EndBy":0})"));
    ASSERT_TRUE(s.startAt);
    // 86400 seconds is exactly one day after the epoch, hence midnight UTC on 2 January 1970.
    EXPECT_EQ(*s.startAt, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(s.ignoreCallingWindow);

    EXPECT_FALSE(JobScheduling::fromJson(Json::parse(R"({"start_at":true})")).startAt) << "other types: none";
    // Compares the optional itself, so a missing time fails the check without being dereferenced.
    EXPECT_EQ(JobScheduling::fromJson(Json::parse(R"({"start_at":"2026-03-01T10:00:00Z"})")).startAt,
              QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EXPECT_THROW(JobScheduling::fromJson(Json::parse(R"({"end_at":"next week"})")), FormatException);
    EXPECT_THROW(JobScheduling::fromJson(Json::parse(R"({"EndBy":"soon"})")), FormatException);
    // The value is deliberately no date-time: if EndAt were ever looked up, the read would throw.
    EXPECT_NO_THROW(JobScheduling::fromJson(Json::parse(R"({"EndAt":"not read"})")))
        << "end_at has no upper-camel fallback";
}

TEST(JobDefinitionReaders, SuccessCriteriaKeepOnlyOutcomes) {
    // The outcomes arrive under the upper-camel key, so this also covers the fallback for a list
    // of records.
    const JobSuccessCriteria c = JobSuccessCriteria::fromJson(
        Json::parse(R"({"primary":"p","required_data":["a"],"PossibleOutcomes":[{"outcome":"x"}]})"));
    ASSERT_TRUE(c.possibleOutcomes);
    ASSERT_EQ(c.possibleOutcomes->size(), 1u);
    EXPECT_EQ(c.possibleOutcomes->at(0).outcome, QStringLiteral("x"));
    // An absent list stays unset rather than becoming an empty one.
    EXPECT_FALSE(JobSuccessCriteria::fromJson(Json::object()).possibleOutcomes);
}

} // namespace
} // namespace velquin::jobs
