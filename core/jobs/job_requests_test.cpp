/*
 * Pins the exact text of the request bodies, key order included, by comparing dump() with
 * literals. Both tests build a small base request, set fields on copies of it and walk a table of
 * request and expected text. They share one start time, so a single instant shows how times are
 * written in the create, update and reschedule bodies. The literals must change together with the
 * order of the writes in toJson.
 */
#include "core/jobs/job_requests.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

const QString kRequestId = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");

// Sets only what the smallest body needs. The job type stays at its default, which is why the
// expected texts say "single", and the fields left empty must not show up as keys.
CreateJobRequest minimalCreate() {
    CreateJobRequest r;
    r.requestId = kRequestId;
    r.targets = {CreateJobTarget{QStringLiteral("+15550001"), std::nullopt, std::nullopt, std::nullopt}};
    r.mission.objective = QStringLiteral("Confirm the delivery");
    r.mission.tone = QStringLiteral("friendly");
    return r;
}

// The fraction tells dropping from rounding: the bodies must say 90, where rounding would give 91.
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(90900, Qt::UTC); // 90.9 s

TEST(JobRequestBodies, CreateBodies) {
    struct Row {
        std::string name;
        CreateJobRequest request;
        std::string written;
    };
    // Fills every field except the confirmation flag, some of them with empty values, so the row
    // shows which empties are sent and which disappear.
    CreateJobRequest full = minimalCreate();
    full.jobType = QStringLiteral("parallel_batch");
    full.templateId = QStringLiteral("tpl");
    // The first target has every key. The second has no name or type but a set, empty variable
    // map, which must appear as {}.
    full.targets = {CreateJobTarget{QStringLiteral("+1"), QStringLiteral("Ann"), QStringLiteral("person"),
                                    VariableMap{{"k", "v"}}},
                    CreateJobTarget{QStringLiteral("+2"), std::nullopt, std::nullopt, VariableMap{}}};
    // A default QString inside the optional still counts as set, so the body holds "context":"".
    full.mission.context = QString();
    full.mission.persona = QStringLiteral("Sam");
    full.mission.questions =
        std::vector<JobQuestion>{{QStringLiteral("q"), std::nullopt, std::nullopt, std::nullopt}};
    // Set but empty, so data_to_collect must be missing from the expected text, as must
    // required_data in the criteria below.
    full.mission.dataToCollect = std::vector<JobDataField>{};
    full.mission.dynamicInfoKeys = QStringList{QStringLiteral("name")};
    full.mission.userInfoToShare = VariableMap{{"company", "Acme"}};
    full.successCriteria =
        JobSuccessCriteriaRequest{QStringLiteral("p"),
                                  QStringList{},
                                  {JobOutcome{QStringLiteral("ok"), std::nullopt, true, std::nullopt}}};
    // The two missing members leave no key behind: only do_not_share and max_duration_seconds are
    // expected.
    full.constraints = JobConstraints{QStringList{QStringLiteral("x")}, std::nullopt, 120, std::nullopt};
    // An empty map here must be sent as {}; the test-call body in the next test drops the same
    // value.
    full.jobVariables = VariableMap{};
    full.startAt = kStart;
    full.callerId = QStringLiteral("+15559999");
    full.aiModel = QStringLiteral("m");
    full.aiVoice = QStringLiteral("v");
    MCPServerSelection tools;
    tools.serverId = QStringLiteral("s1");
    tools.enabledToolNames = {QStringLiteral("*")};
    tools.aliasPrefix = QStringLiteral("crm");
    full.mcpServerSelections = {tools};

    // Has the confirmation but no start time, the case where scheduling holds the flag alone.
    CreateJobRequest noStartConfirmed = minimalCreate().withIgnoreCallingWindow();
    CreateJobRequest started = minimalCreate();
    started.startAt = kStart;

    const std::vector<Row> rows = {
        {"minimal: exactly four keys", minimalCreate(),
         R"({"request_id":"01890a5d-ac96-774b-bcce-b302099a8057","job_type":"single",)"
         R"("targets":[{"phone":"+15550001"}],"mission":{"objective":"Confirm the delivery","tone":"friendly"}})"},
        {"start time in whole seconds", started,
         R"({"request_id":"01890a5d-ac96-774b-bcce-b302099a8057","job_type":"single",)"
         R"("targets":[{"phone":"+15550001"}],"mission":{"objective":"Confirm the delivery","tone":"friendly"},)"
         R"("scheduling":{"start_at":90}})"},
        {"confirmed copy with a start time", started.withIgnoreCallingWindow(),
         R"({"request_id":"01890a5d-ac96-774b-bcce-b302099a8057","job_type":"single",)"
         R"("targets":[{"phone":"+15550001"}],"mission":{"objective":"Confirm the delivery","tone":"friendly"},)"
         R"("scheduling":{"start_at":90,"ignore_calling_window":true}})"},
        {"confirmed without a start time", noStartConfirmed,
         R"({"request_id":"01890a5d-ac96-774b-bcce-b302099a8057","job_type":"single",)"
         R"("targets":[{"phone":"+15550001"}],"mission":{"objective":"Confirm the delivery","tone":"friendly"},)"
         R"("scheduling":{"ignore_calling_window":true}})"},
        {"every field", full,
         R"({"request_id":"01890a5d-ac96-774b-bcce-b302099a8057","job_type":"parallel_batch","template_id":"tpl",)"
         R"("targets":[{"phone":"+1","name":"Ann","type":"person","target_variables":{"k":"v"}},)"
         R"({"phone":"+2","target_variables":{}}],)"
         R"("mission":{"objective":"Confirm the delivery","context":"","tone":"friendly","persona":"Sam",)"
         R"("questions":[{"question":"q"}],"dynamic_info_keys":["name"],"user_info_to_share":{"company":"Acme"}},)"
         R"("success_criteria":{"primary":"p","possible_outcomes":[{"outcome":"ok","is_success":true}]},)"
         R"("constraints":{"do_not_share":["x"],"max_duration_seconds":120},"job_variables":{},)"
         R"("caller_id":"+15559999","ai_model":"m","ai_voice":"v",)"
         R"("mcp_server_selections":[{"server_id":"s1","enabled_tool_names":["*"],"alias_prefix":"crm"}],)"
         R"("scheduling":{"start_at":90}})"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to the failure message, since the long bodies look much alike.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.request.toJson().dump(), row.written);
    }

    const CreateJobRequest confirmed = full.withIgnoreCallingWindow();
    EXPECT_TRUE(confirmed.ignoreCallingWindow);
    // Switching the flag back and comparing whole records proves more than checking fields one by
    // one: a change to any other field covered by operator== would fail too.
    CreateJobRequest back = confirmed;
    back.ignoreCallingWindow = false;
    EXPECT_EQ(back, full) << "the confirmed copy changes nothing else (the request id is kept)";
}

