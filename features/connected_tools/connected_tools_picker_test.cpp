/*
 * Runs the tool picker page through the router against a scripted service and checks its working
 * state, its widgets and the requests it sends. The fixture scripts a catalogue of two servers,
 * passes through /settings so that a finished save has a page to return to, and hands back the
 * opened screen. Tests change the choice through the screen's own calls or through clicks and
 * keys, and where saving matters they call done() and look at the PUT. Loading and saving are
 * asynchronous, so their results are awaited with waitUntil. Answers to the loading requests have
 * to be scripted before the page is opened, because opening it starts the load.
 */
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/tool_rows_view.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/look_test_support.h"

#include "core/server_kit/integration_authorization.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/integrations_stand_in.h"
#include "tools/testing/settings_stand_in.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// The catalogue of servers, tools and limits; it is read from here, while the choice itself is
// read from and saved to kAssistant.
const char* kTools = "/api/v1/me/mcp-tools";
const char* kAssistant = "/api/v1/me/assistant/mcp-tools";

// The texts and limits are picked for the tests: lookup's description names refund, so switching
// refund off gives lookup's row a need, and s2 has no name and asks for a reconnect. The limits of
// 8 characters per note and 10 in total are small enough to be reached with a few typed letters.
Json tools() {
    return Json::parse(R"({
      "accounts": [
        {"server_id": "s1", "name": "Shop", "tools": [
            {"name": "lookup", "description": "Finds an order; then call refund."},
            {"name": "refund", "description": "Gives money back"}]},
        {"server_id": "s2", "name": "", "status": "reconnect", "tools": [{"name": "x"}]}],
      "limits": {"instructions_total_chars": 10, "instruction_chars": 8}})");
}

class ConnectedToolsPickerTest : public testing::ScreenFlowTest {
protected:
    // Sign-in addresses land in opened, where a test can count them.
    std::vector<ProviderOverride> extraOverrides() override {
        return {testing::recordingBrowserOpener(opened)};
    }
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerConnectedToolsScreens();
        service.on("GET", kTools, ScriptedResponse::json(200, tools()));
        service.on("PUT", kAssistant, ScriptedResponse::json(200, Json::object()));
    }
    // The saved choice is scripted before navigating, because the page asks for it as soon as it
    // opens.
    ConnectedToolsPickerScreen* open(const Json& saved) {
        service.on("GET", kAssistant, ScriptedResponse::json(200, saved));
        return openFromSettings();
    }
    // Reached from the settings, once it has read what it shows.
    ConnectedToolsPickerScreen* openFromSettings() {
        // /settings goes underneath the picker, so that leaving the picker after a save ends on a
        // path the tests can check.
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/assistant-tools"));
        ConnectedToolsPickerScreen* screen = waitFor<AssistantConnectedToolsScreen>();
        if (screen) {
            // The outcome of this wait is not passed on, so a test that depends on a finished load
            // asserts isLoading() itself.
            waitUntil([&] { return !screen->isLoading(); });
        }
        return screen;
    }
    // The shown one: a card built again leaves its predecessor until the event loop deletes it.
    static QWidget* keyed(ConnectedToolsPickerScreen* screen, const QString& name) {
        // Processing events does not by itself carry out deferred deletes, so these are sent
        // explicitly. Without them findChild could return a card that has already been replaced.
        // It also means that a card pointer taken earlier may be gone after this call if the card
        // was rebuilt in between.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->body() ? screen->body()->findChild<QWidget*>(name) : nullptr;
    }
    // The open card's tool list.
    static ToolRowsView* toolList(ConnectedToolsPickerScreen* screen, const QString& serverId) {
        // Null has two meanings here: there is no such card, or the card is closed and has built
        // no list.
        QWidget* card = keyed(screen, QStringLiteral("integration-tools-") + serverId);
        return card ? card->findChild<ToolRowsView*>() : nullptr;
    }
    // A missing list gives an invalid index, whose data() is an empty QVariant, so the comparison
    // in the test fails instead of a null pointer being used.
    static QModelIndex toolRow(ToolRowsView* list, const QString& tool) {
        return list ? list->toolRows()->indexOf(tool) : QModelIndex();
    }
    // The body of the latest PUT, or a null Json when nothing has been sent yet.
    Json sentChoice() {
        const auto sent = service.requests("PUT", kAssistant);
        return sent.empty() ? Json() : sent.back().json();
    }
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    QList<QUrl> opened;
};

