#include "features/inbound_agents/inbound_agent.h"

#include "features/inbound_agents/inbound_agent_json.h"

namespace velquin {

using namespace inbound_json;
using wire::copyFields;
using wire::field;
using wire::readFields;
using wire::writeFields;

namespace {

template <typename T> void take(const std::optional<T>& change, T& field) {
    if (change) {
        field = *change;
    }
}

template <typename T> void take(const std::optional<T>& change, std::optional<T>& field) {
    if (change) {
        field = *change;
    }
}

void putText(OrderedJson& out, const char* key, const QString& value) {
    if (!value.isEmpty()) {
        out[key] = sstr(value);
    }
}

template <typename T> OrderedJson records(const std::vector<T>& items) {
    return arrayOf(items, [](const T& item) { return item.toJson(); });
}

template <typename T> void putRecords(OrderedJson& out, const char* key, const std::vector<T>& items) {
    if (!items.empty()) {
        out[key] = records(items);
    }
}

template <typename T> std::vector<T> lenientList(const Json& json, const char* first, const char* second) {
    std::vector<T> out;
    for (const Json* element : listObj(json, first, second)) {
        out.push_back(T::fromJson(*element));
    }
    return out;
}

template <typename T> std::optional<T> optRecord(const Json& json, const char* first, const char* second) {
    if (const Json* v = objOpt(json, first, second)) {
        return T::fromJson(*v);
    }
    return std::nullopt;
}

OrderedJson selections(const std::vector<MCPServerSelection>& items) {
    return arrayOf(items, [](const MCPServerSelection& s) { return s.toOrderedJson(); });
}

} // namespace

constexpr std::array kBusinessProfile{
    field<&BusinessProfile::name, kind::Text, &BusinessProfile::Changes::name>("name"),
    field<&BusinessProfile::type, kind::Text, &BusinessProfile::Changes::type>("type"),
    field<&BusinessProfile::address, kind::Text, &BusinessProfile::Changes::address>("address"),
    field<&BusinessProfile::timezone, kind::Text, &BusinessProfile::Changes::timezone>("timezone"),
    field<&BusinessProfile::email, kind::Text>("email"),
    field<&BusinessProfile::website, kind::Text>("website"),
};

BusinessProfile BusinessProfile::fromJson(const Json& json) {
    return readFields(kBusinessProfile, json);
}

OrderedJson BusinessProfile::toJson() const {
    return writeFields(kBusinessProfile, *this);
}

BusinessProfile BusinessProfile::copyWith(const Changes& c) const {
    return copyFields(kBusinessProfile, *this, c);
}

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

ServiceItem ServiceItem::copyWith(const Changes& c) const {
    return copyFields(kServiceItem, *this, c);
}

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
    if (r.mode == QLatin1String("listed_callers_ai")) {
        out[key] = textArray(r.aiCallerPhones);
    }
}

} // namespace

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

InboundAgentRouting InboundAgentRouting::copyWith(const Changes& c) const {
    return copyFields(kInboundAgentRouting, *this, c);
}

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

