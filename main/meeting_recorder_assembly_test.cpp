// The meeting recorder as the program assembles it: the workspace card, the
// quick action and the recording settings, started against the stand-in with
// the platform's channels scripted and the recording on the fake engine.
#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/quick_action.h"
#include "core/navigation/shell_state.h"
#include "core/widgets/app_list_tile.h"
#include "features/build/build_screen.h"
#include "features/build/meeting_audio_setting.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/build/recorder_controls.h"
#include "features/build/recorder_test_support.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_test_support.h"
#include "features/settings/recording_settings_screen.h"
#include "l10n/app_localizations.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/themed_window.h"

#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The using-declaration republishes readyAnswer with public access, so the fixture below can call
// it without deriving from WorkflowScreenTest. The call names no object, so readyAnswer has to
// stay static.
struct ReadyAnswer : testing::WorkflowScreenTest {
    using WorkflowScreenTest::readyAnswer;
};

// Serves as the exact path that starts() counts and as the prefix of the hang-up path awaited in
// TearDown.
const std::string kCalls = "/api/v1/me/webrtc/calls";
const std::string kMeetingAudio = "/api/v1/me/device/meeting-audio";

// Scripts an account, a service and platform channels with which a start succeeds; each test then
// replaces just the answers it is about. Outcomes are read from three places: the requests the
// service recorded, the channel calls counted, and the dialogs and notices on screen.
class MeetingRecorderAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    // The container and the fixture share one engine object, so a flag a test sets on engine
    // later, such as failCapture, reaches the running program.
    std::vector<ProviderOverride> overrides() override {
        return {mediaEngineProvider.overrideWithValue(engine)};
    }

    // The base runs first because the lines below use its clock and service. The id u1 in the
    // profile and the readiness answer is the one the tests expect on the card and in the PATCH
    // header, so change them together.
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        // Taken once; nothing here writes it again. The readiness answer therefore keeps the
        // set-up time even after a test advances the clock.
        nowMs = clock.now().toMSecsSinceEpoch();
        Json consents = velquin::testing::currentConsents();
        consents["recording_responsibility"] = {{"version", "2025-01-01"},
                                                {"accepted_at", "2026-01-01T10:00:00Z"}};
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"},
                                                {"user_id", "u1"},
                                                {"name", "Ada Lovelace"},
                                                {"email", "ada@example.com"},
                                                {"consents", consents},
                                                {"first_run_outcomes_version", 1},
                                                {"first_run_completed", true}}));
        // A handler instead of a fixed answer, so the body is built per request: the shared ready
        // answer, with its user and check time replaced by this fixture's.
        service.onHandler("GET", "/api/v1/me/workflows/readiness", [this](const fake::RecordedRequest&) {
            Json body = ReadyAnswer::readyAnswer();
            body["user_id"] = "u1";
            // ISODate in UTC drops the milliseconds: an instant of 12:00:00.750 goes out as
            // 12:00:00Z.
            body["checked_at"] =
                QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC).toString(Qt::ISODate).toStdString();
            return ScriptedResponse::json(200, body);
        });
        // Computer audio is off by default. Tests that need it on replace this answer with true
        // before calling quickAction().
        service.on("GET", kMeetingAudio, ScriptedResponse::json(200, {{"include_computer_audio", false}}));
        // Echoes the choice sent, or false if the field is absent. Nothing is stored: after a
        // PATCH with true, the GET above still answers false.
        service.onHandler("PATCH", kMeetingAudio, [](const fake::RecordedRequest& request) {
            return ScriptedResponse::json(
                200, {{"include_computer_audio", request.json().value("include_computer_audio", false)}});
        });
        // Stands for a device registration that succeeds; two tests swap in a 503 to make a start
        // fail before any call is requested.
        service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(200, Json::object()));
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // The call_id here is part of the hang-up path that TearDown waits for, so the two must
        // match.
        service.on("POST", kCalls,
                   ScriptedResponse::json(200, Json{{"call_id", "call-1"},
                                                    {"reservation_id", "r1"},
                                                    {"reserved_credits", 10},
                                                    {"max_duration_seconds", 600},
                                                    {"deadline", "2026-01-15T13:00:00Z"},
                                                    {"sdp", "v=0\r\nremote\r\n"},
                                                    {"sdp_type", "answer"}}));
        // Requests without a script of their own get 200 and an empty object; SetUp scripts no
        // hang-up, for example.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        channels.set("microphoneAuthorization", QStringLiteral("allowed"));
        channels.set("testMicrophone", QStringLiteral("allowed"));
        channels.set("computerAudioAvailability", QStringLiteral("available"));
        channels.set("captureState", QStringLiteral("capturing"));
        // An invalid QVariant is a reply without a value, unlike the strings scripted above.
        channels.set("setMode", QVariant());
    }
    // The order matters: hang up, let the request reach the service, then let the base take
    // everything down. Asking exists() first avoids creating the call service merely to find it
    // idle.
    void TearDown() override {
        if (container->exists(voipServiceProvider)) {
            if (auto v = voipServiceProvider.notifier(*container); v->hasActiveCall()) {
                testing::run(v->hangup());
            }
        }
        // The service hears of the hang-up before this container goes.
        if (starts() > 0) {
            // The result is ignored, so a hang-up that does not arrive uses up the limit without
            // failing the test.
            waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") > 0; }, 3000);
        }
        // The condition never holds, so this is a plain pause of the full 50 before the base
        // teardown.
        waitUntil([] { return false; }, 50);
        SignedInAssemblyTest::TearDown();
    }

    // Counts requests, whatever was answered: a start refused with 500 or 402 counts too, and so
    // does a call to the assistant.
    int starts() const { return service.count("POST", kCalls); }
    // Null while no dialog is open or the dialog has no such button, which lets tests poll it.
    // Look the button up again after a wait instead of keeping the pointer.
    QPushButton* modalButton(const char* name) const {
        return modal() ? modal()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
    // More than one BuildScreen can sit under root, so only a visible one in its workspace form
    // counts; null if there is none.
    BuildScreen* workspace() const {
        for (BuildScreen* s : root->findChildren<BuildScreen*>()) {
            if (s->isVisible() && s->workspace()) {
                return s;
            }
        }
        return nullptr;
    }
    // Each step tolerates null because this is polled while the route is still changing.
    QPushButton* cardStart() const {
        BuildScreen* w = workspace();
        auto* card = w ? w->findChild<MeetingAudioSetting*>() : nullptr;
        return card ? card->findChild<QPushButton*>(QStringLiteral("recorder.start")) : nullptr;
    }
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper alone, not
    // the test that called it.
    void openWorkspace() {
        router.go(QStringLiteral("/build/meeting_recorder"));
        ASSERT_TRUE(waitUntil([&] { return cardStart() && cardStart()->isEnabled(); }, 20000))
            << router.currentLocation().toStdString();
    }
    // The quick action's start, as the button runs it; done() once it ended.
    struct Started {
        // Shared with the running coroutine, so the flag stays valid however Started is copied and
        // even if the test drops it first.
        std::shared_ptr<bool> ended = std::make_shared<bool>(false);
        bool done() const { return *ended; }
    };
    // Returns while the start may still be waiting on a dialog, which lets the test press that
    // dialog's buttons and then wait for done().
    Started quickAction() {
        Started started;
        // Task and flag are passed as parameters, which the coroutine frame keeps. Captures would
        // live in the temporary lambda, which is gone after this statement while the coroutine may
        // still be suspended. A QCoro task runs without being awaited, so the returned one can be
        // dropped.
        [](QCoro::Task<void> task, std::shared_ptr<bool> ended) -> QCoro::Task<void> {
            co_await std::move(task);
            *ended = true;
        }(startStandaloneQuickAction(scaffold(), true), started.ended);
        return started;
    }
    QStringList notices() const { return testing::shownNoticeMessages(); }

    // Created with the fixture, so it exists by the time the base asks for overrides().
    std::shared_ptr<testing::FakeMediaEngine> engine = std::make_shared<testing::FakeMediaEngine>();
    testing::ScriptedRecorderChannels channels;
    // Atomic because the readiness handler reads it when a request comes in, which need not be on
    // the test's thread.
    std::atomic<qint64> nowMs{0};
    // Labels and notices are compared with the English catalogue, so those tests rely on the
    // program running in English.
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

TEST_F(MeetingRecorderAssemblyTest, TheWorkspaceCardStartsARecordingWithItsSetting) {
    mount({1280, 800});
    openWorkspace();
    auto* card = workspace()->findChild<MeetingAudioSetting*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->userId(), QStringLiteral("u1"));
    auto* note = card->findChild<QWidget*>(QStringLiteral("recorder.note"));
    ASSERT_NE(note, nullptr);

    // The switch saves the choice with the account's header.
    auto* controls = card->controls();
    // The row can exist before it accepts input, so both are awaited, with a fresh lookup on each
    // poll.
    ASSERT_TRUE(waitUntil([&] {
        auto* row = controls->findChild<AppListTile*>(QStringLiteral("recorder.computerAudio"));
        return row && row->switchReacts();
    }));
    controls->changeComputerAudio(true);
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", kMeetingAudio) == 1; }));
    const auto patch = service.requests("PATCH", kMeetingAudio)[0];
    EXPECT_EQ(patch.header("X-Expected-User-Id"), std::optional<std::string>("u1"));
    // Waits until the controls hold the new choice. A click before that could start with the old
    // one, and the availability check further down would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return controls->values().startSetting == true; }));
    shot(QStringLiteral("recorder-workspace-1280-light"));

    cardStart()->click();
    ASSERT_TRUE(waitUntil([&] { return starts() == 1; }, 20000));
    // The recorder and the assistant post to the same path; the destination tells them apart.
    EXPECT_EQ(service.requests("POST", kCalls)[0].json().value("destination", ""), "recording");
    EXPECT_EQ(channels.count("testMicrophone"), 1);
    EXPECT_EQ(channels.count("computerAudioAvailability") > 0, true);
    // A second reading would also bring back false, as the scripted GET does not follow the PATCH.
    EXPECT_EQ(service.count("GET", kMeetingAudio), 1) << "the card's setting is not read again";
}

