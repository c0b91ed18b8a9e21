// The create-job wizard as the program assembles it: reached from "/jobs",
// sending a task to two recipients against the stand-in and landing on its
// detail page; a send the service never answered brings the recovery panel
// back on reopening.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/apm/apm_service.h"
#include "core/apm/remote_log_service.h"
#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_action_button.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/consents/consent_records.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_submission_recovery_panel.h"
#include "features/jobs/job_submission_store.h"
#include "features/jobs/variable_text_field.h"
#include "main/app_root.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// Used both to script the answer to the send and to look up what was posted.
const std::string kJobs = "/api/v1/me/jobs";

// Runs the assembled app against a scripted service. SetUp scripts an account that is able to
// place calls, and each test then adds or replaces the answers it cares about before the step that
// asks for them. The helpers drive the real widgets and wait on controller state, since pages and
// replies arrive through the event loop.
class CreateJobAssemblyTest : public testing::AppScreensTest {
protected:
    // The program's journal is made once per process, in the run's data folder.
    void SetUp() override {
        installScreens();
        scriptSignedInAccount();
        nlohmann::json consents = velquin::testing::currentConsents();
        // Added on top of the current consents, so the profile served below also carries the one
        // for outbound calling.
        consents[sstr(consent_ids::outboundCalling)] = {{"version", sstr(kOutboundCallingVersion)}};
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"},
                                                {"user_id", "u1"},
                                                {"name", "Ada"},
                                                {"consents", consents},
                                                {"first_run_outcomes_version", 1}}));
        fx::serveJobRoutes(service);
        // No templates by default; a test that needs one scripts this route again.
        service.on("GET", "/api/v1/me/job-templates",
                   ScriptedResponse::json(200, {{"templates", Json::array()}}));
        // A number that may place calls, so a loaded list never blocks the send.
        service.on("GET", "/api/v1/me/numbers",
                   ScriptedResponse::json(200, {{"registered_numbers",
                                                 Json::array({Json{{"number", "+14155550199"},
                                                                   {"phone_e164", "+14155550199"},
                                                                   {"outbound_status", "verified"},
                                                                   {"prepaid_caller_eligible", true}}})}}));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        // Comes last: the routes above have to be in place before the signed-in app starts asking
        // for them.
        showSignedIn({1280, 800});
    }
    void TearDown() override {
        // The widget tree goes first, while the screens it was built with are still installed.
        dropRoot();
        restoreScreens();
    }
    // Finds the first visible widget of a type anywhere under the root. Pages covered by another
    // one stay in the tree but hidden, which is why visibility is checked and not mere presence.
    // Returns null when none is showing, so callers poll it through waitUntil.
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
    jobs::CreateJobScreen* openWizard() {
        // Going to /jobs first and then pushing leaves the list below the wizard, which gives the
        // tests a page to pop back to and a stack depth to check.
        router.go(QStringLiteral("/jobs"));
        router.push(QStringLiteral("/job/create"));
        jobs::CreateJobScreen* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            screen = shown<jobs::CreateJobScreen>();
            // The mode is settled only after the checking phase, so a test may read editing or
            // recovery from the returned screen. On a timeout the failure is recorded but the
            // function still returns, possibly null; callers assert on the result.
            return screen && screen->controller()->mode() != jobs::CreateJobMode::checking;
        }));
        return screen;
    }
    // The plan page's tools row, once the page shows it.
    AppListTile* plansToolsRow(jobs::CreateJobScreen* screen) {
        screen->controller()->open(jobs::TaskSection::plan);
        IntegrationToolsTile* tile = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // Looked up again on every poll, because the tile and its row may not exist yet when
            // the section opens.
            tile = screen->findChild<IntegrationToolsTile*>(QStringLiteral("call-task-integration-tools"));
            return tile && tile->isVisible() && tile->row();
        }));
        return tile ? tile->row() : nullptr;
    }
    // Types the objective and two numbers, previews and adds them, reviews and sends.
    void composeAndSend(jobs::CreateJobScreen* screen) {
        auto* objective = screen->findChild<jobs::VariableTextField*>(QStringLiteral("jobs.draft.objective"));
        ASSERT_NE(objective, nullptr);
        // Typed as key events into the editor, so the text reaches the draft the way a user's
        // typing does.
        objective->editor()->setFocus();
        QTest::keyClicks(objective->editor(), QStringLiteral("Confirm the delivery window"));
        screen->controller()->open(jobs::TaskSection::people);
        auto* bulk = screen->findChild<AppTextField*>(QStringLiteral("jobs.people.bulk"));
        ASSERT_NE(bulk, nullptr);
        bulk->controller()->setText(QStringLiteral("+14155550100\n+14155550101"));
        // The field's text is also handed to the controller, which builds the preview from it. Two
        // lines stand for two recipients.
        screen->controller()->setBulkText(bulk->text());
        QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
        // The preview must be there before the next press, or that press would not be the one that
        // adds the numbers.
        ASSERT_TRUE(waitUntil([&] { return screen->controller()->bulkPreview().has_value(); }));
        QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
        // Checked without waiting: the targets are expected in the draft as soon as the click
        // returns.
        ASSERT_EQ(screen->controller()->draft().targets.size(), 2u);
        // Leaves the people page, so the next press of the button leads to the review.
        screen->controller()->backToParent();
        QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return screen->controller()->section() == jobs::TaskSection::review; }));
        // The label takes its count from the draft, so this shows both numbers got through before
        // anything is sent.
        EXPECT_EQ(screen->bottomButton()->label(), QStringLiteral("Call 2 recipients"));
        QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    }

    // Null when there is no router view or no open sheet, so callers poll for it.
    QWidget* modal() const {
        auto* view = root->findChild<RouterView*>();
        return view ? view->currentModal() : nullptr;
    }
};

