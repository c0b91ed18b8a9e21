// The AI voice page: what it lists for a model (a table without a window),
// then the page against the stand-in service: the first profile sets the
// selection, a save sends one write and keeps the preference, a refusal
// keeps the selection and re-reads the catalogue, and one sample at a time.
#include "features/settings/security_test_support.h"

#include "core/media/recording_player.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/ai_voice_settings_rules.h"
#include "features/settings/ai_voice_settings_screen.h"
#include "features/settings/settings_screen.h"
#include "tools/testing/settings_stand_in.h"

#include <QComboBox>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

// The two options differ on purpose. The first has a default voice, Kore, that is not its first
// voice, so a fallback to the first voice would show up as Puck. The second names no default voice
// and is not marked as the default option.
Json catalogueJson() {
    return Json{{"service", "ai_live"},
                {"selected", "gemini-live"},
                {"options",
                 {{{"model", "gemini-live"},
                   {"display_name", "Gemini Live"},
                   {"provider", "gemini"},
                   {"default", true},
                   {"default_voice", "Kore"},
                   {"hold_credits_per_minute", 2},
                   {"voices",
                    {{{"name", "Puck"}, {"display_name", "Puck"}, {"sample", true}},
                     {{"name", "Kore"}, {"display_name", "Kore"}, {"sample", true}},
                     {{"name", "Charon"}, {"display_name", "Charon"}, {"sample", true}}}}},
                  {{"model", "gpt-live"},
                   {"display_name", "GPT Live"},
                   {"provider", "openai"},
                   {"voices", {{{"name", "alloy"}, {"display_name", "Alloy"}}, {{"name", "echo"}}}}}}}};
}