TEST_F(MeetingRecorderAssemblyTest, TheQuickActionWaitsTwoSecondsForASlowSettingThenAsks) {
    mount({1280, 800});
    ScriptedResponse slow = ScriptedResponse::json(200, {{"include_computer_audio", true}});
    // The service holds this answer back until releaseStalled(), so the true in it plays no part
    // in the start.
    slow.stall = true;
    service.on("GET", kMeetingAudio, slow);
    auto started = quickAction();
    // At least one, not exactly one: the mounted program also loads this setting by itself.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kMeetingAudio) >= 1; }));
    // The wait is bounded by a 2 s timer on the clock (other timers advance it on their own).
    ASSERT_TRUE(waitUntil([&] {
        const auto& delays = clock.scheduledDelays();
        return std::find(delays.begin(), delays.end(), 2000) != delays.end();
    }));
    // 2100 passes the 2000 limit with 100 to spare.
    clock.advance(2100);
    ASSERT_TRUE(waitUntil([&] { return modalButton("recorder.readFailed.microphoneOnly") != nullptr; }));
    shot(QStringLiteral("recorder-read-failed-1280-light"));
    modalButton("recorder.readFailed.microphoneOnly")->click();
    ASSERT_TRUE(waitUntil([&] { return started.done(); }, 20000));
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(channels.count("computerAudioAvailability"), 0) << "went on without computer audio";
    // Frees the held request so that it is not still pending at teardown.
    service.releaseStalled();
}