// The shown texts of a card, as painted: its labels that stand on screen.
QStringList shownTexts(QWidget* card) {
    QStringList texts;
    for (const ElidedLabel* label : card->findChildren<ElidedLabel*>()) {
        // A label counts only if it and its parents up to the window are visible, so text in a
        // folded part of the card is left out.
        if (label->isVisibleTo(card->window()) && label->isVisible())
            texts << label->text();
    }
    return texts;
}

// Follows one choice from load to save: the stored "*" becomes named tools, one is unticked, a
// note is added, and the PUT must carry the trimmed result.
TEST_F(ConnectedToolsPickerTest, StartsFromTheSavedChoiceAndSavesItCleaned) {
    ConnectedToolsPickerScreen* screen = open(Json::parse(
        R"({"mcp_server_selections": [{"server_id": "s1", "enabled_tool_names": ["*"], "alias_prefix": " p "}]})"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state().mode("s1"), ToolPickerMode::all);
    EXPECT_NE(keyed(screen, "integration-tools-s1"), nullptr);
    EXPECT_NE(keyed(screen, "integration-tools-s2"), nullptr);

    // all -> choose ticks today's tools; the prefix and notes stay.
    screen->setMode("s1", ToolPickerMode::choose);
    // "*" holds no names, so choose has to fill them in from the catalogue: s1 offers lookup and
    // refund, and both start ticked.
    EXPECT_EQ(screen->state().selection("s1")->enabledToolNames, QStringList({"lookup", "refund"}));
    screen->toggleTool("s1", "refund", false);
    // The ticked tool names one that is off: the card offers to turn it on.
    EXPECT_EQ(toolRow(toolList(screen, "s1"), "lookup").data(ToolRowsModel::NeedsRole).toStringList(),
              QStringList{"refund"});
    screen->setInstruction("s1", "lookup", "  asks ");
    // s2 is now in choose mode with nothing ticked. A selection with an empty tool list is dropped
    // when the choice is cleaned, so the body below holds s1 alone.
    screen->setMode("s2", ToolPickerMode::choose);
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kAssistant) == 1; }));
    // Cleaning shows in three places: refund is gone, the prefix " p " is sent as "p", and the
    // note "  asks " as "asks".
    EXPECT_EQ(sentChoice(), Json::parse(R"({"mcp_server_selections": [{"server_id": "s1",
        "enabled_tool_names": ["lookup"], "alias_prefix": "p", "tool_instructions": {"lookup": "asks"}}]})"));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
}

