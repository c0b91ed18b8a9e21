// The onboarding voice pages against the stand-in service: closing writes
// nothing, a skip that fails still leaves, a saved voice sample or greeting
// writes its flags in one profile update, and a generated greeting does too.
#include "features/settings/security_test_support.h"

#include "core/media/voice_recorder.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "features/auth/auth_action_button.h"
#include "features/consents/consent_screens.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/first_run_outcome_screen.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "features/onboarding/voice_recognition_onboarding_screen.h"
#include "features/onboarding/voicemail_onboarding_screen.h"
#include "features/onboarding/widgets/voice_clip_recorder.h"
#include "features/settings/greeting_generation_action.h"
#include "features/settings/settings_screen.h"
#include "features/settings/voice_clip_session.h"
#include "features/settings/voice_clip_test_support.h"
#include "tools/testing/settings_stand_in.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

class VoiceOnboardingTest : public testing::SecurityScreenTest {
protected:
    // Runs once, before the first test. The function-local static is built on that first call and
    // lives until the program ends, so the folder outlasts each test here instead of changing
    // between them.
    static void SetUpTestSuite() {
        // The greeting journal keeps the folder it first opened.
        static velquin::testing::ScopedAppDataHome home;
        Q_UNUSED(home);
    }
    testing::SettingsStandIn settings;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        {
            std::lock_guard lock(settings.mutex);
            // The voice recognition page asks for biometric consent before it records. No test
            // here answers such a question, so the consent is already in the profile.
            settings.profile["consents"] = {
                {"biometric", {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T12:00:00Z"}}}};
        }
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("POST", "/api/v1/me/voice-recognition/upload",
                   ScriptedResponse::json(200, {{"ok", true}}));
        service.on("POST", "/api/v1/me/voicemail/upload", ScriptedResponse::json(200, {{"ok", true}}));
        // A handler instead of a fixed answer, because the reply repeats the Idempotency-Key of
        // the request it belongs to. A request without that header gets an empty value back.
        service.onHandler("POST", "/api/v1/me/voicemail/generate", [](const RecordedRequest& r) {
            ScriptedResponse answer = ScriptedResponse::json(
                200, {{"status", "generated"}, {"url", "https://cdn.example.test/g.mp3"}});
            answer.headers.push_back({"Idempotency-Key", r.header("idempotency-key").value_or("")});
            return answer;
        });
        registerConsentScreens();
        registerSettingsScreens();
        registerFirstRunScreens();
        // Recordings come from a clip file recorder, so the tests need no microphone.
        setVoiceRecorderFactory([] { return std::make_unique<testing::ClipFileRecorder>(); });
    }
    void TearDown() override {
        // The factory is set outside the fixture and would outlive the test, so it is emptied
        // again here.
        setVoiceRecorderFactory({});
        SecurityScreenTest::TearDown();
    }
    // Goes to the settings page first and then pushes the route, so the page under test has
    // something to return to. With go() alone, leaving would end at "/actions" instead of
    // "/settings". Callers check the result for null before using it.
    template <typename S> S* openOver(const QString& route) {
        router.go(QStringLiteral("/settings"));
        router.push(route);
        return waitFor<S>();
    }
    // Returns the parsed body of each profile POST the service has recorded. Comparing the whole
    // list checks both the content and the number of writes: two flags sent in two requests would
    // give two entries and fail against one expected entry.
    std::vector<Json> profileWrites() {
        std::vector<Json> out;
        for (const auto& r : service.requests("POST", "/api/v1/me/profile")) {
            out.push_back(r.json());
        }
        return out;
    }
    // Presses once to start and once to stop, waiting after each press because both run as tasks.
    // The clip must exist before saveClip(), which ignores a call without one. Saving is only
    // started here, so the caller waits for its result. A failed ASSERT leaves this helper but not
    // the calling test.
    void recordAndSave(VoiceClipRecorder* recorder) {
        recorder->pressRecord();
        ASSERT_TRUE(waitUntil([&] { return recorder->session()->recording(); }));
        recorder->pressRecord();
        ASSERT_TRUE(waitUntil([&] { return recorder->session()->clip().has_value(); }));
        recorder->saveClip();
    }
};

TEST_F(VoiceOnboardingTest, ClosingEitherPageWritesNothing) {
    for (const QString& route :
         {QStringLiteral("/onboarding/voice-recognition"), QStringLiteral("/onboarding/voicemail")}) {
        SCOPED_TRACE(route.toStdString());
        // The two screen types have no common type for the conditional operator, so one branch is
        // cast to QWidget* and the other converts to it.
        QWidget* page = route.endsWith(QLatin1String("voicemail"))
                            ? static_cast<QWidget*>(openOver<VoicemailOnboardingScreen>(route))
                            : openOver<VoiceRecognitionOnboardingScreen>(route);
        ASSERT_NE(page, nullptr);
        // Cleared after the page has opened, so that only requests caused by closing are counted.
        service.clearRequests();
        auto* close =
            page->findChild<QPushButton*>(route.endsWith(QLatin1String("voicemail"))
                                              ? QStringLiteral("onboarding.voicemail.close")
                                              : QStringLiteral("onboarding.voice_recognition.close"));
        click(close);
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
        EXPECT_TRUE(profileWrites().empty());
    }
}

// The page is opened with go() and has no page below it, which makes leave() use its fallback. The
// 500 makes the profile write throw in runSkip(), which logs it and leaves anyway.
TEST_F(VoiceOnboardingTest, AFailedSkipStillLeaves) {
    router.go(QStringLiteral("/onboarding/voice-recognition"));
    auto* page = waitFor<VoiceRecognitionOnboardingScreen>();
    ASSERT_NE(page, nullptr);
    settings.profileWriteStatus = 500;
    page->skip();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/actions"); }))
        << "nothing to go back to: the actions page";
    // The failed attempt was still sent, exactly once, and carries only the completed flag: a skip
    // does not touch voice_recognition_enabled.
    EXPECT_EQ(profileWrites(), (std::vector<Json>{{{"voice_recognition_onboarding_completed", true}}}));
}

// Follows the whole save path: consent, recording, upload, profile update and return. The expected
// list holds one object with two keys, so both flags must arrive in the same request.
TEST_F(VoiceOnboardingTest, ASavedSampleSwitchesTheFeatureOnInOneWrite) {
    auto* page = openOver<VoiceRecognitionOnboardingScreen>(QStringLiteral("/onboarding/voice-recognition"));
    ASSERT_NE(page, nullptr);
    service.clearRequests();
    recordAndSave(page->recorder());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/voice-recognition/upload"), 1);
    EXPECT_EQ(profileWrites(), (std::vector<Json>{{{"voice_recognition_enabled", true},
                                                   {"voice_recognition_onboarding_completed", true}}}));
}

// Leaves the page first with a recording and then, on a newly opened page, with a generated
// greeting. Both must send the same single update.
TEST_F(VoiceOnboardingTest, BothWaysOutOfTheVoicemailPageWriteBothFlagsInOneUpdate) {
    const Json both = {{"voicemail_enabled", true}, {"voicemail_onboarding_completed", true}};
    auto* page = openOver<VoicemailOnboardingScreen>(QStringLiteral("/onboarding/voicemail"));
    ASSERT_NE(page, nullptr);
    service.clearRequests();
    recordAndSave(page->recorder());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/voicemail/upload"), 1);
    EXPECT_EQ(profileWrites(), std::vector<Json>{both});

    page = openOver<VoicemailOnboardingScreen>(QStringLiteral("/onboarding/voicemail"));
    ASSERT_NE(page, nullptr);
    // Generation starts only after the action has finished loading. The requests are cleared after
    // that, so the first half's upload and update do not count in the second.
    ASSERT_TRUE(waitUntil([&] { return !page->greetingAction()->loading(); }));
    service.clearRequests();
    page->greetingAction()->generate(false);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/voicemail/generate"), 1);
    EXPECT_EQ(profileWrites(), std::vector<Json>{both});
}

// Known as the page opens: above the intro. Loaded later: below it, so
// nothing the user reads moves down.
TEST_F(VoiceOnboardingTest, TheUnavailabilityNoticeGoesAboveTheIntroOnlyWhenKnownAtOpening) {
    // Voicemail and greeting are both unavailable, so one answer drives the notice and the missing
    // generate button.
    ScriptedResponse wallet =
        ScriptedResponse::json(200, {{"service_availability", {{"voicemail", false}, {"greeting", false}}}});
    // Late first: nothing has read the wallet in this container yet.
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "known" : "late");
        // In the late pass the wallet answer is held back until releaseStalled(), so build() finds
        // no value. In the known pass it is answered at once.
        wallet.stall = !known;
        service.on("GET", "/api/v1/me/billing/wallet", wallet);
        if (known) {
            // The first pass left a wallet value in the container. It is dropped and read anew,
            // and the page opens only once data is there, since build() looks at it a single time.
            container->invalidate(walletServiceAvailabilityProvider);
            ASSERT_TRUE(
                waitUntil([&] { return container->read(walletServiceAvailabilityProvider).hasData(); }));
        }
        auto* page = openOver<VoicemailOnboardingScreen>(QStringLiteral("/onboarding/voicemail"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->availabilityLate(), !known);
        auto* notice = page->findChild<jobs::PrepaidNotice*>();
        auto* intro = page->findChild<OnboardingIntro*>();
        ASSERT_TRUE(notice && intro);
        if (!known) {
            EXPECT_FALSE(notice->isVisibleTo(page)) << "nothing known yet";
            service.releaseStalled();
        }
        // Positions are compared only after the notice is visible, because a hidden widget takes
        // no place in the layout.
        ASSERT_TRUE(waitUntil([&] { return notice->isVisibleTo(page); }));
        ASSERT_TRUE(waitUntil([&] { return !page->greetingAction()->loading(); }));
        // Both positions are mapped to the page so they can be compared. With the notice at 80 and
        // the intro at 140 the comparison is true, which is right for the known pass; the late
        // pass expects false.
        EXPECT_EQ(notice->mapTo(page, QPoint()).y() < intro->mapTo(page, QPoint()).y(), known);
        EXPECT_EQ(page->greetingAction()->button(QStringLiteral("generate")), nullptr);
        EXPECT_TRUE(
            page->recorder()->findChild<QPushButton*>(QStringLiteral("voiceClip.record"))->isEnabled())
            << "recording still works";
        // Leaves the page so that the next pass builds a new one and decides the notice's place
        // again.
        router.go(QStringLiteral("/settings"));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    }
}

// Holds the upload open to press Escape in the middle of a save, then presses it on an idle voice
// recognition page.
TEST_F(VoiceOnboardingTest, EscapeLeavesWithoutWritingExceptWhileSaving) {
    auto* page = openOver<VoicemailOnboardingScreen>(QStringLiteral("/onboarding/voicemail"));
    ASSERT_NE(page, nullptr);
    service.clearRequests();
    ScriptedResponse held = ScriptedResponse::json(200, {{"ok", true}});
    held.stall = true;
    service.on("POST", "/api/v1/me/voicemail/upload", held);
    recordAndSave(page->recorder());
    ASSERT_TRUE(waitUntil([&] { return page->recorder()->saving(); }));
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    // Gives a queued navigation the chance to run, so that a page leaving by mistake would be
    // noticed by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/onboarding/voicemail")) << "a save is running";
    // The upload must have reached the service before the release, or there would be no held
    // answer to let go.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/voicemail/upload") == 1; }));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));

    auto* recognition =
        openOver<VoiceRecognitionOnboardingScreen>(QStringLiteral("/onboarding/voice-recognition"));
    ASSERT_NE(recognition, nullptr);
    // Removes the profile update written by the voicemail save above, which would otherwise fail
    // the last check.
    service.clearRequests();
    recognition->setFocus();
    QTest::keyClick(recognition, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    EXPECT_TRUE(profileWrites().empty());
}

} // namespace
} // namespace velquin
