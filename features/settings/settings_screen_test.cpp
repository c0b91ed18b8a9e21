// The settings home: the values it shows, as tables over profiles, and the
// page driven against the stand-in service: rows to routes, the account
// language, deletion outcomes, open at login.
#include "features/settings/security_test_support.h"

#include "core/desktop/desktop_integration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/consents/consent_screens.h"
#include "features/data_export/data_export_screens.h"
#include "features/jobs/jobs_screens.h"
#include "features/settings/security_hub_screen.h"
#include "features/settings/settings_home_rules.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "features/settings/settings_screen.h"
#include "l10n/catalogue_locale.h"
#include "tools/testing/settings_stand_in.h"

#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>

namespace velquin {
namespace {

using testing::waitUntil;

// The four flags are positional and of one type, so the calling table must keep the order inbound,
// outbound, recognition, sample. The other fields keep their defaults.
BasicProfile profileWith(bool in, bool out, bool recognition, bool sample) {
    BasicProfile p;
    p.autoRecordingInboundEnabled = in;
    p.autoRecordingOutboundEnabled = out;
    p.voiceRecognitionEnabled = recognition;
    p.customVoiceRecognition = sample;
    return p;
}

// The rows cover the four inbound/outbound pairs. For the voice, the switch is judged before the
// sample: row one has a sample but recognition off and reads "Off", while row two is on without a
// sample and asks for one.
TEST(SettingsHomeRulesTest, SubtitlesOverProfiles) {
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    struct Row {
        bool in, out, recognition, sample;
        const char* recording;
        const char* voice;
    } rows[] = {
        {true, true, false, true, "All calls", "Off"},
        {true, false, true, false, "Incoming calls", "Needs a voice sample"},
        {false, true, true, true, "Outgoing calls", "On"},
        {false, false, false, false, "Off", "Off"},
    };
    for (const Row& r : rows) {
        const BasicProfile p = profileWith(r.in, r.out, r.recognition, r.sample);
        EXPECT_EQ(recordingSubtitle(p, t), QString::fromUtf8(r.recording));
        EXPECT_EQ(voiceRecognitionSubtitle(p, t), QString::fromUtf8(r.voice));
    }
}

TEST(SettingsHomeRulesTest, AISelectionFromTheCatalogueElseTheStoredVoice) {
    // m1 carries a named voice and m2 an empty voice list, so both a full match and a voice that
    // cannot be found are covered.
    const AIModelsResponse catalogue = AIModelsResponse::fromJson(Json::parse(R"({
        "selected": "m1",
        "options": [
            {"model": "m1", "display_name": "Model One", "default": true,
             "voices": [{"name": "v1", "display_name": "Voice One"}]},
            {"model": "m2", "display_name": "Model Two", "voices": []}
        ]})"));
    BasicProfile p;
    p.aiModel = QStringLiteral("m1");
    p.aiVoice = QStringLiteral("v1");
    EXPECT_EQ(aiSelectionSubtitle(&p, &catalogue),
              std::optional<QString>(QStringLiteral("Model One · Voice One")));
    // Without the catalogue there is nothing to turn an id into a display name, so the stored
    // voice id is shown as it is.
    EXPECT_EQ(aiSelectionSubtitle(&p, nullptr), std::optional<QString>(QStringLiteral("v1")))
        << "before it loads";
    p.aiVoice.clear();
    // With neither a catalogue nor a voice the answer is nullopt, not an empty string.
    EXPECT_EQ(aiSelectionSubtitle(&p, nullptr), std::nullopt);
    // The catalogue's own "selected" value does not take the profile's place: without a profile
    // there is no subtitle.
    EXPECT_EQ(aiSelectionSubtitle(nullptr, &catalogue), std::nullopt);
    p.aiModel = QStringLiteral("m2");
    p.aiVoice = QStringLiteral("x");
    const std::optional<QString> two = aiSelectionSubtitle(&p, &catalogue);
    ASSERT_TRUE(two);
    // Voice "x" is not in m2's empty list. Only the model name at the start is fixed here;
    // whatever may follow it is left open.
    EXPECT_TRUE(two->startsWith(QStringLiteral("Model Two"))) << two->toStdString();
}

TEST(SettingsHomeRulesTest, LanguageNamesAndTheAccountLanguageOffer) {
    EXPECT_EQ(nativeLanguageName(QStringLiteral("de")), QStringLiteral("Deutsch"));
    // A tag with a script or region is looked up whole: "zh-Hans" and "pt-BR" have their own
    // names.
    EXPECT_EQ(nativeLanguageName(QStringLiteral("zh-Hans")), QStringLiteral("简体中文"));
    EXPECT_EQ(nativeLanguageName(QStringLiteral("pt-BR")), QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(nativeLanguageName(QStringLiteral("sv")), QStringLiteral("sv")) << "outside the table: the tag";
    // English gets no second name in English, so the result is nullopt; Arabic, whose native name
    // differs, gets one.
    EXPECT_EQ(englishLanguageName(QStringLiteral("en")), std::nullopt);
    EXPECT_EQ(englishLanguageName(QStringLiteral("ar")), std::optional<QString>(QStringLiteral("Arabic")));

    BasicProfile p;
    const AppLocale de{QStringLiteral("de"), {}, {}};
    // An empty account locale counts as different from the app's, so the offer is made. Any code
    // that calls this before the profile has loaded would therefore get an offer too.
    EXPECT_TRUE(offersAppLanguageForAccount(p, de)) << "not set";
    p.locale = QStringLiteral("de");
    EXPECT_FALSE(offersAppLanguageForAccount(p, de));
    p.locale = QStringLiteral("fr");
    EXPECT_TRUE(offersAppLanguageForAccount(p, de));
}

// Adds the scripted settings endpoints and a temporary configuration directory to the security
// fixture. The helpers below look widgets up by object name and poll, because pages and rows
// appear only as requests are answered.
class SettingsHomeTest : public testing::SecurityScreenTest {
protected:
    testing::SettingsStandIn settings;
    QTemporaryDir config;
    // Read while the fixture is constructed, before SetUp changes the variable; reading it later
    // would save the temporary path instead.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override {
        // Set before the base SetUp so that whatever it creates already sees the temporary
        // directory. This keeps entries written under the XDG configuration home, such as for open
        // at login, away from the user's own.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        SecurityScreenTest::SetUp();
        // Installed once the base has set up the service, and before the test body runs, so a test
        // can still script its own answer for the same endpoint.
        settings.install(service);
        // Registers the routes the rows lead to. The connected-tools screens are left out; the
        // test that needs them registers them itself.
        registerConsentScreens();
        registerDataExportScreens();
        registerSettingsScreens();
        jobs::registerJobsScreens();
    }
    void TearDown() override {
        SecurityScreenTest::TearDown();
        // Put back after the base TearDown, so the environment stays redirected while the
        // fixture's objects are still being taken down.
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    SettingsScreen* openHome() {
        router.go(QStringLiteral("/settings"));
        return waitFor<SettingsScreen>();
    }
    // Waits for a row that may not be built yet, and returns nullptr if it never comes. Checks
    // that a row is absent call home->row() directly instead, since this would sit out the whole
    // wait.
    AppListTile* rowOf(SettingsScreen* home, const char* name) {
        AppListTile* found = nullptr;
        waitUntil([&] { return (found = home->row(QString::fromLatin1(name))) != nullptr; });
        return found;
    }
    // A missing row and a row without a subtitle label both give an empty string, so a comparison
    // fails with a message and does not crash.
    static QString subtitleOf(AppListTile* row) {
        return row && row->subtitleLabel() ? row->subtitleLabel()->text() : QString();
    }
    // Returns an empty list when no dialog is open, so it can be polled while one dialog closes
    // and the next opens. Callers use contains(), which needs the whole text of a label to match,
    // not a part of it.
    QStringList modalTexts() const {
        QStringList out;
        if (modal()) {
            for (QLabel* l : modal()->findChildren<QLabel*>()) {
                out << l->text();
            }
        }
        return out;
    }
};

TEST_F(SettingsHomeTest, RowsOpenTheirPages) {
    const struct {
        const char* row;
        const char* location;
    } cases[] = {
        {"settings.security", "/settings/security"},
        {"settings.consents", "/legal/manage-consents"},
        {"settings.dataExport", "/legal/data-export"},
        {"settings.language", "/settings/language"},
        {"settings.about", "/settings/about"},
        {"settings.notifications", "/settings/notifications"},
        {"settings.recording", "/settings/recording"},
        {"settings.voicemail", "/settings/voicemail"},
        {"settings.voiceRecognition", "/settings/voice-recognition"},
        {"settings.blockedNumbers", "/settings/blocked-numbers"},
    };
    for (const auto& c : cases) {
        // Opened afresh for each case, because the previous one left another page on top.
        SettingsScreen* home = openHome();
        ASSERT_NE(home, nullptr);
        AppListTile* row = rowOf(home, c.row);
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(row->trailing(), AppListTile::Trailing::chevron) << c.row;
        // Calls the tap handler directly, so the row need not be scrolled into view.
        row->params().onTap();
        EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String(c.location); })) << c.row;
        // The path alone would also match if the page had replaced the home; two entries in the
        // stack show there is a page to go back to.
        EXPECT_GE(router.stack().size(), 2u) << "pushed over the home";
    }
}