// The integrations stand-in serves the picker from its tool servers: a
// server signed in by browser is connected, one without its token asks for
// a reconnect, and the saved choice is what the last PUT sent.
TEST_F(ConnectedToolsPickerTest, TheIntegrationsStandInServesTheCatalogueAndKeepsTheChoice) {
    testing::SettingsStandIn settings;
    testing::IntegrationsStandIn integrations(settings);
    integrations.mcpServers = Json::parse(R"([
      {"ServerId": "s1", "Name": "Shop", "AuthMode": "oauth_bearer", "OAuth": {"access_token": "t"},
       "LastDiscoveredTools": [{"Name": "lookup", "Description": "Finds an order"}, {"Name": "refund"}]},
      {"ServerId": "s2", "Name": "Deals", "AuthMode": "oauth_bearer", "LastDiscoveredTools": [{"Name": "x"}]}])");
    integrations.assistantTools = Json::parse(R"([{"server_id": "s1", "enabled_tool_names": ["*"]}])");
    integrations.install(service);
    ConnectedToolsPickerScreen* screen = openFromSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->isLoading());
    QWidget* shop = keyed(screen, "integration-tools-s1");
    QWidget* deals = keyed(screen, "integration-tools-s2");
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(deals, nullptr);
    EXPECT_EQ(shop->findChild<QWidget*>("connectedTools.reconnect"), nullptr);
    EXPECT_NE(deals->findChild<QWidget*>("connectedTools.reconnect"), nullptr) << "no token: sign in again";
    EXPECT_EQ(screen->state().mode("s1"), ToolPickerMode::all) << "the stand-in's saved choice";

    screen->setMode("s1", ToolPickerMode::choose);
    screen->toggleTool("s1", "refund", false);
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/settings"); }));
    std::lock_guard lock(integrations.mutex);
    EXPECT_EQ(integrations.assistantTools,
              Json::parse(R"([{"server_id": "s1", "enabled_tool_names": ["lookup"]}])"));
}

// A server whose sign-in expired says so once, closed or open, and one
// press of its Reconnect starts the server's sign-in from the picker; the
// card then reads the catalogue's new status.
TEST_F(ConnectedToolsPickerTest, ReconnectStartsTheSignInAndTheStatusIsSaidOnce) {
    testing::SettingsStandIn settings;
    testing::IntegrationsStandIn integrations(settings);
    integrations.mcpServers = Json::parse(R"([
      {"ServerId": "s2", "Name": "Deals", "AuthMode": "oauth_bearer", "LastDiscoveredTools": [{"Name": "x"}]}])");
    integrations.assistantTools = Json::array();
    integrations.install(service);
    ConnectedToolsPickerScreen* screen = openFromSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->isLoading());
    const QString expired = en.integrationToolsStatusReconnect();
    // Looks the card up again on each call, because opening it, reconnecting and reading the
    // catalogue anew can all change what it shows. A missing card counts as 0.
    const auto saidTimes = [&] {
        QWidget* card = keyed(screen, "integration-tools-s2");
        const QStringList texts = card ? shownTexts(card) : QStringList();
        return std::count_if(texts.begin(), texts.end(),
                             [&](const QString& t) { return t.contains(expired); });
    };
    EXPECT_EQ(saidTimes(), 1) << "closed: the header says it";

    auto* head = keyed(screen, "integration-tools-s2")->findChild<AppListTile*>("connectedTools.cardHeader");
    ASSERT_NE(head, nullptr);
    QTest::mouseClick(head, Qt::LeftButton, {}, head->rect().center());
    // The button can be found in a closed card too, as the test before this one does, so its
    // existence would not prove that the card opened; the wait asks for visibility.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* card = keyed(screen, "integration-tools-s2");
        QWidget* reconnect = card ? card->findChild<QWidget*>("connectedTools.reconnect") : nullptr;
        return reconnect && reconnect->isVisible();
    }));
    EXPECT_EQ(saidTimes(), 1) << "open: the body says it, the header no more";

    click(keyed(screen, "integration-tools-s2")->findChild<QPushButton*>("connectedTools.reconnect"));
    // Pressing the button leads to a dialog that waits for the code from the browser. Its
    // appearance marks the point at which the start request and the opened address can be checked.
    ASSERT_TRUE(waitUntil(
        [&] { return view->currentModal() && view->currentModal()->findChild<IntegrationReturnDialog*>(); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/mcp-servers/s2/oauth/start"), 1);
    EXPECT_EQ(opened.size(), 1) << "the browser opened the server's sign-in";
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/assistant-tools")) << "no page between";

    auto* dialog = view->currentModal()->findChild<IntegrationReturnDialog*>();
    QTest::keyClicks(dialog->codeField()->lineEdit(), QString::fromStdString(integrations.acceptedCode));
    click(qobject_cast<QAbstractButton*>(dialog->confirmButton()));
    // The flag covers the running sign-in and the missing button shows that the new status has
    // reached the card, so both are awaited. The card is checked for null because it may be
    // between two builds.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* card = keyed(screen, "integration-tools-s2");
        return !screen->isReconnecting() && card && !card->findChild<QWidget*>("connectedTools.reconnect");
    }));
    EXPECT_EQ(saidTimes(), 0) << "signed in: nothing left to say";
}

