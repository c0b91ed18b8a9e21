#include "features/inbound_agents/inbound_agent.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

InboundAgent read(const char* text) {
    return InboundAgent::fromJson(Json::parse(text));
}

TEST(InboundAgentReadTest, KeyPreferenceAndCoercion) {
    const InboundAgent a = read(R"({"AgentId":"A","agent_id":"b","ai_model":"m1","Model":"m2",
        "UsageCount":3.9,"DIDPhoneE164":null,"did_phone_e164":"+15550001","created_at":86400,
        "BusinessHours":{"day":"mon"},"business_hours":[{"day":"tue"}]})");
    EXPECT_EQ(a.agentId, "A");
    EXPECT_EQ(a.aiModel, "m1");
    EXPECT_EQ(a.usageCount, 3);
    EXPECT_EQ(a.didPhoneE164, "+15550001");
    EXPECT_EQ(a.createdAt, QDateTime::fromMSecsSinceEpoch(86400LL * 1000, Qt::UTC));
    // A non-list under the first key does not fall back to the second.
    EXPECT_TRUE(a.businessHours.empty());
    EXPECT_FALSE(a.lastUsedAt.has_value());

    EXPECT_EQ(read(R"({"UsageCount":null,"usage_count":7,"Model":"m2"})").usageCount, 7);
    EXPECT_EQ(read(R"({"Model":"m2"})").aiModel, "m2");
    EXPECT_EQ(read(R"({"UsageCount":-2.7})").usageCount, -2);
}

TEST(InboundAgentReadTest, MissingTimesAreTheMomentOfReading) {
    const QDateTime before = QDateTime::currentDateTime();
    const InboundAgent a = read("{}");
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(a.createdAt, before);
    EXPECT_LE(a.createdAt, after);
    EXPECT_EQ(read(R"({"last_used_at":"2026-03-01T10:00:00Z"})").lastUsedAt,
              QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
}

TEST(InboundAgentReadTest, LenientTopLevelStrictNestedLists) {
    const InboundAgent a =
        read(R"({"business_hours":[{"day":"mon"},5],"BusinessProfile":"shop","business_profile":{"name":"x"},
                 "calendar_bindings":{},"service_catalog":[{"name":"cut","working_hours":null}]})");
    ASSERT_EQ(a.businessHours.size(), 1u);
    EXPECT_EQ(a.businessHours[0].day, "mon");
    EXPECT_FALSE(a.businessProfile.has_value());
    ASSERT_TRUE(a.calendarBindings.has_value());
    EXPECT_EQ(a.calendarBindings->slotDurationMinutes, 30);
    ASSERT_EQ(a.serviceCatalog.size(), 1u);
    EXPECT_TRUE(a.serviceCatalog[0].workingHours.empty());
}

TEST(InboundAgentReadTest, WrongKindsFailTheWholeRead) {
    const char* const cases[] = {
        R"({"Greeting":5})",
        R"({"Enabled":"yes"})",
        R"({"business_hours":[{"day":{}}]})",
        R"({"service_catalog":[{"name":"x","working_hours":[{"day":"mon"},5]}]})",
        R"({"employees":[{"working_hours":{}}]})",
        R"({"tool_selection":{"mcp":"all"}})",
        R"({"routing":{"ai_caller_phones":[1]}})",
        R"({"CreatedAt":"yesterday"})",
        R"({"UsageCount":"3"})",
        "[]",
    };
    for (const char* text : cases) {
        EXPECT_THROW(read(text), JsonTypeError) << text;
    }
}