// Each row resolves a model against the catalogue, then checks the voices, default and
// recommendation that follow. For "retired" with "en", no option matches, so the default option
// gemini-live is expected, with its three voices, Kore as default and Puck recommended.
TEST(AIVoicePageChoiceTest, VoicesDefaultAndRecommendationFollowTheResolvedModel) {
    const auto catalogue = std::optional(AIModelsResponse::fromJson(catalogueJson()));
    // Rows fill these fields by position, so a new field has to go at the end or be added to each
    // row in the same place.
    struct Case {
        const char* name;
        std::optional<AIModelsResponse> catalogue;
        const char* model;
        const char* language;
        const char* option; // nullptr: none resolved
        size_t voices;
        const char* defaultVoice;
        const char* recommended; // nullptr: none
    } cases[] = {
        {"the account's model for an empty choice", catalogue, "", "de", "gemini-live", 3, "Kore", "Charon"},
        {"an unoffered model falls to the default option", catalogue, "retired", "en", "gemini-live", 3,
         "Kore", "Puck"},
        {"another provider: its first voice, no recommendation", catalogue, "gpt-live", "de", "gpt-live", 2,
         "alloy", nullptr},
        {"no catalogue, the default model", std::nullopt, "", "ja", nullptr, 30, "Puck", "Kore"},
        {"no catalogue, a gemini model", std::nullopt, "gemini-x", "pt-BR", nullptr, 30, "Puck", "Laomedeia"},
        {"no catalogue, another model has no voices", std::nullopt, "gpt-live", "de", nullptr, 0, "Puck",
         "Charon"},
        {"a language without a voice", catalogue, "", "pl", "gemini-live", 3, "Kore", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AIVoicePageChoice got =
            aiVoicePageChoice(c.catalogue, QString::fromLatin1(c.model), QString::fromLatin1(c.language));
        // The assertion guards the dereference below it. On failure it leaves the whole test, so
        // later rows do not run.
        if (c.option) {
            ASSERT_TRUE(got.option.has_value());
            EXPECT_EQ(got.option->model, QString::fromLatin1(c.option));
        } else {
            EXPECT_FALSE(got.option.has_value());
        }
        EXPECT_EQ(got.voices.size(), c.voices);
        EXPECT_EQ(got.defaultVoice, QString::fromLatin1(c.defaultVoice));
        // Both sides are optionals, so "no recommendation" and an empty voice name count as
        // different results.
        EXPECT_EQ(got.recommendedVoice,
                  c.recommended ? std::optional(QString::fromLatin1(c.recommended)) : std::nullopt);
    }
}

// A full tag wins over its language part: "pt-BR" gives Brazil while bare "pt" gives Portugal. An
// underscore works like a hyphen, and a language without a name comes back as its code, so "sv-SE"
// gives "sv".
TEST(AIVoicePageChoiceTest, LanguageNamesComeFromTheTagThenTheLanguageCode) {
    // The names are QString literals because several hold characters outside Latin-1. The tags are
    // plain ASCII and can go through fromLatin1.
    const std::pair<const char*, QString> cases[] = {
        {"de", QStringLiteral("Deutsch")},
        {"pt-BR", QStringLiteral("Português (Brasil)")},
        {"pt", QStringLiteral("Português (Portugal)")},
        {"zh-Hans", QStringLiteral("简体中文")},
        {"pt_BR", QStringLiteral("Português (Brasil)")},
        {"sv-SE", QStringLiteral("sv")},
    };
    for (const auto& [tag, name] : cases) {
        EXPECT_EQ(aiVoiceLanguageName(QString::fromLatin1(tag)), name) << tag;
    }
}

// A player that records what it is told and finishes when the test says.
class SamplePlayer : public RecordingPlayer {
public:
    // Borrowed, not owned: the vector must outlive the player. The fixture hands the same one to
    // each player it makes, so entries from successive players share one sequence.
    std::vector<std::string>* log;
    RecordingPlayerState now;
    // Stays set until the test resets it, so each later load fails too.
    bool failLoad = false;
    explicit SamplePlayer(std::vector<std::string>* l) : log(l) {}
    // The URL is logged before the failure check, so a failed load still leaves an entry. Because
    // this is a coroutine, the exception is kept in the task and reaches the caller when it awaits
    // the result.
    QCoro::Task<void> load(QString url, qint64) override {
        log->push_back("load " + url.toStdString());
        if (failLoad) {
            throw std::runtime_error("404");
        }
        now.processing = PlayerProcessing::ready;
        co_return;
    }
    // The state changes first and is then reported from inside the call, so a listener has already
    // run when play() returns.
    void play() override {
        log->push_back("play");
        now.playing = true;
        if (onState) {
            onState(now);
        }
    }
    void pause() override { now.playing = false; }
    // Resets the state without calling onState. A page that stops a sample therefore has to clear
    // its own playing voice and cannot wait for a report.
    void stop() override {
        log->push_back("stop");
        now = {};
    }
    void seek(qint64) override {}
    RecordingPlayerState state() const override { return now; }
    // Stands for a sample reaching its end. The listener runs before this returns, so a test can
    // check the page on the next line.
    void finish() {
        now = {false, PlayerProcessing::completed};
        if (onState) {
            onState(now);
        }
    }
};

// Runs the page against a scripted service and a fake player. Writes change the same profile
// object that the tests prepare, so a saved choice carries over to later profile reads within a
// test.
class AIVoiceSettingsTest : public testing::SecurityScreenTest {
protected:
    testing::SettingsStandIn settings;
    std::mutex refusalMutex;
    // A non-empty value is also the error code sent back with the 400 response. Guarded by
    // refusalMutex, as the request handler reads it.
    std::string refusal; // empty: writes are accepted
    std::vector<std::string> playerLog;
    // Points at the player made last, and is null until the factory has run. The page owns the
    // object, so this pointer is valid only while that page keeps its player.
    SamplePlayer* player = nullptr;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        {
            std::lock_guard lock(settings.mutex);
            // Empty values mean the account has chosen nothing, which makes the page fall back:
            // Puck for the voice, and the catalogue's selected model for the field.
            settings.profile["ai_voice"] = "";
            settings.profile["ai_model"] = "";
        }
        service.on("GET", "/api/v1/me/ai-models", ScriptedResponse::json(200, catalogueJson()));
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.onHandler("POST", "/api/v1/me/profile", [this](const RecordedRequest& r) {
            {
                // The refusal is checked before the profile is touched, so a refused write changes
                // nothing. This lock ends with its block, and the two mutexes are never held
                // together here.
                std::lock_guard lock(refusalMutex);
                if (!refusal.empty()) {
                    return ScriptedResponse::json(400, {{"code", refusal}, {"error", "Not offered"}});
                }
            }
            std::lock_guard lock(settings.mutex);
            // Kept in a named variable because items() only refers to the object it walks, which
            // has to live through the loop.
            const Json changes = r.json();
            for (const auto& [key, value] : changes.items()) {
                settings.profile[key] = value;
            }
            return ScriptedResponse::json(200, {{"ok", true}});
        });
        registerSettingsScreens();
        // Keeps the first three pieces between slashes, which are the scheme, an empty piece and
        // the host with its port. The API path is dropped, since samples are served from the root.
        const QString base = QString::fromStdString(service.apiBase()).section(QLatin1Char('/'), 0, 2);
        // Comes after registerSettingsScreens() so that nothing registered there can replace this
        // builder. The lambda copies base because it runs long after SetUp() has returned.
        bindRouteBuilder(QStringLiteral("/settings/ai-voice"),
                         [base](const RouteState&) { return new AIVoiceSettingsScreen(base); });
        setRecordingPlayerFactory([this]() -> std::unique_ptr<RecordingPlayer> {
            auto p = std::make_unique<SamplePlayer>(&playerLog);
            // The raw pointer is taken before ownership passes to the caller.
            player = p.get();
            return p;
        });
    }
    void TearDown() override {
        // The factory captures this fixture, so it is removed before the fixture goes away; a
        // later test would otherwise call into a destroyed object.
        setRecordingPlayerFactory({});
        SecurityScreenTest::TearDown();
    }
    AIVoiceSettingsScreen* openPage(int width = 1000) {
        window.resize(width, 760);
        view->setGeometry(window.rect());
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/ai-voice"));
        auto* page = waitFor<AIVoiceSettingsScreen>();
        if (page) {
            // voiceRow() is null until the page has data, so Kore's row serves as the sign that
            // profile and catalogue have arrived.
            waitUntil([&] { return page->voiceRow(QStringLiteral("Kore")) != nullptr; });
        }
        return page;
    }
    int writes() const { return service.count("POST", "/api/v1/me/profile"); }
    int catalogueReads() const { return service.count("GET", "/api/v1/me/ai-models"); }
    // A missing row counts as not checked, so a false result alone does not prove that the row
    // exists.
    static bool checked(AppListTile* row) { return row && row->params().selected; }
};

