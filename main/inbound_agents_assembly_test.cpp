// The receptionist pages as the program assembles them: the list, the
// editor and its activation against the stand-in, in both widths, themes
// and in German and Arabic.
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
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/section_labels.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"
#include "features/inbound_agents/inbound_agent_templates_screen.h"
#include "features/inbound_agents/inbound_agents_list_screen.h"
#include "features/inbound_agents/readiness_test_support.h"
#include "features/inbound_agents/recording_opt_outs_screen.h"
#include "features/inbound_agents/sections/calendar_name_field.h"
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Signs in a sample account on the free plan with no numbers of its own and two receptionists, a1
// with a number and a2 as a draft. A test may script the same path again before mount() and counts
// on the later answer being served, so what stands here is the default.
class InboundAgentsAssemblyTest : public testing::BuildPageTest {
protected:
    void SetUp() override {
        installScreens();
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
        // The same agent comes back whatever was sent, so a test that must see its edits looks at
        // the recorded request, or scripts a handler that echoes the body.
        service.on("PUT", "/api/v1/me/inbound-agents/a1",
                   ScriptedResponse::json(200, {{"AgentId", "a1"},
                                                {"DIDPhoneE164", "+14155550100"},
                                                {"Greeting", "Hello"},
                                                {"BusinessProfile", {{"name", "Acme Salon"}}}}));
        // 20 credits are needed and 80 are there, so the quote does not stand in the way of
        // switching on.
        service.on(
            "GET", "/api/v1/me/inbound-agents/a1/activation-quote",
            ScriptedResponse::json(200, {{"minimum_required_credits", 20}, {"available_credits", 80}}));
        // None of the answers for a1 carries an enabled field; when a test sees agent().enabled
        // turn true, the editor has set it, not a reply.
        service.on("PATCH", "/api/v1/me/inbound-agents/a1/enabled", ScriptedResponse::json(200, {}));
    }
    // Waits for the list page with both scripted rows, a1 and a2; a test that scripts another list
    // has to keep it at two. Null when no list page is showing at the last look, which the callers
    // check.
    InboundAgentsListScreen* listWithRows() {
        InboundAgentsListScreen* list = nullptr;
        waitUntil([&] { return (list = shown<InboundAgentsListScreen>()) && list->rows().size() == 2; },
                  20000);
        return list;
    }
};