TEST_F(CreateJobAssemblyTest, SendsToTwoRecipientsAndLandsOnTheJob) {
    jobs::CreateJobScreen* screen = openWizard();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->controller()->mode(), jobs::CreateJobMode::editing);
    // Taken before the POST is scripted because the reply has to repeat the id of this very
    // submission.
    const QString requestId = screen->controller()->submission()->requestId();
    service.on("POST", kJobs,
               ScriptedResponse::json(201, {{"job_id", "job-multi"},
                                            {"request_id", sstr(requestId)},
                                            {"status", "queued"},
                                            {"total_targets", 2}}));
    composeAndSend(screen);
    // The last part of the location is the job_id from the scripted reply.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/job/job-multi"); }));
    // Exactly one request: the send must not be posted twice.
    ASSERT_EQ(service.requests("POST", kJobs).size(), 1u);
    const Json body = Json::parse(service.requests("POST", kJobs)[0].body);
    // Two targets make the job a parallel batch.
    EXPECT_EQ(jsonMember(body, "job_type"), "parallel_batch");
    EXPECT_EQ(jsonMember(body, "targets").size(), 2u);
    EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "objective"), "Confirm the delivery window");
    EXPECT_TRUE(waitUntil([&] { return shown<jobs::JobDetailScreen>() != nullptr; }));
    // /jobs and the detail page make two; had the detail page been pushed on top of the wizard
    // there would be three.
    EXPECT_EQ(router.stack().size(), 2u) << "the wizard was replaced, /jobs stays below";
}

