/*
 * Binds each receptionist path to a function that builds its screen when the route is opened.
 * Screens without arguments are simply created, while the detail and template pages first get
 * their arguments from the path and query of the route state.
 */
#include "features/inbound_agents/inbound_agent_screens.h"

#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"
#include "features/inbound_agents/inbound_agent_templates_screen.h"
#include "features/inbound_agents/inbound_agents_list_screen.h"
#include "features/inbound_agents/mcp_marketplace_screen.h"
#include "features/inbound_agents/recording_opt_outs_screen.h"
#include "features/inbound_agents/sections/receptionist_sections.h"

namespace velquin {

void registerInboundAgentScreens() {
    registerReceptionistSections();
    bindRouteBuilder(QStringLiteral("/inbound-agents"),
                     [](const RouteState&) { return new InboundAgentsListScreen; });
    // This path would also fit the ":id" pattern below, with "recording-optouts" taken as an agent
    // id.
    bindRouteBuilder(QStringLiteral("/inbound-agents/recording-optouts"),
                     [](const RouteState&) { return new RecordingOptOutsScreen; });
    bindRouteBuilder(QStringLiteral("/inbound-agents/:id"), [](const RouteState& state) {
        InboundAgentDetailArgs args;
        args.agentId = state.pathParameter(QStringLiteral("id"));
        args.firstRun = state.queryFlag(QStringLiteral("first_run"));
        args.preview = state.queryFlag(QStringLiteral("preview"));
        // The page being built is the router's newest entry for this location.
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            // The loop goes on after a match, so a later entry overwrites an earlier one: with
            // this location at entries 3 and 7, the page gets 7. Without a match routeEntry keeps
            // its default.
            if (e.state.location == state.location) {
                args.routeEntry = e.id;
            }
        }
        return new InboundAgentDetailScreen(args);
    });
    bindRouteBuilder(QStringLiteral("/inbound-agent-templates"), [](const RouteState& state) {
        InboundAgentTemplatesArgs args;
        args.did = state.queryValue(QStringLiteral("did"));
        args.firstRun = state.queryFlag(QStringLiteral("first_run"));
        args.preview = state.queryFlag(QStringLiteral("preview"));
        return new InboundAgentTemplatesScreen(args);
    });
    bindRouteBuilder(QStringLiteral("/mcp-marketplace"),
                     [](const RouteState&) { return new MCPMarketplaceScreen; });
}

} // namespace velquin
