#pragma once

#include "core/widgets/screen_base.h"
#include "features/inbound_agents/mcp_catalog.h"
#include "features/inbound_agents/mcp_server.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace velquin {

class AppListTile;
class McpScopeSelector;

enum class McpServerAction { edit, refreshTools, signIn, permissions, remove };

// An OAuth server that holds no grant yet.
bool mcpServerNeedsSignIn(const MCPServer& server);
// Refreshing, unreachable, sign-in needed, else the tool count.
QString mcpServerSubtitle(const MCPServer& server, bool refreshing, const AppLocalizations& l10n);
bool mcpServerSubtitleWarns(const MCPServer& server);
// The row menu's entries, in order, by the server's kind.
std::vector<McpServerAction> mcpServerMenuActions(const MCPServer& server);
QString mcpServerActionLabel(McpServerAction action, const MCPServer& server, const AppLocalizations& l10n);

// The browser sign-in of an OAuth server; reports its own failures on context.
QCoro::Task<void> linkMcpOAuth(QWidget* context, ProviderContainer* container, QString serverId);
// Asks which permissions to grant, stores them, then signs in again.
QCoro::Task<void> editServerPermissions(QWidget* context, ProviderContainer* container, MCPServer server);

// The permissions of a connected server: the selector over the catalogue's
// options, starting from what the server holds (or the defaults).
class McpPermissionsSheet : public QWidget {
    Q_OBJECT
public:
    McpPermissionsSheet(std::vector<McpScopeOption> options, const QStringList& current,
                        const AppLocalizations& l10n, QWidget* parent = nullptr);
    const QStringList& scopes() const { return scopes_; }
    McpScopeSelector* selector() const { return selector_; }

private:
    QStringList scopes_;
    McpScopeSelector* selector_ = nullptr;
};

// One connected tool server with its state and actions.
class McpServerTile : public ScreenBase {
    Q_OBJECT
public:
    explicit McpServerTile(MCPServer server, QWidget* parent = nullptr);

    const MCPServer& server() const { return server_; }
    bool isRefreshing() const { return refreshing_; }
    AppListTile* row() const { return row_; }
    QPushButton* reconnectButton() const { return reconnect_; }
    QToolButton* menuButton() const { return menu_; }
    // What the menu offers now.
    std::vector<McpServerAction> menuActions() const { return mcpServerMenuActions(server_); }
    void runAction(McpServerAction action);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void openMenu();
    QCoro::Task<void> refreshTools(TaskScope::Guard guard);

    MCPServer server_;
    bool refreshing_ = false;
    AppListTile* row_ = nullptr;
    QPointer<QPushButton> reconnect_;
    QPointer<QToolButton> menu_;
};

} // namespace velquin
