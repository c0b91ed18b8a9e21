/*
 * Checks the two entry builders as plain functions first, then the live fields against a scripted
 * service. The table tests hand catalogues straight to aiModelEntries and voicesFor, so they need
 * no widgets. The fixture tests place real fields, answer the catalogue request with twoModelsJson
 * and wait for the entry list to change. A stalled answer keeps a catalogue loading until
 * releaseStalled(), which lets a test look at the state in between.
 */
#include "features/settings/ai_model_pickers.h"

#include "core/server_kit/server_kit_test_support.h"
#include "core/widgets/app_input_decoration.h"
#include "features/settings/ai_voice_constants.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::server_kit_testing;

namespace {

using Entries = std::vector<AppDropdownEntry>;

AppDropdownEntry entry(const char* value, const char* label) {
    return {QString::fromUtf8(value), QString::fromUtf8(label)};
}

// A (Alpha, voices Puck and Kore) and B (Beta, default, no voices).
Json twoModelsJson(const char* selected) {
    // Kore carries no display_name and A no default flag, so missing fields are read as well. The
    // selected id is the account's choice and need not be in the list: "Z" below stands for a
    // model that is not offered.
    return Json{{"service", "job_call"},
                {"selected", selected},
                {"options",
                 {{{"model", "A"},
                   {"display_name", "Alpha"},
                   {"voices", {{{"name", "Puck"}, {"display_name", "Puck (warm)"}}, {{"name", "Kore"}}}}},
                  {{"model", "B"}, {"display_name", "Beta"}, {"default", true}}}}};
}

// Goes through fromJson, so the table tests read the same shape the service sends instead of a
// struct filled by hand.
AIModelsResponse twoModels(const char* selected) {
    return AIModelsResponse::fromJson(twoModelsJson(selected));
}

// The label of the default entry is picked in steps: the inherited model, then the account's
// selected one, then the option flagged as default. The value of that entry stays empty whatever
// the label names.
TEST(AIModelEntriesTest, TheDefaultEntryNamesTheModelItStandsForAndUnofferedChoicesStay) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Case {
        const char* name;
        std::optional<AIModelsResponse> catalogue;
        const char* current;
        const char* inherited;
        Entries expected;
    };
    // With "Z" selected and nothing inherited no id matches, so the label falls to B, the flagged
    // default. An inherited "B" names nothing when the catalogue has no options, and the label
    // stays bare.
    const Case cases[] = {
        {"the account's model",
         twoModels("A"),
         "",
         "",
         {entry("", "Use my default (Alpha)"), entry("A", "Alpha"), entry("B", "Beta (default)")}},
        {"the inherited model, whatever is selected",
         twoModels("A"),
         "",
         "B",
         {entry("", "Use my default (Beta)"), entry("A", "Alpha"), entry("B", "Beta (default)")}},
        {"an account model not offered: the default",
         twoModels("Z"),
         "",
         "",
         {entry("", "Use my default (Beta)"), entry("A", "Alpha"), entry("B", "Beta (default)")}},
        {"a current model not offered is kept last",
         twoModels("A"),
         "Z",
         "",
         {entry("", "Use my default (Alpha)"), entry("A", "Alpha"), entry("B", "Beta (default)"),
          entry("Z", "Z")}},
        {"no catalogue yet", std::nullopt, "", "", {entry("", "Use my default")}},
        {"no catalogue, a current model",
         std::nullopt,
         "A",
         "",
         {entry("", "Use my default"), entry("A", "A")}},
        {"a catalogue without options", AIModelsResponse{}, "", "B", {entry("", "Use my default")}},
    };
    for (const Case& c : cases) {
        // Names the failing row, since each row runs through the same assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            aiModelEntries(en, c.catalogue, QString::fromLatin1(c.current), QString::fromLatin1(c.inherited)),
            c.expected);
    }
}