// A closed card builds none of its tool rows; a tick in an open one changes
// only the model data of the rows it changes, recounts the header and keeps
// the focus on the list, so the keyboard can go on from there.
TEST_F(ConnectedToolsPickerTest, ATickChangesItsRowsInPlaceAndKeepsTheFocus) {
    ConnectedToolsPickerScreen* screen = open(Json::parse(
        R"({"mcp_server_selections": [{"server_id": "s1", "enabled_tool_names": ["lookup", "refund"]}]})"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(toolList(screen, "s1"), nullptr) << "the card is closed";
    // The mode was choose already, since the saved choice names its tools; the call is made
    // because setMode also opens the card, which is what builds the list.
    screen->setMode("s1", ToolPickerMode::choose);
    QWidget* card = keyed(screen, "integration-tools-s1");
    ASSERT_NE(card, nullptr);
    ToolRowsView* list = toolList(screen, "s1");
    ASSERT_NE(list, nullptr);
    // Plain model indexes are not updated when a model is rebuilt. They may be used after the tick
    // only because the rows change in place, which the reset count of 0 below confirms.
    const QModelIndex lookup = toolRow(list, "lookup");
    const QModelIndex refund = toolRow(list, "refund");
    ASSERT_TRUE(refund.isValid());
    EXPECT_EQ(refund.data(ToolRowsModel::KeyRole).toString(), QStringLiteral("integration-tool-s1-refund"));
    EXPECT_EQ(refund.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(refund);
    // Both spies are attached after the list is filled and before the key press, so they record
    // the tick and nothing earlier.
    QSignalSpy changed(list->toolRows(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list->toolRows(), &QAbstractItemModel::modelReset);
    // Space acts on the current row, which is why refund was made current and the list given the
    // focus first.
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->state().selection("s1")->enabledToolNames == QStringList{"lookup"}; }));

    EXPECT_EQ(keyed(screen, "integration-tools-s1"), card) << "the card itself stays";
    EXPECT_EQ(toolList(screen, "s1"), list) << "and so does its list";
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(refund.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_FALSE(refund.data(ToolRowsModel::NoteRole).isValid()) << "an unticked tool has no note";
    EXPECT_EQ(list->window()->focusWidget(), list);
    EXPECT_EQ(list->currentIndex(), refund);
    std::set<int> rows;
    for (const QList<QVariant>& call : changed) {
        // dataChanged reports a range from its first to its second index. Collecting the rows in a
        // set makes one signal for rows 0 to 1 count the same as two signals for single rows.
        for (int r = call[0].toModelIndex().row(); r <= call[1].toModelIndex().row(); ++r) {
            rows.insert(r);
        }
    }
    EXPECT_EQ(rows, (std::set<int>{lookup.row(), refund.row()}))
        << "lookup names refund: its row changes too";
    EXPECT_EQ(lookup.data(ToolRowsModel::NeedsRole).toStringList(), QStringList{"refund"});
    auto* head = card->findChild<AppListTile*>("connectedTools.cardHeader");
    ASSERT_NE(head, nullptr);
    // One of s1's two tools is still ticked, so the header of the same card must now read 1 of 2.
    EXPECT_EQ(head->subtitleLabel()->text(), en.inboundAgentMcpToolsAllowedCount(1, 2));
}

// The note's field is made when the note is edited and writes every change
// into the choice, cut at the catalogue's limit; the painted note shows it
// once the field is gone.
TEST_F(ConnectedToolsPickerTest, TheNoteEditorWritesTheInstructionAsTyped) {
    ConnectedToolsPickerScreen* screen =
        open(Json::parse(R"({"mcp_server_selections": [{"server_id": "s1", "enabled_tool_names": ["*"]}]})"));
    ASSERT_NE(screen, nullptr);
    // The saved "*" already means all; as in the test above, the call serves to open the card.
    screen->setMode("s1", ToolPickerMode::all);
    ToolRowsView* list = toolList(screen, "s1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(keyed(screen, "integration-tool-note-s1-lookup"), nullptr) << "no field until it is edited";
    const QModelIndex lookup = toolRow(list, "lookup");
    ASSERT_TRUE(list->editNote(lookup));
    AppTextField* field = list->noteEditor();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->objectName(), QStringLiteral("integration-tool-note-s1-lookup"));
    // Two blanks stay in the field but make no note in the choice. They still use up two of the 8
    // characters for what is typed next.
    QTest::keyClicks(field->editor(), "  ");
    EXPECT_EQ(field->text(), QStringLiteral("  ")) << "what is typed stays in the field";
    EXPECT_FALSE(screen->state().selection("s1")->toolInstructions.contains("lookup")) << "blank: no note";
    // Two blanks and the nine characters of "asks when" would make 11, so the last three are cut
    // and "  asks w" remains. The working choice keeps the leading blanks, as trimming while
    // typing would move the text under the cursor.
    QTest::keyClicks(field->editor(), "asks when");
    EXPECT_EQ(field->text(), QStringLiteral("  asks w")) << "8 characters at most";
    EXPECT_EQ(screen->state().selection("s1")->toolInstructions.value("lookup"), QStringLiteral("  asks w"));
    // Escape closes the editor without undoing anything, because each change was already written
    // to the choice.
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(list->noteEditor(), nullptr);
    EXPECT_EQ(lookup.data(ToolRowsModel::NoteRole).toString(), QStringLiteral("  asks w"));
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kAssistant) == 1; }));
    // The blanks go only now, when the choice is cleaned for saving.
    EXPECT_EQ(sentChoice()["mcp_server_selections"][0]["tool_instructions"],
              Json::parse(R"({"lookup": "asks w"})"));
}

