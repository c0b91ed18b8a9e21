#pragma once

#include "features/inbound_agents/inbound_agent_sections.h"

#include "features/connected_tools/connected_tools_picker_screen.h"

#include <functional>
#include <memory>

namespace velquin {

// Installs the twelve section editors of the receptionist editor.
void registerReceptionistSections();

// Opens the connected-tools picker above the editor (the page that hosts it
// is installed by whoever owns its route); without one the tile does nothing.
void setReceptionistToolPickerOpener(std::function<void(ConnectedToolsPickerParams)> open);

std::unique_ptr<InboundAgentSection> makeBusinessSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makePersonaSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeHoursSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeRoutingSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeCalendarSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeStaffSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeServicesSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeKnowledgeSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeToolsSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeConstraintsSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeEscalationSection(InboundAgentEditorHost& host);
std::unique_ptr<InboundAgentSection> makeOutcomesSection(InboundAgentEditorHost& host);

} // namespace velquin