// Follows a1 from the list to the editor, through the confirmation to the enabled request, and
// then to the tool picker and back. The second half starts from the editor as the first left it,
// already switched on.
TEST_F(InboundAgentsAssemblyTest, TheListOpensTheEditorWhichSwitchesTheReceptionistOn) {
    mount({1280, 800});
    router.go(QStringLiteral("/inbound-agents"));
    InboundAgentsListScreen* list = listWithRows();
    ASSERT_NE(list, nullptr) << router.currentLocation().toStdString();
    shot(QStringLiteral("receptionists-1280-light"));
    // Calls the row's callback directly: this checks where a tap leads, not how the row handles
    // the mouse.
    list->rows()[0]->params().onTap();
    InboundAgentDetailScreen* editor = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent(); }));
    EXPECT_EQ(router.currentLocation(), "/inbound-agents/a1");
    shot(QStringLiteral("receptionist-editor-1280-light"));
    editor->enabledRow()->params().onSwitchChanged(true);
    QPushButton* confirm = nullptr;
    // The dialog is looked up inside the wait, as it may open only after the editor has talked to
    // the service. The current modal can also be none or another one, so the confirm button itself
    // is what is waited for.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = root->routerView()->currentModal();
        return modal && (confirm = modal->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")));
    }));
    shot(QStringLiteral("receptionist-activate-1280-light"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Waiting for both parts matters: the count on the next line must not be read while the editor
    // is still saving.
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
    // Switching on may have saved already, so the check at the end compares with this count
    // instead of with zero.
    const int saves = service.count("PUT", "/api/v1/me/inbound-agents/a1");
    tools->row()->params().onTap();
    ConnectedToolsPickerScreen* picker = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (picker = shown<ConnectedToolsPickerScreen>()) && !picker->isLoading(); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/connected-tools"));
    // Done hands the choice back to the editor's draft; only the editor's save sends it.
    picker->setMode(QStringLiteral("srv-cal"), ToolPickerMode::all);
    picker->done();
    // The same editor object must come back, not a new one for the same route: the unsaved draft
    // lives in it.
    ASSERT_TRUE(waitUntil([&] { return shown<InboundAgentDetailScreen>() == editor; }));
    const std::vector<MCPServerSelection> choice = receptionistToolChoice(editor->agent());
    ASSERT_EQ(choice.size(), 1u);
    EXPECT_EQ(choice[0].serverId, QStringLiteral("srv-cal"));
    // Mode all is stored as the one entry *, not as the names known now; list_events does not
    // appear.
    EXPECT_EQ(choice[0].enabledToolNames, QStringList{QStringLiteral("*")});
    // Dirty with an unchanged PUT count: the choice sits in the draft and has not been sent.
    EXPECT_TRUE(editor->isDirty());
    EXPECT_EQ(service.count("PUT", "/api/v1/me/inbound-agents/a1"), saves);
}

// A test call that cannot start says so over the editor, in the keypad's
// words: here the program's own media stack finds no sound server, so the
// microphone does not open. The editor can try again.
TEST_F(InboundAgentsAssemblyTest, ATestCallThatCannotStartSaysSoAsTheKeypadDoes) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The device request and the ICE server list are answered, so a refusal of either is not what
    // stops the call; the run has to get as far as the microphone.
    service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(200, Json::object()));
    service.on("GET", "/api/v1/me/webrtc/ice-servers",
               ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
    mount({1280, 800});
    router.go(QStringLiteral("/inbound-agents/a1"));
    InboundAgentDetailScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The test button can still be null while the page is being built, hence the null
            // check before isEnabled().
            return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent() &&
                   editor->testButton() && editor->testButton()->isEnabled();
        },
        20000));
    QTest::mouseClick(editor->testButton(), Qt::LeftButton);
    // isTesting() is false before the click takes effect as well as after the run, so the run
    // counter is what proves that a run has started and ended.
    ASSERT_TRUE(waitUntil([&] { return editor->previewRuns() == 1 && !editor->isTesting(); }, 15000));
    EXPECT_TRUE(waitUntil([&] {
        return testing::shownNoticeMessages().contains(en.workflowCallStartFailed());
    })) << testing::shownNoticeMessages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(service.count("POST", "/api/v1/me/webrtc/calls"), 0) << "it stopped at the microphone";
    EXPECT_EQ(shown<InboundAgentDetailScreen>(), editor);
    EXPECT_TRUE(editor->testButton()->isEnabled()) << "the test can be started again";
}