TEST_F(SettingsHomeTest, SubtitlesWaitForTheProfileThenFollowIt) {
    settings.profile["voice_recognition_enabled"] = true;
    settings.profile["auto_recording_inbound_enabled"] = true;
    settings.profile["google_connected"] = true;
    settings.profile["google_email"] = "me@gmail.com";
    // Set before the page opens, so that its first profile read is already held and the pending
    // state can be seen.
    settings.holdProfileReads = true;
    SettingsScreen* home = openHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") >= 1; }));
    AppListTile* language = rowOf(home, "settings.accountLanguage");
    ASSERT_NE(language, nullptr);
    EXPECT_NE(language->pendingLine(), nullptr) << "pending while the profile loads";
    // No offer while loading: the default profile has an empty locale, which the rule would take
    // as "not set" and answer with an offer.
    EXPECT_EQ(home->row(QStringLiteral("settings.useAppLanguage")), nullptr);

    // The flag goes off before the held answer is released, so later reads are not meant to be
    // held again.
    settings.holdProfileReads = false;
    service.releaseStalled();
    // The offer depends on a loaded profile whose locale differs from the app's, so its row
    // doubles as the sign that the profile has arrived. Other tests here wait for it for the same
    // reason.
    ASSERT_TRUE(waitUntil([&] { return home->row(QStringLiteral("settings.useAppLanguage")) != nullptr; }));
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings.accountLanguage"))), QStringLiteral("Not set"));
    EXPECT_EQ(home->row(QStringLiteral("settings.useAppLanguage"))->params().title,
              QStringLiteral("Use English"));
    // Recognition was switched on above and no sample was given, which is the "Needs a voice
    // sample" case.
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings.voiceRecognition"))),
              QStringLiteral("Needs a voice sample"));
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings.recording"))), QStringLiteral("Incoming calls"));
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings-integrations"))),
              QStringLiteral("Google · me@gmail.com"));
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings.voicemail"))), QStringLiteral("Off"));
}

