#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent_template.h"

#include <QPointer>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppListTile;

struct InboundAgentTemplatesArgs {
    std::optional<QString> did;
    bool firstRun = false;
    bool preview = false;
};

// What the clone sheet gives back: the chosen number ("" for later) and the trimmed business name.
struct CloneSheetResult {
    QString did;
    QString businessName;
};

// The first group: the service's templates tagged for common requests.
bool isCommonRequestTemplate(const InboundAgentTemplate& t);
// One service line of the clone sheet: name, duration and price, present parts joined.
QString templateServiceLine(const ServiceItem& item, const AppLocalizations& l10n);
// The editor's location for a new receptionist, carrying the first-run or preview flag.
QString clonedAgentRoute(const QString& agentId, bool firstRun, bool preview);
// Four keys of the receptionist templates have a glyph of their own; the rest are job template icons.
char16_t templateIcon(const QString& iconKey);

// The clone sheet's content; closes its modal with a QVariantMap {"did", "businessName"}.
QWidget* buildCloneSheet(const InboundAgentTemplate& t, const QStringList& offered,
                         const std::optional<QString>& initial, const AppLocalizations& l10n);

// "/inbound-agent-templates": the templates in three groups; a tap asks for
// the number and name, the service clones, and the editor opens in its place.
class InboundAgentTemplatesScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit InboundAgentTemplatesScreen(InboundAgentTemplatesArgs args, QWidget* parent = nullptr);

    QList<AppListTile*> rows() const;
    QWidget* body() const { return body_; }
    void cloneFlow(const InboundAgentTemplate& t);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void retry();
    QCoro::Task<void> openSetup();

    InboundAgentTemplatesArgs args_;
    AsyncValue<std::vector<InboundAgentTemplate>> templates_;
    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<QWidget> body_;
};

} // namespace velquin