// Runs voicesFor and aiVoiceEntries in a row, as the list a user sees depends on both: the first
// chooses the voices, the second adds the default entry and a current voice that is not among
// them.
TEST(AIVoiceEntriesTest, VoicesOfTheResolvedModelOrTheFallbackWhileThereIsNoCatalogue) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Case {
        const char* name;
        std::optional<AIModelsResponse> catalogue;
        const char* model;
        const char* inherited;
        const char* currentVoice;
        size_t entries;
        // Null when the default entry stands alone; the check below is then skipped, because there
        // is no got[1] to read.
        const char* second; // value of the entry after the default one
        const char* last;
    };
    // The first two rows select B, which has no voices, so the 3 entries (default, Puck, Kore) can
    // come only from the asked or inherited A. The fallback rows expect 31, the default entry plus
    // 30 voices. In the last row the current voice Puck is already one of the 30, so it adds no
    // 32nd entry.
    const Case cases[] = {
        {"the model's voices", twoModels("B"), "A", "", "", 3, "Puck", "Kore"},
        {"the inherited model's voices", twoModels("B"), "", "A", "", 3, "Puck", "Kore"},
        {"a model without voices", twoModels("A"), "B", "", "", 1, nullptr, ""},
        {"a model without voices keeps the current voice", twoModels("A"), "B", "", "Zephyr", 2, "Zephyr",
         "Zephyr"},
        {"no catalogue, the default model", std::nullopt, "", "", "", 31, "Achernar", "Zubenelgenubi"},
        {"no catalogue, a gemini model", std::nullopt, "gemini-2.5-flash", "", "", 31, "Achernar",
         "Zubenelgenubi"},
        {"no catalogue, another model", std::nullopt, "gpt-4o", "", "", 1, nullptr, ""},
        {"no catalogue, an inherited other model", std::nullopt, "", "gpt-4o", "", 1, nullptr, ""},
        {"no options, the default model", AIModelsResponse{}, "", "", "Puck", 31, "Achernar",
         "Zubenelgenubi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto voices = AIVoiceDropdown::voicesFor(c.catalogue, QString::fromLatin1(c.model),
                                                       QString::fromLatin1(c.inherited));
        const Entries got = aiVoiceEntries(en, voices, QString::fromLatin1(c.currentVoice));
        // Has to stop the test on a mismatch: front(), back() and got[1] below are valid only for
        // the expected size.
        ASSERT_EQ(got.size(), c.entries);
        EXPECT_EQ(got.front(), entry("", "Use my default")) << "never names the default voice";
        if (c.second) {
            EXPECT_EQ(got[1].value, QString::fromLatin1(c.second));
        }
        EXPECT_EQ(got.back().value, QString::fromLatin1(c.last));
    }
    // The table compares values only, so the label is checked here: the entry shows the display
    // name while its value stays the plain voice name.
    EXPECT_EQ(aiVoiceEntries(en, twoModels("A").options[0].voices, QString())[1],
              entry("Puck", "Puck (warm)"));
}

// ---- the fields against the stand-in's catalogue ---------------------------

class AIModelPickersTest : public ServerKitTest {
protected:
    // Collects the labels in entry order, so one comparison covers both content and order.
    QStringList labels(AppDropdownField* field) {
        QStringList out;
        for (const AppDropdownEntry& e : field->entries()) {
            out << e.label;
        }
        return out;
    }
    // Reads the combo box itself and not the entry list, so it tells which entry is chosen on
    // screen.
    QString shown(AppDropdownField* field) { return field->comboBox()->currentText(); }
    std::string modelsPath() { return api("/me/ai-models"); }
};

