#pragma once

#include "core/widgets/screen_base.h"
#include "features/connected_tools/connected_tools.h"

#include <QMargins>

#include <functional>
#include <optional>

namespace velquin {

class AppListTile;

// The one-line status of a choice: per server its label and state, one
// "Integration removed" for servers the catalogue lacks; without a catalogue
// only the number of servers.
QString integrationToolsStatus(const AppLocalizations& l10n, const std::vector<MCPServerSelection>& choice,
                               const ConnectedToolsCatalog* catalog);
// A server the catalogue lacks, or one whose sign-in expired.
bool integrationToolsNeedAttention(const std::vector<MCPServerSelection>& choice,
                                   const ConnectedToolsCatalog* catalog);
QString integrationToolsSummary(const AppLocalizations& l10n, const std::vector<MCPServerSelection>& choice);

struct IntegrationToolsTileParams {
    std::optional<std::vector<MCPServerSelection>> choice;
    // With no choice yet: a pending line.
    bool checking = false;
    std::function<void()> onTap;
    std::optional<QString> title;
    QMargins padding{16, 12, 16, 12};
};

// The summary row of a tool choice, measured against the live catalogue.
class IntegrationToolsTile : public ScreenBase {
    Q_OBJECT
public:
    explicit IntegrationToolsTile(IntegrationToolsTileParams params, QWidget* parent = nullptr);
    void setChoice(std::optional<std::vector<MCPServerSelection>> choice);
    AppListTile* row() const { return row_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    IntegrationToolsTileParams params_;
    std::optional<ConnectedToolsCatalog> catalog_;
    AppListTile* row_ = nullptr;
};

} // namespace velquin