TEST_F(SettingsHomeTest, TheAssistantToolsRowWaitsForTheSavedChoiceAmongTheFeatures) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    registerConnectedToolsScreens();
    // This answer links server id "s1" to the name "Shop"; the saved choice below holds only the
    // id and the tool names. The subtitle needs both answers, matched by id.
    service.on(
        "GET", "/api/v1/me/mcp-tools",
        fake::ScriptedResponse::json(
            200, {{"accounts", Json::array({{{"server_id", "s1"}, {"name", "Shop"}, {"tools", {}}}})}}));
    fake::ScriptedResponse held = fake::ScriptedResponse::json(
        200, {{"mcp_server_selections",
               Json::array({{{"server_id", "s1"}, {"enabled_tool_names", {"a", "b"}}}})}});
    // Only the saved choice is held back; the list of accounts is answered at once, so the row is
    // pending because of the choice alone.
    held.stall = true;
    service.on("GET", "/api/v1/me/assistant/mcp-tools", held);
    SettingsScreen* home = openHome();
    ASSERT_NE(home, nullptr);
    // Looks the tile up on each call, so no pointer is kept across a rebuild of the page.
    auto tile = [&] {
        return home->findChild<IntegrationToolsTile*>(QStringLiteral("settings-assistant-tools"));
    };
    ASSERT_TRUE(waitUntil([&] { return tile() && tile()->row(); }));
    EXPECT_EQ(tile()->row()->params().title, en.integrationToolsAssistantRow());
    EXPECT_NE(tile()->row()->pendingLine(), nullptr) << "pending while the choice loads";

    service.releaseStalled();
    // The 2 counts the enabled names "a" and "b" in the saved choice; the account entry above
    // lists no tools.
    const QString summary = en.profileNumbersStatusPair("Shop", en.mcpServerToolCount(2));
    ASSERT_TRUE(waitUntil([&] {
        return tile() && tile()->row()->subtitleLabel() && tile()->row()->subtitleLabel()->text() == summary;
    }));
    EXPECT_EQ(tile()->row()->pendingLine(), nullptr);

    // Between the AI voice and the integrations rows.
    AppListTile* voice = rowOf(home, "settings.aiVoice");
    AppListTile* integrations = rowOf(home, "settings-integrations");
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(integrations, nullptr);
    // The row appeared after the page was laid out: its place comes with the next layout pass.
    const auto y = [&](QWidget* w) { return w->mapTo(home, QPoint()).y(); };
    EXPECT_TRUE(waitUntil([&] { return y(voice) < y(tile()) && y(tile()) < y(integrations); }))
        << y(voice) << " " << y(tile()) << " " << y(integrations);

    tile()->row()->params().onTap();
    EXPECT_TRUE(
        waitUntil([&] { return router.currentPath() == QLatin1String("/settings/assistant-tools"); }));
}

