#pragma once

#include "core/models/basic_profile.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/mcp_server.h"
#include "features/settings/integration_settings.h"
#include "features/settings/settings_page.h"

#include <array>
#include <functional>
#include <vector>

namespace velquin {

class AppListTile;

// The tool-server rows and the way to add one, which the tool-server pages
// install; until then a row shows the server's name and adding is off.
using McpServerTileBuilder = std::function<QWidget*(const MCPServer& server, QWidget* context)>;
using McpServerAddOpener = std::function<void(QWidget* context)>;
void registerMcpServerTileBuilder(McpServerTileBuilder builder);
void registerMcpServerAddOpener(McpServerAddOpener opener);

// "/settings/integrations": Google, Microsoft and Notion connected through
// the browser, their switches as the re-read profile reports them, and the
// user's tool servers.
class IntegrationsScreen : public ScreenBase {
    Q_OBJECT
public:
    struct Flags {
        bool connecting = false;
        bool disconnecting = false;
        bool saving = false;
        bool expanded = false;
    };

    explicit IntegrationsScreen(QWidget* parent = nullptr);

    const Flags& flags(IntegrationProvider provider) const { return flags_[index(provider)]; }
    AppListTile* header(IntegrationProvider provider) const;
    AppListTile* switchRow(IntegrationProvider provider, const QString& sentKey) const;
    QWidget* connectButton(IntegrationProvider provider) const;
    QWidget* disconnectButton(IntegrationProvider provider) const;
    // As the connect button does.
    void connectProvider(IntegrationProvider provider);
    void disconnectProvider(IntegrationProvider provider);
    void toggleExpanded(IntegrationProvider provider);

protected:
    void build() override;
    void retranslate() override { render(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    static int index(IntegrationProvider p) { return static_cast<int>(p); }
    void render();
    QWidget* sections(const BasicProfile& profile);
    QWidget* providerSection(IntegrationProvider provider, const BasicProfile& profile);
    QWidget* appsSection();
    QCoro::Task<void> runConnect(IntegrationProvider provider);
    QCoro::Task<void> refreshConnectionStatus(IntegrationProvider provider);
    QCoro::Task<void> updateSetting(IntegrationProvider provider, QString key, bool value,
                                    bool calendarImport);
    QCoro::Task<void> runDisconnect(IntegrationProvider provider);

    SettingsPage* page_ = nullptr;
    KeptAsync<BasicProfile> profile_;
    KeptAsync<std::vector<MCPServer>> servers_;
    std::array<Flags, 3> flags_{};
    bool stacked_ = false;
};

} // namespace velquin