TEST_F(AIVoiceSettingsTest, ChoosingAVoiceSendsOneWriteAndKeepsThePreference) {
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        {
            std::lock_guard lock(settings.mutex);
            settings.profile["ai_voice"] = "";
        }
        container->invalidate(profileProvider);
        ASSERT_TRUE(waitUntil([&] {
            const AsyncValue<BasicProfile> p = container->read(profileProvider);
            // The loading check matters because a provider can still show its earlier value while
            // it reads again.
            return p.value && !p.isLoading() && p.value->aiVoice != QLatin1String("Charon");
        }));
        AIVoiceSettingsScreen* page = openPage(width);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(checked(page->voiceRow(QStringLiteral("Puck")))) << "an empty voice starts as Puck";
        EXPECT_EQ(page->voiceRow(QStringLiteral("Kore"))->params().subtitle,
                  std::optional(QStringLiteral("Default")));
        ASSERT_NE(page->modelField(), nullptr);
        EXPECT_EQ(page->modelField()->currentValue(), QStringLiteral("gemini-live")) << "the account's model";
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("aiVoice.cost")), nullptr);
        // Drops the requests made while opening the page, so the counts below cover only the taps.
        service.clearRequests();

        page->voiceRow(QStringLiteral("Puck"))->params().onTap();
        // Gives a wrongly started save the chance to send its request before the zero is checked.
        QApplication::processEvents();
        EXPECT_EQ(writes(), 0) << "the selected voice sends nothing";

        page->voiceRow(QStringLiteral("Charon"))->params().onTap();
        // Checked without waiting: the flag has to be set before the tap returns, or a second tap
        // could start another save.
        EXPECT_TRUE(page->saving());
        EXPECT_FALSE(page->voiceRow(QStringLiteral("Kore"))->params().enabled) << "one save at a time";
        ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
        ASSERT_EQ(writes(), 1);
        // A save sends both fields. The model stays empty although the field shows gemini-live, so
        // picking a voice does not turn the account's fallback model into an explicit choice.
        EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").front().json(),
                  (Json{{"ai_model", ""}, {"ai_voice", "Charon"}}));
        EXPECT_EQ(prefs->values.value(QStringLiteral("ai_voice")).toString(), QStringLiteral("Charon"));
        ASSERT_TRUE(waitUntil([&] { return checked(page->voiceRow(QStringLiteral("Charon"))); }));
        EXPECT_FALSE(checked(page->voiceRow(QStringLiteral("Puck"))));
        EXPECT_TRUE(waitUntil([&] { return catalogueReads() >= 1; })) << "the catalogue is read anew";
    }
}

