#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/look_test_support.h"
#include "features/inbound_agents/mcp_scope_selector.h"
#include "features/inbound_agents/mcp_server_add_sheet.h"
#include "features/inbound_agents/mcp_server_tile.h"

#include "core/desktop/integration_return.h"
#include "core/server_kit/integration_authorization.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

MCPServer server(const char* json) {
    return MCPServer::fromJson(Json::parse(json));
}

TEST(McpServerRulesTest, SubtitleWarningAndMenuByKind) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    using A = McpServerAction;
    struct Row {
        const char* json;
        bool refreshing;
        QString subtitle;
        bool warns;
        std::vector<A> menu;
    };
    const std::vector<Row> rows = {
        {R"({"ServerId": "1", "LastHealthError": "down", "AuthMode": "oauth_bearer", "CatalogId": "c"})",
         false,
         en.mcpServerUnreachable(),
         true,
         {A::edit, A::refreshTools, A::signIn, A::permissions, A::remove}},
        {R"({"ServerId": "1", "AuthMode": "oauth_bearer"})",
         false,
         en.mcpServerOAuthNeedsAuth(),
         true,
         {A::edit, A::refreshTools, A::signIn, A::remove}},
        {R"({"ServerId": "1", "AuthMode": "oauth_bearer"})",
         true,
         en.mcpServerRefreshingTools(),
         true,
         {A::edit, A::refreshTools, A::signIn, A::remove}},
        {R"({"ServerId": "1", "AuthMode": "static_bearer", "CatalogId": "c",
             "LastDiscoveredTools": [{"Name": "a"}]})",
         false,
         en.mcpServerToolCount(1),
         false,
         {A::edit, A::refreshTools, A::remove}},
    };
    for (const Row& row : rows) {
        const MCPServer s = server(row.json);
        EXPECT_EQ(mcpServerSubtitle(s, row.refreshing, en), row.subtitle) << row.json;
        EXPECT_EQ(mcpServerSubtitleWarns(s), row.warns) << row.json;
        EXPECT_EQ(mcpServerMenuActions(s), row.menu) << row.json;
    }
    const MCPServer signedIn = server(R"({"AuthMode": "oauth_bearer", "OAuth": {"access_token": "t"}})");
    EXPECT_EQ(mcpServerActionLabel(A::signIn, signedIn, en), en.mcpServerActionReauthorize());
    EXPECT_FALSE(mcpServerNeedsSignIn(signedIn));
}

TEST(McpServerAddRulesTest, AddressesScopesAndBodies) {
    const std::pair<const char*, bool> addresses[] = {
        {"HTTPS://tools.example.com/mcp?x=1", true},
        {" http://localhost:8080 ", true},
        {"https://tools.example.com/#frag", false},
        {"ftp://tools.example.com", false},
        {"tools.example.com", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& [text, ok] : addresses) {
        EXPECT_EQ(isAbsoluteHttpUrl(text), ok) << text;
    }
    EXPECT_EQ(parseMcpScopes(" ,read  write,,read\tadmin, "),
              QStringList({"read", "write", "read", "admin"}));
    EXPECT_TRUE(parseMcpScopes("  ").isEmpty());

    McpServerAddPayload p;
    p.name = "N";
    p.url = "https://x.example";
    p.authMode = "none";
    p.bearerToken = "kept while hidden";
    p.clientId = "also hidden";
    EXPECT_EQ(mcpServerBodyText(p),
              R"({"Name":"N","URL":"https://x.example","AuthMode":"none","Enabled":true})");
    p.authMode = "custom_header";
    p.bearerToken = "tok ";
    EXPECT_EQ(
        mcpServerBodyText(p),
        R"({"Name":"N","URL":"https://x.example","AuthMode":"custom_header","Enabled":true,"BearerToken":"tok "})");
    p.authMode = "oauth_bearer";
    p.clientSecret = "";
    p.scopes = {};
    EXPECT_EQ(mcpServerBodyText(p),
              R"({"Name":"N","URL":"https://x.example","AuthMode":"oauth_bearer","Enabled":true,)"
              R"("OAuth":{"authorization_url":"","token_url":"","client_id":"also hidden"}})");
    p.clientSecret = " s ";
    p.scopes = {"a", "b"};
    EXPECT_TRUE(mcpServerBodyText(p).endsWith(
        R"("client_id":"also hidden","client_secret":" s ","scopes":["a","b"]}})"));
}

class McpServerTileTest : public testing::ScreenFlowTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        return {testing::recordingBrowserOpener(opened)};
    }
    void SetUp() override {
        ScreenFlowTest::SetUp();
        service.on("GET", "/api/v1/me/mcp-servers",
                   ScriptedResponse::json(200, {{"servers", Json::array()}}));
        router.go(QStringLiteral("/settings"));
        ASSERT_TRUE(waitUntil([&] { return view->currentPage() != nullptr; }));
    }
    McpServerTile* host(const MCPServer& s) {
        auto* tile = new McpServerTile(s, view->currentPage());
        tile->setGeometry(0, 0, 600, 80);
        tile->show();
        tile->ensureBuilt();
        return tile;
    }
    template <typename T> T* modal() const {
        QWidget* m = view->currentModal();
        return m ? m->findChild<T*>() : nullptr;
    }
    QList<QUrl> opened;
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
};

TEST_F(McpServerTileTest, RefreshRemoveAndReconnect) {
    const char* path = "/api/v1/me/mcp-servers/s1";
    service.on("GET", "/api/v1/me/mcp-servers/s1/tools", ScriptedResponse::json(200, Json::object()));
    service.on(
        "GET", "/api/v1/me/mcp-servers",
        ScriptedResponse::json(
            200, {{"servers",
                   {{{"ServerId", "s1"}, {"LastDiscoveredTools", {{{"Name", "a"}}, {{"Name", "b"}}}}}}}}));
    service.on("DELETE", path, ScriptedResponse::json(200, Json::object()));
    McpServerTile* tile = host(server(R"({"ServerId": "s1", "AuthMode": "oauth_bearer"})"));
    ASSERT_NE(tile->reconnectButton(), nullptr);
    EXPECT_EQ(tile->reconnectButton()->objectName(), QStringLiteral("mcp-reconnect-s1"));

    tile->runAction(McpServerAction::refreshTools);
    EXPECT_TRUE(tile->isRefreshing());
    EXPECT_FALSE(tile->menuButton()->isEnabled());
    EXPECT_EQ(tile->reconnectButton(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !tile->isRefreshing(); }));
    EXPECT_TRUE(notices().contains(en.mcpServerToolCount(2)));
    EXPECT_TRUE(tile->menuButton()->isEnabled());

    tile->runAction(McpServerAction::remove);
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(service.count("DELETE", path), 0);
    tile->runAction(McpServerAction::remove);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", path) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return tile->tasks().running() == 0; }));
}

