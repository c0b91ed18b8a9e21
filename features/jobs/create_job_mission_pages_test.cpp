/*
 * Checks the rules behind the wizard's style, timing and mission pages at two levels. The first
 * tests call the free functions with hand-built catalogues and drafts, so they need no window or
 * service. The fixture tests drive a CreateJobScreen in a shown window, with its HTTP calls
 * answered by scripted responses. They change the draft through the screen's controller, or click
 * through the page's editors, then wait until the draft, the tiles or the recorded requests show
 * the result. A scripted response has to be in place before the action that fetches it.
 */
#include "features/jobs/create_job_mission_pages.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/save_as_template.h"
#include "features/jobs/variable_text_field.h"
#include "features/jobs/widgets/template_editors/data_fields_editor.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The order of preference for a non-empty voice: keep it if the new model lists it, else take the
// model's default voice, else its first listed one, else empty. An empty voice stays empty even
// when the model lists voices, and without a catalogue nothing changes.
TEST(CreateJobStyleRules, VoiceFollowsTheModelOnlyWithALoadedCatalogue) {
    // The default voice of "b" is second in its list, so the case ("b", "vc") tells the two
    // fallbacks apart: it must give "vb", where taking the first listed voice would give "va".
    const AIModelsResponse catalogue = AIModelsResponse::fromJson(Json{
        {"selected", "a"},
        {"options", Json::array({Json{{"model", "a"},
                                      {"voices", Json::array({Json{{"name", "va"}}, Json{{"name", "vb"}}})}},
                                 Json{{"model", "b"},
                                      {"default_voice", "vb"},
                                      {"voices", Json::array({Json{{"name", "va"}}, Json{{"name", "vb"}}})}},
                                 Json{{"model", "c"}, {"voices", Json::array({Json{{"name", "vc"}}})}},
                                 Json{{"model", "d"}}})}});
    struct Case {
        const char* model;
        const char* voice;
        bool loaded;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"b", "va", true, "va"},  // the new model offers it
                                           {"c", "va", true, "vc"},  // its first voice
                                           {"b", "vc", true, "vb"},  // its default voice
                                           {"d", "va", true, ""},    // none at all
                                           {"c", "va", false, "va"}, // not loaded: stays
                                           {"c", "", true, ""}}) {   // the default voice stays empty
        const std::optional<AIModelsResponse> shown = c.loaded ? std::optional(catalogue) : std::nullopt;
        EXPECT_EQ(voiceAfterModelChange(shown, c.model, c.voice, QString()), QString::fromLatin1(c.expected))
            << c.model << " " << c.voice;
    }
}

TEST(CreateJobStyleRules, VoiceSummaryNamesTheResolvedModelAndItsVoice) {
    // The selected model "b" is not first in the list, so the fallbacks can be told apart: an
    // empty model resolves to "b", while the unknown "zz" resolves to "a".
    const AIModelsResponse catalogue = AIModelsResponse::fromJson(
        Json{{"selected", "b"},
             {"options",
              Json::array({Json{{"model", "a"},
                                {"display_name", "Model A"},
                                {"default_voice", "va"},
                                {"voices", Json::array({Json{{"name", "va"}, {"display_name", "Ava"}},
                                                        Json{{"name", "vb"}, {"display_name", "Bea"}}})}},
                           Json{{"model", "b"}, {"display_name", "Model B"}},
                           Json{{"model", "c"}, {"display_name", "Model C"}, {"default_voice", "vz"}}})}});
    const AIModelsResponse empty = AIModelsResponse::fromJson(Json{{"options", Json::array()}});
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Case {
        const char* model;
        const char* voice;
        const char* templateModel; // null: no template
        // A null pointer stands for a catalogue that is not loaded, and &empty for one that loaded
        // without options. Both must leave the tone alone, with no separator after it.
        const AIModelsResponse* shown;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {"a", "vb", nullptr, &catalogue, "Warm · Model A · Bea"},
             {"a", "", nullptr, &catalogue, "Warm · Model A · Ava"},  // the model's default voice
             {"a", "vx", nullptr, &catalogue, "Warm · Model A · vx"}, // a voice the model does not list
             {"c", "", nullptr, &catalogue, "Warm · Model C · vz"},   // an unlisted default voice
             {"", "", nullptr, &catalogue, "Warm · Model B"},         // the account's model, no voice
             {"", "", "a", &catalogue, "Warm · Model A · Ava"},       // the template's model
             {"zz", "", nullptr, &catalogue, "Warm · Model A · Ava"}, // unknown: the default option
             {"a", "vb", nullptr, nullptr, "Warm"},                   // not loaded
             {"a", "vb", nullptr, &empty, "Warm"}}) {                 // nothing offered
        CreateJobDraft d;
        d.tone = QStringLiteral("warm");
        d.aiModel = QString::fromLatin1(c.model);
        d.aiVoice = QString::fromLatin1(c.voice);
        // The draft gets a template only when the case names a model for it. With an empty draft
        // model, the template's "a" must then win over the account's selected "b".
        if (c.templateModel) {
            JobTemplate chosen;
            chosen.aiModel = QString::fromLatin1(c.templateModel);
            d.jobTemplate = chosen;
        }
        const std::optional<AIModelsResponse> shown = c.shown ? std::optional(*c.shown) : std::nullopt;
        // The expected text holds a non-ASCII middle dot, so it is decoded as UTF-8; fromLatin1
        // would turn its two bytes into two characters.
        EXPECT_EQ(voiceSummary(d, shown, en), QString::fromUtf8(c.expected)) << c.model << " " << c.voice;
    }
}

