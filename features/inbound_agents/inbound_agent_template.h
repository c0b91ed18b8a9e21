#pragma once

#include "features/inbound_agents/inbound_agent.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velquin {

class AppLocalizations;

// A starting point for a new receptionist; the service clones it.
struct InboundAgentTemplate {
    QString templateId;
    // "SYSTEM" for the service's own templates.
    QString userId;
    QString name;
    QString description;
    QString icon;
    QString objective;
    std::vector<ServiceItem> serviceCatalog;
    QStringList tags;

    // Throws JsonTypeError for a value of the wrong kind, also under the keys it drops.
    static InboundAgentTemplate fromJson(const Json& json);
    bool isSystem() const;
    bool operator==(const InboundAgentTemplate&) const = default;
};

// Title and description shown for a template: the catalogue's texts for the
// service's known templates, the template's own otherwise.
std::pair<QString, QString> templateDisplayCopy(const InboundAgentTemplate& t, const AppLocalizations& l10n);

} // namespace velquin
