// The conversations page as the program assembles it: the activity
// destination of the signed-in frame, fed by the stand-in's list and events.
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/services/sse_service.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/paginated_list_view.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/dashboard_screen.h"
#include "main/app_root.h"
#include "tools/testing/paged_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

class ActivityAssemblyTest : public testing::ServiceTest {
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
        Json consents = Json::object();
        for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
            consents[id] = {{"version", "2026-05-16"}};
        }
        consents["age_18_plus"] = {{"version", "18"}};
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"},
                                                {"name", "Ada Lovelace"},
                                                {"email", "ada@example.com"},
                                                {"timezone", systemTimeZoneId().toStdString()},
                                                {"consents", consents},
                                                {"first_run_outcomes_version", 1}}));
        service.on("POST", "/api/v1/auth/signin",
                   ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                {"refresh_token", "ref-1"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900},
                                                {"scope", "full"}}));
        service.on(
            "GET", "/api/v1/me/ai-numbers",
            ScriptedResponse::json(
                200,
                {{"numbers",
                  {{{"country", "US"},
                    {"number", "+15550100"},
                    {"type", "SPEAK_WITH_AI"},
                    {"is_default", true}},
                   {{"country", "DE"}, {"number", "+493012345"}, {"type", "RECORDING"}, {"is_default", true}},
                   {{"country", "FR"},
                    {"number", "+33123456"},
                    {"type", "SPEAK_WITH_AI"},
                    {"is_default", false}}}}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        Json items = Json::array();
        for (int i = 0; i < 6; ++i) {
            items.push_back({{"id", "h" + std::to_string(i)},
                             {"conversation_type", i % 2 ? "ai_talk" : "sms_inbound"},
                             {"Description", "Conversation " + std::to_string(i)},
                             {"credits_charged", i + 1},
                             {"CreatedAt", "2026-01-05T10:00:00Z"}});
        }
        service.on("GET", "/api/v1/me/history",
                   ScriptedResponse::json(200, {{"items", items}, {"nextCursor", ""}}));
        service.on("GET", "/api/v1/me/daily-code",
                   ScriptedResponse::json(200, {{"has_secret", true}, {"daily_code", "042917"}}));
        Json conversations = Json::array();
        for (int i = 0; i < 25; ++i) {
            conversations.push_back({{"ConversationId", "c" + std::to_string(i)},
                                     {"Title", "Dentist call " + std::to_string(i)},
                                     {"Actor", "+15550100199"},
                                     {"conversation_type", i % 3 ? "ai_talk" : "inbound_ai_answered"},
                                     {"outcome", "appointment_booked"},
                                     {"TranscriptSummary", "Booked a cleaning for Tuesday at nine."},
                                     {"CreatedAt", "2026-01-05T10:00:00Z"}});
        }
        service.onHandler("GET", "/api/v1/me/conversations", testing::pagedFixture(conversations));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, {{"actors", {"+15550100199"}}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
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
        setConversationDetailBuilder({});
        setAppContainer(nullptr);
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // Signed in, in the signed-in frame.
    void mount(QSize size) {
        run(container->read(authServiceProvider)
                ->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        root = new AppRoot(*container, router);
        root->resize(size);
        root->show();
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return scaffold() != nullptr && scaffold()->isVisible(); }))
            << router.currentLocation().toStdString();
    }
    AdaptiveScaffold* scaffold() const { return root->findChild<AdaptiveScaffold*>(); }
    DashboardScreen* dashboard() const {
        for (DashboardScreen* s : root->findChildren<DashboardScreen*>()) {
            if (s->isVisible())
                return s;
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
        if (dir.isEmpty())
            return;
        settle();
        QDir().mkpath(dir);
        root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    AppRouter& router = AppRouter::instance();
    AppRoot* root = nullptr;
    std::vector<std::pair<QString, RouteBuilder>> builders;
};

TEST_F(ActivityAssemblyTest, TheActivityDestinationListsTheServicesConversations) {
    mount({1280, 800});
    auto* rail = root->findChild<GlassNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    RailEntry* activity = rail->entry(QStringLiteral("nav.activity"));
    ASSERT_NE(activity, nullptr);
    QTest::mouseClick(activity, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return dashboard() && dashboard()->model() && dashboard()->model()->itemCount() >= 20; },
        20000))
        << router.currentLocation().toStdString();
    EXPECT_NE(root->findChild<ActivityScreen*>(), nullptr);
    EXPECT_EQ(dashboard()->body(), DashboardScreen::Body::list);
    shot(QStringLiteral("conversations-1280-light"));

    // A conversation from the event stream lands on top.
    container->read(sseServiceProvider)
        ->callbacks()
        .onConversationCreated(
            {{"ConversationId", "live-1"}, {"Title", "Just now"}, {"CreatedAt", "2026-01-06T10:00:00Z"}});
    ASSERT_TRUE(waitUntil([&] { return dashboard()->model()->rowOfId(QStringLiteral("live-1")) == 0; }));
    container->read(sseServiceProvider)->callbacks().onConversationDeleted(QStringLiteral("live-1"));
    ASSERT_TRUE(waitUntil([&] { return dashboard()->model()->rowOfId(QStringLiteral("live-1")) < 0; }));

    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("conversations-1280-dark"));
    root->resize(390, 800);
    settle();
    shot(QStringLiteral("conversations-390-dark"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    settle();
    shot(QStringLiteral("conversations-390-light"));
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
        shot(QStringLiteral("conversations-390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        shot(QStringLiteral("conversations-1280-") + QString::fromLatin1(tag));
        root->resize(390, 800);
        settle();
    }
    ASSERT_NE(dashboard(), nullptr);
    EXPECT_GE(dashboard()->model()->itemCount(), 20);
}

} // namespace
} // namespace velquin
