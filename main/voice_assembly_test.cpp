// The voice pages as the program assembles them, against the stand-in's voice
// routes: the AI voice reached from its settings row and saved; a voice sample
// recorded on the real recorder (a tone in place of the microphone), played
// back and uploaded; a recorded voicemail greeting; and a paid greeting left
// open by a killed run, finished on the next start under its first key.
#include "main/app_assembly.h"

#include "core/calling/gst_voice_recorder.h"
#include "core/calling/mpv_recording_player.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/ai_voice_settings_screen.h"
#include "features/settings/greeting_generation_action.h"
#include "features/settings/settings_screen.h"
#include "features/settings/voice_clip_session.h"
#include "features/settings/voice_recognition_settings_screen.h"
#include "features/settings/voicemail_settings_screen.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/settings_stand_in.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"
#include "tools/testing/voice_stand_in.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// Names the focused widget by class and object name, or gives "none". It goes into failure
// messages, where a bare focus check would not tell where the keyboard really was.
std::string focusName() {
    QWidget* f = QApplication::focusWidget();
    return f ? f->metaObject()->className() + std::string(" ") + f->objectName().toStdString() : "none";
}

// Runs the signed-in app against scripted settings and voice routes. SetUp installs the routes and
// device replacements before a test calls mount(), so the pages meet them from their first
// request. The helpers look widgets up afresh, because pages rebuild their controls as data
// arrives.
class VoiceAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    testing::SettingsStandIn settings;
    // Built from settings, so it has to be declared after it: members are constructed in the order
    // of declaration.
    testing::VoiceStandIn voice{settings};

    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        Json consents = velquin::testing::currentConsents();
        consents["biometric"] = {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T12:00:00Z"}};
        // The profile starts with no voice chosen, no voice sample and no greeting of its own.
        // What a test later finds there therefore comes from its own saves.
        settings.profile = {{"id", "u1"},
                            {"user_id", "u1"},
                            {"name", "Ada Lovelace"},
                            {"email", "ada@example.com"},
                            {"timezone", systemTimeZoneId().toStdString()},
                            {"consents", consents},
                            {"first_run_outcomes_version", 1},
                            {"ai_model", "gemini-live"},
                            {"ai_voice", ""},
                            {"voice_recognition_enabled", true},
                            {"custom_voice_recognition", false},
                            {"voicemail_enabled", true},
                            {"custom_voicemail", false},
                            {"voicemail_greeting_url", ""}};
        settings.install(service);
        voice.install(service);
        service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/numbers",
                   fake::ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        // A tone stands in for the microphone; mpv plays to no device.
        setVoiceRecorderFactory([] {
            return std::make_unique<GstVoiceRecorder>(
                QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"));
        });
        // Playback still runs through the real player and reports position and length, which the
        // sample test measures. Only the audio output is null, so no sound device is needed.
        setRecordingPlayerFactory(
            [] { return std::make_unique<MpvRecordingPlayer>(QStringLiteral("null")); });
    }
    // The factories are not members of the fixture and would outlive it, so both are emptied here.
    // The base class tears down first, while they are still set.
    void TearDown() override {
        SignedInAssemblyTest::TearDown();
        setVoiceRecorderFactory({});
        setRecordingPlayerFactory({});
    }

    // Finds the first visible widget of the type under the root, or null. A page that is hidden
    // but not yet destroyed is passed over, and the null lets callers poll with it inside
    // waitUntil.
    template <typename T> T* shown() const {
        for (T* w : root->findChildren<T*>()) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // The settings home's row, clicked as a user would once the home has
    // read the profile (the rows are built again as data arrives).
    void openFromSettings(const QString& rowName) {
        router.go(QStringLiteral("/settings"));
        // A row counts as ready only when it is visible, enabled, has a tap handler and shows a
        // subtitle. It is searched for on each call, since a pointer kept from an earlier call may
        // belong to a row already replaced.
        const auto row = [&]() -> AppListTile* {
            for (AppListTile* t : root->findChildren<AppListTile*>(rowName)) {
                if (t->isVisible() && t->isEnabled() && t->params().onTap && t->params().subtitle) {
                    return t;
                }
            }
            return nullptr;
        };
        // A failed ASSERT leaves only this helper, not the test that called it. The caller's own
        // wait for its page then fails as well and ends the test.
        ASSERT_TRUE(waitUntil([&] { return row() != nullptr; })) << rowName.toStdString();
        settle();
        // Settling can rebuild the rows once more, so the row is checked again just before the
        // click.
        ASSERT_NE(row(), nullptr);
        QTest::mouseClick(row(), Qt::LeftButton, {}, row()->rect().center());
    }
    // Escape leaves the page for the settings home.
    template <typename T> void escapeLeaves(T* page) {
        QPointer<T> guard(page);
        // Taken before the key is sent, because leaving the page moves the focus and the message
        // should name the widget that received Escape.
        const std::string before = focusName();
        // The key goes to the focused widget, as from a real keyboard, and to the page itself when
        // nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }))
            << router.currentLocation().toStdString() << " focus " << before;
    }
    // Space on a control, as the keyboard presses it.
    static void press(QWidget* control) {
        // The control must hold the focus first. keyClick then sends press and release, and a push
        // button fires on the release of Space.
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
    }
    // Counts the profile posts since the service started or its log was last cleared. A test
    // compares it with a value taken before its own action, not with a fixed number.
    int profileWrites() const { return service.count("POST", "/api/v1/me/profile"); }
};

// Runs the same save twice in one running app, wide and then narrow. The second pass therefore
// starts from the voice the first one stored, and also meets what the first one left on screen.
TEST_F(VoiceAssemblyTest, TheAIVoiceRowOpensThePageThatSavesTheChosenVoice) {
    for (const int width : {1280, 390}) {
        SCOPED_TRACE(width);
        // The app is mounted on the first pass only. The second resizes the same window, so its
        // state carries over.
        if (!root) {
            mount({width, 800});
        } else {
            root->resize(width, 800);
        }
        // Qt gives keyboard focus only within the active window, and the focus checks below depend
        // on it.
        root->activateWindow();
        openFromSettings(QStringLiteral("settings.aiVoice"));
        AIVoiceSettingsScreen* page = nullptr;
        // The page can be visible before its voices are listed, so the wait is for a known voice's
        // row as well. It gets up to 20 seconds.
        ASSERT_TRUE(waitUntil(
            [&] { return (page = shown<AIVoiceSettingsScreen>()) && page->voiceRow(QStringLiteral("Kore")); },
            20000));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/ai-voice"));
        const QString before = page->selectedVoice();
        // The keyboard starts in the page: on the model field, after the
        // back button where the header shows one, and after the close of
        // the earlier save's notice, which stands between them.
        ASSERT_TRUE(waitUntil([&] {
            QWidget* f = QApplication::focusWidget();
            return f && page->isAncestorOf(f);
        })) << focusName();
        // Tab is pressed only while the focus is on one of the two named buttons, so at most
        // twice. If the focus is already on the model field, nothing is sent and the check below
        // still holds.
        for (int i = 0; i < 2; ++i) {
            const QString at = QApplication::focusWidget()->objectName();
            if (at == QLatin1String("header.back") || at == QLatin1String("appNotificationClose"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_NE(page->modelField(), nullptr);
        EXPECT_TRUE(page->modelField()->comboBox()->hasFocus()) << focusName();
        shot(QStringLiteral("ai-voice-") + QString::number(width));

        // Picks a voice other than the current one, so that each pass is a real change. If the
        // page starts on Charon the pass saves Kore, and the next one, starting on Kore, saves
        // Charon.
        const QString chosen =
            before == QLatin1String("Charon") ? QStringLiteral("Kore") : QStringLiteral("Charon");
        const int writes = profileWrites();
        AppListTile* row = page->voiceRow(chosen);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // Exactly one more write than before the click, and the page done with it. A second post
        // for the same choice would make the count miss.
        ASSERT_TRUE(waitUntil([&] { return profileWrites() == writes + 1 && !page->saving(); }));
        // The whole body is compared: the model goes along with the voice, and no other profile
        // field may be sent.
        EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").back().json(),
                  (Json{{"ai_model", "gemini-live"}, {"ai_voice", chosen.toStdString()}}));
        {
            std::lock_guard lock(settings.mutex);
            EXPECT_EQ(settings.profile.value("ai_voice", ""), chosen.toStdString()) << "the service holds it";
        }
        // The choice must also reach the local preferences, not just the service.
        EXPECT_EQ(prefs->value(QStringLiteral("ai_voice")).toString(), chosen);
        // The row is looked up on each poll, since the list may be rebuilt after the save and the
        // old pointer would then be stale.
        ASSERT_TRUE(waitUntil([&] {
            AppListTile* r = page->voiceRow(chosen);
            return r && r->params().selected;
        }));
        escapeLeaves(page);
    }
}

// Follows one clip through its whole life: recorded, played to the end, uploaded and then dropped
// from the session. The recorder, the file and the player are real, so the waits here are in real
// time.
TEST_F(VoiceAssemblyTest, TheVoiceSampleIsRecordedPlayedBackAndUploaded) {
    mount({1280, 800});
    root->activateWindow();
    openFromSettings(QStringLiteral("settings.voiceRecognition"));
    VoiceRecognitionSettingsScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (page = shown<VoiceRecognitionSettingsScreen>()) &&
               page->control<QPushButton>(QStringLiteral("voiceRecognition.record"));
    }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/voice-recognition"));
    VoiceClipSession* session = page->session();

    // Real seconds of tone: the manual clock would end the clip at once.
    clock.setAutoAdvance(false);
    press(page->control<QPushButton>(QStringLiteral("voiceRecognition.record")));
    // The length is counted from the moment the session reports recording, so the time the audio
    // pipeline needs to start does not eat into the clip.
    ASSERT_TRUE(waitUntil([&] { return session->recording(); }, 10000));
    QTest::qWait(1500); // the clip's own length
    press(page->control<QPushButton>(QStringLiteral("voiceRecognition.record")));
    // The same button stops the recording. The clip appears only after the file is finished, so
    // both conditions are awaited.
    ASSERT_TRUE(waitUntil([&] { return !session->recording() && session->clip().has_value(); }, 10000));
    clock.setAutoAdvance(true, 1000);

    QPushButton* play = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (play = page->control<QPushButton>(QStringLiteral("voiceRecognition.new.play"))); }));
    shot(QStringLiteral("voice-recognition-clip-1280"));
    press(play);
    // The length is unknown until the player has loaded the file, hence the wait for a duration
    // above zero before it is measured.
    ASSERT_TRUE(waitUntil([&] { return session->playing() && session->durationMs() > 0; }, 10000));
    // Accepts 800 to 2200 ms around the 1500 ms waited, since starting and stopping the recorder
    // shift the real length.
    EXPECT_NEAR(double(session->durationMs()), 1500.0, 700.0) << "the clip's length";
    // Played to its end: back at the start, paused.
    ASSERT_TRUE(waitUntil([&] { return !session->playing(); }, 15000));
    EXPECT_EQ(session->positionMs(), 0);

    ASSERT_NE(page->control<AuthActionButton>(QStringLiteral("voiceRecognition.save")), nullptr);
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voiceRecognition.save")),
                      Qt::LeftButton);
    // The count proves the request arrived. Waiting for the page to be idle too means that its
    // answer has been handled before the clip is checked.
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("POST", "/api/v1/me/voice-recognition/upload") == 1 && !page->busy(); }));
    const fake::RecordedRequest upload =
        service.requests("POST", "/api/v1/me/voice-recognition/upload").front();
    // The service keeps a multipart body as a compact JSON list of its parts, so the field name is
    // found in that form and not as a form header.
    EXPECT_NE(upload.body.find("\"name\":\"file\""), std::string::npos);
    // RIFF opens every WAV file. Being plain ASCII, it survives the replacement of the audio's
    // other bytes that are not valid UTF-8.
    EXPECT_NE(upload.body.find("RIFF"), std::string::npos) << "the recorded WAV";
    EXPECT_FALSE(session->clip().has_value()) << "the clip goes once it is stored";
    escapeLeaves(page);
}