TEST(CreateJobTimingRules, PickerOpensAnHourAheadWithinAYear) {
    // The clock is declared before the override that refers to it, so it is destroyed after it.
    // Taking now once and passing it in lets the bounds be compared exactly.
    ManualClock clock;
    ScopedClockOverride scoped(clock);
    const QDateTime now = Clock::instance().now();
    const SchedulePickerBounds fresh = schedulePickerBounds(std::nullopt, now);
    EXPECT_EQ(fresh.initial, now.addSecs(3600));
    EXPECT_EQ(fresh.earliest, now);
    EXPECT_EQ(fresh.latest, now.addDays(365));
    const QDateTime set = now.addDays(3);
    EXPECT_EQ(schedulePickerBounds(set, now).initial, set);
}

// Job keys come first, in their own order. "name" is in both lists and keeps its job position,
// "slot" is appended, and the recipient field "phone" is not offered, which leaves clinic, name,
// slot.
TEST(CreateJobMissionRules, RecipientFieldKeysAreOfferedOnceAfterTheJobKeys) {
    CreateJobDraft d;
    d.variableKeys = {QStringLiteral("clinic"), QStringLiteral("name")};
    d.jobTemplate = JobTemplate::fromJson(Json{
        {"template_id", "t"},
        {"target_schema",
         {{"fields", Json::array({Json{{"key", "phone"}}, Json{{"key", "name"}}, Json{{"key", "slot"}}})}}}});
    EXPECT_EQ(offeredVariableKeys(d), (QStringList{"clinic", "name", "slot"}));
}

// Shows a CreateJobScreen that has reached editing mode before each test body runs. The container,
// clock and scripted service come from the base class.
class CreateJobTimingTest : public velquin::testing::ServiceTest {
protected:
    velquin::testing::ScopedAppDataHome home;
    QWidget window;
    CreateJobScreen* screen = nullptr;

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        createContainer();
        // The screen's constructor is given no container, so the application-wide one is set
        // before the screen is made.
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        storeSession();
        service.on("GET", "/api/v1/me/job-templates",
                   ScriptedResponse::json(200, {{"templates", Json::array()}}));
        numbers({"+14155550100", "+14155550101"});
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* l = new QVBoxLayout(&window);
        screen = new CreateJobScreen;
        l->addWidget(screen);
        window.resize(800, 700);
        window.show();
        // The controller can still be null at first, hence the check inside the condition. A fatal
        // failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(waitUntil(
            [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
    }
    void TearDown() override {
        // The screen goes first, while the container is still set. Deleting it also detaches it
        // from the window, so the window's destructor does not delete it a second time.
        delete screen;
        setAppContainer(nullptr);
    }
    // Can be called again in mid-test: the later response replaces the earlier one, but numbers
    // already loaded stay until the provider is invalidated. An empty list is still sent as an
    // array, not as null.
    void numbers(std::vector<std::string> list) {
        Json rows = Json::array();
        for (const std::string& n : list)
            rows.push_back(
                Json{{"number", n}, {"label", "Desk"}, {"phone_e164", n}, {"outbound_status", "verified"}});
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"registered_numbers", rows}}));
    }
    // Looked up afresh on each call, and null while the tile is not there, so callers test the
    // result before using it inside a wait.
    AppListTile* callerField() {
        return screen->findChild<AppListTile*>(QStringLiteral("jobs.timing.callerId"));
    }
};

