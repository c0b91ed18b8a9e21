/*
 * Turns the service's JSON into the receptionist record and its parts, and turns them back into
 * JSON. Each type has one constant table whose rows tie a JSON key to a member, to a kind that
 * says how the value is read and written and, where copying may change it, to a member of Changes.
 * fromJson, toJson and copyWith only pass that table to the shared wire helpers, so a key is
 * spelled once for both directions. Parts are nested through the record kinds, which is how the
 * agent's table reaches the tables of its parts.
 */
#include "features/inbound_agents/inbound_agent.h"

#include "features/inbound_agents/inbound_agent_json.h"

namespace velquin {

using namespace inbound_json;
using wire::copyFields;
using wire::field;
using wire::readFields;
using wire::writeFields;

// The third template argument names the member of Changes that can replace the field. email and
// website have none, so copyWith carries them over unchanged. std::array deduces its element type
// from the rows and needs them all to have one type, so field must return the same type whatever
// member it is given. Being constexpr, the table is ready before any code runs.
constexpr std::array kBusinessProfile{
    field<&BusinessProfile::name, kind::Text, &BusinessProfile::Changes::name>("name"),
    field<&BusinessProfile::type, kind::Text, &BusinessProfile::Changes::type>("type"),
    field<&BusinessProfile::address, kind::Text, &BusinessProfile::Changes::address>("address"),
    field<&BusinessProfile::timezone, kind::Text, &BusinessProfile::Changes::timezone>("timezone"),
    field<&BusinessProfile::email, kind::Text>("email"),
    field<&BusinessProfile::website, kind::Text>("website"),
};

// The call names no record type; it follows from the table. A member without a row keeps its
// default after reading and is missing from the written JSON, yet the defaulted operator== still
// compares it, so a new member needs its row here as well as its declaration.
BusinessProfile BusinessProfile::fromJson(const Json& json) {
    return readFields(kBusinessProfile, json);
}

OrderedJson BusinessProfile::toJson() const {
    return writeFields(kBusinessProfile, *this);
}

// Gives a new value and leaves this one as it was. With only c.timezone set, the result has the
// new timezone and the old name, type, address, email and website.
BusinessProfile BusinessProfile::copyWith(const Changes& c) const {
    return copyFields(kBusinessProfile, *this, c);
}

// day has no counterpart in Changes: a copy can get other hours or be closed, but it stays on the
// same day. To move hours to another day, build a new DayHours. day also uses TextAlways where the
// times use Text, and the kind decides how an empty value is written.
constexpr std::array kDayHours{
    field<&DayHours::day, kind::TextAlways>("day"),
    field<&DayHours::open, kind::Text, &DayHours::Changes::open>("open"),
    field<&DayHours::close, kind::Text, &DayHours::Changes::close>("close"),
    field<&DayHours::closed, kind::Flag, &DayHours::Changes::closed>("closed"),
};

DayHours DayHours::fromJson(const Json& json) {
    return readFields(kDayHours, json);
}

OrderedJson DayHours::toJson() const {
    return writeFields(kDayHours, *this);
}

DayHours DayHours::copyWith(const Changes& c) const {
    return copyFields(kDayHours, *this, c);
}

// Both texts use the Always kind, unlike the optional texts in other tables. Changing a row's kind
// changes the JSON that is sent, not just how it is read.
constexpr std::array kFAQEntry{
    field<&FAQEntry::question, kind::TextAlways, &FAQEntry::Changes::question>("question"),
    field<&FAQEntry::answer, kind::TextAlways, &FAQEntry::Changes::answer>("answer"),
};

FAQEntry FAQEntry::fromJson(const Json& json) {
    return readFields(kFAQEntry, json);
}

OrderedJson FAQEntry::toJson() const {
    return writeFields(kFAQEntry, *this);
}

FAQEntry FAQEntry::copyWith(const Changes& c) const {
    return copyFields(kFAQEntry, *this, c);
}

// Working hours nest whole DayHours records, read and written through that type's own functions.
// The lists inside a part use StrictRecords while the agent's own lists use Records, so keep the
// kind when a list moves from one table to another.
constexpr std::array kServiceItem{
    field<&ServiceItem::name, kind::TextAlways, &ServiceItem::Changes::name>("name"),
    field<&ServiceItem::durationMinutes, kind::Count, &ServiceItem::Changes::durationMinutes>(
        "duration_minutes"),
    field<&ServiceItem::price, kind::Text, &ServiceItem::Changes::price>("price"),
    field<&ServiceItem::notes, kind::Text, &ServiceItem::Changes::notes>("notes"),
    field<&ServiceItem::workingHours, kind::StrictRecords<DayHours>, &ServiceItem::Changes::workingHours>(
        "working_hours"),
    field<&ServiceItem::assignedEmployeeIds, kind::Texts, &ServiceItem::Changes::assignedEmployeeIds>(
        "assigned_employee_ids"),
};

ServiceItem ServiceItem::fromJson(const Json& json) {
    return readFields(kServiceItem, json);
}

OrderedJson ServiceItem::toJson() const {
    return writeFields(kServiceItem, *this);
}

// Lists are replaced as a whole. To change one day of workingHours, copy the vector, edit that
// entry and pass the full vector in the change; passing one day alone would drop the others.
ServiceItem ServiceItem::copyWith(const Changes& c) const {
    return copyFields(kServiceItem, *this, c);
}

// All eight members can be changed by copying, including the employeeId that
// ServiceItem::assignedEmployeeIds presumably has to match, so a change of id has to be carried
// into the service items as well.
constexpr std::array kEmployeeBinding{
    field<&EmployeeBinding::employeeId, kind::TextAlways, &EmployeeBinding::Changes::employeeId>(
        "employee_id"),
    field<&EmployeeBinding::displayName, kind::Text, &EmployeeBinding::Changes::displayName>("display_name"),
    field<&EmployeeBinding::calendarId, kind::Text, &EmployeeBinding::Changes::calendarId>("calendar_id"),
    field<&EmployeeBinding::calendarName, kind::Text, &EmployeeBinding::Changes::calendarName>(
        "calendar_name"),
    field<&EmployeeBinding::workingHours, kind::StrictRecords<DayHours>,
          &EmployeeBinding::Changes::workingHours>("working_hours"),
    field<&EmployeeBinding::bufferBeforeMinutes, kind::Count, &EmployeeBinding::Changes::bufferBeforeMinutes>(
        "buffer_before_minutes"),
    field<&EmployeeBinding::bufferAfterMinutes, kind::Count, &EmployeeBinding::Changes::bufferAfterMinutes>(
        "buffer_after_minutes"),
    field<&EmployeeBinding::active, kind::Flag, &EmployeeBinding::Changes::active>("active"),
};

EmployeeBinding EmployeeBinding::fromJson(const Json& json) {
    return readFields(kEmployeeBinding, json);
}

OrderedJson EmployeeBinding::toJson() const {
    return writeFields(kEmployeeBinding, *this);
}

EmployeeBinding EmployeeBinding::copyWith(const Changes& c) const {
    return copyFields(kEmployeeBinding, *this, c);
}

// No row names a Changes member, because this type has no copyWith. An edit makes a whole new
// InboundConstraints and hands it to InboundAgent::copyWith. EscalationRules and ToolSelection
// work the same way.
constexpr std::array kInboundConstraints{
    field<&InboundConstraints::doNotShare, kind::Texts>("do_not_share"),
    field<&InboundConstraints::doNotDiscuss, kind::Texts>("do_not_discuss"),
    field<&InboundConstraints::maxDurationSeconds, kind::Count>("max_duration_seconds"),
};

InboundConstraints InboundConstraints::fromJson(const Json& json) {
    return readFields(kInboundConstraints, json);
}

OrderedJson InboundConstraints::toJson() const {
    return writeFields(kInboundConstraints, *this);
}

constexpr std::array kEscalationRules{
    field<&EscalationRules::urgentKeywords, kind::Texts>("urgent_keywords"),
    field<&EscalationRules::vipNumbers, kind::Texts>("vip_numbers"),
    field<&EscalationRules::escalateOnRequest, kind::Flag>("escalate_on_request"),
};

EscalationRules EscalationRules::fromJson(const Json& json) {
    return readFields(kEscalationRules, json);
}

OrderedJson EscalationRules::toJson() const {
    return writeFields(kEscalationRules, *this);
}

// mcp nests MCPServerSelection records, whose own reader and writer are declared in the core
// models and not here. A change to their keys therefore also changes this part's JSON.
constexpr std::array kToolSelection{
    field<&ToolSelection::builtIn, kind::Texts>("built_in"),
    field<&ToolSelection::mcp, kind::StrictRecords<MCPServerSelection>>("mcp"),
};

ToolSelection ToolSelection::fromJson(const Json& json) {
    return readFields(kToolSelection, json);
}

OrderedJson ToolSelection::toJson() const {
    return writeFields(kToolSelection, *this);
}

namespace {

// The listed-callers mode needs its list even when it is empty; no other mode sends it.
void putAiCallerPhones(OrderedJson& out, const char* key, const InboundAgentRouting& r) {
    // The match is exact, so an empty or differently spelled mode counts as another mode. With
    // "listed_callers_ai" and no phones the key is sent with an empty array; with another mode and
    // two phones it is left out. The phones stay in the struct either way, so setting the mode
    // back through copyWith sends them again.
    if (r.mode == QLatin1String("listed_callers_ai")) {
        out[key] = textArray(r.aiCallerPhones);
    }
}

} // namespace

// The phone list of the AI callers is the one row with a writer of its own, because whether it is
// sent depends on a second field, mode. That function has to be declared above the table, which
// takes its address. Reading and copying the row go the usual way.
constexpr std::array kInboundAgentRouting{
    field<&InboundAgentRouting::mode, kind::Text, &InboundAgentRouting::Changes::mode>("mode"),
    field<&InboundAgentRouting::answerWindow, kind::Text, &InboundAgentRouting::Changes::answerWindow>(
        "answer_window"),
    field<&InboundAgentRouting::noAnswerSeconds, kind::Count, &InboundAgentRouting::Changes::noAnswerSeconds>(
        "no_answer_seconds"),
    field<&InboundAgentRouting::aiCallerPhones, kind::Texts, &InboundAgentRouting::Changes::aiCallerPhones>(
        "ai_caller_phones")
        .writtenBy(&putAiCallerPhones),
    field<&InboundAgentRouting::whitelistPhones, kind::Texts, &InboundAgentRouting::Changes::whitelistPhones>(
        "whitelist_phones"),
    field<&InboundAgentRouting::blacklistPhones, kind::Texts, &InboundAgentRouting::Changes::blacklistPhones>(
        "blacklist_phones"),
};

InboundAgentRouting InboundAgentRouting::fromJson(const Json& json) {
    return readFields(kInboundAgentRouting, json);
}

OrderedJson InboundAgentRouting::toJson() const {
    return writeFields(kInboundAgentRouting, *this);
}

// Changing only the mode keeps all three phone lists and the seconds, even where the new mode does
// not send the AI callers' list.
InboundAgentRouting InboundAgentRouting::copyWith(const Changes& c) const {
    return copyFields(kInboundAgentRouting, *this, c);
}

// notifyOwnerSms has no Changes member, so a copy can replace the phone number but not switch the
// notice on or off. That takes a direct assignment to the member.
constexpr std::array kOutcomeWiring{
    field<&OutcomeWiring::notifyOwnerSms, kind::Flag>("notify_owner_sms"),
    field<&OutcomeWiring::notifyOwnerSMSPhone, kind::Text, &OutcomeWiring::Changes::notifyOwnerSMSPhone>(
        "notify_owner_sms_phone"),
    field<&OutcomeWiring::createActionItem, kind::Flag, &OutcomeWiring::Changes::createActionItem>(
        "create_action_item"),
    field<&OutcomeWiring::webhook, kind::Text, &OutcomeWiring::Changes::webhook>("webhook"),
    field<&OutcomeWiring::webhookSecret, kind::Text, &OutcomeWiring::Changes::webhookSecret>(
        "webhook_secret"),
};

OutcomeWiring OutcomeWiring::fromJson(const Json& json) {
    return readFields(kOutcomeWiring, json);
}

OrderedJson OutcomeWiring::toJson() const {
    return writeFields(kOutcomeWiring, *this);
}

OutcomeWiring OutcomeWiring::copyWith(const Changes& c) const {
    return copyFields(kOutcomeWiring, *this, c);
}

// autoCreate is the one member that copying cannot change; the other eight each name their
// counterpart in Changes.
constexpr std::array kCalendarBindings{
    field<&CalendarBindings::provider, kind::Text, &CalendarBindings::Changes::provider>("provider"),
    field<&CalendarBindings::calendarId, kind::Text, &CalendarBindings::Changes::calendarId>("calendar_id"),
    field<&CalendarBindings::calendarName, kind::Text, &CalendarBindings::Changes::calendarName>(
        "calendar_name"),
    field<&CalendarBindings::autoCreate, kind::Flag>("auto_create"),
    field<&CalendarBindings::workingHours, kind::StrictRecords<DayHours>,
          &CalendarBindings::Changes::workingHours>("working_hours"),
    field<&CalendarBindings::slotDurationMinutes, kind::Count,
          &CalendarBindings::Changes::slotDurationMinutes>("slot_duration_minutes"),
    field<&CalendarBindings::bufferBeforeMinutes, kind::Count,
          &CalendarBindings::Changes::bufferBeforeMinutes>("buffer_before_minutes"),
    field<&CalendarBindings::bufferAfterMinutes, kind::Count, &CalendarBindings::Changes::bufferAfterMinutes>(
        "buffer_after_minutes"),
    field<&CalendarBindings::useInternalStore, kind::Flag, &CalendarBindings::Changes::useInternalStore>(
        "use_internal_store"),
};

CalendarBindings CalendarBindings::fromJson(const Json& json) {
    return readFields(kCalendarBindings, json);
}

OrderedJson CalendarBindings::toJson() const {
    return writeFields(kCalendarBindings, *this);
}

CalendarBindings CalendarBindings::copyWith(const Changes& c) const {
    return copyFields(kCalendarBindings, *this, c);
}

using A = InboundAgent;
using AC = InboundAgent::Changes;

// Read in this order; did_phone_e164 and enabled lead the update body.
constexpr std::array kInboundAgent{
    field<&A::agentId, kind::Text>("agent_id").readFirst("AgentId").readOnly(),
    field<&A::userId, kind::Text>("user_id").readFirst("UserId").readOnly(),
    field<&A::templateId, kind::OptText>("template_id").readFirst("TemplateId"),
    field<&A::didPhoneE164, kind::TextAlways, &AC::didPhoneE164>("did_phone_e164")
        .readFirst("DIDPhoneE164")
        .writtenFirst(),
    field<&A::enabled, kind::FlagAlways, &AC::enabled>("enabled").readFirst("Enabled").writtenFirst(),
    field<&A::businessProfile, kind::Record<BusinessProfile>, &AC::businessProfile>("business_profile")
        .readFirst("BusinessProfile"),
    field<&A::businessHours, kind::Records<DayHours>, &AC::businessHours>("business_hours")
        .readFirst("BusinessHours"),
    field<&A::voice, kind::Text, &AC::voice>("voice").readFirst("Voice"),
    field<&A::locale, kind::Text, &AC::locale>("locale").readFirst("Locale"),
    field<&A::aiModel, kind::Text, &AC::aiModel>("ai_model").orElse("Model"),
    field<&A::greeting, kind::Text, &AC::greeting>("greeting").readFirst("Greeting"),
    field<&A::persona, kind::Text, &AC::persona>("persona").readFirst("Persona"),
    field<&A::tone, kind::Text, &AC::tone>("tone").readFirst("Tone"),
    field<&A::objective, kind::Text, &AC::objective>("objective").readFirst("Objective"),
    field<&A::knowledgeBase, kind::Records<FAQEntry>, &AC::knowledgeBase>("knowledge_base")
        .readFirst("KnowledgeBase"),
    field<&A::serviceCatalog, kind::Records<ServiceItem>, &AC::serviceCatalog>("service_catalog")
        .readFirst("ServiceCatalog"),
    field<&A::employees, kind::Records<EmployeeBinding>, &AC::employees>("employees").readFirst("Employees"),
    field<&A::constraints, kind::Record<InboundConstraints>, &AC::constraints>("constraints")
        .readFirst("Constraints"),
    field<&A::escalationRules, kind::Record<EscalationRules>, &AC::escalationRules>("escalation_rules")
        .readFirst("EscalationRules"),
    field<&A::toolSelection, kind::Record<ToolSelection>, &AC::toolSelection>("tool_selection")
        .readFirst("ToolSelection"),
    field<&A::mcpServerSelections, kind::Records<MCPServerSelection>, &AC::mcpServerSelections>(
        "mcp_server_selections")
        .readFirst("MCPServerSelections"),
    field<&A::routing, kind::Record<InboundAgentRouting>, &AC::routing>("routing").readFirst("Routing"),
    field<&A::outcomeWiring, kind::Record<OutcomeWiring>, &AC::outcomeWiring>("outcome_wiring")
        .readFirst("OutcomeWiring"),
    field<&A::calendarBindings, kind::Record<CalendarBindings>, &AC::calendarBindings>("calendar_bindings")
        .readFirst("CalendarBindings"),
    field<&A::createdAt, kind::Time>("created_at").readFirst("CreatedAt"),
    field<&A::updatedAt, kind::Time>("updated_at").readFirst("UpdatedAt"),
    field<&A::lastUsedAt, kind::OptTime>("last_used_at").readFirst("LastUsedAt"),
    field<&A::usageCount, kind::Count>("usage_count").readFirst("UsageCount").readOnly(),
    field<&A::recordCalls, kind::OptFlag, &AC::recordCalls>("record_calls").readFirst("RecordCalls"),
};

// The object check runs before any field is read, so an array or a null in place of the agent
// stops here. Most keys are tried in PascalCase first: with AgentId "a1" and agent_id "a2" both
// present, "a1" is taken. aiModel goes the other way round, reading ai_model and falling back to
// Model.
InboundAgent InboundAgent::fromJson(const Json& json) {
    wire::requireObject(json, "receptionist");
    return readFields(kInboundAgent, json);
}

// The rows marked readOnly, which are the agent id, the user id and the usage count, are read but
// kept out of the body. The two rows marked writtenFirst come before the rest, so the order of the
// table sets both the reading order and the order of the remaining members.
OrderedJson InboundAgent::toUpdateJson() const {
    return writeFields(kInboundAgent, *this);
}

// dump() without an indent gives the body on one line, with the members in the order
// toUpdateJson() put them.
QByteArray InboundAgent::toUpdateText() const {
    return QByteArray::fromStdString(toUpdateJson().dump());
}

// A part is replaced whole, so to change only the routing mode, copy the routing with its own
// copyWith and pass the result as c.routing. The ids, the template id, the three times and the
// usage count have no counterpart in Changes and carry over as they are.
InboundAgent InboundAgent::copyWith(const Changes& c) const {
    return copyFields(kInboundAgent, *this, c);
}

} // namespace velquin
