#include "features/inbound_agents/mcp_server_tile.h"

#include "core/api/api_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/server_kit/integration_authorization.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/popup_placement.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_scope_selector.h"
#include "features/inbound_agents/mcp_secret_field.h"
#include "features/inbound_agents/mcp_server_add_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("mcp_servers_screen");

void showBottom(QWidget* context, const QString& text, bool error = false) {
    if (context) {
        AppNotificationOverlay::show(context, text, {.isError = error, .atBottom = true});
    }
}

void reportFailure(QWidget* context, std::exception_ptr failure) {
    devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
    if (context && context->isVisible()) {
        showBottom(context, getPublicErrorMessage(failure, localizationsOrEnglish(context)), true);
    }
}
} // namespace

bool mcpServerNeedsSignIn(const MCPServer& server) {
    return server.isOAuth() && !server.oauthConnected();
}

QString mcpServerSubtitle(const MCPServer& server, bool refreshing, const AppLocalizations& l10n) {
    if (refreshing) {
        return l10n.mcpServerRefreshingTools();
    }
    if (!server.lastHealthError.isEmpty()) {
        return l10n.mcpServerUnreachable();
    }
    if (mcpServerNeedsSignIn(server)) {
        return l10n.mcpServerOAuthNeedsAuth();
    }
    return l10n.mcpServerToolCount(static_cast<qint64>(server.lastDiscoveredTools.size()));
}

bool mcpServerSubtitleWarns(const MCPServer& server) {
    return !server.lastHealthError.isEmpty() || mcpServerNeedsSignIn(server);
}

std::vector<McpServerAction> mcpServerMenuActions(const MCPServer& server) {
    std::vector<McpServerAction> out{McpServerAction::edit, McpServerAction::refreshTools};
    if (server.isOAuth()) {
        out.push_back(McpServerAction::signIn);
        if (!server.catalogId.isEmpty()) {
            out.push_back(McpServerAction::permissions);
        }
    }
    out.push_back(McpServerAction::remove);
    return out;
}

QString mcpServerActionLabel(McpServerAction action, const MCPServer& server, const AppLocalizations& l10n) {
    switch (action) {
    case McpServerAction::edit:
        return l10n.mcpServerActionEdit();
    case McpServerAction::refreshTools:
        return l10n.mcpServerActionDiscover();
    case McpServerAction::signIn:
        return server.oauthConnected() ? l10n.mcpServerActionReauthorize() : l10n.mcpServerActionAuthorize();
    case McpServerAction::permissions:
        return l10n.mcpServerActionPermissions();
    case McpServerAction::remove:
        return l10n.mcpServerActionDelete();
    }
    return QString();
}

QCoro::Task<void> linkMcpOAuth(QWidget* context, ProviderContainer* container, QString serverId) {
    QPointer<QWidget> page = context;
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        const Json answer = co_await api->startMCPServerOAuth(serverId);
        const QString url = wire::optTextAt(answer, "authorize_url").value_or(QString());
        if (url.isEmpty()) {
            throw UserFacingException(localizationsOrEnglish(page).mcpServerOAuthError());
        }
        if (!page) {
            co_return;
        }
        const QString state = wire::optTextAt(answer, "state").value_or(QString());
        const bool granted = co_await authorizeIntegration(page, api, url, state);
        if (!page) {
            co_return;
        }
        container->invalidate(mcpServersProvider);
        if (!granted) {
            co_return;
        }
        const MCPServer server = MCPServer::fromJson(co_await api->getMCPServer(serverId));
        container->invalidate(mcpServersProvider);
        if (!page) {
            co_return;
        }
        const AppLocalizations t = localizationsOrEnglish(page);
        showBottom(page, server.oauthConnected() ? t.mcpServerOAuthConnected() : t.mcpServerOAuthNotYet());
    } catch (...) {
        reportFailure(page, std::current_exception());
    }
}