TEST_F(CreateJobTimingTest, AReleasedCallerIdFallsBackToAutomaticOnceTheNumbersReload) {
    screen->controller()->update([](CreateJobDraft& d) { d.callerId = QStringLiteral("+14155550101"); });
    screen->controller()->open(TaskSection::timing);
    // Waits until the chosen number is shown as the caller. This proves the first list has loaded,
    // so what follows tests a reload and not the first load.
    ASSERT_TRUE(
        waitUntil([&] { return callerField() && callerField()->params().title.startsWith("From "); }));
    EXPECT_TRUE(callerField()->params().title.contains(QStringLiteral("Desk")));

    // The new list must be scripted before the invalidation, or the reload could fetch the old
    // one. It leaves out the chosen number ending in 0101.
    numbers({"+14155550100"});
    container->invalidate(registeredNumbersProvider);
    // Nothing in the test clears the caller ID; the reload has to do it. The draft is awaited
    // first, then the tile, since the tile may be redrawn later than the draft changes.
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->draft().callerId; }));
    ASSERT_TRUE(waitUntil([&] {
        return callerField() && callerField()->params().title == QStringLiteral("Auto (recommended)");
    }));
}

TEST_F(CreateJobTimingTest, WithoutUsableNumbersACardLeadsToTheProfile) {
    numbers({});
    screen->controller()->open(TaskSection::timing);
    AppListTile* card = nullptr;
    // The condition also stores the found tile in card, so the check below reads the same widget
    // the wait saw.
    ASSERT_TRUE(waitUntil([&] {
        return (card = screen->findChild<AppListTile*>(QStringLiteral("jobs.timing.noCallerId"))) != nullptr;
    }));
    EXPECT_EQ(card->params().subtitle, QStringLiteral("Verify a number to make calls"));
}

TEST_F(CreateJobTimingTest, MissionPagesEditTheDraftThroughTheirEditors) {
    screen->controller()->open(TaskSection::questions);
    // There is no wait here: the page and its editor must exist as soon as open returns, and add
    // must reach the draft just as directly, even though the new question is still blank.
    auto* editor = screen->findChild<InlineListEditorBase*>();
    ASSERT_TRUE(editor);
    editor->add();
    ASSERT_EQ(screen->controller()->draft().questions.size(), 1u);
    EXPECT_EQ(editor->rowCount(), 1);
}