// A receptionist made from a template opens on its priority rows; a user
// opens them one by one, edits hours, routing, services, staff, calendar and
// what happens after the call, and one save carries all of it.
TEST_F(InboundAgentsAssemblyTest, ATemplateMadeReceptionistIsEditedRowByRowAndSaved) {
    // The agent mixes PascalCase and snake_case keys, and the page must read both. Its values are
    // the ones the edits below start from: Monday 09:00 to 17:00 and time_based routing.
    Json agent{{"AgentId", "a1"},
               {"DIDPhoneE164", "+14155550100"},
               {"Greeting", "Hello"},
               {"template_id", "tpl_salon"},
               {"business_profile", {{"name", "Acme Salon"}}},
               {"business_hours", Json::array({{{"day", "mon"}, {"open", "09:00"}, {"close", "17:00"}}})},
               {"tool_selection", {{"built_in", {"book_appointment"}}}},
               {"routing", {{"mode", "time_based"}}}};
    service.on("GET", "/api/v1/me/inbound-agents/a1", ScriptedResponse::json(200, agent));
    // Answers with the agent as it was before the edits, so the checks at the end read the request
    // body.
    service.on("PUT", "/api/v1/me/inbound-agents/a1", ScriptedResponse::json(200, agent));
    service.on(
        "GET", "/api/v1/me/inbound-agent-templates",
        ScriptedResponse::json(200, {{"templates", {{{"template_id", "tpl_salon"}, {"name", "My salon"}}}}}));
    // The three calendar sources answer in different shapes: a bare array here and for Google, an
    // object with a calendars list for Outlook.
    service.on("GET", "/api/v1/me/calendars",
               ScriptedResponse::json(200, Json::array({{{"name", "Front desk"}}})));
    service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(200, Json::array()));
    service.on("GET", "/api/v1/me/outlook/calendars",
               ScriptedResponse::json(200, {{"calendars", Json::array()}}));
    mount({1280, 800});
    router.go(QStringLiteral("/inbound-agents"));
    InboundAgentsListScreen* list = listWithRows();
    ASSERT_NE(list, nullptr);
    list->rows()[0]->params().onTap();
    InboundAgentDetailScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent() && editor->sectionsView();
    }));
    ReceptionistSectionsView* view = editor->sectionsView();
    ASSERT_TRUE(view->isGuided());
    using S = SetupSection;
    // The order counts as well as the set. Sections that are not in this list, such as outcomes,
    // are reached through the "More settings" row.
    EXPECT_EQ(view->priorities(),
              (std::vector<SetupSection>{S::services, S::hours, S::staff, S::calendar, S::routing}));
    // The title needs the templates answer, which is a request apart from the agent's, so it may
    // arrive after the rows.
    ASSERT_TRUE(
        waitUntil([&] { return view->header()->titleLabel()->text() == QStringLiteral("My salon"); }));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/outlook/calendars") == 1; }));
    shot(QStringLiteral("receptionist-guided-1280-light"));

    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    // A failed ASSERT returns from the lambda and not from the test. It also needs a function
    // without a result, which is why labelled() below returns null instead and leaves the check to
    // its caller.
    auto open = [&](SetupSection section) {
        AppListTile* row = view->row(section);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(view->isOpen(section));
    };
    // A field shows once its row has been laid out: wait for it as a user would.
    auto labelled = [&](const QString& label) -> AppTextField* {
        // The label picks the field, and isVisibleTo(editor) skips those that are hidden somewhere
        // below the editor. Null when the wait runs out; type() asserts on that.
        AppTextField* found = nullptr;
        waitUntil([&] {
            for (AppTextField* f : editor->body()->findChildren<AppTextField*>()) {
                if (f->decorator()->decoration().label == label && f->isVisibleTo(editor)) {
                    found = f;
                    return true;
                }
            }
            return false;
        });
        return found;
    };
    auto type = [](AppTextField* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        QWidget* input = field->editor();
        input->setFocus();
        QTest::keyClicks(input, text);
    };
    // The add button ends the row's section.
    auto addIn = [&](SetupSection section) {
        // There is no break in the loop: the last button found under the row's parent is kept. A
        // button placed after the add button in a section would be clicked in its stead.
        QPushButton* add = nullptr;
        for (QPushButton* b : view->row(section)->parentWidget()->findChildren<QPushButton*>()) {
            add = b;
        }
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
    };

    open(S::hours);
    auto* hours = editor->body()->findChild<WeekHoursEditor*>(QStringLiteral("businessHours"));
    ASSERT_NE(hours, nullptr);
    // Row 0 is Monday, the one day in the script. Only the closing time moves, from 17:00 to
    // 18:30.
    hours->row(0)->closeChip()->choose(QTime(18, 30));
    open(S::routing);
    auto* always = editor->body()->findChild<QRadioButton*>(QStringLiteral("routing.always_ai"));
    ASSERT_NE(always, nullptr);
    // Radios go by keyboard: focus the choice and press Space.
    always->setFocus();
    QTest::keyClick(always, Qt::Key_Space);
    open(S::services);
    addIn(S::services);
    type(labelled(t.inboundAgentServiceName()), QStringLiteral("Cut"));
    open(S::staff);
    addIn(S::staff);
    type(labelled(t.profileEditprofilesheetDisplayName()), QStringLiteral("Maria"));
    open(S::calendar);
    auto* calendar = editor->body()->findChild<CalendarNameField*>(QStringLiteral("calendar.name"));
    ASSERT_NE(calendar, nullptr);
    type(calendar->field(), QStringLiteral("Desk"));
    // What happens after the call sits under "More settings".
    QTest::mouseClick(view->moreRow(), Qt::LeftButton, {}, view->moreRow()->rect().center());
    // The outcomes section is not among the priorities, so its row must be brought out before
    // open() can click it.
    ASSERT_TRUE(view->moreShown());
    open(S::outcomes);
    auto* actionItem = editor->body()->findChild<AppListTile*>(QStringLiteral("outcome.actionItem"));
    ASSERT_NE(actionItem, nullptr);
    actionItem->params().onSwitchChanged(true);
    shot(QStringLiteral("receptionist-guided-edited-1280-light"));

    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Exactly one PUT is expected: had a section saved on its own, the count would be past 1 and
    // the wait would run out.
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "/api/v1/me/inbound-agents/a1") == 1; }));
    Json body;
    for (const fake::RecordedRequest& r : service.requests()) {
        if (r.method == "PUT" && r.path == "/api/v1/me/inbound-agents/a1") {
            body = r.json();
        }
    }
    // The whole array is compared, so the day and the opening time must have come through
    // unchanged beside the new closing time.
    EXPECT_EQ(body["business_hours"], Json::parse(R"([{"day":"mon","open":"09:00","close":"18:30"}])"));
    EXPECT_EQ(body["routing"]["mode"], "always_ai");
    EXPECT_EQ(body["service_catalog"][0]["name"], "Cut");
    EXPECT_EQ(body["employees"][0]["display_name"], "Maria");
    // Nobody typed this: the id is made from the name, Maria giving emp_maria.
    EXPECT_EQ(body["employees"][0]["employee_id"], "emp_maria");
    EXPECT_EQ(body["calendar_bindings"]["calendar_name"], "Desk");
    EXPECT_EQ(body["outcome_wiring"]["create_action_item"], true);
    // Not edited above; the save must keep the link to the template.
    EXPECT_EQ(body["template_id"], "tpl_salon");
}