// Both the stored permission and the live test say denied, so the dialog has to offer the system
// settings.
TEST_F(MeetingRecorderAssemblyTest, ARefusedMicrophoneOpensTheAccessDialogAndCancelStartsNothing) {
    mount({1280, 800});
    channels.set("microphoneAuthorization", QStringLiteral("denied"));
    channels.set("testMicrophone", QStringLiteral("denied"));
    auto started = quickAction();
    ASSERT_TRUE(waitUntil([&] { return modalButton("recorder.access.cancel") != nullptr; }, 20000));
    // The dialog can appear before its check has finished, so the label is awaited separately.
    ASSERT_TRUE(waitUntil([&] {
        auto* action = modal()->findChild<QPushButton*>(QStringLiteral("recorder.microphone.action"));
        return action && action->text() == en.commonOpenSettings();
    }));
    EXPECT_FALSE(modalButton("recorder.start")->isEnabled());
    shot(QStringLiteral("recorder-access-denied-1280-light"));
    // A second tap meanwhile does nothing.
    auto again = quickAction();
    // The second start ends while the first one's dialog is still open; the cancel below then ends
    // the first.
    ASSERT_TRUE(waitUntil([&] { return again.done(); }));
    modalButton("recorder.access.cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return started.done(); }));
    EXPECT_EQ(starts(), 0);
    // Cancelling is the user's choice, not a failure, so no notice may appear.
    EXPECT_TRUE(notices().isEmpty());
}

TEST_F(MeetingRecorderAssemblyTest, UnavailableComputerAudioOffersTheMicrophoneAlone) {
    mount({1280, 800});
    // With the setting off, the availability would not matter; it has to be on for this case to
    // arise.
    service.on("GET", kMeetingAudio, ScriptedResponse::json(200, {{"include_computer_audio", true}}));
    channels.set("computerAudioAvailability", QStringLiteral("unavailable"));
    auto started = quickAction();
    ASSERT_TRUE(waitUntil(
        [&] {
            // The dialog keeps the same start button and changes its label, so the text shows
            // which start is on offer.
            auto* start = modalButton("recorder.start");
            return start && start->isEnabled() && start->text() == en.recorderMicrophoneOnly();
        },
        20000));
    modalButton("recorder.start")->click();
    ASSERT_TRUE(waitUntil([&] { return started.done(); }, 20000));
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(notices().isEmpty());
}

// Availability stays at available, so the start gets past that check and fails only when the
// capture itself reports its state.
TEST_F(MeetingRecorderAssemblyTest, AFailedCaptureOfTheComputerSoundPassesTheDialogOnce) {
    mount({1280, 800});
    service.on("GET", kMeetingAudio, ScriptedResponse::json(200, {{"include_computer_audio", true}}));
    channels.set("captureState", QStringLiteral("failed"));
    auto started = quickAction();
    ASSERT_TRUE(waitUntil([&] { return modalButton("recorder.microphoneOnly") != nullptr; }, 20000));
    EXPECT_NE(modal()->findChild<QWidget*>(QStringLiteral("recorder.captureFailed")), nullptr);
    EXPECT_EQ(starts(), 0) << "nothing was placed with a failed capture";
    ASSERT_TRUE(waitUntil([&] { return modalButton("recorder.microphoneOnly")->isEnabled(); }));
    modalButton("recorder.microphoneOnly")->click();
    ASSERT_TRUE(waitUntil([&] { return started.done(); }, 20000));
    // Exactly one request: the failed capture placed none and the choice of the microphone placed
    // one.
    EXPECT_EQ(starts(), 1);
}

// Three refusals in a row on one mounted program. Each notice must be gone before the next start,
// or the old one would satisfy the next check.
TEST_F(MeetingRecorderAssemblyTest, AStartTheServiceRefusesSaysSoUnlessItIsAPaidRefusal) {
    mount({1280, 800});
    // The device's registration refused: no call is asked for, and the recorder says so.
    service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(503, {{"detail", "down"}}));
    auto unregistered = quickAction();
    ASSERT_TRUE(waitUntil([&] { return unregistered.done(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowRecordingStartFailed()); }));
    EXPECT_EQ(starts(), 0);
    clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    // Registration has to work again, or the next start would stop before the POST whose refusal
    // is tested.
    service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(200, Json::object()));

    service.on("POST", kCalls, ScriptedResponse::json(500, {{"error", "boom"}}));
    auto failed = quickAction();
    ASSERT_TRUE(waitUntil([&] { return failed.done(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowRecordingStartFailed()); }));
    clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));

    service.on("POST", kCalls, ScriptedResponse::json(402, {{"code", "insufficient_credits"}}));
    auto refused = quickAction();
    ASSERT_TRUE(waitUntil([&] { return refused.done(); }, 20000));
    // Lets queued events run first, so that a notice about to be shown would be caught by the
    // negative check.
    QApplication::processEvents();
    EXPECT_FALSE(notices().contains(en.workflowRecordingStartFailed()));
}