InboundAgent InboundAgent::fromJson(const Json& json) {
    wire::requireObject(json, "receptionist");
    InboundAgent a;
    a.agentId = text(pick(json, "AgentId", "agent_id"), "AgentId");
    a.userId = text(pick(json, "UserId", "user_id"), "UserId");
    a.templateId = optText(pick(json, "TemplateId", "template_id"), "TemplateId");
    a.didPhoneE164 = text(pick(json, "DIDPhoneE164", "did_phone_e164"), "DIDPhoneE164");
    a.enabled = flag(pick(json, "Enabled", "enabled"), "Enabled");
    a.businessProfile = optRecord<BusinessProfile>(json, "BusinessProfile", "business_profile");
    a.businessHours = lenientList<DayHours>(json, "BusinessHours", "business_hours");
    a.voice = text(pick(json, "Voice", "voice"), "Voice");
    a.locale = text(pick(json, "Locale", "locale"), "Locale");
    a.aiModel = text(pick(json, "ai_model", "Model"), "ai_model");
    a.greeting = text(pick(json, "Greeting", "greeting"), "Greeting");
    a.persona = text(pick(json, "Persona", "persona"), "Persona");
    a.tone = text(pick(json, "Tone", "tone"), "Tone");
    a.objective = text(pick(json, "Objective", "objective"), "Objective");
    a.knowledgeBase = lenientList<FAQEntry>(json, "KnowledgeBase", "knowledge_base");
    a.serviceCatalog = lenientList<ServiceItem>(json, "ServiceCatalog", "service_catalog");
    a.employees = lenientList<EmployeeBinding>(json, "Employees", "employees");
    a.constraints = optRecord<InboundConstraints>(json, "Constraints", "constraints");
    a.escalationRules = optRecord<EscalationRules>(json, "EscalationRules", "escalation_rules");
    a.toolSelection = optRecord<ToolSelection>(json, "ToolSelection", "tool_selection");
    a.mcpServerSelections =
        lenientList<MCPServerSelection>(json, "MCPServerSelections", "mcp_server_selections");
    a.routing = optRecord<InboundAgentRouting>(json, "Routing", "routing");
    a.outcomeWiring = optRecord<OutcomeWiring>(json, "OutcomeWiring", "outcome_wiring");
    a.calendarBindings = optRecord<CalendarBindings>(json, "CalendarBindings", "calendar_bindings");
    a.createdAt = dateTime(pick(json, "CreatedAt", "created_at"), "CreatedAt");
    a.updatedAt = dateTime(pick(json, "UpdatedAt", "updated_at"), "UpdatedAt");
    a.lastUsedAt = optDateTime(pick(json, "LastUsedAt", "last_used_at"), "LastUsedAt");
    a.usageCount = integer(pick(json, "UsageCount", "usage_count"), "UsageCount");
    a.recordCalls = optFlag(pick(json, "RecordCalls", "record_calls"), "RecordCalls");
    return a;
}

OrderedJson InboundAgent::toUpdateJson() const {
    OrderedJson out{{"did_phone_e164", sstr(didPhoneE164)}, {"enabled", enabled}};
    if (templateId && !templateId->isEmpty()) {
        out["template_id"] = sstr(*templateId);
    }
    if (businessProfile) {
        out["business_profile"] = businessProfile->toJson();
    }
    putRecords(out, "business_hours", businessHours);
    putText(out, "voice", voice);
    putText(out, "locale", locale);
    putText(out, "ai_model", aiModel);
    putText(out, "greeting", greeting);
    putText(out, "persona", persona);
    putText(out, "tone", tone);
    putText(out, "objective", objective);
    putRecords(out, "knowledge_base", knowledgeBase);
    putRecords(out, "service_catalog", serviceCatalog);
    putRecords(out, "employees", employees);
    if (constraints) {
        out["constraints"] = constraints->toJson();
    }
    if (escalationRules) {
        out["escalation_rules"] = escalationRules->toJson();
    }
    if (toolSelection) {
        out["tool_selection"] = toolSelection->toJson();
    }
    if (!mcpServerSelections.empty()) {
        out["mcp_server_selections"] = selections(mcpServerSelections);
    }
    if (routing) {
        out["routing"] = routing->toJson();
    }
    if (outcomeWiring) {
        out["outcome_wiring"] = outcomeWiring->toJson();
    }
    if (calendarBindings) {
        out["calendar_bindings"] = calendarBindings->toJson();
    }
    if (recordCalls) {
        out["record_calls"] = *recordCalls;
    }
    return out;
}

QByteArray InboundAgent::toUpdateText() const {
    return QByteArray::fromStdString(toUpdateJson().dump());
}

InboundAgent InboundAgent::copyWith(const Changes& c) const {
    InboundAgent a = *this;
    take(c.didPhoneE164, a.didPhoneE164);
    take(c.enabled, a.enabled);
    take(c.businessProfile, a.businessProfile);
    take(c.businessHours, a.businessHours);
    take(c.voice, a.voice);
    take(c.locale, a.locale);
    take(c.aiModel, a.aiModel);
    take(c.greeting, a.greeting);
    take(c.persona, a.persona);
    take(c.tone, a.tone);
    take(c.objective, a.objective);
    take(c.knowledgeBase, a.knowledgeBase);
    take(c.serviceCatalog, a.serviceCatalog);
    take(c.employees, a.employees);
    take(c.constraints, a.constraints);
    take(c.escalationRules, a.escalationRules);
    take(c.toolSelection, a.toolSelection);
    take(c.mcpServerSelections, a.mcpServerSelections);
    take(c.routing, a.routing);
    take(c.outcomeWiring, a.outcomeWiring);
    take(c.calendarBindings, a.calendarBindings);
    take(c.recordCalls, a.recordCalls);
    return a;
}

} // namespace velquin