TEST_F(SettingsHomeTest, AProfileFailureShowsThePanelAndTheRowsStillOpen) {
    // Replaces the answer scripted in SetUp, so this must come before the page opens and reads the
    // profile.
    service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    SettingsScreen* home = openHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->findChild<RecoveryErrorView*>() != nullptr; }));
    EXPECT_EQ(home->row(QStringLiteral("settings.useAppLanguage")), nullptr);
    // A failed profile must not take away the rows that do not need it: the security row still has
    // to open its page.
    AppListTile* security = rowOf(home, "settings.security");
    ASSERT_NE(security, nullptr);
    security->params().onTap();
    EXPECT_NE(waitFor<SecurityHubScreen>(), nullptr);
}

TEST_F(SettingsHomeTest, UsingTheAppLanguageSendsItsTagAndReadsTheProfileAgain) {
    SettingsScreen* home = openHome();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->row(QStringLiteral("settings.useAppLanguage")) != nullptr; }));
    // Counted after the first load, so that only a read caused by the update can raise it.
    const int reads = service.count("GET", "/api/v1/me/profile");
    // Holding the write keeps the update running long enough to check the flag, the disabled row
    // and the second tap.
    settings.holdProfileWrites = true;
    home->row(QStringLiteral("settings.useAppLanguage"))->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/profile") == 1; }));
    EXPECT_TRUE(home->updatingLanguage());
    // The row stays in place but disabled while the request runs. The direct onTap() call below
    // goes past that disabled state, so the handler itself must also refuse a second run.
    EXPECT_FALSE(home->row(QStringLiteral("settings.useAppLanguage"))->params().enabled);
    home->row(QStringLiteral("settings.useAppLanguage"))->params().onTap(); // ignored while it runs
    settings.holdProfileWrites = false;
    service.releaseStalled();
    // The checks after this do not wait, so the flag may fall only once the page shows the profile
    // it has read again.
    ASSERT_TRUE(waitUntil([&] { return !home->updatingLanguage(); }));
    // Two taps, one request: the second sent nothing.
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 1);
    // The body is compared whole: the update sends the locale and no other profile field.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").at(0).json(), Json({{"locale", "en"}}));
    EXPECT_GT(service.count("GET", "/api/v1/me/profile"), reads);
    EXPECT_EQ(subtitleOf(home->row(QStringLiteral("settings.accountLanguage"))), QStringLiteral("English"));
    // The account is now "en" like the app, so the offer rule gives false and the row goes away.
    EXPECT_EQ(home->row(QStringLiteral("settings.useAppLanguage")), nullptr) << "the same as the app now";
}