// "Talk to your assistant" in its workspace: with the device's registration
// refused it says the call did not start and offers itself again; once the
// service answers, the same button places the call.
TEST_F(MeetingRecorderAssemblyTest, TalkingToTheAssistantThatCannotStartSaysSo) {
    // Scripted before mount, so a registration made while the program starts up is refused as
    // well.
    service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(503, {{"detail", "down"}}));
    mount({1280, 800});
    router.go(QStringLiteral("/build/ai_assistant"));
    QPushButton* speak = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            WorkflowNextStep* step = workspace() ? workspace()->nextStep() : nullptr;
            speak = step ? step->actionButton() : nullptr;
            return speak && speak->isVisible() && speak->isEnabled();
        },
        20000));
    EXPECT_EQ(speak->text(), en.workflowSpeak());
    speak->click();
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowCallStartFailed()); }, 20000))
        << notices().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(starts(), 0);
    EXPECT_FALSE(voipServiceProvider.notifier(*container)->hasActiveCall());
    // The button is fetched again because the step may have rebuilt it after the failure; the
    // click further down uses this newer pointer.
    ASSERT_TRUE(waitUntil([&] {
        speak = workspace()->nextStep()->actionButton();
        return speak->isEnabled();
    })) << "the start is offered again";

    clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    service.on("PUT", "/api/v1/me/device", ScriptedResponse::json(200, Json::object()));
    speak->click();
    ASSERT_TRUE(waitUntil([&] { return starts() == 1; }, 20000));
    EXPECT_EQ(service.requests("POST", kCalls).at(0).json()["destination"], "ai");
}

