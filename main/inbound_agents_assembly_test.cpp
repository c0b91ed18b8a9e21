// The receptionist pages as the program assembles them: the list, the
// editor and its activation against the stand-in, in both widths, themes
// and in German and Arabic.
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"
#include "features/inbound_agents/inbound_agent_templates_screen.h"
#include "features/inbound_agents/inbound_agents_list_screen.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "main/app_root.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

class InboundAgentsAssemblyTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        router.resetForTests();
        createContainer();
        setAppContainer(container.get());
        for (const RouteDefinition& route : routeTable()) {
            builders.emplace_back(route.pattern, route.builder);
        }
        installAppScreens(*container, router);
        scriptSignedInAccount();
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        // The service's own form: PascalCase keys, one with a number and one draft.
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents",
                                                 {{{"AgentId", "a1"},
                                                   {"DIDPhoneE164", "+14155550100"},
                                                   {"Greeting", "Hello"},
                                                   {"BusinessProfile", {{"name", "Acme Salon"}}},
                                                   {"Routing", {{"mode", "ring_first"}}}},
                                                  {{"agent_id", "a2"}, {"greeting", "Hi"}}}}}));
        service.on("GET", "/api/v1/me/inbound-agents/a1",
                   ScriptedResponse::json(200, {{"AgentId", "a1"},
                                                {"DIDPhoneE164", "+14155550100"},
                                                {"Greeting", "Hello"},
                                                {"BusinessProfile", {{"name", "Acme Salon"}}}}));
        service.on("PUT", "/api/v1/me/inbound-agents/a1",
                   ScriptedResponse::json(200, {{"AgentId", "a1"},
                                                {"DIDPhoneE164", "+14155550100"},
                                                {"Greeting", "Hello"},
                                                {"BusinessProfile", {{"name", "Acme Salon"}}}}));
        service.on(
            "GET", "/api/v1/me/inbound-agents/a1/activation-quote",
            ScriptedResponse::json(200, {{"minimum_required_credits", 20}, {"available_credits", 80}}));
        service.on("PATCH", "/api/v1/me/inbound-agents/a1/enabled", ScriptedResponse::json(200, {}));
    }
    void TearDown() override {
        delete root;
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto& [pattern, builder] : builders) {
            bindRouteBuilder(pattern, builder);
        }
        RouterView::setScaffoldBuilder({});
        NavigationRailController::setProfileEditorBuilder({});
        setAppContainer(nullptr);
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void mount(QSize size) {
        run(container->read(authServiceProvider)
                ->signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        root = new AppRoot(*container, router);
        root->resize(size);
        root->show();
        router.go(QStringLiteral("/build"));
        settle();
    }
    template <typename S> S* shown() const {
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        // A page still fading in would come out dimmed.
        QTest::qWait(root->routerView()->lastTransitionMs() + 50);
        settle();
        QDir().mkpath(dir);
        root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
    InboundAgentsListScreen* listWithRows() {
        InboundAgentsListScreen* list = nullptr;
        waitUntil([&] { return (list = shown<InboundAgentsListScreen>()) && list->rows().size() == 2; },
                  20000);
        return list;
    }

    AppRouter& router = AppRouter::instance();
    AppRoot* root = nullptr;
    std::vector<std::pair<QString, RouteBuilder>> builders;
};

TEST_F(InboundAgentsAssemblyTest, TheListOpensTheEditorWhichSwitchesTheReceptionistOn) {
    mount({1280, 800});
    router.go(QStringLiteral("/inbound-agents"));
    InboundAgentsListScreen* list = listWithRows();
    ASSERT_NE(list, nullptr) << router.currentLocation().toStdString();
    shot(QStringLiteral("receptionists-1280-light"));
    list->rows()[0]->params().onTap();
    InboundAgentDetailScreen* editor = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent(); }));
    EXPECT_EQ(router.currentLocation(), "/inbound-agents/a1");
    shot(QStringLiteral("receptionist-editor-1280-light"));
    editor->enabledRow()->params().onSwitchChanged(true);
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = root->routerView()->currentModal();
        return modal && (confirm = modal->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")));
    }));
    shot(QStringLiteral("receptionist-activate-1280-light"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->agent().enabled && !editor->isSaving(); }));
    EXPECT_EQ(service.count("PATCH", "/api/v1/me/inbound-agents/a1/enabled"), 1);

    // The tools section opens the one picker page over the editor.
    auto* tools =
        editor->findChild<IntegrationToolsTile*>(QStringLiteral("receptionist-integration-tools-summary"));
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(tools->row(), nullptr);
    service.on(
        "GET", "/api/v1/me/mcp-tools",
        ScriptedResponse::json(200, {{"accounts", Json::array({{{"server_id", "srv-cal"},
                                                                {"name", "Calendar"},
                                                                {"tools", {{{"name", "list_events"}}}}}})}}));
    const int saves = service.count("PUT", "/api/v1/me/inbound-agents/a1");
    tools->row()->params().onTap();
    ConnectedToolsPickerScreen* picker = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (picker = shown<ConnectedToolsPickerScreen>()) && !picker->isLoading(); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/connected-tools"));
    // Done hands the choice back to the editor's draft; only the editor's save sends it.
    picker->setMode(QStringLiteral("srv-cal"), ToolPickerMode::all);
    picker->done();
    ASSERT_TRUE(waitUntil([&] { return shown<InboundAgentDetailScreen>() == editor; }));
    const std::vector<MCPServerSelection> choice = receptionistToolChoice(editor->agent());
    ASSERT_EQ(choice.size(), 1u);
    EXPECT_EQ(choice[0].serverId, QStringLiteral("srv-cal"));
    EXPECT_EQ(choice[0].enabledToolNames, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(service.count("PUT", "/api/v1/me/inbound-agents/a1"), saves);
}

TEST_F(InboundAgentsAssemblyTest, ThePagesInEachThemeWidthAndLanguage) {
    mount({390, 800});
    router.go(QStringLiteral("/inbound-agents"));
    ASSERT_NE(listWithRows(), nullptr);
    shot(QStringLiteral("receptionists-390-light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("receptionists-390-dark"));
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        ASSERT_NE(listWithRows(), nullptr);
        shot(QStringLiteral("receptionists-390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        shot(QStringLiteral("receptionists-1280-") + QString::fromLatin1(tag));
        router.push(QStringLiteral("/inbound-agents/a1"));
        ASSERT_TRUE(waitUntil([&] {
            auto* e = shown<InboundAgentDetailScreen>();
            return e && e->hasAgent();
        }));
        shot(QStringLiteral("receptionist-editor-1280-") + QString::fromLatin1(tag));
        router.pop();
        root->resize(390, 800);
        settle();
    }
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

} // namespace
} // namespace velquin