TEST_F(SettingsHomeTest, ARefusedAccountLanguageIsReportedAndTheProfileNotReread) {
    // Only writes are refused; the page loads normally first.
    settings.profileWriteStatus = 400;
    SettingsScreen* home = openHome();
    ASSERT_TRUE(waitUntil([&] { return home->row(QStringLiteral("settings.useAppLanguage")) != nullptr; }));
    const int reads = service.count("GET", "/api/v1/me/profile");
    home->row(QStringLiteral("settings.useAppLanguage"))->params().onTap();
    // Matches the start of the notice only, so the reason that follows may vary.
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& n : notices()) {
            if (n.startsWith(QStringLiteral("Couldn’t change your account language"))) {
                return true;
            }
        }
        return false;
    })) << notices().join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(home->updatingLanguage());
    // Nothing changed on the service, so the profile is not fetched again after a refusal.
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), reads);
}

// The cases run in order on one fixture and depend on each other's end state: a completed deletion
// signs out and needs a new sign-in before the next case, a refused one stays signed in.
TEST_F(SettingsHomeTest, DeletionOutcomesByTheServicesAnswer) {
    // Scheduled: signed out to the sign-in page.
    {
        SettingsScreen* home = openHome();
        rowOf(home, "settings.deleteAccount")->params().onTap();
        ASSERT_TRUE(answerDialog(true));
        EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
        // A plain deletion must not claim that the user accepted a loss of credits; the flag turns
        // true only in the credits case below.
        EXPECT_FALSE(settings.acknowledgedCreditLoss);
    }
    // The deletion just ended the session, and the next case starts from a signed-in home.
    testing::run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Current-pass1")));

    // An active subscription: the notice, nothing deleted.
    settings.deletionRefusal = "active_subscription";
    {
        SettingsScreen* home = openHome();
        rowOf(home, "settings.deleteAccount")->params().onTap();
        ASSERT_TRUE(answerDialog(true));
        // The first answer confirmed the deletion; this dialog opens only once the service has
        // refused, hence the wait for its title.
        ASSERT_TRUE(waitUntil(
            [&] { return modalTexts().contains(QStringLiteral("Cancel your subscription first")); }));
        // Closes the notice. No new deletion may follow from it, so the page stays at /settings.
        ASSERT_TRUE(answerDialog(true));
        EXPECT_TRUE(waitUntil([&] { return !modal(); }));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
        EXPECT_FALSE(home->deleting());
    }

    // Credits left and no balance in the answer: a loss of 0, confirmed.
    settings.deletionRefusal = "credits_remaining";
    {
        SettingsScreen* home = openHome();
        rowOf(home, "settings.deleteAccount")->params().onTap();
        ASSERT_TRUE(answerDialog(true));
        // The refusal carries no balance, so the warning shows 0. The deletion still needs this
        // second confirmation, even for an apparent loss of nothing.
        ASSERT_TRUE(waitUntil([&] {
            return modalTexts().contains(
                QStringLiteral("Your 0 purchased credits will be permanently lost. This can’t be undone."));
        })) << modalTexts().join(QStringLiteral(" | ")).toStdString();
        // Accepting the warning sends the deletion again, now with the loss acknowledged, and this
        // time it goes through.
        ASSERT_TRUE(answerDialog(true));
        EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
        EXPECT_TRUE(settings.acknowledgedCreditLoss);
    }
    testing::run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Current-pass1")));

    // Any other code: the prefixed sentence, still signed in here.
    settings.deletionRefusal = "pending_refund";
    {
        SettingsScreen* home = openHome();
        rowOf(home, "settings.deleteAccount")->params().onTap();
        ASSERT_TRUE(answerDialog(true));
        ASSERT_TRUE(waitUntil([&] {
            for (const QString& n : notices()) {
                if (n.startsWith(QStringLiteral("Couldn’t delete your account"))) {
                    return true;
                }
            }
            return false;
        })) << notices().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(router.currentPath(), QStringLiteral("/settings"));
        // After an unknown refusal the row must be enabled again, or the user could not retry
        // without leaving the page.
        EXPECT_TRUE(rowOf(home, "settings.deleteAccount")->params().enabled);
    }
}