// A new receptionist from the list's add button: cloned without a number,
// given one of the ready numbers that no other receptionist answers, then
// switched on after the credit quote.
TEST_F(InboundAgentsAssemblyTest, ANewReceptionistIsClonedGivenANumberAndSwitchedOn) {
    // Two numbers are ready in the account; the list scripted below gives the first, +14155550101,
    // to a1, which leaves +14155550102 as the free one.
    service.on("GET", "/api/v1/me/workflows/readiness",
               ScriptedResponse::json(200, testing::receptionistReadiness(
                                               clock.now(), 3, {"+14155550101", "+14155550102"}, 80)));
    service.on("GET", "/api/v1/me/inbound-agent-templates",
               ScriptedResponse::json(200, {{"templates",
                                             {{{"TemplateId", "sys_inbound_salon_v1"},
                                               {"UserId", "SYSTEM"},
                                               {"Name", "Salon"},
                                               {"Tags", {"common_request"}},
                                               {"Icon", "scissors"}}}}}));
    // One of the ready numbers already has a receptionist.
    service.on("GET", "/api/v1/me/inbound-agents",
               ScriptedResponse::json(200, {{"agents",
                                             {{{"AgentId", "a1"},
                                               {"DIDPhoneE164", "+14155550101"},
                                               {"Greeting", "Hello"},
                                               {"BusinessProfile", {{"name", "Acme Salon"}}}},
                                              {{"agent_id", "a2"}, {"greeting", "Hi"}}}}}));
    // The clone has no number and no enabled field, so the editor opens with the assign button and
    // with a switch that does not react yet.
    const Json made{{"AgentId", "a3"}, {"TemplateId", "sys_inbound_salon_v1"}, {"Greeting", "Welcome"}};
    service.on("POST", "/api/v1/me/inbound-agent-templates/sys_inbound_salon_v1/clone",
               ScriptedResponse::json(200, made));
    service.on("GET", "/api/v1/me/inbound-agents/a3", ScriptedResponse::json(200, made));
    // The stand-in keeps what it was sent, as the service does.
    service.onHandler("PUT", "/api/v1/me/inbound-agents/a3", [](const fake::RecordedRequest& r) {
        // The PUT body is returned with the id set, so the number and the enabled flag that the
        // editor sends come back to it. A fixed answer could undo the assigned number.
        Json saved = r.json();
        saved["agent_id"] = "a3";
        return ScriptedResponse::json(200, saved);
    });
    // The status is 402 although 80 credits cover the 30 needed; the editor has to go by the body
    // and still offer the confirmation.
    service.on("GET", "/api/v1/me/inbound-agents/a3/activation-quote",
               ScriptedResponse::json(402, {{"minimum_required_credits", 30}, {"available_credits", 80}}));
    service.on("PATCH", "/api/v1/me/inbound-agents/a3/enabled", ScriptedResponse::json(200, {}));

    mount({1280, 800});
    router.go(QStringLiteral("/inbound-agents"));
    InboundAgentsListScreen* list = listWithRows();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->addButton()->isVisible());
    QTest::mouseClick(list->addButton(), Qt::LeftButton, {}, list->addButton()->rect().center());
    InboundAgentTemplatesScreen* templates = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (templates = shown<InboundAgentTemplatesScreen>()) && templates->rows().size() == 1; }));
    shot(QStringLiteral("receptionist-templates-1280-light"));
    QTest::mouseClick(templates->rows()[0], Qt::LeftButton, {}, templates->rows()[0]->rect().center());
    QPushButton* create = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = root->routerView()->currentModal();
        return modal &&
               (create = modal->findChild<QPushButton*>(QStringLiteral("inboundAgentTemplates.create")));
    }));
    shot(QStringLiteral("receptionist-clone-sheet-1280-light"));
    // Two ready numbers: "Assign a number later" is the choice the sheet starts with.
    QTest::mouseClick(create, Qt::LeftButton);
    InboundAgentDetailScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent() && editor->assignButton();
    }));
    EXPECT_EQ(router.currentLocation(), "/inbound-agents/a3");
    // Compared as raw text, so the key and the spacing must match too, and no further field may be
    // sent.
    for (const fake::RecordedRequest& r : service.requests("POST", "/api/v1/me/inbound-agent-templates/"
                                                                   "sys_inbound_salon_v1/clone")) {
        EXPECT_EQ(r.body, R"({"did_phone_e164":""})");
    }
    EXPECT_FALSE(editor->enabledRow()->switchReacts()) << "no number yet";

    QTest::mouseClick(editor->assignButton(), Qt::LeftButton);
    AppListTile* free = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = root->routerView()->currentModal();
        return modal && (free = modal->findChild<AppListTile*>(
                             QStringLiteral("inboundAgentDetail.number.+14155550102")));
    }));
    // Looked for after the free number's tile has shown, so the absence of the taken one is not
    // just a list still filling.
    EXPECT_EQ(root->routerView()->currentModal()->findChild<AppListTile*>(
                  QStringLiteral("inboundAgentDetail.number.+14155550101")),
              nullptr)
        << "a1 answers that number";
    shot(QStringLiteral("receptionist-assign-sheet-1280-light"));
    QTest::mouseClick(free, Qt::LeftButton, {}, free->rect().center());
    // Three things must settle: the number from the echoed save, the end of that save, and a
    // switch that reacts, which it does once there is a number.
    ASSERT_TRUE(waitUntil([&] {
        return editor->agent().didPhoneE164 == QStringLiteral("+14155550102") && !editor->isSaving() &&
               editor->enabledRow() && editor->enabledRow()->switchReacts();
    }));
    EXPECT_EQ(editor->assignButton(), nullptr);
    EXPECT_FALSE(editor->agent().enabled) << "a number alone does not switch it on";

    // Switched on: saved off, quoted (402 is an answer), confirmed, then switched.
    editor->enabledRow()->params().onSwitchChanged(true);
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = root->routerView()->currentModal();
        return modal && (confirm = modal->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")));
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->agent().enabled && !editor->isSaving(); }));
    // Collects the changes sent for a3 in order. The common prefix is cut off, so a save of the
    // agent itself reads as PUT with a trailing blank, and /api/v1/me/inbound-agents/a3/enabled
    // reads as PATCH /enabled. Reads are left out, and the clone request has a different path.
    std::vector<std::string> order;
    for (const fake::RecordedRequest& r : service.requests()) {
        if (r.path.starts_with("/api/v1/me/inbound-agents/a3") && r.method != "GET") {
            order.push_back(r.method + " " +
                            r.path.substr(std::string("/api/v1/me/inbound-agents/a3").size()));
        }
    }
    // The first PUT assigned the number and the second saved the receptionist still off. The quote
    // that comes before the PATCH does not appear here because it is a GET.
    EXPECT_EQ(order, (std::vector<std::string>{"PUT ", "PUT ", "PATCH /enabled"}));
    const std::vector<fake::RecordedRequest> puts = service.requests("PUT", "/api/v1/me/inbound-agents/a3");
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[1].json()["did_phone_e164"], "+14155550102");
    EXPECT_EQ(puts[1].json()["enabled"], false) << "saved off before the quote";
    EXPECT_EQ(service.count("GET", "/api/v1/me/inbound-agents/a3/activation-quote"), 1);
    // The whole body is compared: the switch request sends enabled and nothing else.
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/inbound-agents/a3/enabled").at(0).json(),
              Json({{"enabled", true}}));
    shot(QStringLiteral("receptionist-switched-on-1280-light"));
}

