#pragma once

#include "features/inbound_agents/inbound_agent.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// A number that is only blanks is no number.
bool agentHasNumber(const InboundAgent& agent);
QString agentRoutingLabel(const InboundAgent& agent, const AppLocalizations& l10n);
QString agentRowTitle(const InboundAgent& agent, const AppLocalizations& l10n);
QString agentRowSubtitle(const InboundAgent& agent, const AppLocalizations& l10n);
// The direction of the first strongly directional letter; none without one.
std::optional<Qt::LayoutDirection> firstStrongDirection(const QString& text);

// The editor's location for an agent id (one path segment).
QString agentLocation(const QString& agentId);

} // namespace velquin