// Records a greeting in the narrow layout and saves it. The free upload is kept apart from the
// paid generation, whose charges must stay at zero.
TEST_F(VoiceAssemblyTest, ARecordedVoicemailGreetingBecomesTheOneCallersHear) {
    mount({390, 800});
    root->activateWindow();
    openFromSettings(QStringLiteral("settings.voicemail"));
    VoicemailSettingsScreen* page = nullptr;
    // The greeting action first loads whether a paid request is still open. Which button it offers
    // is settled only after that, so the wait includes the end of its loading.
    ASSERT_TRUE(waitUntil([&] {
        return (page = shown<VoicemailSettingsScreen>()) &&
               page->control<QPushButton>(QStringLiteral("voicemail.record")) && page->greetingAction() &&
               !page->greetingAction()->loading();
    }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/voicemail"));
    ASSERT_NE(page->greetingAction()->button(QStringLiteral("generate")), nullptr) << "nothing open";

    clock.setAutoAdvance(false);
    press(page->control<QPushButton>(QStringLiteral("voicemail.record")));
    ASSERT_TRUE(waitUntil([&] { return page->recording(); }, 10000));
    QTest::qWait(1000); // the clip's own length
    press(page->control<QPushButton>(QStringLiteral("voicemail.record")));
    ASSERT_TRUE(waitUntil([&] { return !page->recording() && page->recordedFile().has_value(); }, 10000));
    clock.setAutoAdvance(true, 1000);

    AuthActionButton* save = nullptr;
    // The save button exists only once there is a recording, so it is waited for instead of taken
    // directly.
    ASSERT_TRUE(waitUntil(
        [&] { return (save = page->control<AuthActionButton>(QStringLiteral("voicemail.save"))); }));
    shot(QStringLiteral("voicemail-recorded-390"));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("POST", "/api/v1/me/voicemail/upload") == 1 && !page->busy(); }));
    EXPECT_NE(service.requests("POST", "/api/v1/me/voicemail/upload").front().body.find("RIFF"),
              std::string::npos);
    // The current greeting's controls show that the page took up the new profile, which the
    // upload's arrival alone would not prove.
    EXPECT_TRUE(waitUntil([&] {
        return page->control<QWidget>(QStringLiteral("voicemail.current")) != nullptr;
    })) << "the profile read again shows the greeting";
    EXPECT_EQ(voice.charges(), 0) << "a recorded greeting costs nothing";
    escapeLeaves(page);
}

