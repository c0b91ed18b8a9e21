// The voice-recognition page against the stand-in service: the consent
// gates of switching on and saving, switching off that deletes the sample
// before the profile change, and an upload of the recorded clip.
#include "features/settings/security_test_support.h"

#include "core/media/voice_recorder.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/widgets/app_list_tile.h"
#include "features/auth/auth_action_button.h"
#include "features/consents/consent_screens.h"
#include "features/settings/settings_screen.h"
#include "features/settings/voice_clip_session.h"
#include "features/settings/voice_clip_test_support.h"
#include "features/settings/voice_recognition_settings_screen.h"
#include "tools/testing/settings_stand_in.h"

#include <QFile>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

// The consent entry that profileIs() puts into the profile when the user is to count as having
// agreed.
const Json kBiometric = {{"biometric", {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T12:00:00Z"}}}};

// Opens the real page against a scripted service. The tests set the profile on the service side,
// act on the page and then compare the recorded non-GET requests in order.
class VoiceRecognitionSettingsTest : public testing::SecurityScreenTest {
protected:
    velquin::testing::ScopedAppDataHome dataHome;
    testing::SettingsStandIn settings;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/voice-recognition/sample", ScriptedResponse::json(200, {{"url", ""}}));
        service.onHandler("DELETE", "/api/v1/me/voice-recognition/sample", [this](const RecordedRequest&) {
            std::lock_guard lock(settings.mutex);
            settings.profile["custom_voice_recognition"] = false;
            return ScriptedResponse::json(200, {{"ok", true}});
        });
        service.onHandler("POST", "/api/v1/me/voice-recognition/upload", [this](const RecordedRequest&) {
            std::lock_guard lock(settings.mutex);
            settings.profile["custom_voice_recognition"] = true;
            return ScriptedResponse::json(200, {{"ok", true}});
        });
        registerConsentScreens();
        registerSettingsScreens();
        // Each recorder made here has its default flags: it starts without an input device and
        // writes a short WAV on stop.
        setVoiceRecorderFactory([] { return std::make_unique<testing::ClipFileRecorder>(); });
    }
    // The factory is global, so it is cleared to keep this recorder out of other tests.
    void TearDown() override {
        setVoiceRecorderFactory({});
        SecurityScreenTest::TearDown();
    }
    // Changes only what the service will answer. A profile that the container has already read
    // stays as it was until the provider is invalidated.
    void profileIs(bool on, bool held, bool consent) {
        std::lock_guard lock(settings.mutex);
        settings.profile["voice_recognition_enabled"] = on;
        settings.profile["custom_voice_recognition"] = held;
        settings.profile["consents"] = consent ? kBiometric : Json::object();
    }
    // Pushes the page on top of the settings page and returns it, or null if it does not appear.
    // The switch is built only from a loaded profile, so waiting for it means the controls can be
    // used.
    VoiceRecognitionSettingsScreen* openPage() {
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/voice-recognition"));
        auto* page = waitFor<VoiceRecognitionSettingsScreen>();
        if (page) {
            waitUntil([&] {
                return page->control<AppListTile>(QStringLiteral("voiceRecognition.switch")) != nullptr;
            });
        }
        return page;
    }
    // Leaves out GET requests, since the page's own reads of profile and sample would blur the
    // order of the writes.
    std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const RecordedRequest& r : service.requests()) {
            if (r.method != "GET") {
                out.push_back(r.method + " " + r.path);
            }
        }
        return out;
    }
};

