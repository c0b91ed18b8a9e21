// The settings pages of tools and calendars as the program assembles them:
// the home's assistant-tools row over the saved choice, its picker saving to
// the service and the row recounting; the calendar page refreshing; in both
// widths, themes and in German and Arabic.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/settings/calendar_selection_screen.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// One path serves both the read and the save of the choice, so the handlers in SetUp and the
// request counts in the tests must all use this same text.
const char* kAssistantTools = "/api/v1/me/assistant/mcp-tools";

// Two servers that differ in what the settings row has to tell. The first has two tools and no
// status, so a single tool can be taken off and one is still left. The second carries the status
// "reconnect", which the row must show in place of a tool count, and its tool has no description.
Json toolCatalogue() {
    return Json::parse(R"({
      "accounts": [
        {"server_id": "srv-cal", "name": "Calendar",
         "tools": [{"name": "list_events", "description": "Lists events; use find_slot to offer times."},
                   {"name": "find_slot", "description": "Finds a free slot"}]},
        {"server_id": "srv-deals", "name": "Deals", "status": "reconnect", "tools": [{"name": "lookup_deal"}]}
      ],
      "limits": {"instruction_chars": 300, "instructions_total_chars": 4000}})");
}

// Covers three shapes of entry: the program's own calendar with sync on, one that leaves
// sync_enabled out, and one that sets it to true.
Json calendarList() {
    return {
        {"calendars",
         Json::array({
             {{"id", "own"}, {"summary", "Velquin"}, {"is_velquin_calendar", true}, {"sync_enabled", true}},
             {{"id", "work"}, {"summary", "Work"}},
             {{"id", "team"}, {"summary", "Team"}, {"sync_enabled", true}},
         })}};
}

// Scripts a service that remembers the assistant's tool choice between requests, so a test can
// save in the picker and then see the settings row read back what was sent.
class IntegrationsAssemblyTest : public testing::BuildPageTest {
protected:
    // Everything is scripted before a test calls mount(), so the first requests of the pages
    // already find their answers.
    void SetUp() override {
        installScreens();
        scriptSignedInAccount();
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/mcp-tools", ScriptedResponse::json(200, toolCatalogue()));
        // The saved choice is what the last PUT sent.
        service.onHandler("GET", kAssistantTools, [this](const fake::RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, {{"mcp_server_selections", saved}});
        });
        // Keeps the list from the request body and answers with it, so the next GET gives the same
        // list. A body without the member saves an empty list.
        service.onHandler("PUT", kAssistantTools, [this](const fake::RecordedRequest& r) {
            std::lock_guard lock(mutex);
            saved = r.json().value("mcp_server_selections", Json::array());
            return ScriptedResponse::json(200, {{"mcp_server_selections", saved}});
        });
        service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(200, calendarList()));
    }
    // The home's row once its line reads text.
    IntegrationToolsTile* assistantRowReading(const QString& text) {
        // Looked up afresh on each poll, because the row's text and its widgets can change while
        // the choice is loading. The object name picks out the assistant's row, and the row and
        // its label are checked for null before the text is read.
        IntegrationToolsTile* tile = nullptr;
        waitUntil([&] {
            tile = shown<IntegrationToolsTile>();
            return tile && tile->objectName() == QLatin1String("settings-assistant-tools") && tile->row() &&
                   tile->row()->subtitleLabel() && tile->row()->subtitleLabel()->text() == text;
        });
        return tile;
    }

    // Held by both handlers whenever they touch the saved choice, so a read never meets a
    // half-written list.
    std::mutex mutex;
    // The name "*" stands for all tools of a server: the picker opens on this entry in the mode
    // "all", and sends the same mark for a server set to that mode.
    Json saved = Json::array({{{"server_id", "srv-cal"}, {"enabled_tool_names", {"*"}}}});
};

