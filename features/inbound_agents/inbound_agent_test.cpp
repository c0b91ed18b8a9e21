/*
 * Pins how a receptionist record is read from JSON, written as an update body and copied with
 * changes. The read tests cover the two spellings of a key, number and time coercion, and which
 * wrong kinds are skipped, emptied or thrown as JsonTypeError. The write tests compare exact text,
 * so key order and omitted fields are part of what they fix. The copy tests show that a field not
 * named in the change keeps its value. None of them needs a service or a window.
 */
#include "features/inbound_agents/inbound_agent.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The text must be valid JSON: a syntax error would be thrown by Json::parse before fromJson is
// reached, and not as a JsonTypeError.
InboundAgent read(const char* text) {
    return InboundAgent::fromJson(Json::parse(text));
}

TEST(InboundAgentReadTest, KeyPreferenceAndCoercion) {
    // Which spelling wins differs by field: AgentId beats agent_id, but ai_model beats Model. A
    // null under the first key counts as absent, so the number comes from did_phone_e164.
    const InboundAgent a = read(R"({"AgentId":"A","agent_id":"b","ai_model":"m1","Model":"m2",
        "UsageCount":3.9,"DIDPhoneE164":null,"did_phone_e164":"+15550001","created_at":86400,
        "BusinessHours":{"day":"mon"},"business_hours":[{"day":"tue"}]})");
    EXPECT_EQ(a.agentId, "A");
    EXPECT_EQ(a.aiModel, "m1");
    EXPECT_EQ(a.usageCount, 3);
    EXPECT_EQ(a.didPhoneE164, "+15550001");
    // A numeric time is in seconds: 86400 is exactly one day after the epoch, in UTC.
    EXPECT_EQ(a.createdAt, QDateTime::fromMSecsSinceEpoch(86400LL * 1000, Qt::UTC));
    // A non-list under the first key does not fall back to the second.
    EXPECT_TRUE(a.businessHours.empty());
    // A missing last use stays unset, unlike the creation time, which falls back to the present.
    EXPECT_FALSE(a.lastUsedAt.has_value());

    EXPECT_EQ(read(R"({"UsageCount":null,"usage_count":7,"Model":"m2"})").usageCount, 7);
    EXPECT_EQ(read(R"({"Model":"m2"})").aiModel, "m2");
    // Fractions are cut toward zero, so -2.7 gives -2 and not -3, just as 3.9 gave 3 above.
    EXPECT_EQ(read(R"({"UsageCount":-2.7})").usageCount, -2);
}

TEST(InboundAgentReadTest, MissingTimesAreTheMomentOfReading) {
    // The moment of reading cannot be known exactly, so it is bracketed by a clock reading on each
    // side.
    const QDateTime before = QDateTime::currentDateTime();
    const InboundAgent a = read("{}");
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_GE(a.createdAt, before);
    EXPECT_LE(a.createdAt, after);
    EXPECT_EQ(read(R"({"last_used_at":"2026-03-01T10:00:00Z"})").lastUsedAt,
              QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
}

TEST(InboundAgentReadTest, LenientTopLevelStrictNestedLists) {
    // Each field here is odd in a way that the reader tolerates: a number among the opening hours,
    // a text where a profile belongs, an empty calendar record and a null list inside a service.
    const InboundAgent a =
        read(R"({"business_hours":[{"day":"mon"},5],"BusinessProfile":"shop","business_profile":{"name":"x"},
                 "calendar_bindings":{},"service_catalog":[{"name":"cut","working_hours":null}]})");
    // The stray 5 is dropped and the entry beside it is kept.
    ASSERT_EQ(a.businessHours.size(), 1u);
    EXPECT_EQ(a.businessHours[0].day, "mon");
    // The text under the first key settles the field as empty; the valid profile under the second
    // key is not tried.
    EXPECT_FALSE(a.businessProfile.has_value());
    ASSERT_TRUE(a.calendarBindings.has_value());
    // An empty record still counts as present and brings its default slot of 30 minutes.
    EXPECT_EQ(a.calendarBindings->slotDurationMinutes, 30);
    ASSERT_EQ(a.serviceCatalog.size(), 1u);
    // A null nested list reads as empty, whereas a nested list holding a wrong element fails the
    // read, as the next test shows.
    EXPECT_TRUE(a.serviceCatalog[0].workingHours.empty());
}