// Follows one pair of fields through loading, loaded, a key press and new inputs from the form.
// Both use the same service id, and each records its reports in its own vector, so a report from
// the wrong field would show.
TEST_F(AIModelPickersTest, TheFieldsFollowTheCatalogueAndReportTheUsersPick) {
    ScriptedResponse held = ScriptedResponse::json(200, twoModelsJson("A"));
    // Holds the answer back, so the loading state lasts until the test releases it.
    held.stall = true;
    service.on("GET", modelsPath(), held);
    std::vector<QString> modelPicks;
    std::vector<QString> voicePicks;
    auto* model =
        place(new AIModelDropdown({QStringLiteral("job_call"), QStringLiteral("AI model"), QString(),
                                   QString(), [&](const QString& m) { modelPicks.push_back(m); }}));
    auto* voice =
        place(new AIVoiceDropdown({QStringLiteral("job_call"), QStringLiteral("Voice"), QString(), QString(),
                                   QString(), [&](const QString& v) { voicePicks.push_back(v); }}));
    // These two checks rely on the stalled answer. The model field has no names to offer yet,
    // while the voice field, with both model ids empty, falls back to the built-in voices.
    EXPECT_EQ(labels(model->field()), QStringList{QStringLiteral("Use my default")}) << "while it loads";
    EXPECT_EQ(labels(voice->field()).size(), 31) << "the fallback voices while it loads";
    // Released once the catalogue is asked for: a release before it frees nothing.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", modelsPath()) == 1; }));
    service.releaseStalled();

    // The list grows from 1 entry to 3 once the answer is in, so its size tells that the catalogue
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return model->field()->entries().size() == 3; }));
    EXPECT_EQ(labels(model->field()),
              (QStringList{QStringLiteral("Use my default (Alpha)"), QStringLiteral("Alpha"),
                           QStringLiteral("Beta (default)")}));
    // No model is chosen or inherited, so the voices are those of the selected A. Kore has no
    // display name and is shown by its name.
    EXPECT_EQ(labels(voice->field()), (QStringList{QStringLiteral("Use my default"),
                                                   QStringLiteral("Puck (warm)"), QStringLiteral("Kore")}));
    EXPECT_EQ(service.count("GET", modelsPath()), 1) << "both fields share the one catalogue";
    EXPECT_EQ(service.requests("GET", modelsPath()).front().queryValue("service"),
              std::optional<std::string>("job_call"));
    EXPECT_EQ(shown(model->field()), QStringLiteral("Use my default (Alpha)"));
    EXPECT_EQ(model->field()->decorator()->decoration().label, QStringLiteral("AI model"));
    EXPECT_FALSE(model->retryRow()->isVisible());

    // The keyboard moves to the next entry, as a user would.
    model->field()->comboBox()->setFocus();
    // Moves from index 0, the default entry, to index 1, which is Alpha with the value "A". A
    // change by key counts as the user's pick, so onChanged must run exactly once.
    QTest::keyClick(model->field()->comboBox(), Qt::Key_Down);
    EXPECT_EQ(modelPicks, std::vector<QString>{QStringLiteral("A")});
    EXPECT_EQ(shown(model->field()), QStringLiteral("Alpha"));
    EXPECT_TRUE(voicePicks.empty()) << "the fields never reconcile each other";

    // The form switches the voice field to B, which has no voices.
    voice->setParams({QString(), QStringLiteral("Voice"), QStringLiteral("B"), QString(),
                      QStringLiteral("Puck"), [&](const QString& v) { voicePicks.push_back(v); }});
    EXPECT_EQ(labels(voice->field()), (QStringList{QStringLiteral("Use my default"), QStringLiteral("Puck")}))
        << "the current voice is kept though B does not list it";
    // Puck is outside B's empty list but is the current choice, so it has to be the shown entry
    // and not merely a listed one.
    EXPECT_EQ(shown(voice->field()), QStringLiteral("Puck"));
    EXPECT_TRUE(voicePicks.empty()) << "a rebuild reports nothing";
}

// A stored model that has left the catalogue must stay visible. Were it dropped, the field would
// show some other entry while the form still held the old id.
TEST_F(AIModelPickersTest, AnUnofferedCurrentModelIsShownAsTheLastEntry) {
    service.on("GET", modelsPath(), ScriptedResponse::json(200, twoModelsJson("A")));
    auto* model = place(new AIModelDropdown({QStringLiteral("receptionist"),
                                             QStringLiteral("AI model"),
                                             QStringLiteral("retired-model"),
                                             QString(),
                                             {}}));
    // Four entries are the default one, Alpha, Beta and the kept id, so this waits for the
    // catalogue as well: before it arrives there are just two, the default and the kept id.
    ASSERT_TRUE(waitUntil([&] { return model->field()->entries().size() == 4; }));
    EXPECT_EQ(model->field()->entries().back(), entry("retired-model", "retired-model"));
    EXPECT_EQ(shown(model->field()), QStringLiteral("retired-model"));
    EXPECT_EQ(model->field()->currentValue(), QStringLiteral("retired-model"));
}

// A failed catalogue shows the retry row under the model field; the retry
// is disabled while the catalogue loads again and the row goes once it has.
TEST_F(AIModelPickersTest, TheRetryRowAsksAgainAndIsDisabledWhileLoading) {
    ScriptedResponse held = ScriptedResponse::json(200, twoModelsJson("A"));
    held.stall = true;
    // The first request fails with 503 and the second one stalls, so the retry's loading phase can
    // be looked at for as long as needed.
    service.onSequence("GET", modelsPath(), {ScriptedResponse::json(503, {{"error", "busy"}}), held});
    auto* model = place(new AIModelDropdown(
        {QStringLiteral("ai_live"), QStringLiteral("AI model"), QString(), QString(), {}}));
    auto* voice = place(new AIVoiceDropdown({QStringLiteral("ai_live"),
                                             QStringLiteral("Voice"),
                                             QStringLiteral("gpt-4o"),
                                             QString(),
                                             QString(),
                                             {}}));
    // Waiting for the row means the failure has reached the field, so the entry checks below see
    // the failed state and not the loading one.
    ASSERT_TRUE(waitUntil([&] { return model->retryRow()->isVisible(); }));
    EXPECT_EQ(labels(model->field()), QStringList{QStringLiteral("Use my default")});
    EXPECT_EQ(labels(voice->field()), QStringList{QStringLiteral("Use my default")})
        << "no fallback voices for a model outside the family";
    QPushButton* retry = model->retryRow()->retryButton();
    EXPECT_TRUE(retry->isEnabled());
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));

    QTest::mouseClick(retry, Qt::LeftButton);
    // The count is 2 although two fields watch this service id: the failed read and the retry are
    // each shared by both.
    ASSERT_TRUE(sawRequests("GET", modelsPath(), 2));
    EXPECT_FALSE(retry->isEnabled()) << "disabled while the catalogue loads";
    // This second click lands on a disabled button. settle() then gives a stray request time to
    // show up before the count is compared.
    QTest::mouseClick(retry, Qt::LeftButton);
    settle();
    EXPECT_EQ(service.count("GET", modelsPath()), 2);

    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return model->field()->entries().size() == 3; }));
    EXPECT_FALSE(model->retryRow()->isVisible());
}