// Checks the catalogue's total of 10 from both sides. Each single note stays below the limit of 8,
// so only the sum can stop the save.
TEST_F(ConnectedToolsPickerTest, InstructionTotalAtTheLimitPassesAndOneMoreDoesNot) {
    ConnectedToolsPickerScreen* screen =
        open(Json::parse(R"({"mcp_server_selections": [{"server_id": "s1", "enabled_tool_names": ["*"]}]})"));
    ASSERT_NE(screen, nullptr);
    screen->setInstruction("s1", "lookup", "abcdef");
    // The length is counted in code points after trimming: "abcdef" has 6 and this note 5, which
    // makes 11. The refusal comes before any request, so it can be checked without waiting.
    screen->setInstruction("s1", "refund", QString::fromUtf8("ab\U0001F680\U0001F680c"));
    screen->done();
    EXPECT_TRUE(notices().contains(en.integrationToolsInstructionsTooLong(10)));
    EXPECT_EQ(service.count("PUT", kAssistant), 0);
    // The trailing blank is not counted, leaving 4 and a total of exactly 10. Counted in UTF-16
    // units each rocket would take two, the total would be 12 and this save would be refused as
    // well.
    screen->setInstruction("s1", "refund", QString::fromUtf8("ab\U0001F680\U0001F680 "));
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kAssistant) == 1; }));
}

TEST_F(ConnectedToolsPickerTest, ARemovedServerShowsItsCardEvenWithoutAccounts) {
    // Replaces the fixture's catalogue with one that has no accounts, so "gone" exists only in the
    // saved choice.
    service.on("GET", kTools, ScriptedResponse::json(200, Json::object()));
    ConnectedToolsPickerScreen* screen = open(
        Json::parse(R"({"mcp_server_selections": [{"server_id": "gone", "enabled_tool_names": ["a"]}]})"));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(keyed(screen, "integration-tools-removed-gone"), nullptr);
    // A catalogue without accounts is not enough for the empty state: while the choice still names
    // a server, its card must be reachable so that the entry can be removed.
    EXPECT_EQ(screen->body()->findChild<EmptyState*>(), nullptr);
    click(keyed(screen, "integration-tools-removed-gone")->findChild<QPushButton*>());
    EXPECT_TRUE(screen->state().choice.empty());
}