// The engine's own failures before the call is asked for (no ICE servers, a
// microphone that does not open as without a sound server, an offer that
// cannot be made): the recorder and the assistant say they did not start.
TEST_F(MeetingRecorderAssemblyTest, EngineFailuresAtTheStartAreSaid) {
    mount({1280, 800});
    struct Case {
        const char* name;
        // The HTTP status of the ICE server answer. The body is the same empty list in each case;
        // 200 with an empty list is no failure, as the other tests start calls on it.
        int iceServers;
        bool noMicrophone;
        bool noOffer;
    };
    // One fault per row with the rest healthy. In the second, the servers answer 200 and an offer
    // could be made, so only the microphone can stop the start.
    const Case cases[] = {
        {"no ICE servers", 503, false, false},
        {"no microphone (no sound server)", 200, true, false},
        {"no offer", 200, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(c.iceServers, {{"ice_servers", Json::array()}}));
        // Both flags are set in each round, so the fault of the previous row does not carry over.
        engine->failCapture = c.noMicrophone;
        engine->failOffer = c.noOffer;
        auto recording = quickAction();
        ASSERT_TRUE(waitUntil([&] { return recording.done(); }, 20000));
        ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowRecordingStartFailed()); }))
            << notices().join(QStringLiteral(" | ")).toStdString();
        clock.advance(5000);
        ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));

        router.go(QStringLiteral("/build/ai_assistant"));
        QPushButton* speak = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                WorkflowNextStep* step = workspace() ? workspace()->nextStep() : nullptr;
                speak = step ? step->actionButton() : nullptr;
                // From the second round on this screen is already open, so the label must also be
                // back to the normal offer before the click.
                return speak && speak->isVisible() && speak->isEnabled() &&
                       speak->text() == en.workflowSpeak();
            },
            20000));
        speak->click();
        ASSERT_TRUE(waitUntil([&] { return notices().contains(en.workflowCallStartFailed()); }, 20000))
            << notices().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(voipServiceProvider.notifier(*container)->hasActiveCall());
        clock.advance(5000);
        ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    }
    // Checked once after the loop, as the count covers all the rounds.
    EXPECT_EQ(starts(), 0) << "no call was asked for";
}

