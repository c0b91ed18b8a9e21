/*
 * Drives the receptionist editor as a user would, against a scripted service and a real window,
 * and checks the widgets, the record held by the screen and the body of the save. A test first
 * scripts the answers, then calls open(), works on fields found by object name or label, and often
 * ends with saved(), which returns the last PUT body. Scripted answers must be set before the
 * request that should receive them. Without a template id the agent opens in the plain form with
 * its sections in view; with one it opens as guided rows, whose fields do not exist until a row is
 * opened.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/look_test_support.h"
#include "features/inbound_agents/sections/calendar_name_field.h"
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_sections.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/inbound_agents/sections/section_fields.h"

#include "core/router/route_table.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_completion_field.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/section_labels.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/json_member.h"
#include "tools/testing/screen_rules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kAgent = "/api/v1/me/inbound-agents/a1";
const char* kRegenerate = "/api/v1/me/inbound-agents/a1/regenerate-webhook-secret";

AppLocalizations en() {
    return lookupAppLocalizations(AppLocale{});
}

// The service's form of the record, with keys the client does not know.
Json agentAnswer() {
    // Key styles are mixed, "AgentId" beside "business_profile", and the client has to read both.
    // Tests depend on what is here and what is not: Monday is the only stored day, there is no
    // ring time, no template id, and the secret has eleven characters.
    return {
        {"AgentId", "a1"},
        {"UserId", "u1"},
        {"DIDPhoneE164", "+14155550100"},
        {"Greeting", "Hello"},
        {"CreatedAt", 1767225600},
        {"Revision", 7},
        {"business_profile", {{"name", "Salon"}, {"email", "a@b.test"}, {"website", "https://salon.test"}}},
        {"business_hours", Json::array({{{"day", "mon"}, {"open", "09:00"}, {"close", "17:00"}}})},
        {"routing", {{"mode", "ring_first"}, {"ai_caller_phones", {"+14155550111"}}}},
        {"outcome_wiring", {{"webhook", "https://hooks.test/x"}, {"webhook_secret", "whsec_12345"}}}};
}

// Fixture for the tests below. It scripts a complete set of answers, so a test replaces only the
// one it is about, and it offers helpers to find, type into and save the page.
class ReceptionistSectionsTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        registerInboundAgentScreens();
        // The two pages that the editor can lead to are empty widgets: only the location reached
        // matters, not what is shown there.
        bindRouteBuilder(QStringLiteral("/profile"), [](const RouteState&) { return new QWidget; });
        bindRouteBuilder(QStringLiteral("/settings/integrations"),
                         [](const RouteState&) { return new QWidget; });
        // The height has an effect on long lists, which make their later rows once they are
        // painted: the more of the page is in view, the fewer rows are still missing.
        window.resize(1000, 4000);
        serveProfile({{"user_id", "u1"}});
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        serveAgent(agentAnswer());
        // The answer to a save is the original record whatever was sent, so what a test wants to
        // know about a save must be read from the request.
        service.on("PUT", kAgent, ScriptedResponse::json(200, agentAnswer()));
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents", Json::array()}}));
        service.on(
            "GET", "/api/v1/me/calendars",
            ScriptedResponse::json(200, Json::array({{{"name", "Front desk"}}, {{"name", "back office"}}})));
        // One provider fails on purpose in every test, so the calendar field must work with what
        // the other two deliver.
        service.on("GET", "/api/v1/me/google/calendars", ScriptedResponse::json(500, {{"error", "down"}}));
        service.on("GET", "/api/v1/me/outlook/calendars",
                   ScriptedResponse::json(200, {{"calendars", {{{"id", "o1"}, {"name", "Outlook one"}}}}}));
        serveNumbers(
            200, {{"registered_numbers",
                   {{{"number", "+14155550123"}, {"phone_e164", "+14155550123"}, {"status", "verified"}}}}});
    }
    void TearDown() override {
        // The opener outlives the test body, and the picker test installs a lambda that refers to
        // its own locals, so it is taken out before the next test.
        setReceptionistToolPickerOpener(nullptr);
        ScreenFlowTest::TearDown();
    }
    // Replaces the scripted record. It has no effect on a page that has already loaded, so call it
    // before open().
    void serveAgent(const Json& answer) { service.on("GET", kAgent, ScriptedResponse::json(200, answer)); }
    void serveNumbers(int status, const Json& answer) {
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(status, answer));
    }

    // The agent with that many answers "Q0", "Q1", ...
    InboundAgentDetailScreen* openWithFaqs(int count) {
        Json answer = agentAnswer();
        Json faqs = Json::array();
        for (int i = 0; i < count; ++i) {
            faqs.push_back({{"question", "Q" + std::to_string(i)}, {"answer", "A"}});
        }
        // The list replaces nothing else in the record, so these pages are in the plain form, with
        // the other sections around the long list.
        answer["knowledge_base"] = faqs;
        serveAgent(answer);
        return open();
    }
    // Goes to the list first and pushes the agent on top, so the editor has a page beneath it. The
    // result is null if the screen never appears, which is why callers assert it.
    InboundAgentDetailScreen* open() {
        router.go(QStringLiteral("/inbound-agents"));
        router.push(QStringLiteral("/inbound-agents/a1"));
        auto* screen = waitFor<InboundAgentDetailScreen>();
        if (screen) {
            // The page exists before its record has arrived, and the fields can be looked up only
            // once the sections are built.
            waitUntil([&] { return screen->hasAgent() && screen->sectionsView(); });
            // The calendars load in turn; a request left open would hold the stand-in at its end.
            waitUntil([&] { return service.count("GET", "/api/v1/me/outlook/calendars") == 1; });
            QApplication::processEvents();
        }
        return screen;
    }
    // Finds a widget in the page body by object name. It gives null both when the name is absent
    // and when the widget is of another type, so it also serves to check that something is gone.
    template <typename W = QWidget> W* named(InboundAgentDetailScreen* s, const QString& name) const {
        return s->body()->findChild<W*>(name);
    }
    // The first editor of the field whose label reads so.
    AppTextField* labelled(InboundAgentDetailScreen* s, const QString& label, int nth = 0) const {
        for (AppTextField* f : s->body()->findChildren<AppTextField*>()) {
            // The counter goes down only on a matching label, because the first condition is
            // tested first. With nth = 2, two fields with the label are passed over and the third
            // is returned. Hidden fields are counted too.
            if (f->decorator()->decoration().label == label && nth-- == 0) {
                return f;
            }
        }
        return nullptr;
    }
    // Key by key, as typed; characters outside ASCII arrive as key events with their text.
    static void type(AppTextField* field, const QString& text) {
        // An ASSERT in a helper leaves the helper and not the test, so the test goes on after a
        // missing field and reports its own failures as well.
        ASSERT_NE(field, nullptr);
        QWidget* editor =
            field->lineEdit() ? static_cast<QWidget*>(field->lineEdit()) : field->plainTextEdit();
        editor->setFocus();
        // The cursor goes to the end first, so the text is added to what is there: typing " Nord"
        // into "Salon" gives "Salon Nord".
        if (field->lineEdit()) {
            field->lineEdit()->end(false);
        } else {
            field->plainTextEdit()->moveCursor(QTextCursor::End);
        }
        for (QChar c : text) {
            // The key code is unknown and the character travels as the event's text, which is what
            // the editors insert. So "€" or a full-width comma needs no key of its own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor, &release);
            QApplication::sendEvent(editor, &press);
        }
    }
    static void clear(AppTextField* field) {
        ASSERT_NE(field, nullptr);
        // Works on single-line fields only, since it goes straight to the line edit. The text is
        // removed by a key press so that the field reacts as it does to a user's edit.
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    }
    // What choosing an entry of the open list does.
    static void pick(AppDropdownField* field, int index) {
        field->comboBox()->setCurrentIndex(index);
        // Setting the index from code does not emit activated(), which Qt reserves for a choice
        // made by the user, so it is emitted by hand.
        emit field->comboBox()->activated(index);
        QApplication::processEvents();
    }
    // Searches from the newest request back. If nothing was saved the result is a null value,
    // which tests can tell apart with is_object().
    Json lastPut() const {
        const std::vector<fake::RecordedRequest> requests = service.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == "PUT" && it->path == kAgent) {
                return it->json();
            }
        }
        return nullptr;
    }
    Json saved(InboundAgentDetailScreen* screen) {
        // The count is taken before saving, so an earlier save in the same test cannot satisfy the
        // wait. Do not use this for a save that is expected to be refused, since no request would
        // come.
        const int before = service.count("PUT", kAgent);
        screen->save();
        waitUntil([&] { return service.count("PUT", kAgent) == before + 1; });
        return lastPut();
    }
};

// Makes edits in one section after another and saves once at the end, so the body shows that no
// section overwrote what another had stored.
TEST_F(ReceptionistSectionsTest, PlainEditorCarriesEveryEditToTheSave) {
    const AppLocalizations t = en();
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The record has no template id, hence the plain form.
    EXPECT_FALSE(screen->sectionsView()->isGuided());
    // Every id in the list of sections must have produced a widget named after it, so an id
    // without an editor fails here.
    for (const QString& id : inboundAgentSectionIds()) {
        EXPECT_NE(named(screen, QStringLiteral("section.") + id), nullptr) << id.toStdString();
    }

    // Business: the name, a free-typed zone with its completion, and email and website untouched.
    type(labelled(screen, t.inboundAgentFieldBusinessName()), QStringLiteral(" Nord"));
    AppTextField* zone = labelled(screen, t.inboundAgentFieldBusinessTimezone());
    type(zone, QStringLiteral("new york"));
    // The zone is stored with each keystroke in its stored form, before anything is chosen: the
    // space is already an underscore, the case still as typed.
    EXPECT_EQ(screen->agent().businessProfile->timezone, QStringLiteral("new_york"));
    auto* zones = zone->lineEdit()->findChild<AppCompletionList*>();
    ASSERT_NE(zones, nullptr);
    // The list must be open here, because Return is expected to take its first entry and not
    // merely to end the edit.
    ASSERT_TRUE(zones->isOpen());
    EXPECT_EQ(zones->shown().front().label, QStringLiteral("America/New York"));
    QTest::keyClick(zone->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(screen->agent().businessProfile->timezone, QStringLiteral("America/New_York"));
    // The field shows the space again, while the record holds the underscore.
    EXPECT_EQ(zone->lineEdit()->text(), QStringLiteral("America/New York"));
    EXPECT_FALSE(zones->isOpen());

    // Hours: Sunday is missing, so it shows open and empty; switching it off appends it.
    auto* hours = named<WeekHoursEditor>(screen, QStringLiteral("businessHours"));
    ASSERT_NE(hours, nullptr);
    // Rows count from Monday as 0, so 6 is Sunday.
    DayHoursRow* sunday = hours->row(6);
    EXPECT_TRUE(sunday->openSwitch()->isChecked());
    EXPECT_TRUE(sunday->openChip()->text().isEmpty());
    sunday->openSwitch()->click();
    // Row 0 is Monday, the only stored day, so its entry must change in place while Sunday's is
    // appended.
    hours->row(0)->closeChip()->choose(QTime(18, 30));

    // Routing: "ring_first" selects the fourth radio and stays until a mode is picked.
    EXPECT_TRUE(named<QRadioButton>(screen, QStringLiteral("routing.no_answer_fallback"))->isChecked());
    auto* ring = named<AppTextField>(screen, QStringLiteral("routing.ring"));
    // The record holds no ring time, so the 20 is the field's default.
    EXPECT_EQ(ring->lineEdit()->text(), QStringLiteral("20"));
    type(labelled(screen, t.inboundAgentRoutingBlacklistLabel()), QStringLiteral("+1 (415) 555-0199"));

    // Services: a service with a duration that is then cleared, and a price as typed.
    QPushButton* addService = nullptr;
    // The loop keeps the last button it meets, which relies on the add button being the last one
    // in its section. A button placed after it would be clicked instead.
    for (QPushButton* b : named(screen, QStringLiteral("section.services"))->findChildren<QPushButton*>()) {
        addService = b;
    }
    ASSERT_NE(addService, nullptr);
    addService->click();
    type(labelled(screen, t.inboundAgentServiceName()), QStringLiteral("Cut"));
    AppTextField* duration = labelled(screen, t.inboundAgentServiceDuration());
    type(duration, QStringLiteral("30"));
    // An emptied duration must stay empty on screen and not turn into a "0".
    clear(duration);
    EXPECT_TRUE(duration->lineEdit()->text().isEmpty());
    // The price is free text: neither the letters nor the currency sign may be filtered out.
    type(labelled(screen, t.inboundAgentServicePrice()), QStringLiteral("ab 30 €"));

    // Staff: the id follows the name.
    QPushButton* addStaff = nullptr;
    for (QPushButton* b : named(screen, QStringLiteral("section.employees"))->findChildren<QPushButton*>()) {
        addStaff = b;
    }
    // The loop above kept the section's last button, as for the services.
    addStaff->click();
    type(labelled(screen, t.profileEditprofilesheetDisplayName()), QStringLiteral("Maria"));
    // The name was typed letter by letter, so the id has gone through "emp_m" and its successors
    // and must match the finished name.
    EXPECT_EQ(screen->agent().employees.at(0).employeeId, QStringLiteral("emp_maria"));

    // Calendar: typed text is name and id on the internal store; clearing the length stores 30.
    auto* calendar = named<CalendarNameField>(screen, QStringLiteral("calendar.name"));
    // Waits for the suggestions, so the test also shows that typed text is kept when calendars are
    // on offer and none is chosen.
    ASSERT_TRUE(waitUntil([&] { return calendar->offersCalendars(); }));
    type(calendar->field(), QStringLiteral("Desk"));
    auto* length = named<AppTextField>(screen, QStringLiteral("calendar.length"));
    EXPECT_EQ(length->lineEdit()->text(), QStringLiteral("30"));
    // The label depends on the services: it names a default duration here because a service was
    // added above, and changes when there is none.
    EXPECT_EQ(length->decorator()->decoration().label, t.inboundAgentCalendarDefaultDuration());
    clear(length);

    // After the call: the action item switch.
    named<AppListTile>(screen, QStringLiteral("outcome.actionItem"))->params().onSwitchChanged(true);

    Json body = saved(screen);
    // If no save was sent the body is null, and the checks below would only report confusing
    // differences.
    ASSERT_TRUE(body.is_object());
    for (const char* key : {"business_profile", "business_hours", "routing", "service_catalog", "employees",
                            "calendar_bindings", "outcome_wiring"}) {
        // Each part is checked before it is read, so a part left out of the save is reported
        // together with the whole body.
        ASSERT_TRUE(body.contains(key)) << key << " in " << body.dump();
    }
    EXPECT_EQ(body["business_profile"]["name"], "Salon Nord");
    EXPECT_EQ(body["business_profile"]["timezone"], "America/New_York");
    // Email and website were never touched, and editing the name beside them must not lose them.
    EXPECT_EQ(body["business_profile"]["email"], "a@b.test");
    EXPECT_EQ(body["business_profile"]["website"], "https://salon.test");
    // Compared as a whole: Monday keeps its place with the new closing time, and Sunday follows
    // with no times at all.
    EXPECT_EQ(body["business_hours"], Json::parse(R"([{"day":"mon","open":"09:00","close":"18:30"},)"
                                                  R"({"day":"sun","closed":true}])"));
    EXPECT_EQ(body["routing"]["mode"], "ring_first");
    // Typed with brackets and spaces, sent without them.
    EXPECT_EQ(body["routing"]["blacklist_phones"], Json::array({"+14155550199"}));
    EXPECT_EQ(body["service_catalog"][0]["name"], "Cut");
    // The cleared duration may be sent as 0 or left out; both pass.
    EXPECT_EQ(body["service_catalog"][0].value("duration_minutes", 0), 0);
    EXPECT_EQ(body["service_catalog"][0]["price"], "ab 30 €");
    EXPECT_EQ(body["employees"][0]["employee_id"], "emp_maria");
    // Nothing switched this on: a new person starts as active.
    EXPECT_EQ(body["employees"][0]["active"], true);
    EXPECT_EQ(body["calendar_bindings"]["calendar_name"], "Desk");
    EXPECT_EQ(body["calendar_bindings"]["calendar_id"], "Desk");
    EXPECT_EQ(body["calendar_bindings"]["provider"], "internal");
    EXPECT_EQ(body["calendar_bindings"]["use_internal_store"], true);
    // Clearing the length falls back to 30, whereas clearing a service's duration above leaves
    // none.
    EXPECT_EQ(body["calendar_bindings"]["slot_duration_minutes"], 30);
    EXPECT_EQ(body["outcome_wiring"]["create_action_item"], true);
    // The secret was not edited, but it sits in the same part as the switch that was, so it must
    // be sent along.
    EXPECT_EQ(body["outcome_wiring"]["webhook_secret"], "whsec_12345");
}

// Fields write to the record on each keystroke, and the record in turn updates the fields. This
// test guards the point where the two meet: a field being typed into must not be rewritten or
// replaced.
TEST_F(ReceptionistSectionsTest, TypingKeepsTheEditorAndCursor) {
    const AppLocalizations t = en();
    InboundAgentDetailScreen* screen = open();
    AppTextField* words = labelled(screen, t.inboundAgentEscalationKeywords());
    ASSERT_NE(words, nullptr);
    QPlainTextEdit* editor = words->plainTextEdit();
    type(words, QStringLiteral("Emergency, "));
    // The trailing separator survives although the stored list reads "Emergency".
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Emergency, "));
    // If the field had been refilled from the stored list, the comma would be gone and the text
    // would now run on as "Emergencyleak", one word where two are expected.
    type(words, QStringLiteral("leak"));
    // The same editor object is still in use, so the field was not built again during typing.
    EXPECT_EQ(words->plainTextEdit(), editor);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->textCursor().position(), editor->toPlainText().size());
    EXPECT_EQ(screen->agent().escalationRules->urgentKeywords, (QStringList{"Emergency", "leak"}));

    // Listed callers read full-width commas.
    named<QRadioButton>(screen, QStringLiteral("routing.listed_callers_ai"))->click();
    EXPECT_EQ(screen->agent().routing->mode, QStringLiteral("listed_callers_ai"));
    AppTextField* callers = labelled(screen, t.inboundAgentListedCallerNumbers());
    // The field belongs to this mode only. isVisibleTo() asks whether it would show within the
    // screen, and so does not depend on the state of the window itself.
    ASSERT_TRUE(callers->isVisibleTo(screen));
    // The separator comes first because the field already holds one number. Read correctly, the
    // two stay apart.
    type(callers, QStringLiteral("，+14155550112"));
    EXPECT_EQ(screen->agent().routing->aiCallerPhones, (QStringList{"+14155550111", "+14155550112"}));
    // Other modes' values stay.
    named<QRadioButton>(screen, QStringLiteral("routing.always_ai"))->click();
    EXPECT_EQ(screen->agent().routing->aiCallerPhones.size(), 2);
    // The field is hidden, but the two numbers remain in the record, so returning to the mode can
    // show them again.
    EXPECT_FALSE(callers->isVisibleTo(screen));
}

// A language change while the editor is open sets every text of the sections
// again in place: the fields stay, with what was typed, and so does the focus.
TEST_F(ReceptionistSectionsTest, ALanguageChangeRetranslatesTheSectionsInPlace) {
    // One entry in each list, so that labels and remove buttons inside rows exist and can be
    // checked for the new language.
    Json answer = agentAnswer();
    answer["knowledge_base"] = Json::array({{{"question", "Q1"}, {"answer", "A1"}}});
    answer["service_catalog"] = Json::array({{{"name", "Cut"}}});
    answer["employees"] = Json::array({{{"display_name", "Maria"}, {"employee_id", "emp_maria"}}});
    serveAgent(answer);
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const AppLocalizations t = en();
    // The field is looked up once, before the change, and the same pointer is checked afterwards:
    // that is what proves it was kept and not rebuilt.
    AppTextField* keywords = labelled(screen, t.inboundAgentEscalationKeywords());
    type(keywords, QStringLiteral("Flood"));
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de"), {}, {}});
    installLocalizationScope(&window, de);
    // The new texts may arrive a little later than the call, so the test waits for one label
    // before it checks the rest.
    ASSERT_TRUE(waitUntil(
        [&] { return keywords->decorator()->decoration().label == de.inboundAgentEscalationKeywords(); }));
    EXPECT_EQ(keywords->text(), QStringLiteral("Flood"));
    // Asks the window and not the application, because a window remembers its focus widget even
    // when it is not the active one.
    EXPECT_EQ(window.focusWidget(), keywords->editor())
        << "the focus is on "
        << (window.focusWidget() ? window.focusWidget()->metaObject()->className() : "nothing") << " "
        << (window.focusWidget() ? window.focusWidget()->objectName().toStdString() : std::string());
    EXPECT_EQ(screen->agent().escalationRules->urgentKeywords, QStringList{QStringLiteral("Flood")});

    // Field labels of every kind of section, the rows of the long lists among them.
    using Text = QString (AppLocalizations::*)() const;
    // The labels are held as pointers to the catalogue's methods, so one entry can be read in both
    // languages: the English text must be gone and the German one present.
    for (Text label : std::initializer_list<Text>{
             &AppLocalizations::inboundAgentFieldBusinessName, &AppLocalizations::inboundAgentFieldGreeting,
             &AppLocalizations::inboundAgentRoutingBlacklistLabel,
             &AppLocalizations::inboundAgentCalendarBufferBefore, &AppLocalizations::inboundAgentServiceNotes,
             &AppLocalizations::profileEditprofilesheetDisplayName,
             &AppLocalizations::jobsTemplateQuestionLabel, &AppLocalizations::inboundAgentKBAnswer,
             &AppLocalizations::inboundAgentConstraintsDoNotShare,
             &AppLocalizations::inboundAgentOutcomeWebhookLabel}) {
        const QString english = (t.*label)();
        if ((de.*label)() == english) {
            continue; // the same word in both says nothing
        }
        EXPECT_EQ(labelled(screen, english), nullptr) << english.toStdString();
        EXPECT_NE(labelled(screen, (de.*label)()), nullptr) << english.toStdString();
    }
    // Hints, helpers, switch rows, choices and buttons.
    AppTextField* greeting = labelled(screen, de.inboundAgentFieldGreeting());
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->decorator()->decoration().hint, de.inboundAgentGreetingHint());
    AppTextField* vip = labelled(screen, de.inboundAgentEscalationVip());
    ASSERT_NE(vip, nullptr);
    EXPECT_EQ(vip->decorator()->decoration().helper, de.inboundAgentEscalationVipHelper());
    EXPECT_EQ(named<AppListTile>(screen, QStringLiteral("escalation.onRequest"))->params().title,
              de.inboundAgentEscalationOnRequest());
    EXPECT_EQ(named<QRadioButton>(screen, QStringLiteral("routing.always_ai"))->text(),
              de.inboundAgentRoutingAlwaysAi());
    EXPECT_EQ(named<QCheckBox>(screen, QStringLiteral("tool.take_message"))->text(),
              toolLabel(de, QStringLiteral("take_message")));
    QStringList tips;
    // The remove buttons of all lists share one object name, so their tips tell them apart. With
    // one entry in each of three lists there must be exactly three.
    for (QToolButton* b : screen->body()->findChildren<QToolButton*>(QStringLiteral("entry.remove"))) {
        tips << b->toolTip();
    }
    // Both lists are sorted, because the order of the sections on the page is not what is being
    // checked.
    tips.sort();
    QStringList expected = {de.jobsTemplateQuestionRemove(), de.inboundAgentServiceRemove(),
                            de.inboundAgentEmployeeRemove()};
    expected.sort();
    EXPECT_EQ(tips, expected);
    QStringList buttons;
    for (QPushButton* b : screen->body()->findChildren<QPushButton*>()) {
        buttons << b->text();
    }
    // Checks only that these texts are among the buttons, since the page has others.
    for (const QString& add :
         {de.inboundAgentServicesAdd(), de.inboundAgentEmployeesAdd(), de.jobsTemplateQuestionsAdd()}) {
        EXPECT_TRUE(buttons.contains(add)) << add.toStdString();
    }

    // The text typed before the change must also reach the save after it.
    EXPECT_TRUE(saved(screen)["escalation_rules"]["urgent_keywords"] == Json::array({"Flood"}));
}

// The restaurant's reservation question takes a link for its answer; the
// answer field made again for the other kind keeps its place after the question.
TEST_F(ReceptionistSectionsTest, AnAnswerFieldMadeAgainFollowsItsQuestion) {
    Json answer = agentAnswer();
    // Both parts are needed for the link field: this template and the exact question with an empty
    // answer.
    answer["TemplateId"] = "sys_inbound_restaurant_v2";
    answer["knowledge_base"] = Json::array({{{"question", "Where can I reserve a table?"}, {"answer", ""}},
                                            {{"question", "Parking?"}, {"answer", "Yes"}}});
    serveAgent(answer);
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ReceptionistSectionsView* sections = screen->sectionsView();
    // Guided rows make their fields when opened, so the rows have to be opened before a label can
    // be found.
    if (sections->isGuided()) {
        for (SetupSection section : sections->priorities()) {
            sections->toggle(section);
        }
    }
    QApplication::processEvents();
    const AppLocalizations t = en();
    // The first answer asks for a link by its label, which is how the two kinds of field are told
    // apart here.
    ASSERT_NE(labelled(screen, t.inboundAgentAddReservationLink()), nullptr);
    AppTextField* question = labelled(screen, t.jobsTemplateQuestionLabel(), 0);
    ASSERT_NE(question, nullptr);
    // With " Now" at the end the text no longer equals the reservation question, so the answer
    // becomes an ordinary one.
    type(question, QStringLiteral(" Now"));
    ASSERT_TRUE(waitUntil([&] { return labelled(screen, t.inboundAgentAddReservationLink()) == nullptr; }));
    AppTextField* answerField = labelled(screen, t.inboundAgentKBAnswer(), 0);
    ASSERT_NE(answerField, nullptr);
    QWidget* w = question->editor();
    // A widget made late joins the focus chain at the end unless it is moved, so only a few steps
    // are allowed: an answer left at the end of the page would not be reached. The range also
    // leaves room for other stops between the two fields.
    for (int steps = 0; w != answerField->editor() && steps < 6; ++steps) {
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(w, answerField->editor()) << "the answer follows its question in Tab order";
}

// A long list not painted yet (below the fold) has only its first rows; the
// focus coming into it makes the rest at once, so Tab walks every row.
TEST_F(ReceptionistSectionsTest, TheFocusInALongListMakesItsOtherRowsAtOnce) {
    // One row more than the first rows and one batch together, so a single further batch would not
    // complete the list.
    constexpr int kFaqs = SectionEntryList::kFirstRows + SectionEntryList::kRowsPerBatch + 1;
    InboundAgentDetailScreen* screen = openWithFaqs(kFaqs);
    ASSERT_NE(screen, nullptr);
    auto* list = named<SectionEntryList>(screen, QStringLiteral("faqs"));
    ASSERT_NE(list, nullptr);
    const AppLocalizations t = en();
    // Whether the list was painted depends on how the page was laid out. If it was, there is
    // nothing left for the focus to trigger, and the test is skipped, not failed.
    if (list->isComplete()) {
        GTEST_SKIP() << "the list was painted at once; nothing is left to make";
    }
    // Confirms the starting point: the last question has no field yet.
    EXPECT_EQ(labelled(screen, t.jobsTemplateQuestionLabel(), kFaqs - 1), nullptr);
    labelled(screen, t.jobsTemplateQuestionLabel(), 0)->editor()->setFocus();
    // No events are processed between the focus and this check, so the rows must be made during
    // the focus change itself.
    EXPECT_TRUE(list->isComplete());
    QWidget* w = labelled(screen, t.jobsTemplateQuestionLabel(), 0)->editor();
    for (int i = 1; i < kFaqs; ++i) {
        AppTextField* next = labelled(screen, t.jobsTemplateQuestionLabel(), i);
        ASSERT_NE(next, nullptr) << i;
        int steps = 0;
        // The limit keeps the walk from passing through the whole page, since the chain is a ring
        // and would reach any field in the end. The search starts at the previous question, so the
        // order is checked pair by pair.
        while (w != next->editor() && steps++ < 20) {
            w = w->nextInFocusChain();
        }
        EXPECT_EQ(w, next->editor()) << "question " << i << " follows the one before it";
    }
}

// A long list makes its first rows at once and the rest once it is painted;
// the later rows stand in the focus chain in their order, before the add button.
TEST_F(ReceptionistSectionsTest, LongListsMakeTheirLaterRowsInTabOrder) {
    // Two full batches and three more rows, so the rows arrive in several steps and a wrong order
    // between batches would show.
    constexpr int kFaqs = SectionEntryList::kFirstRows + 2 * SectionEntryList::kRowsPerBatch + 3;
    InboundAgentDetailScreen* screen = openWithFaqs(kFaqs);
    ASSERT_NE(screen, nullptr);
    auto* list = named<SectionEntryList>(screen, QStringLiteral("faqs"));
    ASSERT_NE(list, nullptr);
    // The count must be right as soon as the page is open, before the list is known to have made
    // its rows.
    EXPECT_EQ(list->count(), kFaqs);
    // The page takes the keyboard as it opens; then the user scrolls down to the list.
    waitUntil([&] { return screen->isAncestorOf(QApplication::focusWidget()); }, 2000);
    QApplication::processEvents();
    // Fields above it fit their text once laid out and may push it down
    // again: the user scrolls until it is in view.
    ASSERT_TRUE(waitUntil([&] {
        // Goes up through every parent and scrolls each area that holds the list. This is repeated
        // at each attempt, because the list may have moved since the last one.
        for (QWidget* up = list->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up))
                area->ensureWidgetVisible(list);
        }
        return list->isComplete();
    }));

    const AppLocalizations t = en();
    // Maps each question's editor to its text, so that questions can be recognised while walking
    // the focus chain and other stops ignored.
    std::map<QWidget*, QString> questions;
    for (int i = 0; i < kFaqs; ++i) {
        AppTextField* q = labelled(screen, t.jobsTemplateQuestionLabel(), i);
        ASSERT_NE(q, nullptr);
        questions[q->editor()] = q->text();
    }
    QPushButton* add = nullptr;
    // As in the other sections, the add button is the last push button found.
    for (QPushButton* b : named(screen, QStringLiteral("section.knowledge"))->findChildren<QPushButton*>()) {
        add = b;
    }
    ASSERT_NE(add, nullptr);
    QStringList order;
    QWidget* first = labelled(screen, t.jobsTemplateQuestionLabel(), 0)->editor();
    QWidget* w = first;
    // The chain is a ring, so the walk ends either at the add button or after a full circle. The
    // check that follows tells which, and rows placed after the button would be missing from the
    // collected order.
    for (; w != add && w->nextInFocusChain() != first; w = w->nextInFocusChain()) {
        if (questions.contains(w)) {
            order << questions[w];
        }
    }
    EXPECT_EQ(w, add);
    QStringList inOrder;
    for (int i = 0; i < kFaqs; ++i) {
        inOrder << QStringLiteral("Q%1").arg(i);
    }
    EXPECT_EQ(order, inOrder);

    // A row made late edits its own entry.
    type(labelled(screen, t.jobsTemplateQuestionLabel(), kFaqs - 1), QStringLiteral("?"));
    // The last question has gained the mark and the first has not, so the late row was tied to its
    // own index.
    EXPECT_EQ(screen->agent().knowledgeBase.back().question, QStringLiteral("Q%1?").arg(kFaqs - 1));
    EXPECT_EQ(screen->agent().knowledgeBase.front().question, QStringLiteral("Q0"));
}

// An edit in one section reaches the other sections that show the same part of the record.
TEST_F(ReceptionistSectionsTest, AnEditReachesEverySectionThatShowsIt) {
    // The service refers to the person by id, so the services section has to show a name that is
    // edited in the staff section.
    Json answer = agentAnswer();
    answer["service_catalog"] = Json::array({{{"name", "Cut"}, {"assigned_employee_ids", {"emp_maria"}}}});
    answer["employees"] = Json::array({{{"display_name", "Maria"}, {"employee_id", "emp_maria"}}});
    serveAgent(answer);
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const AppLocalizations t = en();
    // Reads the labels again at each call, since the chips may have been replaced in the meantime.
    // Hidden ones are skipped.
    const auto chipLabels = [&] {
        QStringList labels;
        for (AppChip* c : named(screen, QStringLiteral("services"))->findChildren<AppChip*>()) {
            if (c->isVisibleTo(screen)) {
                labels << c->params().label;
            }
        }
        return labels;
    };
    EXPECT_EQ(chipLabels(), QStringList{QStringLiteral("Maria")});
    // A price is typed before the rename, so the last check can show that refreshing the chips did
    // not throw away what the row held.
    type(labelled(screen, t.inboundAgentServicePrice()), QStringLiteral("20"));
    type(labelled(screen, t.profileEditprofilesheetDisplayName()), QStringLiteral(" K"));
    QApplication::processEvents();
    EXPECT_EQ(chipLabels(), QStringList{QStringLiteral("Maria K")});
    EXPECT_EQ(labelled(screen, t.inboundAgentServicePrice())->text(), QStringLiteral("20"));

    // The calendar's length reads as the services' default once there is no service.
    auto* length = named<AppTextField>(screen, QStringLiteral("calendar.length"));
    // This is the label for an agent that has a service; the end of the test removes the only one
    // and expects the other label.
    EXPECT_EQ(length->decorator()->decoration().label, t.inboundAgentCalendarDefaultDuration());
    QToolButton* remove = nullptr;
    for (QToolButton* b : named(screen, QStringLiteral("services"))
                              ->findChildren<QToolButton*>(QStringLiteral("entry.remove"))) {
        remove = b;
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    // Checked directly after the click, so the calendar section must hear of the removal without
    // further events.
    EXPECT_EQ(length->decorator()->decoration().label, t.inboundAgentCalendarSlotMinutes());
}

TEST_F(ReceptionistSectionsTest, RemovingTheFirstOfThreeFaqs) {
    Json answer = agentAnswer();
    // The third entry has no answer, so a mix-up between questions and answers after the removal
    // would show.
    answer["knowledge_base"] = Json::array({{{"question", "Q1"}, {"answer", "A1"}},
                                            {{"question", "Q2"}, {"answer", "A2"}},
                                            {{"question", "Q3"}}});
    serveAgent(answer);
    InboundAgentDetailScreen* screen = open();
    const AppLocalizations t = en();
    QToolButton* remove = nullptr;
    for (QToolButton* b : named(screen, QStringLiteral("faqs"))->findChildren<QToolButton*>()) {
        // The tip selects the remove buttons among the tool buttons, and the second condition
        // keeps the first of them.
        if (b->toolTip() == t.jobsTemplateQuestionRemove() && !remove) {
            remove = b;
        }
    }
    ASSERT_NE(remove, nullptr);
    remove->click();
    QApplication::processEvents();
    ASSERT_EQ(screen->agent().knowledgeBase.size(), 2u);
    EXPECT_EQ(labelled(screen, t.jobsTemplateQuestionLabel(), 0)->text(), QStringLiteral("Q2"));
    EXPECT_EQ(labelled(screen, t.jobsTemplateQuestionLabel(), 1)->text(), QStringLiteral("Q3"));
    EXPECT_EQ(labelled(screen, t.inboundAgentKBAnswer(), 0)->text(), QStringLiteral("A2"));
    // The missing answer has moved up with "Q3". If the rows had kept their old texts, "A2" would
    // be read here.
    EXPECT_EQ(labelled(screen, t.inboundAgentKBAnswer(), 1)->text(), QString());
}

TEST_F(ReceptionistSectionsTest, GuidedRowsForATemplateMadeReceptionist) {
    Json answer = agentAnswer();
    // A template id, even one of the user's own, is what switches the page to guided rows.
    answer["template_id"] = "tpl_salon";
    answer["tool_selection"] = {{"built_in", {"book_appointment"}}};
    answer["routing"] = {{"mode", "time_based"}};
    // Loading accepts this value without a message; it is refused only when saving, further down.
    answer["constraints"] = {{"max_duration_seconds", 9000}};
    serveAgent(answer);
    service.on(
        "GET", "/api/v1/me/inbound-agent-templates",
        ScriptedResponse::json(200, {{"templates", {{{"template_id", "tpl_salon"}, {"name", "My salon"}}}}}));
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ReceptionistSectionsView* view = screen->sectionsView();
    ASSERT_TRUE(view->isGuided());
    using S = SetupSection;
    // The same combination as the first row of the rules test: booking with time-based routing.
    EXPECT_EQ(view->priorities(),
              (std::vector<SetupSection>{S::services, S::hours, S::staff, S::calendar, S::routing}));
    // The template's name comes from a request of its own, so the title may change after the page
    // is open.
    ASSERT_TRUE(
        waitUntil([&] { return view->header()->titleLabel()->text() == QStringLiteral("My salon"); }));
    const AppLocalizations t = en();
    // The row for further settings names three sections, the same choice as in the rules test,
    // using their section titles.
    EXPECT_EQ(view->moreRow()->params().subtitle, t.inboundAgentSectionEscalation() + " · " +
                                                      t.inboundAgentSectionTools() + " · " +
                                                      t.inboundAgentSectionConstraints());
    EXPECT_EQ(view->row(S::services)->params().subtitle, t.inboundAgentServicesAdd());

    // A tap opens a row and hides its summary; the fields inside edit the record.
    view->row(S::routing)->params().onTap();
    EXPECT_TRUE(view->isOpen(S::routing));
    // The fields themselves are now in view, so the summary below the title would only repeat
    // them.
    EXPECT_FALSE(view->row(S::routing)->params().subtitle);
    // No window stored: the list shows none, not its first entry.
    auto* window = named<AppDropdownField>(screen, QStringLiteral("routing.window"));
    // A combo box would normally fall on its first entry, which would look like a stored choice
    // that the record does not have.
    EXPECT_EQ(window->comboBox()->currentText(), QString());
    EXPECT_EQ(window->currentValue(), QString());
    // Computed afresh, these priorities would no longer contain routing, because booking with this
    // mode gives four rows. The row being edited would vanish under the user.
    named<QRadioButton>(screen, QStringLiteral("routing.always_ai"))->click();
    EXPECT_EQ(view->priorities().back(), S::routing) << "edits never reorder the rows";

    // A refused value opens the row that holds it, and "More settings" around it.
    EXPECT_FALSE(view->moreShown());
    // Calls save() directly and not the helper, which waits for a request that a refused save
    // never sends.
    screen->save();
    // The value sits in a row that was closed and inside the further settings, so both have to
    // open before the error can be seen.
    ASSERT_TRUE(waitUntil([&] { return view->isOpen(S::limits); }));
    EXPECT_TRUE(view->moreShown());
    EXPECT_EQ(service.count("PUT", kAgent), 0);
    EXPECT_TRUE(view->isOpen(S::routing)) << "nothing closes a row but a tap";
    AppTextField* length = labelled(screen, t.inboundAgentConstraintsMaxDuration());
    ASSERT_NE(length, nullptr);
    EXPECT_TRUE(length->isVisibleTo(screen));
    // The message is on the field itself, not only in a notice.
    EXPECT_EQ(length->decorator()->decoration().error, t.inboundAgentValidationMaxDurationRange());
    clear(length);
    EXPECT_FALSE(length->decorator()->decoration().error) << "the keystroke removes the error";
    Json body = saved(screen);
    // Clearing the field means no limit is stored; 0 and a missing key both pass. With the value
    // gone, the save goes through.
    EXPECT_EQ(body["constraints"].value("max_duration_seconds", 0), 0);
}

// A closed row's section makes its fields when the row first opens, shows the
// record as it is then, and its fields follow its row in the focus order.
TEST_F(ReceptionistSectionsTest, GuidedRowsMakeTheirFieldsWhenOpened) {
    Json answer = agentAnswer();
    answer["template_id"] = "tpl_salon";
    serveAgent(answer);
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ReceptionistSectionsView* view = screen->sectionsView();
    ASSERT_TRUE(view->isGuided());
    using S = SetupSection;
    // Without booking, urgent keywords or answers, the page falls back to these three rows.
    ASSERT_EQ(view->priorities(), (std::vector<SetupSection>{S::instructions, S::outcomes, S::routing}));
    const AppLocalizations t = en();
    // The widgets must be missing altogether and not just hidden.
    EXPECT_EQ(named(screen, QStringLiteral("routing.always_ai")), nullptr);
    EXPECT_EQ(labelled(screen, t.inboundAgentFieldGreeting()), nullptr);

    // Opened out of reading order: routing first, then the instructions above it.
    view->toggle(S::routing);
    auto* radio = named<QRadioButton>(screen, QStringLiteral("routing.always_ai"));
    ASSERT_NE(radio, nullptr);
    // The upper row is opened after the lower one, so its fields are the newest on the page and
    // would stand last in the focus chain if nothing placed them.
    view->toggle(S::instructions);
    AppTextField* greeting = labelled(screen, t.inboundAgentFieldGreeting());
    ASSERT_NE(greeting, nullptr);
    EXPECT_EQ(greeting->text(), QStringLiteral("Hello"));
    std::vector<QWidget*> order;
    // Walks the whole ring once, starting behind the instructions row, and collects only the three
    // widgets whose order matters.
    for (QWidget* w = view->row(S::instructions)->nextInFocusChain(); w != view->row(S::instructions);
         w = w->nextInFocusChain()) {
        if (w == greeting->editor() || w == view->row(S::routing) || w == radio) {
            order.push_back(w);
        }
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{greeting->editor(), view->row(S::routing), radio}));

    // Closed, it is not told of edits; opened again, it catches up.
    view->toggle(S::instructions);
    // Changes the record from outside the section while its row is closed, so the field holds the
    // old text until the row opens.
    screen->set(screen->agent().copyWith({.greeting = QStringLiteral("Good day")}));
    view->toggle(S::instructions);
    // The pointer from before is used, so the fields were kept while the row was closed and then
    // brought up to date.
    EXPECT_EQ(greeting->text(), QStringLiteral("Good day"));
    // Typing on top of the caught-up text shows that edits still reach the record after the row
    // was closed and reopened.
    type(greeting, QStringLiteral("!"));
    EXPECT_EQ(screen->agent().greeting, QStringLiteral("Good day!"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
}

TEST_F(ReceptionistSectionsTest, OwnerNumberFieldStates) {
    const AppLocalizations t = en();
    Json answer = agentAnswer();
    // The stored number is not among the verified ones that the service lists, which is the case
    // to be shown as marked.
    answer["outcome_wiring"] = {{"notify_owner_sms", true}, {"notify_owner_sms_phone", "+14155550999"}};
    serveAgent(answer);
    // The first request for the numbers fails, so the page has to offer a retry instead of a list.
    serveNumbers(500, {{"error", "down"}});
    InboundAgentDetailScreen* screen = open();
    AppListTile* retry = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The pointer is assigned inside the condition, so it is usable once the wait succeeds.
        return (retry = named<AppListTile>(screen, QStringLiteral("receptionist-owner-number-retry"))) !=
               nullptr;
    }));

    // Loaded: the stored number is not verified, so it shows marked and with the message.
    serveNumbers(200,
                 {{"registered_numbers",
                   {{{"number", "+14155550123"}, {"phone_e164", "+14155550123"}, {"status", "verified"}}}}});
    // The working answer was scripted just before, so the retry receives the list.
    retry->params().onTap();
    AppDropdownField* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The object name contains the stored number and so changes with every choice. The picker
        // therefore has to be looked up again after each change, and old pointers must not be
        // used.
        picker = named<AppDropdownField>(screen, QStringLiteral("receptionist-owner-number:+14155550999"));
        return picker && picker->isEnabled();
    }));
    // The automatic choice, the stored number although it is not verified, and the verified one.
    // Without the middle entry the picker could not show what is stored.
    ASSERT_EQ(picker->entries().size(), 3u);
    EXPECT_EQ(picker->entries()[0].label, t.inboundAgentOutcomeSmsPhoneAutomatic());
    EXPECT_EQ(picker->entries()[1].value, QStringLiteral("+14155550999"));
    EXPECT_TRUE(picker->entries()[1].label.endsWith(QStringLiteral(" (not verified)")));
    EXPECT_EQ(picker->entries()[2].value, QStringLiteral("+14155550123"));
    EXPECT_EQ(picker->currentValue(), QStringLiteral("+14155550999"));
    EXPECT_EQ(named<ElidedLabel>(screen, QStringLiteral("smsPhone.supporting"))->text(),
              t.inboundAgentOutcomeSmsPhoneUnverified());
    // Entry 2 is the verified number.
    pick(picker, 2);
    EXPECT_EQ(screen->agent().outcomeWiring->notifyOwnerSMSPhone, QStringLiteral("+14155550123"));

    // No verified number and nothing stored: only the row that leads to verifying one.
    serveNumbers(200, {{"registered_numbers", Json::array()}});
    // Makes the provider load again, which now returns no numbers. The stored one still needs an
    // entry, so the picker remains for the moment.
    container->invalidate(registeredNumbersProvider);
    ASSERT_TRUE(waitUntil([&] {
        return (picker = named<AppDropdownField>(screen,
                                                 QStringLiteral("receptionist-owner-number:+14155550123"))) &&
               picker->isEnabled();
    }));
    // The automatic choice removes the stored number, and with that there is nothing left to pick.
    pick(picker, 0);
    AppListTile* verify = nullptr;
    // Both conditions are needed: the row for verifying has to appear and the picker, whose name
    // would now end in an empty number, has to be gone.
    ASSERT_TRUE(waitUntil([&] {
        return (verify = named<AppListTile>(screen, QStringLiteral("receptionist-owner-number-verify"))) !=
                   nullptr &&
               !named<AppDropdownField>(screen, QStringLiteral("receptionist-owner-number:"));
    }));
    verify->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/profile?tab=2"; }));
}

TEST_F(ReceptionistSectionsTest, WebhookSecretShowCopyAndRegenerate) {
    const AppLocalizations t = en();
    InboundAgentDetailScreen* screen = open();
    auto* text = named<QLabel>(screen, QStringLiteral("webhookSecret.text"));
    ASSERT_NE(text, nullptr);
    // One dot for each of the eleven characters, which lies within the limits for the number of
    // dots.
    EXPECT_EQ(text->text(), QString(11, QChar(0x2022)));
    named<QToolButton>(screen, QStringLiteral("webhookSecret.reveal"))->click();
    EXPECT_EQ(text->text(), QStringLiteral("whsec_12345"));
    named<QToolButton>(screen, QStringLiteral("webhookSecret.copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("whsec_12345"));

    // A refused regeneration keeps the secret.
    service.on("POST", kRegenerate, ScriptedResponse::json(500, {{"error", "nope"}}));
    named<QToolButton>(screen, QStringLiteral("webhookSecret.regenerate"))->click();
    // Regenerating asks for confirmation first, and no request is sent until the dialog is
    // answered.
    ASSERT_TRUE(answerDialog(true));
    // The request count rises when the request is received, while the button comes back once the
    // answer has been dealt with. Waiting for both keeps the next check from running too early.
    ASSERT_TRUE(waitUntil([&] {
        return service.count("POST", kRegenerate) == 1 &&
               named<QToolButton>(screen, QStringLiteral("webhookSecret.regenerate"))->isEnabled();
    }));
    EXPECT_EQ(screen->agent().outcomeWiring->webhookSecret, QStringLiteral("whsec_12345"));

    // A new secret is shown at once and is no unsaved change.
    service.on("POST", kRegenerate, ScriptedResponse::json(200, {{"secret", "whsec_new"}}));
    named<QToolButton>(screen, QStringLiteral("webhookSecret.regenerate"))->click();
    ASSERT_TRUE(answerDialog(true));
    // The secret was revealed earlier and the new one appears in plain text without another click.
    ASSERT_TRUE(waitUntil([&] { return text->text() == QStringLiteral("whsec_new"); }));
    EXPECT_FALSE(screen->isDirty());
    // Without a web address the row goes.
    clear(labelled(screen, t.inboundAgentOutcomeWebhookLabel()));
    EXPECT_FALSE(named(screen, QStringLiteral("webhookSecret"))->isVisibleTo(screen));
}

// The service revokes the old secret before it answers: a refusal, or an
// answer without the new secret, is a failure. The secret shown stays,
// with its reveal and copy, and the next save carries it, never an empty one.
TEST_F(ReceptionistSectionsTest, ARegenerationWithoutANewSecretFailsAndKeepsTheShownOne) {
    const AppLocalizations t = en();
    InboundAgentDetailScreen* screen = open();
    auto* text = named<QLabel>(screen, QStringLiteral("webhookSecret.text"));
    ASSERT_NE(text, nullptr);
    // Revealed first, so that the label can be compared with the secret itself and not with dots.
    named<QToolButton>(screen, QStringLiteral("webhookSecret.reveal"))->click();
    // Three ways to end up without a new secret. Two of them arrive with status 200, so looking at
    // the status alone would not catch them.
    const std::vector<std::pair<const char*, ScriptedResponse>> failures{
        {"refused", ScriptedResponse::json(500, {{"error", "nope"}})},
        {"no secret", ScriptedResponse::json(200, Json::object())},
        {"empty secret", ScriptedResponse::json(200, {{"secret", ""}})},
    };
    for (const auto& [name, answer] : failures) {
        SCOPED_TRACE(name);
        // Moves the test's clock past the lifetime of a notice, so the one from the previous row
        // is gone and cannot be taken for the current one.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        QApplication::processEvents();
        service.on("POST", kRegenerate, answer);
        // Requests add up over the rows, so each row waits for one more than it found.
        const int before = service.count("POST", kRegenerate);
        named<QToolButton>(screen, QStringLiteral("webhookSecret.regenerate"))->click();
        ASSERT_TRUE(answerDialog(true));
        ASSERT_TRUE(waitUntil([&] {
            return service.count("POST", kRegenerate) == before + 1 &&
                   named<QToolButton>(screen, QStringLiteral("webhookSecret.regenerate"))->isEnabled();
        }));
        EXPECT_EQ(screen->agent().outcomeWiring->webhookSecret, QStringLiteral("whsec_12345"));
        EXPECT_EQ(text->text(), QStringLiteral("whsec_12345"));
        EXPECT_TRUE(named(screen, QStringLiteral("webhookSecret.copy"))->isVisibleTo(screen));
        EXPECT_TRUE(named(screen, QStringLiteral("webhookSecret.reveal"))->isVisibleTo(screen));
        const QStringList shown = notices();
        // Some notice must appear, and it must not be the one that reports success.
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_FALSE(shown.contains(t.inboundAgentOutcomeWebhookSecretRegenerated()));
    }
    // Saves after all three failures, so the body shows that none of them emptied the secret in
    // the record.
    const Json put = saved(screen);
    ASSERT_TRUE(put.contains("outcome_wiring"));
    EXPECT_EQ(jsonMember(put, "outcome_wiring").value("webhook_secret", ""), "whsec_12345");
}

TEST_F(ReceptionistSectionsTest, ToolsRoundTripThroughThePicker) {
    Json answer = agentAnswer();
    // "end_call" is stored although the page has no box for it, so it can be lost only by mistake
    // when another tool is switched.
    answer["tool_selection"] = {{"built_in", {"end_call", "take_message"}}, {"mcp", {{{"server_id", "s1"}}}}};
    serveAgent(answer);
    std::optional<ConnectedToolsPickerParams> opened;
    // Stands in for the page that would open the picker and keeps the parameters, so the test can
    // play the picker's part itself.
    setReceptionistToolPickerOpener([&](ConnectedToolsPickerParams p) { opened = std::move(p); });
    InboundAgentDetailScreen* screen = open();
    auto* take = named<QCheckBox>(screen, QStringLiteral("tool.take_message"));
    ASSERT_NE(take, nullptr);
    EXPECT_TRUE(take->isChecked());
    EXPECT_EQ(named(screen, QStringLiteral("tool.end_call")), nullptr);
    take->click();
    // Switching off the visible tool leaves the hidden one alone.
    EXPECT_EQ(screen->agent().toolSelection->builtIn, QStringList{"end_call"});

    auto* tile =
        named<IntegrationToolsTile>(screen, QStringLiteral("receptionist-integration-tools-summary"));
    ASSERT_NE(tile, nullptr);
    tile->row()->params().onTap();
    ASSERT_TRUE(opened);
    // The picker is told to return to this agent's own page.
    EXPECT_EQ(opened->backRoute, QStringLiteral("/inbound-agents/a1"));
    ASSERT_EQ(opened->initialChoice.size(), 1u);
    EXPECT_EQ(opened->initialChoice[0].serverId, QStringLiteral("s1"));
    MCPServerSelection two;
    two.serverId = QStringLiteral("s2");
    // Saves a choice from the picker. It replaces "s1" and is not added to it.
    testing::run(opened->onSave({two}));
    EXPECT_EQ(service.count("PUT", kAgent), 0) << "nothing is sent before the editor saves";
    Json body = saved(screen);
    EXPECT_EQ(body["tool_selection"]["built_in"], Json::array({"end_call"}));
    // The servers are written in two places of the record, and both must carry the new choice.
    EXPECT_EQ(body["tool_selection"]["mcp"][0]["server_id"], "s2");
    EXPECT_EQ(body["mcp_server_selections"][0]["server_id"], "s2");
}

// A row's summary wraps onto its second line and the row grows to hold it,
// at the page's widths and in each language.
TEST_F(ReceptionistSectionsTest, AGuidedRowsSummaryReadsWholeAtThePagesWidths) {
    // Long enough to need more than one line at the narrower widths, and expected word for word in
    // the row's summary.
    const QString objective =
        QStringLiteral("Book, move and cancel appointments; answer questions about opening hours.");
    Json answer = agentAnswer();
    answer["template_id"] = "tpl_salon";
    answer["objective"] = objective.toStdString();
    serveAgent(answer);
    for (const testing::LookShot shot :
         {testing::LookShot{"en_1024", false, 1024, "en"}, testing::LookShot{"de_1920", true, 1920, "de"},
          testing::LookShot{"ar_1024", true, 1024, "ar"}, testing::LookShot{"ar_1920", false, 1920, "ar"}}) {
        // Applied before opening so that the page is built in this look, and once more afterwards
        // for the widgets that did not exist the first time.
        testing::applyLook(window, view, shot, 768);
        InboundAgentDetailScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        testing::applyLook(window, view, shot, 768);
        QApplication::processEvents();
        ElidedLabel* summary = nullptr;
        for (ElidedLabel* label : screen->findChildren<ElidedLabel*>()) {
            // The same text may exist in a hidden widget as well, so only a visible label is
            // accepted.
            if (label->text() == objective && label->isVisible())
                summary = label;
        }
        ASSERT_NE(summary, nullptr) << shot.name;
        EXPECT_FALSE(summary->isElided()) << shot.name;
        // The label needs this height at its present width. A smaller one would mean that the row
        // did not grow with the second line.
        EXPECT_GE(summary->height(), summary->heightForWidth(summary->width())) << shot.name;
        for (const QString& cut : testing::cutTexts(&window))
            EXPECT_FALSE(cut.contains(objective)) << shot.name << ": " << cut.toStdString();
        // Leaves the page, so the next round opens a new one in its own width and language.
        router.go(QStringLiteral("/inbound-agents"));
        QApplication::processEvents();
    }
}

// Adds a form as parameter to the fixture above, so every form runs with the same scripted
// service.
class ReceptionistSectionsLookTest : public ReceptionistSectionsTest,
                                     public ::testing::WithParamInterface<testing::LookShot> {};

// Every field fits the page in each form, and the guided rows follow the page's direction.
TEST_P(ReceptionistSectionsLookTest, FieldsFitAndMirror) {
    const testing::LookShot shot = GetParam();
    Json answer = agentAnswer();
    // The form's name decides the layout: a name containing "guided" adds the template id.
    // Renaming a form can therefore change what it tests.
    if (QLatin1String(shot.name).contains(QLatin1String("guided"))) {
        answer["template_id"] = "tpl_salon";
    }
    answer["knowledge_base"] = Json::array({{{"question", "Parking?"}, {"answer", "Behind the shop."}}});
    serveAgent(answer);
    testing::applyLook(window, view, shot, 2600);
    InboundAgentDetailScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    testing::applyLook(window, view, shot, 2600);
    ReceptionistSectionsView* sections = screen->sectionsView();
    // Opens the rows first, as their fields would not exist otherwise and nothing would be
    // measured.
    if (sections->isGuided()) {
        for (SetupSection s : sections->priorities()) {
            sections->toggle(s);
        }
    }
    QApplication::processEvents();
    const int right = sections->width();
    // The right edge is measured in window coordinates, so a page wider than the window is noticed
    // even if its own fields fit inside it.
    EXPECT_LE(sections->mapTo(&window, QPoint(sections->width(), 0)).x(), shot.width)
        << "the page fits the window";
    for (AppTextField* f : sections->findChildren<AppTextField*>()) {
        // Hidden fields have no meaningful place on the page and are passed over.
        if (f->isVisibleTo(sections)) {
            // The field's corner is converted to the coordinates of the sections, because its own
            // position is relative to its direct parent.
            const QRect r(f->mapTo(sections, QPoint(0, 0)), f->size());
            EXPECT_GE(r.left(), 0) << f->decorator()->decoration().label.toStdString();
            EXPECT_LE(r.right(), right) << f->decorator()->decoration().label.toStdString();
        }
    }
    if (sections->isGuided()) {
        AppListTile* first = sections->row(sections->priorities().front());
        // Arabic runs from right to left, so the row has to take that direction, and the German
        // form must keep the other one.
        EXPECT_EQ(first->layoutDirection(), shot.rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    }
    testing::grabLook(window, shot);
}

// Plain and guided pages, each at a compact width of 390 and a wide one of 1280. The names become
// part of the test names, where GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReceptionistSectionsLookTest,
    ::testing::Values(testing::LookShot{"receptionist_plain_light_wide_en", false, 1280, "en"},
                      testing::LookShot{"receptionist_plain_dark_compact_de", true, 390, "de"},
                      testing::LookShot{"receptionist_guided_light_compact_ar", false, 390, "ar"},
                      testing::LookShot{"receptionist_guided_dark_wide_de", true, 1280, "de"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velquin