// The offered keys change while a row's field is in use: the same field takes them, focus and cursor stay.
TEST_F(CreateJobTimingTest, RowsInUseTakeNewlyOfferedKeysAndKeepTheirCursor) {
    // Each of the three sections gets one row before any page is opened, so row 0 exists in each
    // round and an added row has index 1.
    screen->controller()->update([](CreateJobDraft& d) {
        d.questions = {JobQuestion{.question = QStringLiteral("Ask about")}};
        d.outcomes = {
            JobOutcome{.outcome = QStringLiteral("Booked"), .description = QStringLiteral("Booked for")}};
        d.dataFields = {JobDataField{.key = QStringLiteral("slot"),
                                     .description = QStringLiteral("Slot at"),
                                     .type = QStringLiteral("text")}};
    });
    // The field of the first row and of a given row of the page's editor.
    struct Page {
        TaskSection section;
        // The editors have different row types, so these functions take a plain QWidget and cast
        // it unchecked. The editor passed in must therefore come from the page of the same entry's
        // section.
        std::function<VariableTextField*(QWidget*, int)> field;
        std::function<void(QWidget*)> add;
    };
    const std::vector<Page> pages{
        {TaskSection::questions,
         [](QWidget* e, int i) { return static_cast<QuestionsEditor*>(e)->row(i)->questionField(); },
         [](QWidget* e) { static_cast<QuestionsEditor*>(e)->add(); }},
        {TaskSection::outcomes,
         [](QWidget* e, int i) { return static_cast<OutcomesEditor*>(e)->row(i)->descriptionField(); },
         [](QWidget* e) { static_cast<OutcomesEditor*>(e)->add(); }},
        {TaskSection::data,
         [](QWidget* e, int i) { return static_cast<DataFieldsEditor*>(e)->row(i)->descriptionField(); },
         [](QWidget* e) { static_cast<DataFieldsEditor*>(e)->add(); }},
    };
    int round = 0;
    for (const Page& page : pages) {
        SCOPED_TRACE(int(page.section));
        // The previous round left its own key and template on the draft. Both are reset before the
        // page opens, so the row starts with "clinic" alone.
        screen->controller()->update([](CreateJobDraft& d) {
            d.variableKeys = {QStringLiteral("clinic")};
            d.jobTemplate.reset();
        });
        screen->controller()->open(page.section);
        InlineListEditorBase* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Editors of pages opened in earlier rounds may still be children of the screen, so
            // the visible one is picked; a wrong one would break the casts above.
            for (InlineListEditorBase* e : screen->findChildren<InlineListEditorBase*>()) {
                if (e->isVisible())
                    editor = e;
            }
            return editor != nullptr;
        }));
        VariableTextField* field = page.field(editor, 0);
        EXPECT_EQ(field->variables(), QStringList{QStringLiteral("clinic")});
        field->editor()->setFocus();
        QTest::keyClick(field->editor(), Qt::Key_End);
        QTest::keyClicks(field->editor(), " x");
        QTextCursor cursor = field->editor()->textCursor();
        // Position 3 is neither the start nor the end of the text: "Ask about x" has 11
        // characters. Setting the text anew would move the cursor to the start, so it would be
        // noticed.
        cursor.setPosition(3);
        field->editor()->setTextCursor(cursor);
        const QString typed = field->editor()->toPlainText();

        // A job-wide key and a recipient field key that were not offered when the row was made.
        const QString dept = QStringLiteral("dept%1").arg(round++);
        // One update changes both sources of keys. In the first round the offer grows from clinic
        // to clinic, dept0, first_name; "phone" is again left out.
        screen->controller()->update([&](CreateJobDraft& d) {
            d.variableKeys = {QStringLiteral("clinic"), dept};
            d.jobTemplate = JobTemplate::fromJson(
                Json{{"template_id", "t"},
                     {"target_schema",
                      {{"fields", Json::array({Json{{"key", "phone"}}, Json{{"key", "first_name"}}})}}}});
        });
        QApplication::processEvents();
        const QStringList offered{QStringLiteral("clinic"), dept, QStringLiteral("first_name")};
        // Compares addresses, and is an ASSERT because field would dangle if the row had been
        // rebuilt; the checks below must not touch it then.
        ASSERT_EQ(page.field(editor, 0), field) << "the row was not made again";
        EXPECT_EQ(field->variables(), offered);
        EXPECT_EQ(field->editor()->toPlainText(), typed);
        EXPECT_TRUE(field->editor()->hasFocus());
        EXPECT_EQ(field->editor()->textCursor().position(), 3);
        page.add(editor);
        QApplication::processEvents();
        EXPECT_EQ(page.field(editor, 1)->variables(), offered) << "a row added later offers them too";
    }
}