TEST_F(MeetingRecorderAssemblyTest, TheRecordingSettingsShowTheCardWithoutAStart) {
    mount({1280, 800});
    router.push(QStringLiteral("/settings/recording"));
    MeetingAudioSetting* card = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            card = root->findChild<MeetingAudioSetting*>();
            // Waiting for the account as well as the visibility means the missing start button is
            // checked on a filled card, not on one still loading.
            return card && card->isVisible() && card->userId() == QStringLiteral("u1");
        },
        20000));
    EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("recorder.start")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return card->controls()->values().microphoneReady; }));
}

// No workspace is opened and nothing is pressed: mounting alone must bring the setting in. Asking
// exists() first keeps read() from being what creates the provider.
TEST_F(MeetingRecorderAssemblyTest, TheQuickActionButtonKeepsTheSettingLoaded) {
    mount({1280, 800});
    ASSERT_TRUE(waitUntil(
        [&] {
            return container->exists(meetingRecorderAudioProvider) &&
                   container->read(meetingRecorderAudioProvider).hasData();
        },
        20000));
    // An optional holding false is a setting that was read as off, which differs from having no
    // value.
    EXPECT_EQ(container->read(meetingRecorderAudioProvider).value, std::optional<bool>(false));
}

TEST_F(MeetingRecorderAssemblyTest, RendersInEveryFormAndLanguage) {
    if (qEnvironmentVariableIsEmpty("VELQUIN_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "only when the screenshots are wanted";
    }
    mount({1280, 800});
    openWorkspace();
    // Three languages, two themes and two widths give 12 pictures, named like
    // recorder-ar-dark-390. Arabic adds the right-to-left layout.
    for (const char* tag : {"en", "de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            themeModeProvider.notifier(*container)->setThemeMode(mode);
            for (int width : {390, 1280}) {
                root->resize(width, 800);
                settle();
                shot(QStringLiteral("recorder-%1-%2-%3")
                         .arg(QString::fromLatin1(tag))
                         .arg(mode == ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"))
                         .arg(width));
            }
        }
    }
    // The loop ends in the dark theme, so light is restored before the dialog pictures.
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    root->resize(1280, 800);
    // Only the live test is denied here; the stored permission still says allowed, and the access
    // dialog is expected all the same.
    channels.set("testMicrophone", QStringLiteral("denied"));
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        auto started = quickAction();
        ASSERT_TRUE(waitUntil([&] { return modalButton("recorder.access.cancel") != nullptr; }, 20000));
        settle();
        shot(QStringLiteral("recorder-access-") + QString::fromLatin1(tag));
        // Closing the dialog and waiting for the end matters: a start made while another is open
        // does nothing, so the next language would get no dialog of its own.
        modalButton("recorder.access.cancel")->click();
        ASSERT_TRUE(waitUntil([&] { return started.done(); }));
    }
}

} // namespace
} // namespace velquin