TEST_F(IntegrationsAssemblyTest, TheHomesAssistantToolsRowOpensThePickerWhoseSaveItRecounts) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    mount({1280, 800});
    router.go(QStringLiteral("/settings"));
    IntegrationToolsTile* tile =
        assistantRowReading(en.profileNumbersStatusPair("Calendar", en.inboundAgentMcpToolsAllAllowed()));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->row()->params().title, en.integrationToolsAssistantRow());
    shot(QStringLiteral("settings-home-1280-light"));

    // Calls the row's tap handler directly, so this step checks where the row leads and not the
    // mouse handling.
    tile->row()->params().onTap();
    ConnectedToolsPickerScreen* picker = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (picker = shown<ConnectedToolsPickerScreen>()) && !picker->isLoading(); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/assistant-tools"));
    EXPECT_EQ(picker->state().mode(QStringLiteral("srv-cal")), ToolPickerMode::all)
        << "starts from the saved one";
    shot(QStringLiteral("assistant-tools-1280-light"));

    // All → choose ticks both tools; one is taken off again; Deals joins with all of its tools.
    picker->setMode(QStringLiteral("srv-cal"), ToolPickerMode::choose);
    // Choosing had ticked list_events and find_slot; with find_slot off, list_events is the only
    // name left to send.
    picker->toggleTool(QStringLiteral("srv-cal"), QStringLiteral("find_slot"), false);
    picker->setMode(QStringLiteral("srv-deals"), ToolPickerMode::all);
    picker->done();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    // Exactly one PUT for three edits: the changes stay in the picker until done() sends them
    // together.
    ASSERT_EQ(service.count("PUT", kAssistantTools), 1);
    const Json sent = service.requests("PUT", kAssistantTools)[0].json()["mcp_server_selections"];
    // Stops the test here if the size is wrong, since the checks below index both entries.
    ASSERT_EQ(sent.size(), 2u) << sent.dump();
    EXPECT_EQ(jsonMember(sent[0], "server_id"), "srv-cal");
    EXPECT_EQ(jsonMember(sent[0], "enabled_tool_names"), Json::array({"list_events"}));
    EXPECT_EQ(jsonMember(sent[1], "server_id"), "srv-deals");
    EXPECT_EQ(jsonMember(sent[1], "enabled_tool_names"), Json::array({"*"}));

    // The row reads the choice again; the expired sign-in marks it.
    tile = assistantRowReading(en.profileNumbersStatusPair("Calendar", en.mcpServerToolCount(1)) + ", " +
                               en.profileNumbersStatusPair("Deals", en.integrationToolsNeedsReconnect()));
    ASSERT_NE(tile, nullptr);
    // The colour is a function of the palette, so it must be set before the next line calls it.
    ASSERT_TRUE(static_cast<bool>(tile->row()->params().subtitleColor));
    EXPECT_EQ(tile->row()->params().subtitleColor(AppColors::light()), AppColors::light().warning);
    shot(QStringLiteral("settings-home-attention-1280-light"));
}

TEST_F(IntegrationsAssemblyTest, ThePagesInEachWidthThemeAndLanguage) {
    mount({390, 800});
    // One pass over the three pages in the current width, theme and language; form only names the
    // pictures, as in "settings-home-390-de". A failed ASSERT in here ends that pass, not the
    // whole test.
    auto pages = [&](const QString& form) {
        router.go(QStringLiteral("/settings"));
        ASSERT_TRUE(waitUntil([&] {
            IntegrationToolsTile* t = shown<IntegrationToolsTile>();
            // Waits for any subtitle rather than a fixed text, because the wording changes with
            // the language.
            return t && t->row() && t->row()->subtitleLabel();
        }));
        shot(QStringLiteral("settings-home-") + form);
        // The previous pass left the stalled answer in place, so the full list is set again before
        // the page opens.
        service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(200, calendarList()));
        router.push(QStringLiteral("/settings/calendars"));
        CalendarSelectionScreen* calendars = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (calendars = shown<CalendarSelectionScreen>()) && !calendars->loading(); }));
        // A refresh held by the service shows the header's spinner.
        ScriptedResponse held = ScriptedResponse::json(
            200, {{"calendars", Json::array({{{"id", "work"}, {"summary", "Work"}}})}});
        held.stall = true;
        service.on("GET", "/api/v1/me/google/calendars", held);
        // Taken before the click, so that reads + 1 can only be reached by a request that came
        // after it.
        const int reads = service.count("GET", "/api/v1/me/google/calendars");
        QTest::mouseClick(calendars->refreshButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return settingsHeaderIconBusy(calendars->refreshButton()); }));
        // Released only once the service holds it.
        ASSERT_TRUE(
            waitUntil([&] { return service.count("GET", "/api/v1/me/google/calendars") == reads + 1; }));
        shot(QStringLiteral("calendars-refreshing-") + form);
        service.releaseStalled();
        // The refresh has to finish before the next page is pushed over this one.
        ASSERT_TRUE(waitUntil([&] { return !calendars->loading(); }));
        router.push(QStringLiteral("/settings/assistant-tools"));
        ASSERT_TRUE(waitUntil([&] {
            auto* p = shown<ConnectedToolsPickerScreen>();
            return p && !p->isLoading();
        }));
        shot(QStringLiteral("assistant-tools-") + form);
    };
    pages(QStringLiteral("390-light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    pages(QStringLiteral("390-dark"));
    // Back to light, so the language passes differ from the first one only in language and width.
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        // The pass before may have ended at 1280, as "de" does before "ar" begins, so the narrow
        // width is set again.
        root->resize(390, 800);
        settle();
        pages(QStringLiteral("390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        pages(QStringLiteral("1280-") + QString::fromLatin1(tag));
    }
    // Holds because "ar" is the last tag of the loop; with "de" last the layout would run left to
    // right.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

} // namespace
} // namespace velquin