TEST(JobRequestBodies, UpdateRescheduleAndTestCall) {
    UpdateJobRequest update;
    update.mission.objective = QStringLiteral("o");
    update.mission.tone = QStringLiteral("warm");
    // Set but empty, so the mission text below has no questions key.
    update.mission.questions = std::vector<JobQuestion>{};
    const std::string mission = R"("mission":{"objective":"o","tone":"warm"})";

    // The cases branch from the same base and differ in how the start time was treated: untouched,
    // removed or newly set.
    UpdateJobRequest removed = update;
    removed.startTimeRemoved = true;
    UpdateJobRequest moved = update;
    moved.startAt = kStart;
    // The second target has no name, which an update must spell out as null.
    moved.targets = std::vector<UpdateJobTarget>{{QStringLiteral("t1"), QStringLiteral("Ann")},
                                                 {QStringLiteral("t2"), std::nullopt}};
    const std::vector<std::pair<std::string, std::pair<UpdateJobRequest, std::string>>> rows = {
        {"start time untouched", {update, "{" + mission + "}"}},
        {"start time untouched, confirmed: nothing sent",
         {update.withIgnoreCallingWindow(), "{" + mission + "}"}},
        {"start time removed", {removed, "{" + mission + R"(,"scheduling":{}})"}},
        {"start time removed, confirmed",
         {removed.withIgnoreCallingWindow(),
          "{" + mission + R"(,"scheduling":{"ignore_calling_window":true}})"}},
        {"new start and names",
         {moved, "{" + mission +
                     R"(,"scheduling":{"start_at":90},"targets":[{"target_id":"t1","name":"Ann"},)"
                     R"({"target_id":"t2","name":null}]})"}},
        {"new start, confirmed",
         {moved.withIgnoreCallingWindow(),
          "{" + mission +
              R"(,"scheduling":{"start_at":90,"ignore_calling_window":true},"targets":[{"target_id":"t1",)"
              R"("name":"Ann"},{"target_id":"t2","name":null}]})"}},
    };
    // The bool sits in the request, not in the table, so confirmed rows call
    // withIgnoreCallingWindow on the spot and are compared in the same way as the rest.
    for (const auto& [name, row] : rows) {
        EXPECT_EQ(row.first.toJson().dump(), row.second) << name;
    }

    const RescheduleTargetRequest reschedule{kStart};
    EXPECT_EQ(reschedule.toJson().dump(), R"({"scheduled_at":90})");
    EXPECT_EQ(reschedule.withIgnoreCallingWindow().toJson().dump(),
              R"({"scheduled_at":90,"ignore_calling_window":true})");
    // The value is -1.5 s. Dropping the fraction moves toward zero and gives -1, while rounding
    // down would give -2.
    EXPECT_EQ(RescheduleTargetRequest{QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)}.toJson().dump(),
              R"({"scheduled_at":-1})")
        << "the fraction is dropped";

    JobTestCallRequest test;
    test.mission = update.mission;
    test.jobVariables = VariableMap{};
    EXPECT_EQ(test.toJson().dump(), "{" + mission + "}") << "an empty map is left out of a test call";
    test.jobVariables = VariableMap{{"a", "1"}};
    test.callerId = QStringLiteral("+1");
    test.aiVoice = QStringLiteral("v");
    // A set record without content must still appear, as {}. The model text stays empty, so
    // ai_model must be absent although ai_voice is sent.
    test.constraints = JobConstraints{};
    EXPECT_EQ(test.toJson().dump(),
              "{" + mission +
                  R"(,"constraints":{},"job_variables":{"a":"1"},"caller_id":"+1","ai_voice":"v"})");
}

} // namespace
} // namespace velquin::jobs