TEST_F(McpServerTileTest, PermissionsThenSignInAgain) {
    service.on("GET", "/api/v1/me/mcp-catalog",
               ScriptedResponse::json(
                   200, Json::parse(R"({"providers": [{"id": "cat", "oauth": {"available_scopes": [
                   {"value": "r", "default": true}, {"value": "w", "access": "write"}]}}]})")));
    service.on("PUT", "/api/v1/me/mcp-servers/s1/scopes", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/me/mcp-servers/s1/oauth/start",
               ScriptedResponse::json(200, {{"authorize_url", "https://accounts.example.com/a"},
                                            {"state", std::string(43, 's')}}));
    McpServerTile* tile =
        host(server(R"({"ServerId": "s1", "AuthMode": "oauth_bearer", "CatalogId": "cat"})"));
    tile->runAction(McpServerAction::permissions);
    ASSERT_TRUE(waitUntil([&] { return modal<McpPermissionsSheet>() != nullptr; }));
    McpPermissionsSheet* sheet = modal<McpPermissionsSheet>();
    EXPECT_EQ(sheet->scopes(), QStringList({"r"})) << "no scopes held: the catalogue's defaults";
    click(sheet->findChild<QPushButton*>(QStringLiteral("mcpScopes.fullAccess")));
    click(sheet->findChild<QPushButton*>(QStringLiteral("mcpPermissions.confirm")));
    ASSERT_TRUE(waitUntil([&] { return modal<IntegrationReturnDialog>() != nullptr; }));
    EXPECT_EQ(service.requests("PUT", "/api/v1/me/mcp-servers/s1/scopes")[0].json(),
              Json::parse(R"({"scopes": ["r", "w"]})"));
    EXPECT_EQ(service.requests("POST", "/api/v1/me/mcp-servers/s1/oauth/start")[0].json(), Json::object());
    ASSERT_EQ(opened.size(), 1);
    click(qobject_cast<QAbstractButton*>(modal<IntegrationReturnDialog>()->cancelButton()));
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    EXPECT_TRUE(notices().isEmpty());

    // An entry without options tells so and opens nothing.
    McpServerTile* other =
        host(server(R"({"ServerId": "s2", "AuthMode": "oauth_bearer", "CatalogId": "nope"})"));
    other->runAction(McpServerAction::permissions);
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.mcpServerPermissionsNone()); }));
    ASSERT_TRUE(waitUntil([&] { return tile->tasks().running() == 0 && other->tasks().running() == 0; }));
}

TEST_F(McpServerTileTest, AddSheetSendsTheBodyAsOrderedText) {
    service.on("POST", "/api/v1/me/mcp-servers", ScriptedResponse::json(200, {{"ServerId", "new"}}));
    auto flow = std::make_shared<bool>(false);
    QPointer<QWidget> page = view->currentPage();
    [](QWidget* context, ProviderContainer* c, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        co_await showMcpServerAddSheet(context, c);
        *done = true;
    }(page, container.get(), flow);
    ASSERT_TRUE(waitUntil([&] { return modal<McpServerAddSheet>() != nullptr; }));
    McpServerAddSheet* sheet = modal<McpServerAddSheet>();
    EXPECT_EQ(sheet->authMode(), QStringLiteral("static_bearer"));
    sheet->urlField()->lineEdit()->setText(QStringLiteral("tools.example.com"));
    click(sheet->findChild<QPushButton*>(QStringLiteral("mcpServer.confirm")));
    EXPECT_NE(modal<McpServerAddSheet>(), nullptr) << "a bad address keeps the sheet";
    sheet->nameField()->lineEdit()->setText(QStringLiteral(" Tools "));
    sheet->urlField()->lineEdit()->setText(QStringLiteral(" HTTPS://tools.example.com/mcp "));
    sheet->tokenField()->lineEdit()->setText(QStringLiteral(" secret "));
    EXPECT_EQ(sheet->tokenField()->lineEdit()->echoMode(), QLineEdit::Password);
    click(sheet->findChild<QPushButton*>(QStringLiteral("mcpServer.confirm")));
    ASSERT_TRUE(waitUntil([&] { return *flow; }));
    const auto sent = service.requests("POST", "/api/v1/me/mcp-servers");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body,
              R"({"Name":"Tools","URL":"HTTPS://tools.example.com/mcp","AuthMode":"static_bearer",)"
              R"("Enabled":true,"BearerToken":" secret "})");
}

} // namespace
} // namespace velquin
