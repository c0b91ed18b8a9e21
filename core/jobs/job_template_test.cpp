/*
 * Checks the JSON contract of job templates and their sections: what is accepted, what is refused
 * and exactly what is written. A table of round trips reads a section and compares its dumped
 * text, so key order counts as much as the values. Further tests cover wrong kinds, defaults and
 * fallbacks, the difference between the create and update bodies, and the recipient limits. The
 * fixture fixes the clock because a template without a creation time takes the current one.
 */
#include "core/jobs/job_template.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace velquin::jobs {
namespace {

// The clock is declared before the override that refers to it, so it is built first and destroyed
// last.
class JobTemplateTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClockOverride useClock{clock};

    static JobTemplate read(const std::string& text) { return JobTemplate::fromJson(Json::parse(text)); }
};

// Comparing dumped text instead of parsed values is what makes a reordered field table fail here.
TEST_F(JobTemplateTest, SectionsRoundTripInTheirKeyOrder) {
    struct Row {
        std::string name;
        // A std::function lets rows for different section types share one table, since the
        // concrete type is hidden behind reading and writing.
        std::function<OrderedJson(const Json&)> readWrite;
        std::string input;
        std::string written;
    };
    // Wraps a section's fromJson so that its result is written straight back. The inner lambda
    // must capture the reader by value: it outlives the call that receives it, and a reference
    // would dangle.
    auto via = [](auto read) { return [read](const Json& j) { return read(j).toJson(); }; };
    // Inputs list keys out of order and mix spellings, while the expected text has the written
    // order in snake case. Static info values become text, so 5 turns into "5" and null into
    // "null". Empty lists, false plain flags and a zero maximum duration disappear, but a false
    // allow_multiple stays. Line breaks inside an input are plain JSON whitespace; expected texts
    // are split into adjacent literals instead, because dump() writes no whitespace between
    // tokens.
    const std::vector<Row> rows = {
        {"mission, every key, camel fallbacks", via(MissionTemplate::fromJson),
         R"({"Questions":[{"question":"q"}],"data_to_collect":[{"key":"k"}],"DynamicInfoKeys":["name"],
             "static_info":{"hours":5,"x":null},"persona":"p","Tone":"odd tone","context":"c","objective":"o"})",
         R"({"objective":"o","context":"c","tone":"odd tone","persona":"p","static_info":{"hours":"5","x":"null"},)"
         R"("dynamic_info_keys":["name"],"data_to_collect":[{"key":"k"}],"questions":[{"question":"q"}]})"},
        {"static info that is a text is dropped and the camel key not consulted",
         via(MissionTemplate::fromJson), R"({"static_info":"x","StaticInfo":{"a":"b"}})", R"({})"},
        {"static info under the camel key", via(MissionTemplate::fromJson), R"({"StaticInfo":{"a":"b"}})",
         R"({"static_info":{"a":"b"}})"},
        {"an empty static info object is not written", via(MissionTemplate::fromJson),
         R"({"static_info":{}})", R"({})"},
        {"outcome with only its token", via(OutcomeTemplate::fromJson), R"({"outcome":"done"})",
         R"({"outcome":"done"})"},
        {"question without a question", via(QuestionTemplate::fromJson), R"({})", R"({"question":""})"},
        {"constraints keep a zero maximum unwritten", via(ConstraintsTemplate::fromJson),
         R"({"max_duration_seconds":0,"do_not_discuss":["pay"]})", R"({"do_not_discuss":["pay"]})"},
        {"success criteria", via(SuccessCriteriaTemplate::fromJson),
         R"({"possible_outcomes":[{"outcome":"a","IsSuccess":true}],"RequiredData":["k"],"primary":"p"})",
         R"({"primary":"p","required_data":["k"],"possible_outcomes":[{"outcome":"a","is_success":true}]})"},
        {"scheduling defaults; empty days not written", via(SchedulingDefaults::fromJson),
         R"({"CallingWindows":[{"days":[],"start_time":"09:00","EndTime":"17:00"}],
             "retry_policy":{"retry_on":["busy"],"MaxRetries":2,"retry_delay_minutes":30}})",
         R"({"calling_windows":[{"start_time":"09:00","end_time":"17:00"}],)"
         R"("retry_policy":{"max_retries":2,"retry_delay_minutes":30,"retry_on":["busy"]}})"},
        {"chain config; false flag not written", via(ChainConfigTemplate::fromJson),
         R"({"batch_settings":{"aggregate_results":false,"DelayBetweenMs":250,"max_concurrent":3},
             "MaxAttemptsBeforeFailure":4,"type":"batch"})",
         R"({"type":"batch","max_attempts_before_failure":4,"batch_settings":{"max_concurrent":3,)"
         R"("delay_between_ms":250}})"},
        {"batch settings with a true flag", via(BatchSettingsTemplate::fromJson),
         R"({"AggregateResults":true})", R"({"aggregate_results":true})"},
        {"post-call actions, snake keys", via(PostCallActionsTemplate::fromJson),
         R"({"trigger_webhook":{"include_transcript":true,"url":"https://h"},
             "send_notification":{"on_outcomes":["ok"],"channels":["email"]},
             "create_calendar_event":{"use_collected_datetime":"when","title_template":"t","enabled":true}})",
         R"({"create_calendar_event":{"enabled":true,"title_template":"t","use_collected_datetime":"when"},)"
         R"("send_notification":{"channels":["email"],"on_outcomes":["ok"]},)"
         R"("trigger_webhook":{"url":"https://h","include_transcript":true}})"},
        {"post-call actions in camel keys read as defaults", via(PostCallActionsTemplate::fromJson),
         R"({"create_calendar_event":{"Enabled":true,"TitleTemplate":"t"},"send_notification":{"Channels":["x"]},
             "trigger_webhook":{"Url":"u"},"SendNotification":{"channels":["y"]}})",
         R"({"create_calendar_event":{},"send_notification":{},"trigger_webhook":{}})"},
        {"recipient schema keeps a false allow_multiple", via(TargetSchema::fromJson),
         R"({"default_target_type":"person","max_targets":10,"MinTargets":2,"allow_multiple":false,
             "fields":[{"validation":"^x","placeholder":"p","required":false,"Type":"email","label":"L","key":"k"}]})",
         R"({"fields":[{"key":"k","label":"L","type":"email","placeholder":"p","validation":"^x"}],)"
         R"("allow_multiple":false,"min_targets":2,"max_targets":10,"default_target_type":"person"})"},
        {"recipient schema without allow_multiple", via(TargetSchema::fromJson), R"({"fields":[]})", R"({})"},
    };
    for (const Row& row : rows) {
        // A mismatch does not stop the loop, so the trace tells which row a failure belongs to.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.readWrite(Json::parse(row.input)).dump(), row.written);
    }
}