// Takes 48 pictures: 6 looks at 2 widths with 4 pages each. The wait before each picture checks
// that the page has its data, so a page that fails to load in one of the languages also fails the
// test.
TEST_F(InboundAgentsAssemblyTest, ThePagesInEachThemeWidthAndLanguage) {
    // Two templates of SYSTEM and one of the user, with keys in both spellings; the wait below
    // counts on these three rows.
    service.on(
        "GET", "/api/v1/me/inbound-agent-templates",
        ScriptedResponse::json(200, {{"templates",
                                      {{{"TemplateId", "sys_inbound_salon_v1"},
                                        {"UserId", "SYSTEM"},
                                        {"Name", "Salon"},
                                        {"Tags", {"common_request"}},
                                        {"Icon", "scissors"}},
                                       {{"template_id", "mine"}, {"user_id", "u1"}, {"name", "Front desk"}},
                                       {{"TemplateId", "sys_inbound_after_hours_v1"},
                                        {"UserId", "SYSTEM"},
                                        {"Name", "After hours"}}}}}));
    // The second entry has only a phone, so the page also has to show a row without note and date.
    service.on("GET", "/api/v1/me/recording-optouts",
               ScriptedResponse::json(200, {{"entries",
                                             {{{"phone", "+14155550177"},
                                               {"note", "Asked on the call"},
                                               {"created_at", "2026-03-02T10:00:00Z"}},
                                              {{"phone", "+442071838750"}}}}}));
    mount({390, 800});
    // Each page at both widths, in light and dark, in English, German and Arabic.
    const struct {
        ThemeMode theme;
        const char* locale;
    } looks[] = {{ThemeMode::light, "en"}, {ThemeMode::dark, "en"},  {ThemeMode::light, "de"},
                 {ThemeMode::dark, "de"},  {ThemeMode::light, "ar"}, {ThemeMode::dark, "ar"}};
    for (const auto& look : looks) {
        const QString tag =
            QString::fromLatin1(look.locale) +
            (look.theme == ThemeMode::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        SCOPED_TRACE(tag.toStdString());
        themeModeProvider.notifier(*container)->setThemeMode(look.theme);
        container->read(localeNotifierProvider)
            ->setUserLocale(AppLocale{QString::fromLatin1(look.locale), {}, {}});
        for (const int width : {390, 1280}) {
            root->resize(width, 800);
            // For German in dark at 390 wide the list's picture is named
            // receptionists-390-de-dark; width, language and theme together give each round its
            // own names.
            const QString suffix = QStringLiteral("-%1-").arg(width) + tag;
            // go() starts each round from the list; the pages after it are pushed over it and
            // popped again, so the next push starts from the list too.
            router.go(QStringLiteral("/inbound-agents"));
            ASSERT_NE(listWithRows(), nullptr);
            shot(QStringLiteral("receptionists") + suffix);
            router.push(QStringLiteral("/inbound-agent-templates"));
            ASSERT_TRUE(waitUntil([&] {
                auto* t = shown<InboundAgentTemplatesScreen>();
                return t && t->rows().size() == 3;
            }));
            shot(QStringLiteral("receptionist-templates") + suffix);
            router.pop();
            // The editor as a try-out opens it: the test call card above the on/off card.
            router.push(QStringLiteral("/inbound-agents/a1?preview=1"));
            InboundAgentDetailScreen* editor = nullptr;
            // The button of the test call card is part of the wait, so the picture is not taken
            // before that card stands beside the on/off row.
            ASSERT_TRUE(waitUntil([&] {
                return (editor = shown<InboundAgentDetailScreen>()) && editor->hasAgent() &&
                       editor->previewCardButton() && editor->enabledRow();
            }));
            shot(QStringLiteral("receptionist-editor") + suffix);
            router.pop();
            router.push(QStringLiteral("/inbound-agents/recording-optouts"));
            ASSERT_TRUE(waitUntil([&] {
                auto* o = shown<RecordingOptOutsScreen>();
                return o && o->rows().size() == 2;
            }));
            shot(QStringLiteral("receptionist-optouts") + suffix);
            router.pop();
        }
    }
    // The last look is Arabic, which reads from right to left; with English or German at the end
    // of the list this would not hold.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
}

} // namespace
} // namespace velquin