McpPermissionsSheet::McpPermissionsSheet(std::vector<McpScopeOption> options, const QStringList& current,
                                         const AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent), scopes_(current.isEmpty() ? defaultScopeSelection(options) : current) {
    setObjectName(QStringLiteral("mcpPermissionsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace12);
    selector_ = new McpScopeSelector(
        std::move(options), scopes_,
        [this](QStringList next) {
            scopes_ = std::move(next);
            selector_->setSelected(scopes_);
        },
        l10n);
    column->addWidget(selector_);
    QPushButton* save = addSheetActions(column, this, l10n.commonCancel(), l10n.mcpServerPermissionsSave(),
                                        QStringLiteral("mcpPermissions"));
    connect(save, &QPushButton::clicked, this, [this] { closeAppModal(this, scopes_); });
}

QCoro::Task<void> editServerPermissions(QWidget* context, ProviderContainer* container, MCPServer server) {
    QPointer<QWidget> page = context;
    std::vector<McpScopeOption> options;
    try {
        const McpCatalog catalog = co_await mcpCatalogProvider.future(*container);
        for (const McpCatalogProvider& p : catalog.providers) {
            if (p.id == server.catalogId) {
                options = p.availableScopes;
                break;
            }
        }
    } catch (...) {
        // A catalogue that cannot be read offers nothing to choose.
        options.clear();
    }
    if (!page) {
        co_return;
    }
    const AppLocalizations t = localizationsOrEnglish(page);
    if (options.empty()) {
        showBottom(page, t.mcpServerPermissionsNone());
        co_return;
    }
    const QStringList current = server.oauth ? server.oauth->scopes : QStringList();
    auto asking = showAppBottomSheet<QStringList>(
        page, new McpPermissionsSheet(options, current, t),
        {.title = t.mcpServerPermissionsTitle(server.name.isEmpty() ? server.url : server.name),
         .maxHeightFactor = 0.85});
    const std::optional<QStringList> chosen = co_await std::move(asking);
    if (!chosen || !page) {
        co_return;
    }
    try {
        co_await container->read(apiClientProvider)->updateMCPServerScopes(server.serverId, *chosen);
    } catch (...) {
        reportFailure(page, std::current_exception());
        co_return;
    }
    if (!page) {
        co_return;
    }
    co_await linkMcpOAuth(page, container, server.serverId);
}

McpServerTile::McpServerTile(MCPServer server, QWidget* parent)
    : ScreenBase(parent), server_(std::move(server)) {
    setObjectName(QStringLiteral("mcpServerTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void McpServerTile::build() {
    render();
}

void McpServerTile::render() {
    const AppLocalizations t = l10n();
    auto* trailing = new QWidget;
    auto* line = new QHBoxLayout(trailing);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace4);
    reconnect_ = nullptr;
    if (mcpServerNeedsSignIn(server_) && !refreshing_) {
        auto* reconnect = new QPushButton(t.commonReconnect());
        reconnect->setObjectName(QStringLiteral("mcp-reconnect-") + server_.serverId);
        reconnect->setProperty("variant", QStringLiteral("outlined"));
        connect(reconnect, &QPushButton::clicked, this, [this] { runAction(McpServerAction::signIn); });
        line->addWidget(reconnect);
        reconnect_ = reconnect;
    }
    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("mcpServerTile.menu"));
    menu->setAutoRaise(true);
    menu->setIcon(appIcon(icon_glyphs::dotsVertical, &AppColors::textSecondary));
    menu->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    menu->setToolTip(t.commonMore());
    menu->setAccessibleName(t.commonMore());
    menu->setEnabled(!refreshing_);
    connect(menu, &QToolButton::clicked, this, [this] { openMenu(); });
    line->addWidget(menu);
    menu_ = menu;

    AppListTileParams p;
    p.icon = icon_glyphs::powerSocket;
    p.iconColor = [](const AppColors& c) { return c.tint; };
    p.title = server_.name.isEmpty() ? server_.url : server_.name;
    p.subtitle = mcpServerSubtitle(server_, refreshing_, t);
    if (mcpServerSubtitleWarns(server_)) {
        // Warning text in its foreground role, readable on the tile.
        p.subtitleColor = [](const AppColors& c) { return c.warningForeground; };
    }
    p.trailing = trailing;
    if (row_) {
        row_->setParams(p);
        return;
    }
    row_ = new AppListTile(p);
    row_->setObjectName(QStringLiteral("mcpServerTile.row"));
    layout()->addWidget(row_);
}

void McpServerTile::openMenu() {
    if (refreshing_) {
        return;
    }
    const AppLocalizations t = l10n();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const McpServerAction action : menuActions()) {
        QAction* item = menu->addAction(mcpServerActionLabel(action, server_, t));
        if (action == McpServerAction::remove) {
            item->setProperty("destructive", true);
        }
        connect(item, &QAction::triggered, this, [this, action] { runAction(action); });
    }
    if (menu_) {
        popupMenuUnder(menu, menu_);
    } else {
        menu->popup(QCursor::pos());
    }
}

void McpServerTile::runAction(McpServerAction action) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    tasks().start([this, c, action](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            switch (action) {
            case McpServerAction::edit:
                co_await showMcpServerAddSheet(this, c, server_);
                break;
            case McpServerAction::refreshTools:
                co_await refreshTools(guard);
                co_return;
            case McpServerAction::signIn:
                co_await linkMcpOAuth(this, c, server_.serverId);
                break;
            case McpServerAction::permissions:
                co_await editServerPermissions(this, c, server_);
                break;
            case McpServerAction::remove: {
                const AppLocalizations t = l10n();
                auto asking =
                    showAppConfirmDialog(this, t.mcpServerDeleteConfirmTitle(),
                                         t.mcpServerDeleteConfirmBodyAll(), t.mcpServerRemoveConfirm(), true);
                const bool confirmed = co_await std::move(asking);
                if (!guard || !confirmed) {
                    co_return;
                }
                co_await c->read(apiClientProvider)->deleteMCPServer(server_.serverId, guard.token());
                break;
            }
            }
            c->invalidate(mcpServersProvider);
        } catch (...) {
            reportFailure(guard ? this : nullptr, std::current_exception());
        }
    });
}

QCoro::Task<void> McpServerTile::refreshTools(TaskScope::Guard guard) {
    ProviderContainer* c = container();
    refreshing_ = true;
    render();
    try {
        co_await c->read(apiClientProvider)->discoverMCPServerTools(server_.serverId, guard.token());
        c->invalidate(mcpServersProvider);
        const std::vector<MCPServer> servers = co_await mcpServersProvider.future(*c);
        if (!guard) {
            co_return;
        }
        for (const MCPServer& s : servers) {
            if (s.serverId == server_.serverId) {
                server_ = s;
                showBottom(this,
                           l10n().mcpServerToolCount(static_cast<qint64>(s.lastDiscoveredTools.size())));
                break;
            }
        }
    } catch (...) {
        if (guard) {
            refreshing_ = false;
            render();
        }
        throw;
    }
    refreshing_ = false;
    render();
}

} // namespace velquin