// An error deep inside a section leaves the outermost fromJson as an exception, so a caller gets
// no half-read template.
TEST_F(JobTemplateTest, WrongKindsAbortTheWholeTemplate) {
    // There is no conversion between kinds: the text "3" is not an integer, 1.5 is not one either,
    // and "true" or 1 is not a flag. A number inside calling_windows throws, whereas one inside
    // the variables or server selections would be skipped. For those two lists it is a wrong
    // container, or a wrong field inside an object, that fails.
    const std::vector<std::string> typeErrors = {
        R"({"name":5})",
        R"({"target_schema":[]})",
        R"({"mission_template":"m"})",
        R"({"mission_template":{"questions":["q"]}})",
        R"({"mission_template":{"dynamic_info_keys":[1]}})",
        R"({"constraints_template":{"max_duration_seconds":1.5}})",
        R"({"constraints_template":{"verification_required":{"security_questions":"yes"}}})",
        R"({"post_call_actions_template":{"create_calendar_event":{"use_collected_datetime":true}}})",
        R"({"ChainConfig":{"max_attempts_before_failure":"3"}})",
        R"({"scheduling_defaults":{"calling_windows":[3]}})",
        R"({"is_system":"true"})",
        R"({"tags":"a"})",
        R"({"mcp_server_selections":{}})",
        R"({"variables":[{"key":"k","optional":"no"}]})",
        R"({"target_schema":{"fields":[{"required":1}]}})",
    };
    for (const std::string& text : typeErrors) {
        EXPECT_THROW(read(text), JsonTypeError) << text;
    }
    // The value is of an accepted kind, text, but cannot be read as a time, hence a different
    // exception from the rows above.
    EXPECT_THROW(read(R"({"created_at":"someday"})"), FormatException);
    EXPECT_THROW(read(R"({"updated_at":"someday"})"), FormatException);
}

