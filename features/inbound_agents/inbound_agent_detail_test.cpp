/*
 * Opens the receptionist editor by its route against a scripted service, then checks the requests
 * it sent, the dialogs and messages it raised and the state it kept. The base fixture registers a
 * one-field section and default answers, and a test scripts its own answer over a default before
 * the step that needs it. The second fixture adds a fake media engine and the answers a test call
 * needs. The flows run asynchronously, so checks wait with waitUntil for a visible result before
 * they read state. Each test runs at a narrow and a wide window.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"
#include "features/inbound_agents/inbound_agent_screens.h"

#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/logging/dev_log.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/build/workflow_return_banner.h"
#include "features/inbound_agents/readiness_test_support.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/json_member.h"

#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>

#include <atomic>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kAgent = "/api/v1/me/inbound-agents/a1";
const char* kEnabled = "/api/v1/me/inbound-agents/a1/enabled";
const char* kQuote = "/api/v1/me/inbound-agents/a1/activation-quote";

// The service's form of the record: PascalCase, with keys the client does not know.
Json agentAnswer(bool enabled = false, const char* number = "+14155550100") {
    // The nested wiring has to come back in the PUT body as it was sent, while the ids, the
    // creation time and the revision must stay out of it; EditingSavingAndLeaving compares the
    // exact text. An empty number stands for a receptionist that has none yet.
    return {{"AgentId", "a1"},        {"UserId", "u1"},
            {"DIDPhoneE164", number}, {"Enabled", enabled},
            {"Greeting", "Hello"},    {"CreatedAt", 1767225600},
            {"Revision", 7},          {"outcome_wiring", {{"webhook_secret", "whsec"}}}};
}

// A greeting field standing in for the persona section.
class GreetingSection : public InboundAgentSection {
public:
    explicit GreetingSection(InboundAgentEditorHost& host) : host_(host), edit_(new QLineEdit) {
        edit_->setObjectName(QStringLiteral("greetingStandIn"));
        // textEdited fires for typing but not for setText, so a record shown by update() does not
        // come back through the host as a new edit.
        QObject::connect(edit_, &QLineEdit::textEdited, [this](const QString& text) {
            // The error goes before the new text is set, as the user has begun to answer it. The
            // new record is a copy of the host's current one with just the greeting replaced, so
            // edits to other parts are kept.
            host_.clearFieldError(QStringLiteral("greeting"));
            host_.set(host_.agent().copyWith({.greeting = text}));
        });
    }
    QWidget* widget() override { return edit_; }
    void update(const InboundAgent& agent) override {
        // While the user types, the record already equals the field. Setting the text again would
        // move the cursor to the end, so an edit in the middle of the greeting would jump.
        if (edit_->text() != agent.greeting) {
            edit_->setText(agent.greeting);
        }
    }
    // Null tells the host that this section does not hold the asked field.
    QWidget* field(const QString& id) const override {
        return id == QLatin1String("greeting") ? edit_ : nullptr;
    }

private:
    InboundAgentEditorHost& host_;
    QLineEdit* edit_;
};

// The parameter is the window width. By default the service knows one receptionist, a1, which is
// off, has a number and has no template, and it accepts both a save and a switch.
class InboundAgentDetailTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerInboundAgentScreens();
        // Registered before a screen opens, because the editor asks for the factories once, when
        // it first makes its sections.
        registerInboundAgentSection(QStringLiteral("persona"), [](InboundAgentEditorHost& host) {
            return std::make_unique<GreetingSection>(host);
        });
        // Refused activations and missing number capacity lead to the plan tab. An empty page is
        // enough for the router to land on.
        bindRouteBuilder(QStringLiteral("/profile"), [](const RouteState&) { return new QWidget; });
        window.resize(GetParam(), 760);
        serveProfile({{"user_id", "u1"}});
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", kAgent, ScriptedResponse::json(200, agentAnswer()));
        service.on("PUT", kAgent, ScriptedResponse::json(200, agentAnswer()));
        service.on("PATCH", kEnabled, ScriptedResponse::json(200, {}));
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents", Json::array()}}));
    }
    void TearDown() override {
        registerInboundAgentSection(QStringLiteral("persona"), nullptr);
        ScreenFlowTest::TearDown();
    }
    // The list is placed beneath the editor, so leaving the editor has somewhere to return to.
    // Gives null if the screen does not appear in time, which callers that assert on the result
    // report.
    InboundAgentDetailScreen* open() {
        router.go(QStringLiteral("/inbound-agents"));
        router.push(QStringLiteral("/inbound-agents/a1"));
        auto* screen = waitFor<InboundAgentDetailScreen>();
        if (screen) {
            waitUntil([&] { return screen->hasAgent(); });
            // The calendars load in turn; a request left open would hold the stand-in at its end.
            waitUntil([&] { return service.count("GET", "/api/v1/me/outlook/calendars") == 1; });
            QApplication::processEvents();
        }
        return screen;
    }
    // Looked up by name each time; null as long as the section has not been added to the page.
    QLineEdit* greeting(InboundAgentDetailScreen* s) const {
        return s->body()->findChild<QLineEdit*>(QStringLiteral("greetingStandIn"));
    }
    // Searches from the newest request back, because a flow may send the same request several
    // times and the tests want the latest. A null value means none was sent.
    Json lastBody(const char* method, const char* path) const {
        const std::vector<fake::RecordedRequest> requests = service.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == method && it->path == path) {
                return it->json();
            }
        }
        return nullptr;
    }
    void quote(int status, Json answer) {
        service.on("GET", kQuote, ScriptedResponse::json(status, std::move(answer)));
    }
    // Opened with a quote that covers switching it on, in the active window.
    InboundAgentDetailScreen* openToSwitchOn() {
        // 50 credits against a minimum of 5, so the flow reaches the confirmation instead of a
        // refusal.
        quote(200, {{"minimum_required_credits", 5}, {"available_credits", 50}});
        InboundAgentDetailScreen* screen = open();
        // Qt reports a focus widget only for the active window, so without this the focus checks
        // would see none.
        QApplication::setActiveWindow(&window);
        return screen;
    }
    // Space on the switch, which holds the keyboard, then Return on the
    // confirmation; back once it has closed and the save has settled.
    void switchOnByKeyboard(InboundAgentDetailScreen* screen) {
        QTest::keyClick(screen->enabledRow()->toggle(), Qt::Key_Space);
        // The dialog comes after a save and a quote, so it is waited for. A failed assertion here
        // returns from this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
        QApplication::processEvents();
        QWidget* confirm = view->currentModal()->findChild<QWidget*>(QStringLiteral("appDialogConfirm"));
        ASSERT_NE(confirm, nullptr);
        // Focus is put on the button by hand so that Return reaches the confirmation and not some
        // other control of the dialog.
        confirm->setFocus(Qt::TabFocusReason);
        QTest::keyClick(confirm, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr && !screen->isSaving(); }));
    }
};

// Follows the dirty state through an edit that is undone and one that is kept, then checks that a
// save leaves for the list and sends exactly the expected body.
TEST_P(InboundAgentDetailTest, EditingSavingAndLeaving) {
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->saveButton(), nullptr);
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    QLineEdit* field = greeting(screen);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "!");
    EXPECT_TRUE(screen->isDirty());
    // "Hello!" becomes "Hello" again, which equals the snapshot, so the screen is clean although
    // two edits were made.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(screen->isDirty());

    // The record switch is an edit; the secret and the switch never are.
    screen->recordRow()->params().onSwitchChanged(false);
    ASSERT_TRUE(waitUntil([&] { return screen->isDirty(); }));
    // A successful save leaves the editor, so the screen is not used after this wait.
    screen->save();
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents"; }));
    EXPECT_EQ(service.requests().size() > 0, true);
    const auto puts = service.count("PUT", kAgent);
    EXPECT_EQ(puts, 1);
    for (const auto& r : service.requests()) {
        if (r.method == "PUT") {
            // Compared as text, which also proves that no further key is sent. The greeting is the
            // loaded one because its edit was undone; record_calls is the edit that was kept.
            EXPECT_EQ(r.body, R"({"did_phone_e164":"+14155550100","enabled":false,"greeting":"Hello",)"
                              R"("outcome_wiring":{"webhook_secret":"whsec"},"record_calls":false})");
        }
    }
}

// Both ways out ask when there are edits: the screen's own attemptLeave and a pop from the router,
// which the guard refuses before asking. Declining keeps the editor open.
TEST_P(InboundAgentDetailTest, DirtyBackAsksAndKeepEditingStays) {
    InboundAgentDetailScreen* screen = open();
    QTest::keyClicks(greeting(screen), " there");
    screen->attemptLeave();
    ASSERT_TRUE(answerDialog(false));
    QApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), "/inbound-agents/a1");
    // The guard stops this pop and the question follows a turn later; the answer then leaves for
    // real.
    router.pop();
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents"; }));
    // Discarding must not save the edits on the way out.
    EXPECT_EQ(service.count("PUT", kAgent), 0);
}

TEST_P(InboundAgentDetailTest, ActivationSavesOffThenQuotesThenConfirms) {
    // The fraction shows how the amount is displayed: 12.9 appears as 12 credits, cut off and not
    // rounded up to 13.
    quote(200, {{"minimum_required_credits", 12.9}, {"available_credits", 50}});
    InboundAgentDetailScreen* screen = open();
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    // The configuration is saved before the quote and still says off, although the user asked for
    // on. Switching on is a separate PATCH that waits for the confirmation.
    EXPECT_EQ(lastBody("PUT", kAgent)["enabled"], false);
    EXPECT_TRUE(dialogText("appDialogMessage").contains("12 credits"))
        << dialogText("appDialogMessage").toStdString();
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", kEnabled) == 1 && !screen->isSaving(); }));
    EXPECT_EQ(lastBody("PATCH", kEnabled), Json({{"enabled", true}}));
    EXPECT_TRUE(screen->agent().enabled);
    // The switched-on state is part of what counts as saved, so the activation itself leaves
    // nothing to save.
    EXPECT_FALSE(screen->isDirty());
}

// Three ways an activation can stop, run on the same screen: declined by the user, refused by the
// service and a quote that lacks a field. None of them may send the PATCH.
TEST_P(InboundAgentDetailTest, ActivationDeclinedOrRefusedLeavesItOff) {
    // Needing 50 with 50 available is enough, so the question still opens; a strict comparison
    // would refuse here.
    quote(200, {{"minimum_required_credits", 50}, {"available_credits", 50}});
    InboundAgentDetailScreen* screen = open();
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(answerDialog(false));
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    EXPECT_EQ(service.count("PATCH", kEnabled), 0);
    EXPECT_FALSE(screen->isDirty());

    // Reserved funds refuse whatever the numbers say: the plan tab opens.
    quote(402, {{"minimum_required_credits", 5}, {"available_credits", 100}, {"code", "funds_reserved"}});
    // The 402 carries 5 needed and 100 available, numbers that would pass by themselves, so it is
    // the refusal and not the arithmetic that decides.
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/profile?tab=1"; }));
    // The plan tab was pushed over the editor, so popping it brings back the same screen, and the
    // pointer stays good for the next attempt.
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    EXPECT_EQ(service.count("PATCH", kEnabled), 0);

    // An unreadable quote is an error after the configuration was saved.
    quote(200, {{"minimum_required_credits", 5}});
    // Earlier attempts saved as well, so only the increase belongs to this one.
    const int puts = service.count("PUT", kAgent);
    screen->enabledRow()->params().onSwitchChanged(true);
    // Waiting for the extra PUT first matters: isSaving() alone could still be false from before
    // the attempt began.
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kAgent) == puts + 1 && !screen->isSaving(); }));
    EXPECT_EQ(service.count("PATCH", kEnabled), 0);
    EXPECT_FALSE(screen->agent().enabled);
}

// After the reserved-funds refusal the plan tab's "Continue AI receptionist
// setup" leads back to this receptionist's editor, where it can be switched
// on, with the list still behind it.
TEST_P(InboundAgentDetailTest, TheSetupBarAfterAReservedFundsRefusalReturnsToTheEditor) {
    quote(402, {{"minimum_required_credits", 5}, {"available_credits", 100}, {"code", "funds_reserved"}});
    // Held weakly, so that an editor destroyed and opened again on the way back would show up as
    // null below.
    QPointer<InboundAgentDetailScreen> screen = open();
    ASSERT_NE(screen, nullptr);
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/profile?tab=1"; }));
    // The bar the scaffold puts above the profile pages.
    auto* bar = new WorkflowReturnBanner;
    // The bar reads the remembered setup through the container, so it gets it before it is shown.
    bar->setContainer(container.get());
    bar->setParent(&window);
    bar->setGeometry(0, 0, window.width(), 80);
    bar->show();
    // The remembered capability is waited for, as pressing the button earlier would have nothing
    // to continue.
    ASSERT_TRUE(waitUntil([&] { return bar->remembered() == VelquinCapability::aiReceptionist; }));
    const AppLocalizations t = lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}, {}});
    EXPECT_EQ(bar->continueButton()->accessibleName(),
              t.workflowContinueSetup(t.firstRunCapabilityAiReceptionist()));
    QTest::mouseClick(bar->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents/a1"; }));
    // Two entries mean that the way back uncovered the existing editor; pushing another one would
    // have left a deeper stack.
    ASSERT_EQ(router.stack().size(), 2u);
    EXPECT_EQ(router.stack().front().location, QStringLiteral("/inbound-agents"));
    ASSERT_TRUE(screen);
    // The same object is still shown, so whatever was edited before the detour is still in it.
    EXPECT_EQ(waitFor<InboundAgentDetailScreen>(), screen.data());
    ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
    EXPECT_FALSE(bar->isVisible()) << "the way back is used up";

    // Switched on from there once the funds are free.
    quote(200, {{"minimum_required_credits", 5}, {"available_credits", 100}});
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", kEnabled) == 1 && !screen->isSaving(); }));
    EXPECT_TRUE(screen->agent().enabled);
    // Deleted here and not left to its parent window, so it is gone before the fixture's tear-down
    // begins.
    delete bar;
}

// Activated from the keyboard: Space on the switch, Return on the
// confirmation; whether the service then answers or refuses, the keyboard
// is back on the switch of the rebuilt row, not on the window's first control.
TEST_P(InboundAgentDetailTest, AKeyboardActivationConfirmedOrRefusedKeepsTheKeyboardOnTheSwitch) {
    InboundAgentDetailScreen* screen = openToSwitchOn();
    // The refusal comes first because it leaves the receptionist off, which is the state the
    // second pass has to start from. The other way round, the second Space would switch it off.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "answered");
        service.on("PATCH", kEnabled,
                   refused ? ScriptedResponse::json(500, {{"error", "x"}}) : ScriptedResponse::json(200, {}));
        QWidget* toggle = screen->enabledRow()->toggle();
        ASSERT_NE(toggle, nullptr);
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_NO_FATAL_FAILURE(switchOnByKeyboard(screen));
        // The row is asked for again on each poll, since the render after the answer replaces it
        // and the toggle taken above belongs to the old row.
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == screen->enabledRow()->toggle(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
        // A refused PATCH must not leave the local copy switched on.
        EXPECT_EQ(screen->agent().enabled, !refused);
        if (!refused)
            break;
    }
}

// A template-made receptionist that is off has its on/off card after the
// sections. Switched on from there by keyboard, the card leads the page
// again: the page follows the switch that keeps the keyboard.
TEST_P(InboundAgentDetailTest, SwitchedOnFromThePagesEndThePageFollowsTheSwitch) {
    Json answer = agentAnswer();
    // Together with being off, the template puts the on/off card after the sections. Once it is
    // on, the same card is placed before them.
    answer["TemplateId"] = "tpl-salon";
    service.on("GET", kAgent, ScriptedResponse::json(200, answer));
    // The answer to a save names the template too, so the record stays template-made whichever
    // answer it is read from.
    service.on("PUT", kAgent, ScriptedResponse::json(200, answer));
    // Low enough that the page has to scroll; in a tall window both ends could be visible and the
    // last check would prove nothing.
    window.resize(GetParam(), 240);
    view->setGeometry(window.rect());
    // Inside its scroll area's viewport, as the page stands.
    const auto inView = [](QWidget* w) {
        // Climbs to the nearest scroll area and compares the widget's rectangle, mapped to the
        // viewport, with the visible part. Any overlap counts as in view, and a widget outside a
        // scroll area counts as not in view.
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                return area->viewport()->rect().intersects(
                    QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()));
            }
        }
        return false;
    };
    InboundAgentDetailScreen* screen = openToSwitchOn();
    ASSERT_NE(screen, nullptr);
    QWidget* toggle = screen->enabledRow()->toggle();
    ASSERT_NE(toggle, nullptr);
    toggle->setFocus(Qt::TabFocusReason);
    scrollFieldIntoView(screen->enabledRow());
    QApplication::processEvents();
    // Confirms the starting point: the switch is visible at its place after the sections, so the
    // page really has to move to follow it.
    ASSERT_TRUE(inView(toggle));
    ASSERT_NO_FATAL_FAILURE(switchOnByKeyboard(screen));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == screen->enabledRow()->toggle(); }));
    ASSERT_TRUE(screen->agent().enabled);
    QApplication::processEvents();
    EXPECT_TRUE(inView(screen->enabledRow()->toggle()))
        << "the switch that has the keyboard is scrolled out of sight";
}

TEST_P(InboundAgentDetailTest, ActivationNeedsAGreeting) {
    Json answer = agentAnswer();
    // Two spaces are not empty as text, so this checks that a blank greeting is treated as a
    // missing one.
    answer["Greeting"] = "  ";
    service.on("GET", kAgent, ScriptedResponse::json(200, answer));
    InboundAgentDetailScreen* screen = open();
    screen->enabledRow()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return !screen->fieldErrors().empty(); }));
    EXPECT_EQ(screen->fieldError("greeting"),
              lookupAppLocalizations(AppLocale{}).inboundAgentValidationGreetingRequired());
    // The check runs on the device before the first request, so nothing is saved when the greeting
    // is missing.
    EXPECT_EQ(service.count("PUT", kAgent), 0);
}

// Two numbers are ready, and the one ending in 0101 belongs to receptionist a2. The sheet may
// offer only the one ending in 0102, and picking it saves the whole record with that number.
TEST_P(InboundAgentDetailTest, AssigningANumberSkipsOtherReceptionistsNumbers) {
    service.on("GET", kAgent, ScriptedResponse::json(200, agentAnswer(false, "")));
    const qint64 now = clock.now().toMSecsSinceEpoch();
    service.onHandler("GET", "/api/v1/me/workflows/readiness", [now](const fake::RecordedRequest&) {
        Json numbers = Json::array();
        for (const char* phone : {"+14155550101", "+14155550102"}) {
            numbers.push_back({{"phone", phone},
                               {"label", ""},
                               {"purchased", true},
                               {"caller_ready", true},
                               {"did_ready", true}});
        }
        return ScriptedResponse::json(
            200,
            {{"user_id", "u1"},
             {"checked_at", QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(Qt::ISODate).toStdString()},
             {"available_credits", 10},
             {"reserved_credits", 0},
             {"did_capacity", 2},
             {"numbers", numbers},
             {"service_eligibility", {{"receptionist", {{"eligible", true}}}}},
             {"service_availability", {{"receptionist", true}}}});
    });
    service.on("GET", "/api/v1/me/inbound-agents",
               ScriptedResponse::json(
                   200, {{"agents", {{{"agent_id", "a2"}, {"did_phone_e164", "+14155550101"}}}}}));
    Json assigned = agentAnswer(false, "+14155550102");
    service.on("PUT", kAgent, ScriptedResponse::json(200, assigned));
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen->assignButton(), nullptr);
    // Without a number there is nothing to switch on, so the switch is inert until one has been
    // assigned.
    EXPECT_FALSE(screen->enabledRow()->switchReacts());
    QTest::mouseClick(screen->assignButton(), Qt::LeftButton);
    AppListTile* other = nullptr;
    AppListTile* free = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* modal = view->currentModal();
        if (!modal) {
            return false;
        }
        other = modal->findChild<AppListTile*>("inboundAgentDetail.number.+14155550101");
        free = modal->findChild<AppListTile*>("inboundAgentDetail.number.+14155550102");
        // Waiting for the free number means the list has been filled by then, so the other one
        // being absent is a real result and not a sheet that is still loading.
        return free != nullptr;
    }));
    EXPECT_EQ(other, nullptr);
    free->params().onTap();
    ASSERT_TRUE(
        waitUntil([&] { return screen->agent().didPhoneE164 == "+14155550102" && !screen->isSaving(); }));
    EXPECT_EQ(lastBody("PUT", kAgent)["did_phone_e164"], "+14155550102");
    // Assigning a number does not switch the receptionist on as well.
    EXPECT_EQ(lastBody("PUT", kAgent)["enabled"], false);
    // The render after the assignment builds the card without the button, and its accessor goes
    // back to null.
    EXPECT_EQ(screen->assignButton(), nullptr);
    EXPECT_TRUE(screen->enabledRow()->switchReacts());
}

// Before the sheet: the plan tab without number capacity, the number search
// without a ready number, each read again on return; all numbers taken ends
// with a message.
TEST_P(InboundAgentDetailTest, AssigningANumberSetsUpWhatIsMissingFirst) {
    // An empty page for the number search, which the flow opens when there is capacity but no
    // ready number.
    bindRouteBuilder(QStringLiteral("/profile/select-number"), [](const RouteState&) { return new QWidget; });
    struct Reading {
        int capacity;
        std::vector<const char*> ready;
    };
    struct Case {
        const char* name;
        std::vector<Reading> readings; // before and after each set-up page
        std::vector<QString> pages;    // the set-up pages opened, in order
        bool sheet;
        bool allTaken;
    };
    // Each reading is what the service reports at one stage. In the third case capacity 0 opens
    // the plan tab; on return capacity 2 without a ready number opens the number search; on return
    // from there one ready number opens the sheet. Three readings therefore go with two pages.
    const std::vector<Case> cases{
        {"no capacity, still none on return", {{0, {}}, {0, {}}}, {"/profile?tab=1"}, false, false},
        {"no ready number, still none on return",
         {{2, {}}, {2, {}}},
         {"/profile/select-number"},
         false,
         false},
        {"capacity bought, then a number ordered",
         {{0, {}}, {2, {}}, {2, {"+14155550102"}}},
         {"/profile?tab=1", "/profile/select-number"},
         true,
         false},
        {"every ready number has a receptionist", {{2, {"+14155550101"}}}, {}, false, true},
    };
    service.on("GET", kAgent, ScriptedResponse::json(200, agentAnswer(false, "")));
    service.on("GET", "/api/v1/me/inbound-agents",
               ScriptedResponse::json(
                   200, {{"agents", {{{"agent_id", "a2"}, {"did_phone_e164", "+14155550101"}}}}}));
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The readiness a page leaves behind holds until the user is back from
        // it, however often it is read meanwhile.
        auto served = std::make_shared<std::atomic<int>>(0);
        auto visited = std::make_shared<std::atomic<int>>(0);
        const qint64 now = clock.now().toMSecsSinceEpoch();
        service.onHandler("GET", "/api/v1/me/workflows/readiness",
                          [served, visited, now, readings = c.readings](const fake::RecordedRequest&) {
                              served->fetch_add(1);
                              // Each finished page moves one reading on, and the last one repeats
                              // for reads beyond it. With two readings, one visited page gives
                              // index 1, and a further visit would still give 1.
                              const size_t at = std::min<size_t>(visited->load(), readings.size() - 1);
                              return ScriptedResponse::json(
                                  200,
                                  testing::receptionistReadiness(QDateTime::fromMSecsSinceEpoch(now, Qt::UTC),
                                                                 readings[at].capacity, readings[at].ready));
                          });
        InboundAgentDetailScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->assignButton(), nullptr);
        QTest::mouseClick(screen->assignButton(), Qt::LeftButton);
        for (const QString& page : c.pages) {
            ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == page; })) << page.toStdString();
            // Raised before the pop, because the return makes the flow read the readiness again
            // and it must already find the new state.
            visited->fetch_add(1);
            router.pop();
        }
        if (c.sheet) {
            AppListTile* offered = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                QWidget* modal = view->currentModal();
                // Finding the row and storing it happen together, so the pointer used for closing
                // belongs to the sheet that is open at that moment.
                return modal &&
                       (offered = modal->findChild<AppListTile*>("inboundAgentDetail.number.+14155550102"));
            }));
            // Dismissed without a choice.
            EXPECT_TRUE(closeAppModal(offered));
        } else if (c.allTaken) {
            ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowNumberAssigned()); }))
                << notices().join(" | ").toStdString();
        } else {
            // Nothing further: the readiness read on return was the last request of the flow.
            ASSERT_TRUE(waitUntil([&] { return *served >= int(c.readings.size()); }));
            QApplication::processEvents();
        }
        // The way back follows the last answer a turn later on a busy machine.
        EXPECT_TRUE(waitUntil([&] {
            return router.currentLocation() == QLatin1String("/inbound-agents/a1");
        })) << router.currentLocation().toStdString();
        // A lower bound, since other parts of the page may read the readiness too.
        EXPECT_GE(*served, int(c.readings.size()));
        EXPECT_EQ(service.count("PUT", kAgent), 0) << "a dismissed or missing choice saves nothing";
        EXPECT_FALSE(screen->isSaving());
        // Moves the test clock past the life of a message, so one shown in this case cannot
        // satisfy the next.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        router.go(QStringLiteral("/inbound-agents"));
        ASSERT_TRUE(waitUntil([] { return !AppNotificationOverlay::currentBar(); }));
    }
}

// The service refuses a summary number that local checks let through: the
// field shows why, the numbers are read again, and the editor keeps the edit.
TEST_P(InboundAgentDetailTest, ASaveRefusedForTheOwnerNumberMarksItsField) {
    service.on("PUT", kAgent, ScriptedResponse::json(400, {{"code", "OWNER_SMS_PHONE_NOT_VERIFIED"}}));
    InboundAgentDetailScreen* screen = open();
    // Counted before the save, as the numbers are also read when the editor opens; only a read
    // after the refusal raises it.
    const int numberReads = service.count("GET", "/api/v1/me/numbers");
    QTest::keyClicks(greeting(screen), "!");
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kAgent) == 1 && !screen->isSaving(); }));
    const QString why = lookupAppLocalizations(AppLocale{}).inboundAgentOutcomeSmsPhoneNotVerified();
    EXPECT_EQ(screen->fieldError("smsPhone"), why);
    EXPECT_TRUE(screen->isDirty());
    // The copy still differs from the snapshot after the refusal, so the user can correct the
    // number and save again.
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(router.currentLocation(), "/inbound-agents/a1") << "a failed save stays";
    EXPECT_TRUE(waitUntil([&] { return notices().contains(why); })) << notices().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers") > numberReads; }))
        << "the user's numbers are read again";
}

// Switching off sends only the switch; edits made before stay unsaved.
TEST_P(InboundAgentDetailTest, SwitchingOffKeepsUnsavedEdits) {
    service.on("GET", kAgent, ScriptedResponse::json(200, agentAnswer(true)));
    InboundAgentDetailScreen* screen = open();
    // The edit makes the greeting "Hello there", which has to survive the switch.
    QTest::keyClicks(greeting(screen), " there");
    ASSERT_TRUE(screen->isDirty());
    screen->enabledRow()->params().onSwitchChanged(false);
    ASSERT_TRUE(waitUntil([&] { return !screen->agent().enabled && !screen->isSaving(); }));
    // The body carries the switch alone. A whole record here would save the greeting without the
    // user asking.
    EXPECT_EQ(lastBody("PATCH", kEnabled), Json({{"enabled", false}}));
    EXPECT_EQ(service.count("PUT", kAgent), 0);
    // Switching off costs nothing, so no quote is asked for.
    EXPECT_EQ(service.count("GET", "/api/v1/me/inbound-agents/a1/activation-quote"), 0);
    // The switch is settled with the service but the greeting is not, so the copy has to stay
    // dirty after the PATCH succeeds.
    EXPECT_TRUE(screen->isDirty());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_EQ(screen->agent().greeting, QStringLiteral("Hello there"));
}

// The parameter becomes the window width in SetUp, so each test above runs once at 390 and once at
// 1280.
INSTANTIATE_TEST_SUITE_P(Widths, InboundAgentDetailTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// Adds to the editor fixture what a test call needs: a media engine without real sound devices,
// the list of ICE servers and an accepted call.
class InboundAgentPreviewCallTest : public InboundAgentDetailTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        // The container hands out the same engine that the test holds, so a test can make a step
        // fail from outside. The member is filled when the fixture is constructed, before SetUp
        // runs.
        return {mediaEngineProvider.overrideWithValue(std::shared_ptr<MediaEngine>(engine))};
    }
    void SetUp() override {
        InboundAgentDetailTest::SetUp();
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        service.on("POST", "/api/v1/me/webrtc/calls", callCreated());
        // A call sends further requests that these tests do not look at; an empty success keeps
        // them from counting as failures.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    }
    void TearDown() override {
        // Ends a call still open and waits for it while the container and the service are there,
        // before the base fixture takes them down.
        testing::run(voipServiceProvider.notifier(*container)->hangup());
        InboundAgentDetailTest::TearDown();
    }
    // Built on each use because the deadline counts from the test clock: 900 seconds ahead, which
    // leaves room beyond the longest call of 600.
    ScriptedResponse callCreated() {
        return ScriptedResponse::json(
            200, {{"call_id", "call-p"},
                  {"reservation_id", "r1"},
                  {"reserved_credits", 10},
                  {"max_duration_seconds", 600},
                  {"deadline", clock.now().addSecs(900).toUTC().toString(Qt::ISODate).toStdString()},
                  {"sdp", "v=0\r\nremote\r\n"},
                  {"sdp_type", "answer"}});
    }
    std::shared_ptr<testing::FakeMediaEngine> engine = std::make_shared<testing::FakeMediaEngine>();
};

TEST_P(InboundAgentPreviewCallTest, SavesThenCallsTheReceptionist) {
    router.go(QStringLiteral("/inbound-agents"));
    // The preview flag in the address is what makes the editor build the ready-to-hear card with
    // its own call button.
    router.push(QStringLiteral("/inbound-agents/a1?preview=1"));
    InboundAgentDetailScreen* screen = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (screen = shown<InboundAgentDetailScreen>()) && screen->hasAgent(); }));
    ASSERT_NE(screen->previewCardButton(), nullptr);
    EXPECT_FALSE(screen->previewCardButton()->icon().isNull()) << "the button carries the phone glyph";
    // An unsaved edit gives the save something to carry, so the test can tell that the call
    // reaches the edited receptionist.
    QTest::keyClicks(greeting(screen), "!");
    QTest::mouseClick(screen->previewCardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/webrtc/calls") == 1; }));
    // The run counter goes up once the attempt is over, so both conditions together mean that the
    // flow has finished.
    ASSERT_TRUE(waitUntil([&] { return screen->previewRuns() == 1 && !screen->isTesting(); }));
    // Saved first, with the edit, then the call names the receptionist.
    std::vector<std::string> order;
    for (const auto& r : service.requests()) {
        // Only the save and the call are collected, so other traffic between them cannot disturb
        // the comparison of their order.
        if ((r.method == "PUT" && r.path == kAgent) ||
            (r.method == "POST" && r.path == "/api/v1/me/webrtc/calls")) {
            order.push_back(r.method);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"PUT", "POST"}));
    EXPECT_EQ(lastBody("PUT", kAgent)["greeting"], "Hello!");
    const Json call = lastBody("POST", "/api/v1/me/webrtc/calls");
    EXPECT_EQ(jsonMember(call, "destination"), "inbound_agent_test");
    EXPECT_EQ(jsonMember(call, "inbound_agent_id"), "a1");
    EXPECT_FALSE(screen->isDirty());
    // The call went out under the key of the record this device kept, and the panel shows that record.
    std::optional<std::string> key;
    for (const auto& r : service.requests("POST", "/api/v1/me/webrtc/calls")) {
        key = r.header("idempotency-key");
    }
    ASSERT_TRUE(key.has_value());
    // The panel loads its record by itself after the run, so its key is compared once loading has
    // ended and a record is selected.
    ASSERT_TRUE(waitUntil([&] {
        const PreviewRecoveryState& panel = screen->recoveryPanel()->controller()->state();
        return !panel.loading && panel.selection && panel.selection->requestId().toStdString() == *key;
    }));
    EXPECT_TRUE(screen->recoveryPanel()->controller()->state().selection->attempted());
}

// How a test call that fails or never starts reaches the user and the first-run events.
TEST_P(InboundAgentPreviewCallTest, StartFailuresByFlowAndKind) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // Names the step at which a start breaks. Each case turns its value into scripted answers or
    // engine settings before the editor opens.
    enum class Start {
        placed,
        registrationRefused,
        prepaidRefusal,
        serviceError,
        noMicrophone,
        noIceServers,
        noOffer,
        // The connection closes as the answer is applied; no step raises.
        connectionEnds
    };
    // The expected events are filled in for first-run cases alone; a start outside the first run
    // must log none. A case without a message expects no notice at all, as with a prepaid refusal.
    struct Case {
        const char* name;
        bool firstRun;
        Start start;
        std::vector<QString> events;
        std::optional<QString> message;
        // Started from the ready-to-hear card instead of the header's test button.
        bool previewCard = false;
    };
    const QString started = QStringLiteral("first_run.first_result_started");
    const QString failed = QStringLiteral("first_run.first_result_failed");
    // A call that cannot start says so as the keypad's does, in every flow.
    const QString notStarted = en.workflowCallStartFailed();
    // The engine registers the device once: the cases that fail its registration come first.
    const std::vector<Case> cases{
        {"registration refused in the first run", true, Start::registrationRefused, {failed}, notStarted},
        {"registration refused outside it", false, Start::registrationRefused, {}, notStarted},
        {"registration refused from the preview card",
         false,
         Start::registrationRefused,
         {},
         notStarted,
         true},
        {"placed in the first run", true, Start::placed, {started}, std::nullopt},
        {"placed outside it", false, Start::placed, {}, std::nullopt},
        {"prepaid refusal in the first run", true, Start::prepaidRefusal, {failed}, std::nullopt},
        {"service error outside it", false, Start::serviceError, {}, notStarted},
        // No sound server: the microphone does not open.
        {"no microphone outside it", false, Start::noMicrophone, {}, notStarted},
        {"no microphone from the preview card", false, Start::noMicrophone, {}, notStarted, true},
        {"no ICE servers in the first run", true, Start::noIceServers, {failed}, notStarted},
        {"no ICE servers from the preview card", false, Start::noIceServers, {}, notStarted, true},
        {"no offer outside it", false, Start::noOffer, {}, notStarted},
        {"the connection closes during the start in the first run",
         true,
         Start::connectionEnds,
         {failed},
         notStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device registration fails: the call cannot start, and the screen hears why.
        service.on("PUT", "/api/v1/me/device",
                   c.start == Start::registrationRefused ? ScriptedResponse::json(500, {{"error", "down"}})
                                                         : ScriptedResponse::json(200, Json::object()));
        // The answers are set again for each case, including the good ones, because a failure
        // scripted by an earlier case would otherwise stay in force.
        if (c.start == Start::prepaidRefusal) {
            service.on("POST", "/api/v1/me/webrtc/calls",
                       ScriptedResponse::json(402, {{"code", "insufficient_credits"}}));
        } else if (c.start == Start::serviceError) {
            service.on("POST", "/api/v1/me/webrtc/calls", ScriptedResponse::json(500, {{"error", "x"}}));
        } else {
            service.on("POST", "/api/v1/me/webrtc/calls", callCreated());
        }
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   c.start == Start::noIceServers
                       ? ScriptedResponse::json(503, {{"error", "down"}})
                       : ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // The three engine settings are assigned in each case and not just switched on, so that
        // one failure does not carry over to the next.
        engine->failCapture = c.start == Start::noMicrophone;
        engine->failOffer = c.start == Start::noOffer;
        engine->peersEndDuring =
            c.start == Start::connectionEnds
                ? std::optional(std::pair(std::string("remote"), PeerConnectionState::failed))
                : std::nullopt;
        std::vector<QString> events;
        QStringList failures;
        // Taken back when the case ends, a failed assertion's return included:
        // the writer holds this case's locals, and the tear-down logs too.
        const auto restoreWriter = qScopeGuard([] { setLocalDevLogWriter({}); });
        // Events and failed requests are both read from the development log, which is the trace a
        // start leaves besides the notices.
        setLocalDevLogWriter([&](const LocalLogEntry& e) {
            for (const QString& id : {started, failed}) {
                if (e.line.contains(id)) {
                    events.push_back(id);
                }
            }
            if (e.line.contains(QStringLiteral("Request failed"))) {
                failures << e.line;
            }
        });
        router.go(QStringLiteral("/inbound-agents"));
        // The first-run address wins over the preview one, and a case with neither opens the plain
        // editor, where the header's button starts the call.
        router.push(c.firstRun      ? QStringLiteral("/inbound-agents/a1?first_run=1")
                    : c.previewCard ? QStringLiteral("/inbound-agents/a1?preview=1")
                                    : QStringLiteral("/inbound-agents/a1"));
        InboundAgentDetailScreen* screen = nullptr;
        // Asks for the button each time, since a render replaces the preview card and its button.
        // It needs the screen to be found first, which the order of the conditions below ensures.
        const auto start = [&]() -> QPushButton* {
            return c.previewCard ? screen->previewCardButton() : screen->testButton();
        };
        ASSERT_TRUE(waitUntil([&] {
            return (screen = shown<InboundAgentDetailScreen>()) && screen->hasAgent() && start() &&
                   start()->isEnabled();
        }));
        QTest::mouseClick(start(), Qt::LeftButton);
        // Failed attempts count as runs too. Each case opens a new editor, so the counter starts
        // from 0 and 1 means this attempt.
        ASSERT_TRUE(waitUntil([&] { return screen->previewRuns() == 1 && !screen->isTesting(); }));
        QApplication::processEvents();
        // Taken off before the checks, so the lines logged by the hang-up and the next page are
        // not added to this case.
        setLocalDevLogWriter({});
        EXPECT_EQ(events, c.events);
        // A placed call must log no failure, and each start that breaks must log at least one,
        // whether or not a request was the cause.
        EXPECT_EQ(failures.isEmpty(), c.start == Start::placed);
        if (c.message) {
            EXPECT_TRUE(waitUntil([&] { return notices().contains(*c.message); }))
                << notices().join(" | ").toStdString();
        } else {
            EXPECT_TRUE(notices().isEmpty()) << notices().join(" | ").toStdString();
        }
        if (c.start != Start::placed) {
            EXPECT_TRUE(start() && start()->isEnabled()) << "the test can be started again";
        }
        // Placed calls are still open at this point; without the hang-up the next case would start
        // with a call in progress.
        testing::run(voipServiceProvider.notifier(*container)->hangup());
        router.go(QStringLiteral("/inbound-agents"));
        QApplication::processEvents();
        // The 4 s messages run on the test clock; let them go before the next case.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([] {
            return !AppNotificationOverlay::currentBar() && AppNotificationOverlay::queuedBars() == 0 &&
                   AppNotificationOverlay::toasts().isEmpty();
        }));
    }
}

// The user leaves the editor while the test call starts: a start that then
// fails is still said, over the window.
TEST_P(InboundAgentPreviewCallTest, AStartThatFailsAfterTheEditorWentStillSaysSo) {
    ScriptedResponse slow = ScriptedResponse::json(503, {{"error", "down"}});
    // The delay leaves time to close the editor while the request is still unanswered.
    slow.delayMs = 400;
    service.on("GET", "/api/v1/me/webrtc/ice-servers", slow);
    router.go(QStringLiteral("/inbound-agents"));
    router.push(QStringLiteral("/inbound-agents/a1"));
    // Held weakly because the screen is meant to be destroyed during the test, and the pointer
    // turning null is the proof.
    QPointer<InboundAgentDetailScreen> screen;
    ASSERT_TRUE(waitUntil([&] {
        return (screen = shown<InboundAgentDetailScreen>()) && screen->hasAgent() && screen->testButton() &&
               screen->testButton()->isEnabled();
    }));
    QTest::mouseClick(screen->testButton(), Qt::LeftButton);
    // The request has gone out, so the start is under way when the editor closes; leaving earlier
    // could stop the flow before it began.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/webrtc/ice-servers") == 1; }));
    router.go(QStringLiteral("/inbound-agents"));
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); })) << "the editor is gone";
    const QString text = lookupAppLocalizations(AppLocale{}).workflowCallStartFailed();
    // With the screen gone, the message can come only from what the call flow carries on without
    // it.
    EXPECT_TRUE(waitUntil([&] { return notices().contains(text); })) << notices().join(" | ").toStdString();
}

TEST_P(InboundAgentPreviewCallTest, UnavailablePreviewShowsTheNoticeAndPlacesNoCall) {
    service.on("GET", "/api/v1/me/billing/wallet",
               ScriptedResponse::json(200, {{"service_availability", {{"receptionist_preview", false}}}}));
    // The availability may have been read already with the default answers. Dropping the kept
    // value makes the editor see the new one.
    container->invalidate(walletServiceAvailabilityProvider);
    router.go(QStringLiteral("/inbound-agents"));
    router.push(QStringLiteral("/inbound-agents/a1?first_run=1"));
    InboundAgentDetailScreen* screen = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (screen = shown<InboundAgentDetailScreen>()) && screen->hasAgent(); }));
    // The availability arrives on its own, possibly after the record, so the notice is waited for
    // before the buttons are checked.
    ASSERT_TRUE(waitUntil([&] { return screen->unavailableNotice() != nullptr; }));
    // The first-run flag still builds the card, so its button exists and must be disabled, not
    // missing.
    EXPECT_FALSE(screen->previewCardButton()->isEnabled());
    EXPECT_FALSE(screen->testButton()->isEnabled());
}

// Tests declared on the derived fixture form their own suite and are not covered by the list of
// widths given for the base one.
INSTANTIATE_TEST_SUITE_P(Widths, InboundAgentPreviewCallTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