// A microphone that is muted or gives nothing: both pages record for a while,
// then say that no sound came, offer nothing to save and upload nothing.
TEST_F(VoiceAssemblyTest, ARecordingWithoutSoundIsRefusedOnBothPages) {
    // Replaces the fixture's tone with silence. It has to happen before a page makes its recorder;
    // TearDown clears it as it does the tone.
    setVoiceRecorderFactory([] {
        return std::make_unique<GstVoiceRecorder>(QStringLiteral("audiotestsrc is-live=true wave=silence"));
    });
    // One entry for each page: its settings row, its record and save buttons, and the upload path
    // that must stay unused.
    const struct {
        const char* row;
        const char* record;
        const char* save;
        const char* upload;
    } pages[] = {
        {"settings.voiceRecognition", "voiceRecognition.record", "voiceRecognition.save",
         "/api/v1/me/voice-recognition/upload"},
        {"settings.voicemail", "voicemail.record", "voicemail.save", "/api/v1/me/voicemail/upload"},
    };
    mount({1280, 800});
    root->activateWindow();
    // The pages draw their controls anew on every change: each is looked up when pressed.
    const auto visible = [&](const char* name) -> QPushButton* {
        for (QPushButton* b : root->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (b->isVisible()) {
                return b;
            }
        }
        return nullptr;
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.row);
        openFromSettings(QString::fromLatin1(p.row));
        ASSERT_TRUE(waitUntil([&] { return visible(p.record) != nullptr; }));
        // The page's own session: the nearest one above its record button.
        VoiceClipSession* session = nullptr;
        // Climbs from the button through its parents and stops at the first that directly owns a
        // session. Searching direct children only matters: a deep search from a shared ancestor
        // could return the session of another page.
        for (QWidget* up = visible(p.record); up && !session; up = up->parentWidget()) {
            session = up->findChild<VoiceClipSession*>(QString(), Qt::FindDirectChildrenOnly);
        }
        ASSERT_NE(session, nullptr);
        clock.setAutoAdvance(false);
        press(visible(p.record));
        ASSERT_TRUE(waitUntil([&] { return session->recording(); }, 10000));
        QTest::qWait(1000);
        // press() uses the pointer without a check, and the button may have been rebuilt during
        // the recording.
        ASSERT_NE(visible(p.record), nullptr);
        press(visible(p.record));
        ASSERT_TRUE(waitUntil([&] { return !session->recording(); }, 10000));
        clock.setAutoAdvance(true, 1000);
        EXPECT_TRUE(waitUntil([&] {
            return testing::shownNoticeMessages().contains(
                QStringLiteral("No sound was recorded. Check your microphone and record again."));
        })) << testing::shownNoticeMessages().join(u'|').toStdString();
        // The silent recording must leave no clip behind, or the page would have something to
        // offer for saving.
        EXPECT_FALSE(session->clip().has_value());
        EXPECT_EQ(visible(p.save), nullptr) << "nothing to save";
        EXPECT_NE(visible(p.record), nullptr) << "the way to record again";
        EXPECT_EQ(service.count("POST", p.upload), 0);
        // Back to the home, so that the next pass, or the end of the test, does not start from a
        // page with a refused recording.
        router.go(QStringLiteral("/settings"));
        settle();
    }
}