TEST_F(JobTemplateTest, ReadingDefaultsTimesAndVariables) {
    // No key is required: an empty object gives an empty id, a creation time from the clock and
    // absent optional fields.
    const JobTemplate empty = read("{}");
    EXPECT_EQ(empty.templateId, QString());
    EXPECT_FALSE(empty.isSystem);
    EXPECT_EQ(empty.createdAt, clock.now());
    EXPECT_FALSE(empty.updatedAt);
    EXPECT_FALSE(empty.name);

    // Zero is a real time, the start of 1970, and must not be taken for a missing value. The next
    // check uses 86400 seconds, 24 times 3600, which is exactly one day later, under the fallback
    // key.
    EXPECT_EQ(read(R"({"created_at":0})").createdAt, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(read(R"({"CreatedAt":86400})").createdAt, QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    // A boolean counts as no time at all instead of an error: updatedAt stays absent and createdAt
    // falls back to the clock.
    EXPECT_FALSE(read(R"({"updated_at":true})").updatedAt);
    EXPECT_EQ(read(R"({"created_at":false})").createdAt, clock.now());

    // The number under the unknown section's "text" would be a wrong kind if it were looked at;
    // the read succeeds because keys without a table row are not examined.
    const JobTemplate unknownSection = read(
        R"({"name":"n","voicemail_template":{"text":5},"mission_template":{"objective":"o","extra":[1]}})");
    EXPECT_EQ(unknownSection.toJson().dump(), R"({"name":"n","mission_template":{"objective":"o"}})")
        << "keys outside the tables are ignored; the known sections are kept";

    // Of the four variables, the number is skipped and the blank key dropped, which leaves "name"
    // and "who". The capitalised variable and selection lists must add nothing, while "AIModel" is
    // an accepted fallback.
    const JobTemplate t = read(R"({"variables":[5,{"key":"   "},{"key":" name ","label":"  ","source":" "},
        {"key":"who","label":" Your name ","source":"profile","optional":true,"example":"Ann"}],
        "Variables":[{"key":"camel"}],"McpServerSelections":[{"server_id":"x"}],
        "mcp_server_selections":[1,{"server_id":"s","enabled_tool_names":"all"}],
        "AIModel":"m","ai_voice":"","tags":[]})");
    // ASSERT stops the test on a wrong size, because the lines below index into the vector.
    ASSERT_EQ(t.variables.size(), 2u);
    EXPECT_EQ(t.variables[0].key, QStringLiteral("name"));
    EXPECT_FALSE(t.variables[0].label);
    // The source was a single space, which is trimmed to nothing and replaced by the default.
    EXPECT_EQ(t.variables[0].source, QStringLiteral("job"));
    EXPECT_FALSE(t.variables[0].optional);
    EXPECT_EQ(t.variables[1].label, QStringLiteral("Your name"));
    EXPECT_EQ(t.variables[1].source, QStringLiteral("profile"));
    EXPECT_TRUE(t.variables[1].optional);
    ASSERT_EQ(t.mcpServerSelections.size(), 1u);
    EXPECT_EQ(t.mcpServerSelections[0].serverId, QStringLiteral("s"));
    EXPECT_EQ(t.aiModel, QStringLiteral("m"));
    // An empty tag array is read as a present but empty list, not as absent; the difference is
    // lost on writing, where both give no key.
    EXPECT_EQ(t.tags, QStringList{});
    EXPECT_EQ(t.variable(QStringLiteral("who"))->example, QStringLiteral("Ann"));
    // The lookup is case-sensitive, so "Who" does not find "who".
    EXPECT_FALSE(t.variable(QStringLiteral("Who")));
}

