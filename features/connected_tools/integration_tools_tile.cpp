/*
 * Turns a tool choice into the text of one row and keeps that row current as the catalogue
 * arrives. The free functions do the wording: they clean the choice, look each server up and
 * decide both the status line and whether it deserves the warning colour. The widget holds its
 * parameters and the catalogue while there is one. Catalogue updates, setChoice() and a language
 * change all end in render(), which creates the row once and later hands it fresh parameters.
 */
#include "features/connected_tools/integration_tools_tile.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/app_list_tile.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

QString integrationToolsSummary(const AppLocalizations& l10n, const std::vector<MCPServerSelection>& choice) {
    const int servers = toolChoiceCounts(choice).servers;
    return servers == 0 ? l10n.integrationToolsNone() : l10n.integrationToolsFromCount(servers);
}

QString integrationToolsStatus(const AppLocalizations& l10n, const std::vector<MCPServerSelection>& choice,
                               const ConnectedToolsCatalog* catalog) {
    // Cleaned before anything is counted, so a server with an empty tool list does not appear: a
    // choice of just "h" with no tools reads as none.
    const std::vector<MCPServerSelection> cleaned = cleanToolChoice(choice);
    if (cleaned.empty()) {
        return l10n.integrationToolsNone();
    }
    if (!catalog) {
        return integrationToolsSummary(l10n, cleaned);
    }
    QStringList parts;
    bool removed = false;
    for (const MCPServerSelection& s : cleaned) {
        const ConnectedToolsAccount* account = catalog->account(s.serverId);
        // A missing server has no label to show, so it sets a flag and the loop goes on. For x, h,
        // y with only h known, the line is h's part followed by one "removed" part.
        if (!account) {
            removed = true;
            continue;
        }
        QString state;
        // Tested before the tool names, so an account that needs a new sign-in says so whatever
        // tools are ticked.
        if (account->status == QLatin1String("reconnect")) {
            state = l10n.integrationToolsNeedsReconnect();
        } else if (s.enabledToolNames == QStringList{QStringLiteral("*")}) {
            state = l10n.inboundAgentMcpToolsAllAllowed();
        } else {
            // Counts the saved names without asking the account whether it still offers them: "a"
            // and "gone" read as 2.
            state = l10n.mcpServerToolCount(s.enabledToolNames.size());
        }
        parts << l10n.profileNumbersStatusPair(account->label(), state);
    }
    if (removed) {
        parts << l10n.integrationToolsRemovedIntegration();
    }
    return parts.join(QStringLiteral(", "));
}

bool integrationToolsNeedAttention(const std::vector<MCPServerSelection>& choice,
                                   const ConnectedToolsCatalog* catalog) {
    if (!catalog) {
        // Without a catalogue a server can't be told from a removed one, so a loading tile stays
        // unmarked.
        return false;
    }
    for (const MCPServerSelection& s : cleanToolChoice(choice)) {
        const ConnectedToolsAccount* account = catalog->account(s.serverId);
        if (!account || account->status == QLatin1String("reconnect")) {
            return true;
        }
    }
    return false;
}

IntegrationToolsTile::IntegrationToolsTile(IntegrationToolsTileParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("integrationToolsTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void IntegrationToolsTile::build() {
    watch(connectedToolsCatalogProvider, [this](const AsyncValue<ConnectedToolsCatalog>& v) {
        // Loading or failed: the tile counts servers only and never shows the error.
        catalog_ = v.hasError() ? std::nullopt : v.value;
        render();
    });
    // Draws at once, so the row exists while the request is still under way.
    render();
}

void IntegrationToolsTile::setChoice(std::optional<std::vector<MCPServerSelection>> choice) {
    params_.choice = std::move(choice);
    render();
}

void IntegrationToolsTile::render() {
    const AppLocalizations t = l10n();
    AppListTileParams p;
    p.icon = icon_glyphs::powerSocket;
    p.title = params_.title.value_or(t.inboundAgentMcpToolsTitle());
    // Points into catalog_, so it holds for this call and must not be kept.
    const ConnectedToolsCatalog* catalog = catalog_ ? &*catalog_ : nullptr;
    // A choice wins over checking. With neither, both subtitles stay unset.
    if (params_.choice) {
        p.subtitle = integrationToolsStatus(t, *params_.choice, catalog);
        if (integrationToolsNeedAttention(*params_.choice, catalog)) {
            p.subtitleColor = [](const AppColors& c) { return c.warning; };
        }
    } else if (params_.checking) {
        p.pendingSubtitle = t.workflowChecking();
    }
    p.showChevron = true;
    p.onTap = params_.onTap;
    p.padding = params_.padding;
    // The row is reused, so pointers from row() stay valid. Since p is built anew on each call, an
    // earlier warning colour or pending line does not linger.
    if (row_) {
        row_->setParams(p);
        return;
    }
    row_ = new AppListTile(p);
    row_->setObjectName(QStringLiteral("integrationToolsTile.row"));
    // The row was made without a parent; adding it to the installed layout makes this tile its
    // owner.
    layout()->addWidget(row_);
}

} // namespace velquin