TEST_F(SettingsHomeTest, OpenAtLoginWritesTheEntryAndGoesBackWhenRefused) {
    SettingsScreen* home = openHome();
    ASSERT_NE(home, nullptr);
    // Waits until the profile is shown, so that its arrival does not rebuild rows in the middle of
    // the steps below.
    ASSERT_TRUE(waitUntil([&] { return home->row(QStringLiteral("settings.useAppLanguage")) != nullptr; }));
    // Fetched again at each use, since a switch may rebuild its row.
    auto launch = [&] { return rowOf(home, "settings.launchAtLogin"); };
    ASSERT_NE(launch(), nullptr);
    EXPECT_EQ(launch()->params().switchValue, std::optional<bool>(false));
    launch()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return prefs->values.value(SettingsScreen::kLaunchAtLoginKey).toBool(); }));
    // Checked without waiting, so the login entry must exist by the time the preference says it is
    // on.
    EXPECT_TRUE(LaunchAtLoginService::isEnabled());

    // Removed by hand: switching off still works.
    ASSERT_TRUE(QFile::remove(LaunchAtLoginService::autostartFilePath()));
    launch()->params().onSwitchChanged(false);
    // An absent key would read as false too, so the key must be present: switching off stores
    // false, it does not drop the preference.
    ASSERT_TRUE(waitUntil([&] {
        return prefs->values.contains(SettingsScreen::kLaunchAtLoginKey) &&
               !prefs->values.value(SettingsScreen::kLaunchAtLoginKey).toBool();
    }));

    // An entry that cannot be written: the switch goes back, the preference stays.
    ASSERT_TRUE(QDir().mkpath(LaunchAtLoginService::autostartFilePath() + QStringLiteral("/x")));
    launch()->params().onSwitchChanged(true);
    ASSERT_TRUE(waitForNotice(QStringLiteral("Couldn’t change Open at login. Try again.")));
    // The switch widget itself is checked, not only the row's parameters: it moved when the user
    // flipped it and has to be set back.
    ASSERT_NE(launch()->toggle(), nullptr);
    EXPECT_FALSE(launch()->toggle()->isChecked());
    // Still false from the step before: a failed write must not be remembered as on.
    EXPECT_FALSE(prefs->values.value(SettingsScreen::kLaunchAtLoginKey).toBool());
}

TEST_F(SettingsHomeTest, SignOutOnlyInACompactWindow) {
    SettingsScreen* home = openHome();
    // Waits until the rows are built; otherwise the missing sign-out row could just mean that
    // nothing is there yet.
    ASSERT_NE(rowOf(home, "settings.security"), nullptr);
    EXPECT_EQ(home->row(QStringLiteral("settings.signOut")), nullptr);
    // Narrows the window with the page already open, so the row has to come from the resize and
    // not from a new visit. The view is given the new size by hand.
    window.resize(390, 760);
    view->setGeometry(window.rect());
    AppListTile* signOut = rowOf(home, "settings.signOut");
    ASSERT_NE(signOut, nullptr);
    signOut->params().onTap();
    EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
}

