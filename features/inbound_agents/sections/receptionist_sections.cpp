/*
 * Ties the twelve section ids to the functions that build their editors, so that a section can be
 * made from its id alone.
 */
#include "features/inbound_agents/sections/receptionist_sections.h"

namespace velquin {

// Only the functions are handed over here; no section exists until one of them is called with an
// editor host, which returns a new section owned by the caller.
void registerReceptionistSections() {
    registerInboundAgentSection(QStringLiteral("business"), makeBusinessSection);
    registerInboundAgentSection(QStringLiteral("persona"), makePersonaSection);
    registerInboundAgentSection(QStringLiteral("hours"), makeHoursSection);
    registerInboundAgentSection(QStringLiteral("routing"), makeRoutingSection);
    registerInboundAgentSection(QStringLiteral("calendar"), makeCalendarSection);
    registerInboundAgentSection(QStringLiteral("employees"), makeStaffSection);
    registerInboundAgentSection(QStringLiteral("services"), makeServicesSection);
    registerInboundAgentSection(QStringLiteral("knowledge"), makeKnowledgeSection);
    registerInboundAgentSection(QStringLiteral("tools"), makeToolsSection);
    registerInboundAgentSection(QStringLiteral("constraints"), makeConstraintsSection);
    registerInboundAgentSection(QStringLiteral("escalation"), makeEscalationSection);
    registerInboundAgentSection(QStringLiteral("outcomes"), makeOutcomesSection);
}

} // namespace velquin