TEST_F(JobTemplateTest, CreateAndUpdateBodies) {
    // Fills the fields that are read but not sent back: id, system flag, usage count, both times
    // and variables. The empty tags go unwritten as well, so the name is all that remains in the
    // create body.
    const JobTemplate bare = read(R"({"template_id":"t1","name":"N","is_system":true,"usage_count":4,
        "created_at":1,"updated_at":2,"tags":[],"variables":[{"key":"k"}]})");
    EXPECT_EQ(bare.toJson().dump(), R"({"name":"N"})");
    // The empty strings and the empty array tell the service to clear these choices, which leaving
    // the keys out would not express.
    EXPECT_EQ(bare.toUpdateJson().dump(),
              R"({"name":"N","ai_model":"","ai_voice":"","mcp_server_selections":[]})");

    // The sections are given roughly in reverse, so the expected order can come only from the
    // field table. The AI model is left out on purpose, to make the create and update bodies
    // differ.
    const JobTemplate full = read(R"({"mcp_server_selections":[{"server_id":"s","alias_prefix":"a"}],
        "ai_voice":"v","tags":["x"],"chain_config":{"type":"single"},
        "post_call_actions_template":{"trigger_webhook":{"url":"u"}},"scheduling_defaults":{},
        "constraints_template":{"do_not_share":["p"]},"success_criteria_template":{"primary":"p"},
        "mission_template":{"objective":"o"},"target_schema":{"allow_multiple":true},"category":"hr",
        "icon":"bell","description":"d","name":"n"})");
    // An unfinished object that ends in a comma, shared by both expectations; each one adds its
    // own tail and closing brace. The empty scheduling defaults are kept as {} because a section
    // that is present is written even when it holds nothing.
    const std::string body =
        R"({"name":"n","description":"d","icon":"bell","category":"hr","target_schema":{"allow_multiple":true},)"
        R"("mission_template":{"objective":"o"},"success_criteria_template":{"primary":"p"},)"
        R"("constraints_template":{"do_not_share":["p"]},"scheduling_defaults":{},)"
        R"("post_call_actions_template":{"trigger_webhook":{"url":"u"}},"chain_config":{"type":"single"},)"
        R"("tags":["x"],)";
    EXPECT_EQ(full.toJson().dump(),
              body + R"("ai_voice":"v","mcp_server_selections":[{"server_id":"s","alias_prefix":"a"}]})");
    // The create body has a voice but no model. Appending the model to it without first removing
    // the voice would put "ai_model" after "ai_voice"; the update body must have it before.
    EXPECT_EQ(
        full.toUpdateJson().dump(),
        body +
            R"("ai_model":"","ai_voice":"v","mcp_server_selections":[{"server_id":"s","alias_prefix":"a"}]})")
        << "the three always-sent keys keep their order";

    const JobTemplate copy = full.copyWith(QStringLiteral("Copy"));
    EXPECT_EQ(copy.name, QStringLiteral("Copy"));
    // Copied from the template that was read with is_system true, so this shows the flag being
    // reset while the id, usage count and variables carry over.
    const JobTemplate system = bare.copyWith(QStringLiteral("Mine"));
    EXPECT_FALSE(system.isSystem);
    EXPECT_EQ(system.templateId, QStringLiteral("t1"));
    EXPECT_EQ(system.usageCount, 4);
    EXPECT_EQ(system.variables, bare.variables);
}

// One schema is changed step by step, so a check depends on the values set before it.
TEST_F(JobTemplateTest, RecipientLimits) {
    // With allowMultiple absent the limit is one recipient, whatever the maximum is.
    EXPECT_EQ(TargetSchema{}.mostRecipients(), 1);
    TargetSchema many;
    many.allowMultiple = true;
    EXPECT_EQ(many.mostRecipients(), 50);
    EXPECT_EQ(many.fewestRecipients(), 1);
    // Above the range: 500 is cut to 50.
    many.maxTargets = 500;
    EXPECT_EQ(many.mostRecipients(), 50);
    // Below the range: an explicit 0 is raised to 1 and is not treated as absent, which would have
    // given 50.
    many.maxTargets = 0;
    EXPECT_EQ(many.mostRecipients(), 1);
    // Inside the range both limits are returned as set, 7 at most and 2 at least.
    many.maxTargets = 7;
    many.minTargets = 2;
    EXPECT_EQ(many.mostRecipients(), 7);
    EXPECT_EQ(many.fewestRecipients(), 2);
}

} // namespace
} // namespace velquin::jobs
