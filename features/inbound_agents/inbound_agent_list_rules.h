#pragma once

#include "features/inbound_agents/inbound_agent.h"

#include <QString>

namespace velquin {

class AppLocalizations;

// A number that is only blanks is no number.
bool agentHasNumber(const InboundAgent& agent);
QString agentRoutingLabel(const InboundAgent& agent, const AppLocalizations& l10n);
QString agentRowTitle(const InboundAgent& agent, const AppLocalizations& l10n);
QString agentRowSubtitle(const InboundAgent& agent, const AppLocalizations& l10n);
// The editor's location for an agent id (one path segment).
QString agentLocation(const QString& agentId);

} // namespace velquin
