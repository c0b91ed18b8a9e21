/*
 * Reads receptionist templates from the service's JSON and picks the title and description to show
 * for them. Reading accepts capitalised and snake_case keys, keeps the fields the app uses and
 * checks several others just for their kind, so a malformed template fails when it is read. The
 * display step depends on the owner and id read there: the service's known templates get localized
 * texts, and the rest show what the service sent.
 */
#include "features/inbound_agents/inbound_agent_template.h"

#include "features/inbound_agents/inbound_agent_json.h"
#include "l10n/app_localizations.h"

namespace velquin {

using namespace inbound_json;

namespace {

// Parses a nested record and throws the result away; what counts is the exception from
// T::fromJson, which passes on to the caller. When objOpt finds no record there is nothing to
// check.
template <typename T> void checkRecord(const Json& json, const char* first, const char* second) {
    if (const Json* v = objOpt(json, first, second)) {
        (void)T::fromJson(*v);
    }
}

} // namespace

InboundAgentTemplate InboundAgentTemplate::fromJson(const Json& json) {
    wire::requireObject(json, "receptionist template");
    InboundAgentTemplate t;
    // Both spellings go to pick(), while the error label is the capitalised one whichever key was
    // present.
    t.templateId = text(pick(json, "TemplateId", "template_id"), "TemplateId");
    t.userId = text(pick(json, "UserId", "user_id"), "UserId");
    t.name = text(pick(json, "Name", "name"), "Name");
    t.description = text(pick(json, "Description", "description"), "Description");
    t.icon = text(pick(json, "Icon", "icon"), "Icon");
    t.objective = text(pick(json, "Objective", "objective"), "Objective");
    for (const Json* element : listObj(json, "ServiceCatalog", "service_catalog")) {
        t.serviceCatalog.push_back(ServiceItem::fromJson(*element));
    }
    // Any value under "Tags" but null wins, so a text there means no tags.
    if (const auto it = json.find("Tags"); it != json.end() && !it->is_null()) {
        // For example, "Tags":"x" beside "tags":["a"] gives no tags, since the second key is not
        // looked at once this branch is taken.
        t.tags = stringList(&*it, "Tags");
    } else {
        t.tags = stringList(pick(json, "tags"), "tags");
    }

    // Read for their checks only: the service's clone carries them over.
    (void)text(pick(json, "Category", "category"), "Category");
    (void)text(pick(json, "Greeting", "greeting"), "Greeting");
    (void)text(pick(json, "Persona", "persona"), "Persona");
    (void)text(pick(json, "Tone", "tone"), "Tone");
    for (const Json* element : listObj(json, "KnowledgeBase", "knowledge_base")) {
        (void)FAQEntry::fromJson(*element);
    }
    // Nested values are checked too: a routing_defaults object whose mode is the number 1 makes
    // the whole template fail with JsonTypeError.
    checkRecord<InboundConstraints>(json, "ConstraintsTemplate", "constraints_template");
    checkRecord<EscalationRules>(json, "EscalationRulesTemplate", "escalation_rules_template");
    checkRecord<ToolSelection>(json, "ToolSelectionTemplate", "tool_selection_template");
    checkRecord<InboundAgentRouting>(json, "RoutingDefaults", "routing_defaults");
    checkRecord<OutcomeWiring>(json, "OutcomeWiringDefaults", "outcome_wiring_defaults");
    (void)integer(pick(json, "UsageCount", "usage_count"), "UsageCount");
    return t;
}

bool InboundAgentTemplate::isSystem() const {
    // The comparison is exact, so "system" or an empty user id counts as someone's own template.
    return userId == QLatin1String("SYSTEM");
}

// Both the owner and the id must match. A user's template that carries "sys_inbound_salon_v1"
// keeps its own name, because the ids are compared for system templates only.
std::pair<QString, QString> templateDisplayCopy(const InboundAgentTemplate& t, const AppLocalizations& l) {
    if (t.isSystem()) {
        const QString& id = t.templateId;
        if (id == QLatin1String("sys_inbound_information_v1"))
            return {l.inboundAgentPresetInformationTitle(), l.inboundAgentPresetInformationDescription()};
        if (id == QLatin1String("sys_inbound_generic_v1"))
            return {l.inboundAgentPresetMessageTitle(), l.inboundAgentPresetMessageDescription()};
        if (id == QLatin1String("sys_inbound_quote_v1"))
            return {l.inboundAgentPresetQuoteTitle(), l.inboundAgentPresetQuoteDescription()};
        if (id == QLatin1String("sys_inbound_services_v1"))
            return {l.inboundAgentPresetServiceTitle(), l.inboundAgentPresetServiceDescription()};
        if (id == QLatin1String("sys_inbound_maintenance_v1"))
            return {l.inboundAgentPresetMaintenanceTitle(), l.inboundAgentPresetMaintenanceDescription()};
        if (id == QLatin1String("sys_inbound_salon_v1"))
            return {l.inboundAgentPresetSalonTitle(), l.inboundAgentPresetSalonDescription()};
        // The version is part of the id: "sys_inbound_restaurant_v1" matches no case here and
        // falls through to the template's own texts.
        if (id == QLatin1String("sys_inbound_restaurant_v2"))
            return {l.inboundAgentPresetRestaurantLinkTitle(),
                    l.inboundAgentPresetRestaurantLinkDescription()};
        if (id == QLatin1String("sys_inbound_medical_v1"))
            return {l.inboundAgentPresetMedicalTitle(), l.inboundAgentPresetMedicalDescription()};
        if (id == QLatin1String("sys_inbound_trades_v1"))
            return {l.inboundAgentPresetTradesTitle(), l.inboundAgentPresetTradesDescription()};
        if (id == QLatin1String("sys_inbound_real_estate_v1"))
            return {l.inboundAgentPresetRealEstateTitle(), l.inboundAgentPresetRealEstateDescription()};
        if (id == QLatin1String("sys_inbound_after_hours_v1"))
            return {l.inboundAgentPresetAfterHoursTitle(), l.inboundAgentPresetAfterHoursDescription()};
        if (id == QLatin1String("sys_inbound_screener_v1"))
            return {l.inboundAgentPresetScreenerTitle(), l.inboundAgentPresetScreenerDescription()};
    }
    // Also reached by system templates with an id not listed above, so a new one is shown with the
    // service's wording. The description may be empty, and callers check for that.
    return {t.name, t.description};
}

} // namespace velquin