TEST_F(AIVoiceSettingsTest, ARefusedVoiceKeepsTheSelectionAndReadsTheCatalogueAgain) {
    AIVoiceSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // Waits for the first catalogue read to finish; one still under way could be counted after
    // clearRequests() and break the exact count of one.
    ASSERT_TRUE(waitUntil(
        [&] { return !container->read(aiModelOptionsProvider(QStringLiteral("ai_live"))).isLoading(); }));
    {
        std::lock_guard lock(refusalMutex);
        refusal = "ai_voice_not_offered";
    }
    service.clearRequests();
    page->voiceRow(QStringLiteral("Kore"))->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return !page->saving() && page->failedSaves() == 1; }));
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(waitUntil([&] { return catalogueReads() == 1; })) << "every watched catalogue re-read";
    EXPECT_EQ(page->selectedVoice(), QStringLiteral("Puck"));
    // Rows are looked up again after the catalogue is re-read, since a redraw may have replaced
    // the earlier ones.
    ASSERT_TRUE(waitUntil([&] { return page->voiceRow(QStringLiteral("Kore")) != nullptr; }));
    EXPECT_TRUE(checked(page->voiceRow(QStringLiteral("Puck"))));
    EXPECT_NE(prefs->values.value(QStringLiteral("ai_voice")).toString(), QStringLiteral("Kore"));
    EXPECT_EQ(page->modelField()->currentValue(), QStringLiteral("gemini-live"));

    // Choosing another model reconciles the voice to one it offers.
    {
        std::lock_guard lock(refusalMutex);
        refusal.clear();
    }
    service.clearRequests();
    QComboBox* combo = page->modelField()->comboBox();
    combo->setFocus();
    // One step down moves from gemini-live to gpt-live, which relies on the order of options in
    // catalogueJson().
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1 && !page->saving(); }));
    // Puck is not offered by gpt-live, and that option has no default voice, so its first voice,
    // alloy, goes out in the same write as the model.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").front().json(),
              (Json{{"ai_model", "gpt-live"}, {"ai_voice", "alloy"}}));
    EXPECT_EQ(page->selectedModel(), QStringLiteral("gpt-live"));
}

TEST_F(AIVoiceSettingsTest, OneSamplePlaysAtATimeAndItsEndClearsTheStop) {
    AIVoiceSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->sampleButton(QStringLiteral("Puck")), nullptr);
    // The page lists only the voices of the resolved model, here gemini-live, and alloy belongs to
    // the other one.
    EXPECT_EQ(page->sampleButton(QStringLiteral("alloy")), nullptr);
    click(page->sampleButton(QStringLiteral("Puck")));
    ASSERT_TRUE(waitUntil(
        [&] { return page->playingVoice() == QStringLiteral("Puck") && player && player->now.playing; }));
    // The load is the second entry because a stop comes before it, even for the first sample. That
    // is also why two samples give two stops below.
    EXPECT_TRUE(playerLog.at(1).starts_with("load ")) << playerLog.at(1);
    EXPECT_TRUE(playerLog.at(1).ends_with("/voice-samples/Puck.mp3")) << playerLog.at(1);
    EXPECT_EQ(page->sampleButton(QStringLiteral("Puck"))->toolTip(), QStringLiteral("Stop preview"));

    click(page->sampleButton(QStringLiteral("Kore")));
    ASSERT_TRUE(
        waitUntil([&] { return page->playingVoice() == QStringLiteral("Kore") && player->now.playing; }));
    EXPECT_EQ(std::count(playerLog.begin(), playerLog.end(), "stop"), 2) << "the first sample stopped";

    click(page->sampleButton(QStringLiteral("Kore")));
    EXPECT_FALSE(page->playingVoice().has_value()) << "play on the playing voice stops it";

    click(page->sampleButton(QStringLiteral("Charon")));
    // The stop before this has reset the player's state, so playing can only be true again through
    // the new sample.
    ASSERT_TRUE(waitUntil([&] { return player->now.playing; }));
    player->finish();
    EXPECT_FALSE(page->playingVoice().has_value()) << "the end clears the stop icon";

    // The page still uses the same player, so the flag affects its next load. The failure has to
    // clear the playing voice, or the button would keep offering to stop a silent sample.
    player->failLoad = true;
    click(page->sampleButton(QStringLiteral("Puck")));
    EXPECT_TRUE(waitUntil([&] { return !page->playingVoice().has_value(); }));
    EXPECT_EQ(writes(), 0) << "samples never save";
}

TEST_F(AIVoiceSettingsTest, AProfileThatCannotBeReadOffersARetry) {
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "down"}}));
    container->invalidate(profileProvider);
    // Goes to the page directly because openPage() waits for a voice row, which never appears
    // without a profile.
    router.go(QStringLiteral("/settings/ai-voice"));
    auto* page = waitFor<AIVoiceSettingsScreen>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(waitUntil([&] { return page->findChild<RecoveryErrorView*>() != nullptr; }));
    // A null row alone would also fit a page that is still loading; together with the error view
    // it shows that no list is drawn.
    EXPECT_EQ(page->voiceRow(QStringLiteral("Puck")), nullptr);
}

} // namespace
} // namespace velquin