TEST(InboundAgentWriteTest, UpdateBodyOrderAndOmissions) {
    InboundAgent a;
    a.agentId = "a1";
    a.userId = "u1";
    a.usageCount = 4;
    EXPECT_EQ(a.toUpdateText(), R"({"did_phone_e164":"","enabled":false})");

    a.didPhoneE164 = "+15550001";
    a.enabled = true;
    a.templateId = "";
    a.recordCalls = false;
    a.greeting = "Hi";
    a.businessProfile = BusinessProfile{};
    a.escalationRules = EscalationRules{};
    a.businessHours = {{"mon", "", "", false}, {"sun", "", "", true}};
    a.calendarBindings = CalendarBindings{};
    a.routing = InboundAgentRouting{};
    a.routing->mode = "listed_callers_ai";
    a.mcpServerSelections = {MCPServerSelection{"s1", {}, {}, {}}};
    EXPECT_EQ(a.toUpdateText(),
              R"({"did_phone_e164":"+15550001","enabled":true,"business_profile":{},)"
              R"("business_hours":[{"day":"mon"},{"day":"sun","closed":true}],"greeting":"Hi",)"
              R"("escalation_rules":{},"mcp_server_selections":[{"server_id":"s1"}],)"
              R"("routing":{"mode":"listed_callers_ai","ai_caller_phones":[]},)"
              R"("calendar_bindings":{"slot_duration_minutes":30},"record_calls":false})");

    a.routing->mode = "always_ai";
    a.routing->aiCallerPhones = {"+15550002"};
    EXPECT_EQ(a.routing->toJson().dump(), R"({"mode":"always_ai"})");
}

TEST(InboundAgentWriteTest, ReadThenWriteKeepsTheSubRecords) {
    const InboundAgent a = read(R"({"agent_id":"a","did_phone_e164":"+1555","enabled":true,
        "employees":[{"employee_id":"e1","buffer_before_minutes":10.5,"active":true,
                      "working_hours":[{"day":"mon","open":"09:00","close":"17:00"}]}],
        "outcome_wiring":{"notify_owner_sms":true,"webhook":"https://x.test/h","webhook_secret":"s"},
        "tool_selection":{"built_in":["take_message"],"mcp":[{"server_id":"m","enabled_tool_names":["*"]}]}})");
    EXPECT_EQ(
        a.toUpdateText(),
        R"({"did_phone_e164":"+1555","enabled":true,"employees":[{"employee_id":"e1",)"
        R"("working_hours":[{"day":"mon","open":"09:00","close":"17:00"}],"buffer_before_minutes":10,)"
        R"("active":true}],"tool_selection":{"built_in":["take_message"],)"
        R"("mcp":[{"server_id":"m","enabled_tool_names":["*"]}]},)"
        R"("outcome_wiring":{"notify_owner_sms":true,"webhook":"https://x.test/h","webhook_secret":"s"}})");
}

TEST(InboundAgentCopyTest, CopyingNeverClears) {
    InboundAgent a;
    a.agentId = "a";
    a.templateId = "t";
    a.recordCalls = true;
    a.routing = InboundAgentRouting{};
    const InboundAgent b = a.copyWith({.enabled = true, .greeting = QString("Hello")});
    EXPECT_TRUE(b.enabled);
    EXPECT_EQ(b.greeting, "Hello");
    EXPECT_EQ(b.templateId, a.templateId);
    EXPECT_EQ(b.recordCalls, a.recordCalls);
    EXPECT_TRUE(b.routing.has_value());
    EXPECT_EQ(a.copyWith({}), a);

    OutcomeWiring w;
    w.notifyOwnerSms = true;
    EXPECT_TRUE(w.copyWith({.webhook = QString("x")}).notifyOwnerSms);
    CalendarBindings cal;
    cal.autoCreate = true;
    EXPECT_TRUE(cal.copyWith({.provider = QString("google")}).autoCreate);
    BusinessProfile p{"n", "t", "a", "z", "e@x", "w"};
    const BusinessProfile q = p.copyWith({.name = QString("m")});
    EXPECT_EQ(q.name, "m");
    EXPECT_EQ(q.email, "e@x");
    EXPECT_EQ(q.website, "w");
}

} // namespace
} // namespace velquin