TEST_F(CreateJobTimingTest, SaveAsTemplateCreatesOrUpdatesAndTheSavedTemplateIsChosen) {
    const Json mine{
        {"template_id", "u1"},
        {"name", "Mine"},
        {"description", "Old"},
        {"icon", "pills"},
        {"category", "medical"},
        {"is_system", false},
        {"target_schema", {{"fields", Json::array({Json{{"key", "phone"}}})}}},
        {"scheduling_defaults", {{"calling_windows", Json::array({Json{{"days", Json::array({"mon"})}}})}}},
        {"mission_template", {{"objective", "Remind"}, {"static_info", {{"clinic", "Acme"}}}}}};
    screen->controller()->applyTemplate(JobTemplate::fromJson(mine));
    // The trailing spaces make the draft differ from the template and must be gone from the posted
    // objective, which is expected to be "Remind".
    screen->controller()->update([](CreateJobDraft& d) { d.objective = QStringLiteral("Remind  "); });
    ASSERT_TRUE(screen->canSaveAsTemplate());

    // The sheet is a child of the screen but lives on the stack. It is destroyed when the test
    // body ends, before TearDown deletes the screen, so it is not deleted twice.
    SaveAsTemplateSheet sheet(screen->controller()->draft(), screen);
    EXPECT_EQ(sheet.replaceChoices().size(), 2u) << "started from a user template";
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(sheet.choice().category, QStringLiteral("medical"));
    // An empty name must be stopped by the sheet itself. The saves below call persistTemplate
    // directly and do not pass through this check.
    sheet.nameField()->lineEdit()->clear();
    sheet.submit();
    EXPECT_EQ(sheet.nameError(), QStringLiteral("Enter a template name"));

    Json created = mine;
    created["template_id"] = "u2";
    created["name"] = "Kept";
    service.on("POST", "/api/v1/me/job-templates", ScriptedResponse::json(201, created));
    screen->persistTemplate({.name = QStringLiteral("Kept"), .category = QStringLiteral("business")});
    // Relies on savingTemplate being true by the time persistTemplate returns; otherwise this wait
    // could end before the request was sent.
    ASSERT_TRUE(waitUntil([&] { return !screen->savingTemplate(); }));
    const auto posts = service.requests("POST", "/api/v1/me/job-templates");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = wire::parse(posts[0].body);
    EXPECT_EQ(jsonMember(body, "name"), "Kept");
    EXPECT_EQ(jsonMember(body, "category"), "business");
    EXPECT_EQ(jsonMember(body, "target_schema"), jsonMember(mine, "target_schema"))
        << "carried from the chosen template";
    EXPECT_EQ(jsonMember(body, "scheduling_defaults"), jsonMember(mine, "scheduling_defaults"));
    EXPECT_EQ(jsonMember(jsonMember(body, "mission_template"), "objective"), "Remind");
    EXPECT_EQ(jsonMember(jsonMember(body, "mission_template"), "static_info"),
              jsonMember(jsonMember(mine, "mission_template"), "static_info"));
    EXPECT_FALSE(body.contains("ai_model")) << "a new template leaves out the default model";
    EXPECT_EQ(screen->controller()->draft().jobTemplate->templateId, QStringLiteral("u2"));
    EXPECT_FALSE(screen->controller()->isDirty()) << "what was just saved is not an unsaved change";
    EXPECT_TRUE(velquin::testing::shownNoticeMessages().contains(QStringLiteral("Template saved")));

    // The path names u2, not u1: the template just created became the draft's chosen one, and
    // replacing acts on the chosen one.
    service.on("PUT", "/api/v1/me/job-templates/u2", ScriptedResponse::json(200, created));
    screen->persistTemplate({.name = QStringLiteral("Kept"), .replace = true});
    ASSERT_TRUE(
        waitUntil([&] { return service.requests("PUT", "/api/v1/me/job-templates/u2").size() == 1; }));
    // With no model chosen, an update sends an empty string where the create request above leaves
    // the key out, so the two bodies cannot be built alike.
    EXPECT_EQ(wire::parse(service.requests("PUT", "/api/v1/me/job-templates/u2")[0].body)["ai_model"], "");

    service.on("POST", "/api/v1/me/job-templates", ScriptedResponse::json(500, {{"error", "down"}}));
    // The wait for the PUT saw just the request, not its end. The update has to finish before the
    // next save starts.
    ASSERT_TRUE(waitUntil([&] { return !screen->savingTemplate(); }));
    screen->persistTemplate({.name = QStringLiteral("Again")});
    // Requests add up over the test, so the failing POST is the second. Its arrival is awaited
    // first, then the end of the save, so the check below runs after the 500 was handled.
    ASSERT_TRUE(waitUntil([&] { return service.requests("POST", "/api/v1/me/job-templates").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->savingTemplate(); }));
    EXPECT_EQ(screen->controller()->draft().jobTemplate->templateId, QStringLiteral("u2")) << "unchanged";
}

} // namespace
} // namespace velquin::jobs