// One wrong value rejects the whole record rather than just its field. The number 5 that was
// dropped from the top-level hours is an error inside a service's working_hours, and the text "3"
// is not turned into a count.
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

// The message names the spelling that is tried first, not the one in the text: a wrong "greeting"
// is reported as Greeting, and a wrong "Model" as ai_model. With several wrong fields the order of
// reading decides, so template_id is reported although it stands last in its text.
TEST(InboundAgentReadTest, AWrongKindNamesTheFirstKeyReadForIt) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"greeting":5})", "Greeting is not a text"},
        {R"({"Model":5})", "ai_model is not a text"},
        {R"({"enabled":"yes"})", "Enabled is not a flag"},
        {R"({"usage_count":"3"})", "UsageCount is not a number"},
        {R"({"created_at":"yesterday"})", "CreatedAt is not an ISO-8601 time"},
        {R"({"business_hours":[{"day":{}}]})", "day is not a text"},
        {R"({"employees":[{"working_hours":{}}]})", "working_hours is not a list"},
        {R"({"tool_selection":{"mcp":[1]}})", "mcp is not a list of objects"},
        {R"({"routing":{"ai_caller_phones":[1]}})", "ai_caller_phones is not a list of texts"},
        {R"({"calendar_bindings":{"slot_duration_minutes":"30"}})", "slot_duration_minutes is not a number"},
        // Of several wrong fields the one read first is named.
        {R"({"record_calls":1,"did_phone_e164":2,"template_id":3})", "TemplateId is not a text"},
        {R"({"enabled":1,"voice":2})", "Enabled is not a flag"},
    };
    for (const auto& c : cases) {
        try {
            (void)read(c.text);
            // Reached only when the read did not throw. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << c.text;
        } catch (const JsonTypeError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST(InboundAgentWriteTest, UpdateBodyOrderAndOmissions) {
    InboundAgent a;
    a.agentId = "a1";
    a.userId = "u1";
    a.usageCount = 4;
    // The number and the flag are written even when empty or false. The ids and the usage count
    // are set above but do not appear in the body.
    EXPECT_EQ(a.toUpdateText(), R"({"did_phone_e164":"","enabled":false})");

    a.didPhoneE164 = "+15550001";
    a.enabled = true;
    // An empty template id is left out as if it had never been set.
    a.templateId = "";
    // A false that was set is sent, while a flag never set is left out, as the first body shows.
    a.recordCalls = false;
    a.greeting = "Hi";
    // A sub-record that is present but empty is written as {}, which differs from leaving its key
    // out.
    a.businessProfile = BusinessProfile{};
    a.escalationRules = EscalationRules{};
    // Empty open and close times are omitted, and closed is written only when true, so "mon"
    // shrinks to its day alone.
    a.businessHours = {{"mon", "", "", false}, {"sun", "", "", true}};
    a.calendarBindings = CalendarBindings{};
    a.routing = InboundAgentRouting{};
    // In this mode the caller list is written even when empty, as [].
    a.routing->mode = "listed_callers_ai";
    a.mcpServerSelections = {MCPServerSelection{"s1", {}, {}, {}}};
    EXPECT_EQ(a.toUpdateText(),
              R"({"did_phone_e164":"+15550001","enabled":true,"business_profile":{},)"
              R"("business_hours":[{"day":"mon"},{"day":"sun","closed":true}],"greeting":"Hi",)"
              R"("escalation_rules":{},"mcp_server_selections":[{"server_id":"s1"}],)"
              R"("routing":{"mode":"listed_callers_ai","ai_caller_phones":[]},)"
              R"("calendar_bindings":{"slot_duration_minutes":30},"record_calls":false})");

    // In another mode the caller list stays out of the body even though it now holds a number.
    a.routing->mode = "always_ai";
    a.routing->aiCallerPhones = {"+15550002"};
    EXPECT_EQ(a.routing->toJson().dump(), R"({"mode":"always_ai"})");
}

TEST(InboundAgentWriteTest, AFullyFilledReceptionistIsSentWholeInTheDocumentedOrder) {
    // Used twice below, under the tool selection and on the record itself, so it appears twice in
    // the expected text.
    const MCPServerSelection crm{"s1", {"*"}, "crm", {{"lookup", "use the phone number"}}};
    InboundAgent a;
    a.agentId = "a1";
    a.userId = "u1";
    a.templateId = "tpl-1";
    a.didPhoneE164 = "+15550001";
    a.enabled = true;
    // These records are filled by position, so reordering the fields of a struct would silently
    // move the values to other keys; with every value distinct, the comparison below would show
    // it.
    a.businessProfile =
        BusinessProfile{"Salon", "hair", "1 Main St", "Europe/Berlin", "hi@salon.test", "https://salon.test"};
    a.businessHours = {{"mon", "09:00", "17:00", false}, {"sun", "", "", true}};
    a.voice = "alloy";
    a.locale = "de-DE";
    a.aiModel = "model-x";
    a.greeting = "Hello, Salon here";
    a.persona = "A friendly front desk";
    a.tone = "warm";
    a.objective = "book appointments";
    a.knowledgeBase = {{"Parking?", "Behind the shop"}};
    // The first inner list is the service's own hours and the last one the ids of its assigned
    // employees; "e1" matches the employee below.
    a.serviceCatalog = {{"Cut", 30, "25 EUR", "wash included", {{"tue", "10:00", "18:00", false}}, {"e1"}}};
    a.employees = {{"e1", "Ann", "cal-1", "Ann's calendar", {{"wed", "08:00", "12:00", false}}, 5, 10, true}};
    a.constraints = InboundConstraints{{"prices"}, {"politics"}, 600};
    a.escalationRules = EscalationRules{{"fire"}, {"+15550009"}, true};
    a.toolSelection = ToolSelection{{"take_message", "end_call"}, {crm}};
    a.mcpServerSelections = {crm};
    a.routing =
        InboundAgentRouting{"listed_callers_ai", "in_hours", 20, {"+15550002"}, {"+15550003"}, {"+15550004"}};
    a.outcomeWiring = OutcomeWiring{true, "+15550005", true, "https://hooks.test/x", "s3"};
    a.calendarBindings = CalendarBindings{
        "google", "primary", "Main", true, {{"thu", "09:00", "13:00", false}}, 45, 5, 10, true};
    // The three times and the usage count are filled only to show that they stay out of the body.
    a.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    a.updatedAt = a.createdAt;
    a.lastUsedAt = a.createdAt;
    a.usageCount = 9;
    a.recordCalls = true;

    // The text itself is compared, not parsed JSON, so a key that moves fails the test even when
    // the values are equal. A closed flag of false is missing from each day, as above.
    EXPECT_EQ(
        a.toUpdateText().toStdString(),
        R"({"did_phone_e164":"+15550001","enabled":true,"template_id":"tpl-1",)"
        R"("business_profile":{"name":"Salon","type":"hair","address":"1 Main St",)"
        R"("timezone":"Europe/Berlin","email":"hi@salon.test","website":"https://salon.test"},)"
        R"("business_hours":[{"day":"mon","open":"09:00","close":"17:00"},{"day":"sun","closed":true}],)"
        R"("voice":"alloy","locale":"de-DE","ai_model":"model-x","greeting":"Hello, Salon here",)"
        R"("persona":"A friendly front desk","tone":"warm","objective":"book appointments",)"
        R"("knowledge_base":[{"question":"Parking?","answer":"Behind the shop"}],)"
        R"("service_catalog":[{"name":"Cut","duration_minutes":30,"price":"25 EUR",)"
        R"("notes":"wash included","working_hours":[{"day":"tue","open":"10:00","close":"18:00"}],)"
        R"("assigned_employee_ids":["e1"]}],)"
        R"("employees":[{"employee_id":"e1","display_name":"Ann","calendar_id":"cal-1",)"
        R"("calendar_name":"Ann's calendar","working_hours":[{"day":"wed","open":"08:00","close":"12:00"}],)"
        R"("buffer_before_minutes":5,"buffer_after_minutes":10,"active":true}],)"
        R"("constraints":{"do_not_share":["prices"],"do_not_discuss":["politics"],)"
        R"("max_duration_seconds":600},)"
        R"("escalation_rules":{"urgent_keywords":["fire"],"vip_numbers":["+15550009"],)"
        R"("escalate_on_request":true},)"
        R"("tool_selection":{"built_in":["take_message","end_call"],"mcp":[{"server_id":"s1",)"
        R"("enabled_tool_names":["*"],"alias_prefix":"crm",)"
        R"("tool_instructions":{"lookup":"use the phone number"}}]},)"
        R"("mcp_server_selections":[{"server_id":"s1","enabled_tool_names":["*"],"alias_prefix":"crm",)"
        R"("tool_instructions":{"lookup":"use the phone number"}}],)"
        R"("routing":{"mode":"listed_callers_ai","answer_window":"in_hours","no_answer_seconds":20,)"
        R"("ai_caller_phones":["+15550002"],"whitelist_phones":["+15550003"],)"
        R"("blacklist_phones":["+15550004"]},)"
        R"("outcome_wiring":{"notify_owner_sms":true,"notify_owner_sms_phone":"+15550005",)"
        R"("create_action_item":true,"webhook":"https://hooks.test/x","webhook_secret":"s3"},)"
        R"("calendar_bindings":{"provider":"google","calendar_id":"primary","calendar_name":"Main",)"
        R"("auto_create":true,"working_hours":[{"day":"thu","open":"09:00","close":"13:00"}],)"
        R"("slot_duration_minutes":45,"buffer_before_minutes":5,"buffer_after_minutes":10,)"
        R"("use_internal_store":true},"record_calls":true})");
}

TEST(InboundAgentWriteTest, ReadThenWriteKeepsTheSubRecords) {
    // The input mixes values that pass through unchanged, such as the "*" among the tool names,
    // with a buffer of 10.5 that comes back as 10.
    const InboundAgent a = read(R"({"agent_id":"a","did_phone_e164":"+1555","enabled":true,
        "employees":[{"employee_id":"e1","buffer_before_minutes":10.5,"active":true,
                      "working_hours":[{"day":"mon","open":"09:00","close":"17:00"}]}],
        "outcome_wiring":{"notify_owner_sms":true,"webhook":"https://x.test/h","webhook_secret":"s"},
        "tool_selection":{"built_in":["take_message"],"mcp":[{"server_id":"m","enabled_tool_names":["*"]}]}})");
    // Fields absent from the input, such as the employee's name, stay absent instead of returning
    // as empty texts. The agent id is read but not written.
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
    // Only the named fields change. A field left out means "keep", so this call cannot be used to
    // unset one; that takes an assignment on the record itself.
    const InboundAgent b = a.copyWith({.enabled = true, .greeting = QString("Hello")});
    EXPECT_TRUE(b.enabled);
    EXPECT_EQ(b.greeting, "Hello");
    EXPECT_EQ(b.templateId, a.templateId);
    EXPECT_EQ(b.recordCalls, a.recordCalls);
    EXPECT_TRUE(b.routing.has_value());
    // An empty change gives an equal record.
    EXPECT_EQ(a.copyWith({}), a);

    OutcomeWiring w;
    w.notifyOwnerSms = true;
    // The flags of a change must be able to stay unset: if they defaulted to false, giving only a
    // webhook would switch the text message off.
    EXPECT_TRUE(w.copyWith({.webhook = QString("x")}).notifyOwnerSms);
    CalendarBindings cal;
    cal.autoCreate = true;
    EXPECT_TRUE(cal.copyWith({.provider = QString("google")}).autoCreate);
    // Six different values, so a copy that mixed up two fields would show.
    BusinessProfile p{"n", "t", "a", "z", "e@x", "w"};
    const BusinessProfile q = p.copyWith({.name = QString("m")});
    EXPECT_EQ(q.name, "m");
    EXPECT_EQ(q.email, "e@x");
    EXPECT_EQ(q.website, "w");
}

} // namespace
} // namespace velquin