// Covers one paid request across two processes. The probe dies after the charge, the app then
// finds the open record and repeats it under the same key, and only a later, separate request may
// charge again.
TEST_F(VoiceAssemblyTest, AGreetingLeftOpenByAKilledRunIsFinishedOnTheNextStartUnderItsKey) {
    // A run killed once the service had answered the generate: charged, not
    // applied. It journals into this program's data folder: the process's one
    // journal file stays open on it.
    const testing::ProbeRun killed = testing::runProbe(
        QStringLiteral("journal_probe"), QString::fromStdString(service.apiBase()),
        qEnvironmentVariable("XDG_DATA_HOME"), QStringLiteral("after-post"),
        {QStringLiteral("--mode"), QStringLiteral("greeting"), QStringLiteral("--user"), QStringLiteral("u1"),
         QStringLiteral("--app-name"), QCoreApplication::applicationName()});
    // The crash is the expected result: a probe that ended normally would have closed its request
    // and left nothing to resume.
    ASSERT_TRUE(killed.crashed) << killed.output.toStdString();
    ASSERT_EQ(voice.generateKeys().size(), 1u);
    const std::string key = voice.generateKeys().front();
    ASSERT_EQ(voice.charges(), 1);
    {
        std::lock_guard lock(settings.mutex);
        settings.profile["voicemail_greeting_url"] = "";
    }

    mount({1280, 800});
    root->activateWindow();
    openFromSettings(QStringLiteral("settings.voicemail"));
    VoicemailSettingsScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (page = shown<VoicemailSettingsScreen>()) && page->greetingAction() &&
               !page->greetingAction()->loading();
    }));
    GreetingGenerationAction* action = page->greetingAction();
    ASSERT_TRUE(action->pending().has_value()) << "the journal's record is found";
    // The journal's request id is the key the service saw, which is what lets the service
    // recognise the repeat.
    EXPECT_EQ(action->pending()->requestId().toStdString(), key);
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr) << "no second paid request";
    shot(QStringLiteral("voicemail-open-request-1280"));

    AuthActionButton* retry = action->button(QStringLiteral("retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Both conditions matter: a retry that failed would stop running too, but leave the request
    // pending. The action's error line then explains the failure.
    ASSERT_TRUE(waitUntil([&] { return !action->running() && !action->pending().has_value(); }))
        << action->errorLine().toStdString();
    for (const std::string& k : voice.generateKeys()) {
        EXPECT_EQ(k, key) << "one key in every generate";
    }
    // Two posts but one charge: the probe's and the retry's, told apart from new orders by their
    // shared key.
    EXPECT_EQ(voice.generateKeys().size(), 2u);
    EXPECT_EQ(voice.charges(), 1) << "charged once";
    ASSERT_TRUE(waitUntil([&] {
        return page->control<QWidget>(QStringLiteral("voicemail.current")) != nullptr;
    })) << "the generated greeting is the one callers hear";

    // Acknowledged: the next generate is a new request.
    action = page->greetingAction();
    ASSERT_TRUE(waitUntil([&] { return action->button(QStringLiteral("generate")) != nullptr; }));
    QTest::mouseClick(action->button(QStringLiteral("generate")), Qt::LeftButton);
    // The third key belongs to the new request. It must differ from the first, and the charges go
    // from 1 to 2.
    ASSERT_TRUE(waitUntil([&] { return voice.generateKeys().size() == 3u && !action->running(); }));
    EXPECT_NE(voice.generateKeys().back(), key);
    EXPECT_EQ(voice.charges(), 2);
    // The page finishes its own work after the action stops running, and Escape is sent only when
    // it is idle.
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    escapeLeaves(page);
}

} // namespace
} // namespace velquin