// After the service refused a choice every watched catalogue is read again;
// the fields keep showing the previous entries meanwhile.
TEST_F(AIModelPickersTest, ARefusalReloadsTheWatchedCataloguesBehindThePreviousEntries) {
    // Both catalogues list the same two models, and only the selected id differs. A reload
    // therefore shows in the default label, which goes from Alpha to Beta, and not in the number
    // of entries.
    ScriptedResponse held = ScriptedResponse::json(200, twoModelsJson("B"));
    held.stall = true;
    // Three answers serve four requests. The first reads of the two service ids take the two "A"
    // answers, and the stalled "B" answer has to serve both reloads, since the end of the test
    // waits for Beta in each field.
    service.onSequence("GET", modelsPath(),
                       {ScriptedResponse::json(200, twoModelsJson("A")),
                        ScriptedResponse::json(200, twoModelsJson("A")), held});
    auto* jobs = place(new AIModelDropdown(
        {QStringLiteral("job_call"), QStringLiteral("AI model"), QString(), QString(), {}}));
    auto* receptionist = place(new AIModelDropdown(
        {QStringLiteral("receptionist"), QStringLiteral("AI model"), QString(), QString(), {}}));
    ASSERT_TRUE(waitUntil([&] {
        return jobs->field()->entries().size() == 3 && receptionist->field()->entries().size() == 3;
    }));

    http::Response refused;
    refused.statusCode = 400;
    refused.body = Json{{"code", "ai_model_not_offered"}};
    // Takes the failure as an exception_ptr, the form a catch (...) block has at hand when a save
    // fails.
    invalidateAIModelOptionsOnRefusal(
        *container, std::make_exception_ptr(http::HttpFailure(
                        http::Request{}, refused, http::FailureKind::BadResponse, QStringLiteral("no"))));
    // Two first reads plus one reload for each service id make 4, so the refusal must have reached
    // both catalogues and not just one.
    ASSERT_TRUE(sawRequests("GET", modelsPath(), 4));
    EXPECT_EQ(jobs->field()->entries().size(), 3u) << "the previous entries while it reloads";
    EXPECT_EQ(shown(jobs->field()), QStringLiteral("Use my default (Alpha)"));
    service.releaseStalled();
    // Waits on the label because the size is 3 before and after the reload.
    ASSERT_TRUE(waitUntil([&] {
        return shown(jobs->field()) == QStringLiteral("Use my default (Beta)") &&
               shown(receptionist->field()) == QStringLiteral("Use my default (Beta)");
    }));
}

// Deleting the last field must drop its catalogue, so that a later visit reads a new one and does
// not show old data.
TEST_F(AIModelPickersTest, TheCatalogueGoesWithItsLastFieldAndIsAskedForAgain) {
    service.on("GET", modelsPath(), ScriptedResponse::json(200, twoModelsJson("A")));
    auto* model = place(new AIModelDropdown(
        {QStringLiteral("job_call"), QStringLiteral("AI model"), QString(), QString(), {}}));
    ASSERT_TRUE(waitUntil([&] { return model->field()->entries().size() == 3; }));
    delete model;
    // Lets pending work run before the check, as the catalogue need not go in the same moment as
    // the field.
    settle();
    EXPECT_FALSE(container->exists(aiModelOptionsProvider(QStringLiteral("job_call"))));

    auto* again = place(new AIVoiceDropdown({QStringLiteral("job_call"),
                                             QStringLiteral("Voice"),
                                             QStringLiteral("A"),
                                             QString(),
                                             QString(),
                                             {}}));
    ASSERT_TRUE(sawRequests("GET", modelsPath(), 2));
    // Here the 3 entries are the default one, Puck and Kore, the voices of A.
    ASSERT_TRUE(waitUntil([&] { return again->field()->entries().size() == 3; }));
}

} // namespace