TEST_F(VoiceRecognitionSettingsTest, SwitchingOnWithoutConsentRecordsNothing) {
    profileIs(false, false, false);
    VoiceRecognitionSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->control<QWidget>(QStringLiteral("voiceRecognition.record")), nullptr)
        << "off: the switch only";
    service.clearRequests();
    // Calls the row's callback directly instead of clicking, which still runs changeSwitch() with
    // its consent gate.
    page->control<AppListTile>(QStringLiteral("voiceRecognition.switch"))->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/legal/biometric-consent"); }));
    // Leaving the consent page without accepting counts as a refusal.
    router.pop();
    ASSERT_TRUE(
        waitUntil([&] { return router.currentPath() == QLatin1String("/settings/voice-recognition"); }));
    // Gives the resumed coroutine a chance to run, so that a wrongly sent write would be recorded
    // before the check.
    QApplication::processEvents();
    EXPECT_TRUE(writes().empty());
}

// Both cases expect the same two writes in the same order; only the confirmation differs. The
// delete is sent even when the profile holds no sample.
TEST_F(VoiceRecognitionSettingsTest, TurningOffWithASampleConfirmsThenDeletesBeforeTheProfile) {
    const struct {
        const char* name;
        bool held;
    } cases[] = {{"with a sample", true}, {"without one", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profileIs(true, c.held, true);
        // The cases share one container, so the second would otherwise start from the profile read
        // during the first.
        container->invalidate(profileProvider);
        ASSERT_TRUE(waitUntil([&] {
            const auto p = container->read(profileProvider);
            // A provider being read again may still show its old value, so the loading state must
            // be over as well as the fields matching.
            return p.value && !p.isLoading() && p.value->voiceRecognitionEnabled &&
                   p.value->customVoiceRecognition == c.held;
        }));
        VoiceRecognitionSettingsScreen* page = openPage();
        ASSERT_NE(page, nullptr);
        service.clearRequests();
        page->control<AppListTile>(QStringLiteral("voiceRecognition.switch"))
            ->params()
            .onSwitchChanged(false);
        if (c.held) {
            ASSERT_TRUE(answerDialog(true));
        } else {
            QApplication::processEvents();
            EXPECT_EQ(modal(), nullptr) << "nothing to ask without a sample";
        }
        // Waiting for busy to drop as well lets the first case finish its call before the next one
        // changes the profile.
        ASSERT_TRUE(waitUntil([&] { return writes().size() == 2 && !page->busy(); }));
        EXPECT_EQ(writes(), (std::vector<std::string>{"DELETE /api/v1/me/voice-recognition/sample",
                                                      "POST /api/v1/me/profile"}));
        EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").front().json(),
                  (Json{{"voice_recognition_enabled", false}}));
    }
}

// The consent is already in the profile, so the save goes straight to the upload without opening
// the consent page.
TEST_F(VoiceRecognitionSettingsTest, ARecordedSampleIsUploadedAfterTheConsent) {
    profileIs(true, false, true);
    VoiceRecognitionSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    page->startRecording();
    // Starting runs as a task with a microphone check first, so a stop sent at once could come
    // before the recording exists.
    ASSERT_TRUE(waitUntil([&] { return page->session()->recording(); }));
    page->stopRecording();
    // The save button is built only when the session has a clip, so its presence shows that the
    // stop has finished.
    ASSERT_TRUE(
        waitUntil([&] { return page->control<AuthActionButton>(QStringLiteral("voiceRecognition.save")); }));
    service.clearRequests();
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voiceRecognition.save")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 2 && !page->busy(); }));
    EXPECT_EQ(writes(), (std::vector<std::string>{"POST /api/v1/me/voice-recognition/upload",
                                                  "POST /api/v1/me/profile"}));
    const RecordedRequest upload = service.requests("POST", "/api/v1/me/voice-recognition/upload").front();
    EXPECT_NE(upload.body.find("\"name\":\"file\""), std::string::npos) << upload.body.substr(0, 300);
    // RIFF opens the bytes that ClipFileRecorder writes on stop, so finding it shows that the
    // file's content was sent and not just its name.
    EXPECT_NE(upload.body.find("RIFF"), std::string::npos);
    EXPECT_FALSE(page->session()->clip().has_value());
}

} // namespace
} // namespace velquin
