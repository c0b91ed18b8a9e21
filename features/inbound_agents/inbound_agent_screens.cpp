#include "features/inbound_agents/inbound_agent_screens.h"

#include "core/router/route_table.h"
#include "features/inbound_agents/inbound_agents_list_screen.h"

namespace velquin {

void registerInboundAgentScreens() {
    bindRouteBuilder(QStringLiteral("/inbound-agents"),
                     [](const RouteState&) { return new InboundAgentsListScreen; });
}

} // namespace velquin
