/*
 * Works out the texts and the address for one receptionist in the list. Title and subtitle share
 * one test for a usable number and one left-to-right format for it. Where a name, number or known
 * routing mode is missing, a localised text takes its place.
 */
#include "features/inbound_agents/inbound_agent_list_rules.h"

#include "core/theme/directional_runs.h"

#include "core/services/phone_number_service.h"
#include "l10n/app_localizations.h"

#include <QUrl>

namespace velquin {

bool agentHasNumber(const InboundAgent& agent) {
    return !agent.didPhoneE164.trimmed().isEmpty();
}

QString agentRoutingLabel(const InboundAgent& agent, const AppLocalizations& l10n) {
    // Missing routing becomes an empty mode, which matches none of the names below and, like an
    // unknown mode, ends at the "unconfigured" label.
    const QString mode = agent.routing ? agent.routing->mode : QString();
    if (mode == QLatin1String("always_ai")) {
        return l10n.inboundAgentRoutingAlwaysAi();
    }
    if (mode == QLatin1String("listed_callers_ai")) {
        return l10n.inboundAgentRoutingListedCallers();
    }
    if (mode == QLatin1String("time_based")) {
        return l10n.inboundAgentRoutingTimeBased();
    }
    // Two stored modes share one label, so the label cannot be mapped back to a mode.
    if (mode == QLatin1String("ring_first") || mode == QLatin1String("no_answer_fallback")) {
        return l10n.inboundAgentRoutingRingFirst();
    }
    return l10n.inboundAgentRoutingUnconfigured();
}

QString agentRowTitle(const InboundAgent& agent, const AppLocalizations& l10n) {
    // The business name comes first, then the number, then a general title.
    if (agent.businessProfile && !agent.businessProfile->name.isEmpty()) {
        return agent.businessProfile->name;
    }
    if (agentHasNumber(agent)) {
        return PhoneNumberService::formatForDisplayLtr(agent.didPhoneE164);
    }
    return l10n.inboundAgentDetailTitle();
}

QString agentRowSubtitle(const InboundAgent& agent, const AppLocalizations& l10n) {
    if (!agentHasNumber(agent)) {
        return l10n.inboundAgentNoNumberYet();
    }
    return l10n.profileNumbersStatusPair(PhoneNumberService::formatForDisplayLtr(agent.didPhoneE164),
                                         agentRoutingLabel(agent, l10n));
}

std::optional<Qt::LayoutDirection> firstStrongDirection(const QString& text) {
    for (const QChar c : text) {
        if (const auto direction = strongDirection(c)) {
            return direction;
        }
    }
    return std::nullopt;
}

QString agentLocation(const QString& agentId) {
    // The encoding also covers slashes, so "a/b" becomes "a%2Fb" and stays one path segment.
    return QStringLiteral("/inbound-agents/") + QString::fromLatin1(QUrl::toPercentEncoding(agentId));
}

} // namespace velquin
