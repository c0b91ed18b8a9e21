/*
 * Drives the receptionist list against a scripted service, from the text rules of a row up to
 * switching, keyboard use, refusal, empty and error states and the add button. The fixture
 * registers the screens and sizes the window, and open() then routes to the page. Each screen test
 * scripts its answers before the step that triggers the request, acts on a row or button, and
 * polls with waitUntil, because answers and rebuilds arrive through the event loop. A later script
 * for the same method and path replaces what the next request gets, which is how a reload is made
 * to show changed data.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/inbound_agents_list_screen.h"

#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/recovery_views.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "l10n/app_localizations.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kAgents = "/api/v1/me/inbound-agents";

TEST(InboundAgentListRulesTest, TitlesSubtitlesAndRoutingLabels) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Row {
        const char* json;
        const char* title;
        const char* subtitle;
    };
    const QString number = PhoneNumberService::formatForDisplayLtr(QStringLiteral("+14155550100"));
    // A null title means the formatted number is expected as the title. The subtitle column holds
    // the whole subtitle when there is no number, and only the routing part when there is one. So
    // a number of three blanks counts as none, and the unknown mode "weekends" reads the same as
    // no routing at all.
    const Row rows[] = {
        {R"({"BusinessProfile":{"name":"Shop"}})", "Shop", "No phone number yet"},
        {R"({"did_phone_e164":"   "})", "Receptionist", "No phone number yet"},
        {R"({"did_phone_e164":"+14155550100","routing":{"mode":"no_answer_fallback"}})", nullptr,
         "Ring me first, then AI"},
        {R"({"did_phone_e164":"+14155550100","routing":{"mode":"weekends"}})", nullptr,
         "Call handling not set"},
        {R"({"did_phone_e164":"+14155550100"})", nullptr, "Call handling not set"},
        {R"({"did_phone_e164":"+14155550100","Routing":{"mode":"listed_callers_ai"}})", nullptr,
         "Answer selected callers with AI"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const InboundAgent a = InboundAgent::fromJson(Json::parse(row.json));
        EXPECT_EQ(agentRowTitle(a, en), row.title ? QString::fromUtf8(row.title) : number);
        const QString subtitle = agentRowSubtitle(a, en);
        if (agentHasNumber(a)) {
            EXPECT_EQ(subtitle, en.profileNumbersStatusPair(number, QString::fromUtf8(row.subtitle)));
        } else {
            EXPECT_EQ(subtitle, QString::fromUtf8(row.subtitle));
        }
    }
    // The slash and the blank in the id are percent-encoded, so "a/b c" stays a single path
    // segment instead of adding a level to the route.
    EXPECT_EQ(agentLocation(QStringLiteral("a/b c")), "/inbound-agents/a%2Fb%20c");
    EXPECT_EQ(firstStrongDirection(QStringLiteral("  (Acme)")), Qt::LeftToRight);
    // Digits and blanks carry no strong direction and are passed over, so the first Arabic letter
    // decides. A number on its own has no such letter and yields nullopt.
    EXPECT_EQ(firstStrongDirection(QStringLiteral("123 \u0645\u0637\u0639\u0645")), Qt::RightToLeft);
    EXPECT_EQ(firstStrongDirection(number), std::nullopt);
}

// Two receptionists that differ on purpose: a1 has a number, is on and uses capitalised keys,
// while a2 has no number, is off and uses snake case. Both key styles must parse for two rows to
// appear.
Json agentList() {
    return {{"agents",
             {{{"AgentId", "a1"},
               {"DIDPhoneE164", "+14155550100"},
               {"Enabled", true},
               {"BusinessProfile", {{"name", "Shop"}}},
               {"Routing", {{"mode", "always_ai"}}}},
              {{"agent_id", "a2"}, {"enabled", false}}}}};
}

class InboundAgentsListTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerInboundAgentScreens();
        window.resize(GetParam(), 760);
    }
    // Returns once the screen is found, which can be before its list has been answered, so callers
    // wait for the rows themselves.
    InboundAgentsListScreen* open() {
        router.go(QStringLiteral("/inbound-agents"));
        auto* screen = waitFor<InboundAgentsListScreen>();
        return screen;
    }
    // Finds the tile by object name under the current body. A reload rebuilds the rows, so look
    // the tile up again after every change instead of keeping the pointer; the result is null
    // while there is no body or no such row.
    static AppListTile* row(InboundAgentsListScreen* s, const QString& id) {
        return s->body() ? s->body()->findChild<AppListTile*>(QStringLiteral("inboundAgents.row.") + id)
                         : nullptr;
    }
};

TEST_P(InboundAgentsListTest, ListsRowsAndSwitchesOneOffThroughTheService) {
    service.on("GET", kAgents, ScriptedResponse::json(200, agentList()));
    service.on("PATCH", "/api/v1/me/inbound-agents/a1/enabled", ScriptedResponse::json(200, {}));
    InboundAgentsListScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2; }));
    AppListTile* shop = row(screen, "a1");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->params().title, "Shop");
    EXPECT_TRUE(shop->switchReacts());
    // No number: the switch cannot be operated.
    EXPECT_FALSE(row(screen, "a2")->switchReacts());
    EXPECT_TRUE(screen->addButton()->isVisible());

    // Scripted before the switch is flipped: the reload that follows the PATCH must already find
    // a1 off, or the row would go back to on.
    service.on("GET", kAgents, ScriptedResponse::json(200, [] {
                   Json list = agentList();
                   list["agents"][0]["Enabled"] = false;
                   return list;
               }()));
    shop->params().onSwitchChanged(false);
    ASSERT_TRUE(
        waitUntil([&] { return service.count("PATCH", "/api/v1/me/inbound-agents/a1/enabled") == 1; }));
    // The list's reload may already have reached the stand-in after the switch.
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/inbound-agents/a1/enabled").back().json(),
              Json({{"enabled", false}}));
    // The row is off while the PATCH is still under way too, but then it does not react. Requiring
    // a reacting switch and a second GET, after the one made on opening, shows that the value
    // comes from the reloaded list.
    ASSERT_TRUE(waitUntil([&] {
        AppListTile* r = row(screen, "a1");
        return r && r->switchReacts() && r->params().switchValue == false &&
               service.count("GET", kAgents) >= 2;
    }));
}

// Switched off from the keyboard: Tab reaches the row's switch, Space flips
// it, the rebuilt list gives the keyboard back to that row's switch, and
// Enter there opens the receptionist.
TEST_P(InboundAgentsListTest, AReceptionistIsSwitchedOffAndOpenedByTheKeyboard) {
    service.on("GET", kAgents, ScriptedResponse::json(200, agentList()));
    service.on("PATCH", "/api/v1/me/inbound-agents/a1/enabled", ScriptedResponse::json(200, {}));
    InboundAgentsListScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2; }));
    QApplication::setActiveWindow(&window);
    // The page hands the keyboard to its first control a turn or more after
    // its rows show: the user starts from the row once the keyboard stays
    // where they put it.
    AppListTile* shop = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shop = row(screen, "a1");
        if (!shop)
            return false;
        shop->setFocus(Qt::TabFocusReason);
        // Runs the event loop for 50 ms so that a late focus move or rebuild happens now. If one
        // does, the check below fails and waitUntil starts over with a fresh row.
        QTest::qWait(50);
        return QApplication::focusWidget() == shop && row(screen, "a1") == shop;
    }));
    QTest::keyClick(shop, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), shop->toggle()) << "the switch is a stop of its own";

    service.on("GET", kAgents, ScriptedResponse::json(200, [] {
                   Json list = agentList();
                   list["agents"][0]["Enabled"] = false;
                   return list;
               }()));
    QTest::keyClick(shop->toggle(), Qt::Key_Space);
    ASSERT_TRUE(
        waitUntil([&] { return service.count("PATCH", "/api/v1/me/inbound-agents/a1/enabled") == 1; }));
    // The old pointer is only compared here, never followed, because the rebuild may have deleted
    // that tile. A different tile with focus on its switch shows that focus was carried over the
    // rebuild.
    ASSERT_TRUE(waitUntil([&] {
        AppListTile* r = row(screen, "a1");
        return r && r != shop && r->switchReacts() && r->params().switchValue == false &&
               QApplication::focusWidget() == r->toggle();
    })) << "the new row's switch has the keyboard";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/inbound-agents/a1"); }));
}

TEST_P(InboundAgentsListTest, RefusedSwitchOffReturnsAndShowsTheReasonAtTheBottom) {
    service.on("GET", kAgents, ScriptedResponse::json(200, agentList()));
    // The refusal is held until the switch has shown the change under way.
    ScriptedResponse refusal = ScriptedResponse::json(500, {{"error", "x"}});
    refusal.stall = true;
    service.on("PATCH", "/api/v1/me/inbound-agents/a1/enabled", refusal);
    InboundAgentsListScreen* screen = open();
    ASSERT_TRUE(waitUntil([&] { return row(screen, "a1") != nullptr; }));
    row(screen, "a1")->params().onSwitchChanged(false);
    // While the request is held, the row already shows the wanted value, off, but refuses further
    // input, so a second change cannot overlap the first.
    ASSERT_TRUE(waitUntil([&] {
        AppListTile* r = row(screen, "a1");
        return r && !r->switchReacts() && r->params().switchValue == false;
    }));
    // A release frees only the requests the stand-in has already seen.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("PATCH", "/api/v1/me/inbound-agents/a1/enabled") == 1; }));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return AppNotificationOverlay::currentBar() != nullptr; }));
    // The refusal puts the old value back from what the screen holds: the switch is on and usable
    // again, and the GET count is still 1 because no reload was needed.
    AppListTile* back = row(screen, "a1");
    EXPECT_TRUE(back->switchReacts());
    EXPECT_EQ(back->params().switchValue, true);
    EXPECT_EQ(service.count("GET", kAgents), 1);
}

TEST_P(InboundAgentsListTest, SwitchingOnOpensTheEditorWithoutARequest) {
    service.on("GET", kAgents,
               ScriptedResponse::json(
                   200, {{"agents", {{{"agent_id", "a9"}, {"did_phone_e164", "+14155550100"}}}}}));
    InboundAgentsListScreen* screen = open();
    ASSERT_TRUE(waitUntil([&] { return row(screen, "a9") != nullptr; }));
    row(screen, "a9")->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents/a9"; }));
    // Switching on only navigates. The change itself is left to the editor, so no PATCH may have
    // been sent by the time the route has changed.
    EXPECT_EQ(service.count("PATCH", "/api/v1/me/inbound-agents/a9/enabled"), 0);
    router.pop();
    // Coming back from the editor reloads the list, since the receptionist may have been changed
    // there: one GET on opening and one on return.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kAgents) == 2; }));
}

TEST_P(InboundAgentsListTest, EmptyPanelFollowsAvailabilityAndErrorsOfferRetry) {
    // A null list is read as an empty one, so the empty panel shows and not an error, and the
    // floating button stays hidden.
    service.on("GET", kAgents, ScriptedResponse::json(200, {{"agents", nullptr}}));
    InboundAgentsListScreen* screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->body() && screen->body()->findChild<EmptyState*>(); }));
    EXPECT_FALSE(screen->addButton()->isVisible());

    // The status is 200 but the element is a number, not an object. Such an answer must end in the
    // error view, not in a list with the bad entry left out.
    service.on("GET", kAgents, ScriptedResponse::json(200, {{"agents", {1}}}));
    screen->reload();
    ASSERT_TRUE(waitUntil([&] { return screen->body() && screen->body()->findChild<RecoveryErrorView*>(); }));
    service.on("GET", kAgents, ScriptedResponse::json(200, agentList()));
    QTest::mouseClick(screen->body()->findChild<RecoveryErrorView*>()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2; }));
}

TEST_P(InboundAgentsListTest, TheFloatingAddButtonNeedsReceptionistsAndTheService) {
    service.on("GET", kAgents, ScriptedResponse::json(200, agentList()));
    InboundAgentsListScreen* screen = open();
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 2 && screen->addButton()->isVisible(); }));
    ExtendedFab* add = screen->addButton();
    EXPECT_EQ(add->label(), lookupAppLocalizations(AppLocale{}).inboundAgentsAddFromTemplate());
    // The end corner, clear of the window's edges.
    const QRect at = add->geometry();
    // QRect::right() is left plus width minus 1, hence the extra 1. On a screen 390 wide the
    // button's last column is 373, which leaves 16 pixels free.
    EXPECT_EQ(at.right(), screen->width() - 1 - 16);
    EXPECT_LE(at.bottom(), screen->height() - 16);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agent-templates"; }));
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents"; }));

    // With receptionists listed but the service unavailable, nothing new can be made.
    service.on("GET", "/api/v1/me/billing/wallet",
               ScriptedResponse::json(200, {{"service_availability", {{"receptionist", false}}}}));
    // The wallet answer is fetched again only once the provider is invalidated, so the script
    // above has to be in place first. The rows must survive this, as only the button depends on
    // availability here.
    container->invalidate(walletServiceAvailabilityProvider);
    ASSERT_TRUE(waitUntil([&] { return !add->isVisible(); }));
    EXPECT_EQ(screen->rows().size(), 2);
}

// Runs every TEST_P above at a narrow and a wide window; the value becomes the width set in SetUp.
INSTANTIATE_TEST_SUITE_P(Widths, InboundAgentsListTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