// After a failed PUT the page must be ready for another try: not saving, button enabled, choice
// unchanged and the route still open.
TEST_F(ConnectedToolsPickerTest, AFailedSaveKeepsTheChoice) {
    service.on("PUT", kAssistant, ScriptedResponse::json(500, {{"error", "boom"}}));
    // An empty object stands for an assistant without a saved choice, so s1 starts as off and its
    // mode after the failure can only come from setMode.
    ConnectedToolsPickerScreen* screen = open(Json::object());
    ASSERT_NE(screen, nullptr);
    screen->setMode("s1", ToolPickerMode::all);
    screen->done();
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.integrationToolsSaveFailed()); }));
    EXPECT_FALSE(screen->isSaving());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_EQ(screen->state().mode("s1"), ToolPickerMode::all);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/assistant-tools"));
}

// The page needs both answers. With the catalogue alone it would show every server as off, and
// saving that would overwrite a choice that was never read, so the button stays disabled.
TEST_F(ConnectedToolsPickerTest, TheAssistantsFailingLoadShowsTheErrorThoughTheCatalogueCame) {
    service.on("GET", kAssistant, ScriptedResponse::json(500, {{"error", "boom"}}));
    ConnectedToolsPickerScreen* screen = openFromSettings();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->isLoading());
    EXPECT_NE(screen->body()->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_FALSE(screen->doneButton()->isEnabled());
    // The catalogue was requested once and its answer was a good one, so the error on the page
    // stems from the saved choice.
    EXPECT_EQ(service.count("GET", kTools), 1);
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// The picker with one card open, in both themes and widths, German and
// Arabic; images go to VELQUIN_SCREENSHOT_DIR when it is set.
TEST_F(ConnectedToolsPickerTest, ThemesWidthsAndDirections) {
    // Each entry gives the picture's name, whether the theme is dark, the window width and the
    // language. Arabic appears at both widths because it mirrors the layout.
    const testing::LookShot shots[] = {{"picker-light-1280-en", false, 1280, "en"},
                                       {"picker-dark-390-de", true, 390, "de"},
                                       {"picker-light-390-ar", false, 390, "ar"},
                                       {"picker-dark-1280-ar", true, 1280, "ar"}};
    for (const testing::LookShot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // The look is applied before the page is opened, so the page is built in that theme, width
        // and language. The returned texts are those of the shot's language and are used for the
        // button check below.
        const AppLocalizations t = testing::applyLook(window, view, shot, 900);
        ConnectedToolsPickerScreen* screen = open(Json::parse(
            R"({"mcp_server_selections": [{"server_id": "s1", "enabled_tool_names": ["lookup"]}]})"));
        ASSERT_NE(screen, nullptr);
        screen->setMode("s1", ToolPickerMode::choose);
        QApplication::processEvents();
        testing::grabLook(window, shot);
        auto* tabs = keyed(screen, "integration-tools-s1")->findChild<AppCapsuleTabs*>();
        ASSERT_NE(tabs, nullptr);
        // Mapped to window coordinates, since a strip that is too wide may stick out on either
        // side: past the right edge, or to a negative left.
        const QRect box(tabs->mapTo(&window, QPoint(0, 0)), tabs->size());
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), shot.width);
        EXPECT_EQ(screen->doneButton()->text(), t.glassDatePickerDone());
        // Leaves the picker before the next round, so that its page is opened anew under the next
        // look.
        router.go(QStringLiteral("/settings"));
        QApplication::processEvents();
    }
}

} // namespace
} // namespace velquin
