/*
 * Keeps one process-wide table from section id to the factory that builds its editor, next to the
 * fixed list of ids that may be registered.
 */
#include "features/inbound_agents/inbound_agent_sections.h"

#include <map>

namespace velquin {

namespace {
// Created on first use, so a registration during static initialisation elsewhere still finds a
// constructed map.
std::map<QString, InboundAgentSectionFactory>& factories() {
    static std::map<QString, InboundAgentSectionFactory> entries;
    return entries;
}
} // namespace

const QStringList& inboundAgentSectionIds() {
    static const QStringList ids = {
        QStringLiteral("business"),    QStringLiteral("persona"),    QStringLiteral("hours"),
        QStringLiteral("routing"),     QStringLiteral("calendar"),   QStringLiteral("employees"),
        QStringLiteral("services"),    QStringLiteral("knowledge"),  QStringLiteral("tools"),
        QStringLiteral("constraints"), QStringLiteral("escalation"), QStringLiteral("outcomes"),
    };
    return ids;
}

void registerInboundAgentSection(const QString& id, InboundAgentSectionFactory factory) {
    if (!factory) {
        factories().erase(id);
    } else if (inboundAgentSectionIds().contains(id)) {
        factories()[id] = std::move(factory);
    }
}

// The pointer refers into the map: removing the id leaves it dangling, while registering again
// changes the factory it points to.
const InboundAgentSectionFactory* inboundAgentSectionFactory(const QString& id) {
    const auto it = factories().find(id);
    return it == factories().end() ? nullptr : &it->second;
}

} // namespace velquin