// A template of the user's own, chosen in the wizard, brings its tone, model
// and voice; a caller ID from the timing page's sheet and a start time go
// with them in the body that is sent.
TEST_F(CreateJobAssemblyTest, AUserTemplateIsAppliedWithItsVoiceAndSentWithAScheduleAndCallerId) {
    // The model's default voice is v1 while the template below asks for v2. Finding v2 in the
    // draft and in the body therefore proves that the template's voice won over the default.
    service.on(
        "GET", "/api/v1/me/ai-models",
        ScriptedResponse::json(
            200,
            {{"selected", "m1"},
             {"options", Json::array({Json{
                             {"model", "m1"},
                             {"display_name", "Swift"},
                             {"default_voice", "v1"},
                             {"voices", Json::array({Json{{"name", "v1"}, {"display_name", "Iris"}},
                                                     Json{{"name", "v2"}, {"display_name", "Juno"}}})}}})}}));
    // Replaces the empty list from SetUp, before the wizard is opened.
    service.on("GET", "/api/v1/me/job-templates",
               ScriptedResponse::json(
                   200, {{"templates", Json::array({Json{{"template_id", "c1"},
                                                         {"name", "Visit reminder"},
                                                         {"is_system", false},
                                                         {"ai_model", "m1"},
                                                         {"ai_voice", "v2"},
                                                         {"mission_template",
                                                          {{"objective", "Remind them of the visit"},
                                                           {"tone", "friendly"}}}}})}}));
    jobs::CreateJobScreen* screen = openWizard();
    ASSERT_NE(screen, nullptr);
    jobs::CreateJobController* c = screen->controller();
    c->open(jobs::TaskSection::templates);
    AppListTile* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = screen->findChild<AppListTile*>(QStringLiteral("jobs.templates.c1"));
        return row && row->isVisible();
    }));
    row->params().onTap();
    QPushButton* use = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The sheet opens after the tap, so both the modal and its button may still be absent on
        // early polls.
        use = modal() ? modal()->findChild<QPushButton*>(QStringLiteral("jobs.sheet.use")) : nullptr;
        return use != nullptr;
    }));
    QTest::mouseClick(use, Qt::LeftButton);
    // Both conditions count: the template has to be in the draft, and the wizard has to have
    // returned to the draft page.
    ASSERT_TRUE(
        waitUntil([&] { return c->draft().jobTemplate && c->section() == jobs::TaskSection::draft; }));
    EXPECT_EQ(c->draft().tone, QStringLiteral("friendly"));
    EXPECT_EQ(c->draft().aiModel, QStringLiteral("m1"));
    EXPECT_EQ(c->draft().aiVoice, QStringLiteral("v2"));
    // The draft page builds its rows again as the catalogue arrives: found
    // afresh each time.
    const auto voiceSubtitle = [&] {
        auto* voiceRow = screen->findChild<AppListTile*>(QStringLiteral("jobs.draft.voice"));
        return voiceRow ? voiceRow->params().subtitle.value_or(QString()) : QString();
    };
    // Put together from three sources: the template's tone friendly, the display name Swift of
    // model m1 and the display name Juno of voice v2.
    EXPECT_TRUE(waitUntil([&] { return voiceSubtitle() == QStringLiteral("Friendly · Swift · Juno"); }))
        << voiceSubtitle().toStdString();

    // The caller ID from the sheet; the start time as the picker hands it over.
    c->open(jobs::TaskSection::timing);
    AppListTile* caller = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        caller = screen->findChild<AppListTile*>(QStringLiteral("jobs.timing.callerId"));
        // The row can be visible before it has a tap handler, and calling an empty one would
        // throw.
        return caller && caller->isVisible() && caller->params().onTap;
    }));
    caller->params().onTap();
    AppListTile* number = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (!modal())
            return false;
        for (AppListTile* tile : modal()->findChildren<AppListTile*>()) {
            // The scripted number is recognised by the digits in its subtitle, which also passes
            // over rows of the sheet that carry no number.
            if (tile->params().subtitle.value_or(QString()).contains(QStringLiteral("555")))
                number = tile;
        }
        return number != nullptr;
    }));
    number->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return c->draft().callerId == QStringLiteral("+14155550199"); }));
    // Counted from the test's own clock, and compared below in whole seconds.
    const QDateTime at = clock.now().addDays(2);
    c->update([&](jobs::CreateJobDraft& d) { d.scheduledAt = at; });
    c->backToParent();

    // One recipient this time, which is why the reply reports a single target.
    screen->applySelection(QStringLiteral("+14155550100"), QStringLiteral("Ana"));
    const QString requestId = c->submission()->requestId();
    service.on("POST", kJobs,
               ScriptedResponse::json(201, {{"job_id", "job-visit"},
                                            {"request_id", sstr(requestId)},
                                            {"status", "queued"},
                                            {"total_targets", 1}}));
    QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return c->section() == jobs::TaskSection::review; }));
    // With a start time in the draft the button offers to schedule; the test above, without one,
    // sees it offer to call.
    EXPECT_EQ(screen->bottomButton()->label(), QStringLiteral("Schedule call"));
    QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/job/job-visit"); }));
    ASSERT_EQ(service.requests("POST", kJobs).size(), 1u);
    const Json body = Json::parse(service.requests("POST", kJobs)[0].body);
    EXPECT_EQ(jsonMember(body, "template_id"), "c1");
    EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "tone"), "friendly");
    EXPECT_EQ(jsonMember(body, "ai_model"), "m1");
    EXPECT_EQ(jsonMember(body, "ai_voice"), "v2");
    EXPECT_EQ(jsonMember(body, "caller_id"), "+14155550199");
    // The start time travels as a number of seconds since the epoch, not as text.
    EXPECT_EQ(jsonMember(jsonMember(body, "scheduling"), "start_at"), at.toSecsSinceEpoch());
}

// The plan page's tools row opens the one picker page; Done brings the choice into the draft.
TEST_F(CreateJobAssemblyTest, TheToolPickerHandsItsChoiceBackToTheDraft) {
    service.on(
        "GET", "/api/v1/me/mcp-tools",
        ScriptedResponse::json(200, {{"accounts", Json::array({{{"server_id", "srv-cal"},
                                                                {"name", "Calendar"},
                                                                {"tools", {{{"name", "list_events"}}}}}})}}));
    jobs::CreateJobScreen* screen = openWizard();
    ASSERT_NE(screen, nullptr);
    AppListTile* tools = plansToolsRow(screen);
    ASSERT_NE(tools, nullptr);
    tools->params().onTap();
    ConnectedToolsPickerScreen* picker = nullptr;
    // The assignment inside the condition keeps the picker for the steps below. Waiting for the
    // load to end matters because setMode names a server that comes with the reply.
    ASSERT_TRUE(
        waitUntil([&] { return (picker = shown<ConnectedToolsPickerScreen>()) && !picker->isLoading(); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/connected-tools"));
    picker->setMode(QStringLiteral("srv-cal"), ToolPickerMode::all);
    picker->done();
    // The same pointer, not just the same type: the wizard stayed alive under the picker, so its
    // draft was kept.
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::CreateJobScreen>() == screen; }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job/create"));
    const std::vector<MCPServerSelection>& chosen = screen->controller()->draft().toolSelections;
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].serverId, QStringLiteral("srv-cal"));
    // Choosing all tools is stored as a single star and not as the names known at that time, so
    // list_events does not appear.
    EXPECT_EQ(chosen[0].enabledToolNames, QStringList{QStringLiteral("*")});
    EXPECT_EQ(screen->controller()->section(), jobs::TaskSection::plan) << "back where it was";
}