TEST_F(SettingsHomeTest, EveryPageFitsInEveryForm) {
    // When the variable is unset the layout checks still run and no images are saved.
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    // The values are picked to strain the layout: a long address, a long device name, a long card
    // brand and a large invoice amount, with several features on so that their rows have content.
    settings.profile["voicemail_enabled"] = true;
    settings.profile["auto_recording_outbound_enabled"] = true;
    settings.profile["google_connected"] = true;
    settings.profile["google_email"] = "someone.with.a.long.address@example.com";
    settings.profile["quiet_hours_enabled"] = true;
    settings.profile["quiet_hours_start"] = "22:00";
    standIn.devices = Json::parse(R"([
        {"device_id": "d1", "platform": "linux", "active": true, "is_current": true, "last_login": "2026-02-01T10:00:00Z"},
        {"device_id": "d2", "platform": "ios", "device_name": "A phone with a rather long name for its row",
         "active": true, "device_muted": true, "last_login": "2026-01-01T10:00:00Z"}
    ])");
    service.on("GET", "/api/v1/me/purchases/stripe/payment-methods",
               fake::ScriptedResponse::json(200, Json::parse(R"({"methods": [
                   {"id": "pm_1", "brand": "cartes_bancaires", "last4": "4242", "exp_month": 3, "exp_year": 2031,
                    "is_default": true}]})")));
    service.on("GET", "/api/v1/me/purchases/stripe/invoices",
               fake::ScriptedResponse::json(200, Json::parse(R"({"invoices": [
                   {"number": "INV-0001", "currency": "eur", "status": "uncollectible", "amount_paid": 123456,
                    "created": 1767225600, "hosted_invoice_url": "https://invoice.stripe.com/i/1"}]})")));
    // Each language is tried at a narrow and a wide size: German for its long words, Arabic for
    // right-to-left layout. Six forms over eight routes make 48 pages.
    const struct {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    } forms[] = {{"light-390", Brightness::light, 390, "en"}, {"dark-1280", Brightness::dark, 1280, "en"},
                 {"de-390", Brightness::light, 390, "de"},    {"de-1280", Brightness::dark, 1280, "de"},
                 {"ar-390", Brightness::dark, 390, "ar"},     {"ar-1280", Brightness::light, 1280, "ar"}};
    const char* routes[] = {"/settings",
                            "/settings/language",
                            "/settings/about",
                            "/settings/about/licenses",
                            "/settings/notifications",
                            "/settings/device-notifications",
                            "/settings/recording",
                            "/settings/billing"};
    for (const auto& form : forms) {
        applyForm(form.brightness, form.width, form.locale);
        for (const char* route : routes) {
            // Names the form and the route in any failure, since the same checks run for every
            // pair.
            SCOPED_TRACE(std::string(form.name) + " " + route);
            // Going home first leaves each route pushed over the home alone, so pages do not pile
            // up from one route to the next.
            router.go(QStringLiteral("/settings"));
            if (QLatin1String(route) != QLatin1String("/settings")) {
                router.push(QString::fromLatin1(route));
            }
            EXPECT_TRUE(waitUntil([&] {
                // Lets queued layout and paint events run before the page is judged.
                QApplication::processEvents();
                SettingsScreen* home = shown<SettingsScreen>();
                // When the home is shown, the account-language offer marks the profile as loaded.
                // No locale is set in this test, so the offer appears in all three app languages.
                bool loaded = !home || home->row(QStringLiteral("settings.useAppLanguage"));
                // The page shown with its content, past every loading placeholder.
                for (SettingsPage* p : window.findChildren<SettingsPage*>()) {
                    // The home can remain in the stack under the route being checked; hidden pages
                    // are skipped so that only what is on screen counts.
                    if (p->isVisible()) {
                        // Combined with the earlier value, so one visible page that still has a
                        // placeholder or no visible body keeps the wait going.
                        loaded = loaded && p->body() && p->body()->isVisible() &&
                                 p->body()->findChildren<SettingsPlaceholder*>().isEmpty();
                    }
                }
                // A running fade counts as not ready, or the saved image could show the page half
                // blended.
                return view->currentPage() && !view->pageFade() && loaded;
            }));
            // Compared with an empty list, not just tested for emptiness, so a failure prints what
            // overflowed.
            EXPECT_EQ(overflowing(), QStringList());
            if (!dir.isEmpty()) {
                // For example "/settings/about/licenses" in form "de-390" loses its first slash,
                // has the others turned into dashes and is saved as
                // "settings-about-licenses-de-390.png".
                const QString file = QString::fromLatin1(route).mid(1).replace(u'/', u'-');
                window.grab().save(dir + u'/' + file + u'-' + QString::fromLatin1(form.name) +
                                   QStringLiteral(".png"));
            }
        }
    }
}

} // namespace
} // namespace velquin