// The plan page's tools row pressed by Enter: Escape from the picker comes
// back to the row, and the keyboard stays there once the page has settled.
TEST_F(CreateJobAssemblyTest, EscapeFromTheToolPickerComesBackToThePlansToolsRow) {
    jobs::CreateJobScreen* screen = openWizard();
    ASSERT_NE(screen, nullptr);
    // A QPointer turns null if the page rebuilds and deletes the row, where a plain pointer would
    // dangle.
    QPointer<AppListTile> row = plansToolsRow(screen);
    ASSERT_TRUE(row);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ConnectedToolsPickerScreen* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Waits for focus inside the picker and not only for the picker to show, because Escape is
        // sent to whichever widget has the focus.
        return (picker = shown<ConnectedToolsPickerScreen>()) &&
               picker->isAncestorOf(QApplication::focusWidget());
    }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::CreateJobScreen>() == screen; }));
    // The row as the page stands now (the plan page may be built again).
    const auto onTheRow = [&] {
        const QWidget* f = QApplication::focusWidget();
        // Matched by object name within the wizard, so a rebuilt row counts as well as the first
        // one.
        return f && f->objectName() == QLatin1String("integrationToolsTile.row") && screen->isAncestorOf(f);
    };
    EXPECT_TRUE(waitUntil(onTheRow)) << kit_testing::focusedControlName();
    // The condition never holds, so this simply keeps the event loop running for the full time.
    // The check after it catches focus that reaches the row and is then taken away by a late
    // rebuild.
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(onTheRow()) << kit_testing::focusedControlName();
}

// One run signs in, opens the wizard (which reads the signed-in id off the
// session), signs out and signs in again: the id text the session shared with
// telemetry is still whole when telemetry lets go of it and takes the new one.
TEST_F(CreateJobAssemblyTest, SigningOutAndInAgainAfterTheWizardHandsTelemetryTheUser) {
    ASSERT_NE(openWizard(), nullptr);
    // Leaves the wizard before signing out.
    router.go(QStringLiteral("/jobs"));
    std::shared_ptr<AuthService> auth = container->read(authServiceProvider);
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, Json::object()));
    // Runs the logout to its end, so the ids can be checked right after it without polling.
    run(auth->logout());
    EXPECT_FALSE(APMService::instance().userId().has_value());
    EXPECT_FALSE(RemoteLogService::instance().userId().has_value());
    run(auth->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
    // The same account signs in again, so both services must hold u1 anew after having been
    // emptied above.
    EXPECT_EQ(APMService::instance().userId(), QStringLiteral("u1"));
    EXPECT_EQ(RemoteLogService::instance().userId(), QStringLiteral("u1"));
}

TEST_F(CreateJobAssemblyTest, AnUnansweredSendBringsTheRecoveryPanelOnReopening) {
    jobs::CreateJobScreen* screen = openWizard();
    ASSERT_NE(screen, nullptr);
    // A 503 does not tell whether the job was created, so the submission has to stay pending and
    // not be dropped.
    service.on("POST", kJobs, ScriptedResponse::json(503, {{"code", "service_unavailable"}}));
    composeAndSend(screen);
    ASSERT_TRUE(waitUntil(
        [&] { return !screen->controller()->status().submitting && service.count("POST", kJobs) >= 1; }));
    // Lets the wizard be left with its submission unresolved, so that the pop goes through.
    screen->controller()->setAllowLeave();
    router.pop();
    jobs::CreateJobScreen* again = openWizard();
    ASSERT_NE(again, nullptr);
    // A new wizard finds the pending submission in the journal, which lasts for the whole process
    // and not just for one screen.
    EXPECT_EQ(again->controller()->mode(), jobs::CreateJobMode::recovery);
    EXPECT_TRUE(waitUntil([&] { return shown<jobs::JobSubmissionRecoveryPanel>() != nullptr; }));
    // The next wizard of this run starts clean.
    if (const auto& pending = again->controller()->status().pending)
        run(jobs::jobSubmissionStore().clear(*pending));
}

} // namespace
} // namespace velquin
