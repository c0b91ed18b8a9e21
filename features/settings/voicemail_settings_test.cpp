// The voicemail page against the stand-in service: the switch, the default
// greeting's lookup and recovery, the paid greeting through its journal
// (one charge per key, a lost answer retried under the same key), and a
// recorded greeting stopped at the limit and uploaded.
#include "features/settings/security_test_support.h"

#include "core/media/voice_recorder.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/widgets/app_list_tile.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/settings/greeting_generation_action.h"
#include "features/settings/greeting_request_store.h"
#include "features/settings/settings_screen.h"
#include "features/settings/voice_clip_session.h"
#include "features/settings/voice_clip_test_support.h"
#include "features/settings/voicemail_settings_screen.h"
#include "tools/testing/settings_stand_in.h"
#include "tools/testing/themed_window.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <map>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// The rest of a path after this prefix is the request id.
const std::string kRequests = "/api/v1/me/voicemail/requests/";

// Writes a short WAV where it is told, as the real recorder would.

class VoicemailSettingsTest : public testing::SecurityScreenTest {
protected:
    // The process's one greeting journal keeps the folder it first opened:
    // one folder for the whole suite, kept until the process ends.
    static void SetUpTestSuite() {
        static velquin::testing::ScopedAppDataHome home;
        Q_UNUSED(home);
    }
    // Holds the profile that the page reads, under a mutex of its own.
    testing::SettingsStandIn settings;
    // Guards charges, generateStatus and defaultState, which the service handlers share with the
    // test body.
    std::mutex mutex;
    std::map<std::string, int> charges; // by idempotency key
    // With anything but 200, the generate handler answers with that status and records no charge.
    int generateStatus = 200;
    std::string defaultState = ""; // empty: 404
    // Filled by the test recorder, which is given a pointer to this list.
    std::vector<QString> recordedPaths;
    // Copied into a recorder at the moment the factory makes it, so a test sets it before opening
    // the page.
    bool failRecorderStart = false;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        {
            std::lock_guard lock(settings.mutex);
            // Every test starts with voicemail on and no greeting, so the page shows the recorder
            // and the default greeting's status line.
            settings.profile["voicemail_enabled"] = true;
            settings.profile["custom_voicemail"] = false;
            settings.profile["voicemail_greeting_url"] = "";
        }
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.onHandler("POST", "/api/v1/me/voicemail/generate", [this](const RecordedRequest& r) {
            const std::string key = r.header("idempotency-key").value_or("");
            std::lock_guard lock(mutex);
            // Returns before the charge is recorded, so a failed attempt leaves no entry behind.
            if (generateStatus != 200) {
                return ScriptedResponse::json(generateStatus, {{"error", "later"}});
            }
            // Assigned, not added up: sending one key twice still leaves one entry, and the number
            // of entries is the number of different keys charged.
            charges[key] = 1; // charged once per key
            {
                // Taken while the fixture's own mutex is held. Code that needs both must take them
                // in this order, or two threads could wait for each other.
                std::lock_guard profileLock(settings.mutex);
                settings.profile["voicemail_greeting_url"] = "https://cdn.example.test/g.mp3";
            }
            ScriptedResponse answer = ScriptedResponse::json(
                200, {{"status", "generated"}, {"url", "https://cdn.example.test/g.mp3"}});
            answer.headers.push_back({"Idempotency-Key", key});
            return answer;
        });
        service.onHandler("POST", "/api/v1/me/voicemail/upload", [this](const RecordedRequest&) {
            // Turns the profile into one with a custom greeting, so the page's next read shows a
            // current greeting player.
            std::lock_guard lock(settings.mutex);
            settings.profile["custom_voicemail"] = true;
            settings.profile["voicemail_greeting_url"] = "https://cdn.example.test/mine.mp3";
            return ScriptedResponse::json(200, {{"ok", true}});
        });
        service.onHandler("POST", "/api/v1/me/voicemail/default/recover", [](const RecordedRequest& r) {
            ScriptedResponse answer = ScriptedResponse::json(200, {{"status", "completed"}});
            answer.headers.push_back({"Idempotency-Key", r.header("idempotency-key").value_or("")});
            return answer;
        });
        // Request lookups are served here because the id is part of the path. For
        // "voicemail-default-v1" with defaultState set to "output_saved" the answer is 200 with
        // that state. Other ids, and the default one while no state is set, get a 404.
        service.onUnmatched([this](const RecordedRequest& r) {
            if (r.method == "GET" && r.path.starts_with(kRequests)) {
                const std::string id = r.path.substr(kRequests.size());
                std::lock_guard lock(mutex);
                if (id == "voicemail-default-v1" && !defaultState.empty()) {
                    return ScriptedResponse::json(200, {{"request_id", id}, {"state", defaultState}});
                }
                return ScriptedResponse::json(404, {{"code", "greeting_request_not_found"}});
            }
            return ScriptedResponse::json(404, {{"error", "no route"}});
        });
        registerSettingsScreens();
        // The recorder reports its file paths to this fixture and takes the failure flag as it
        // stands when it is made.
        setVoiceRecorderFactory([this]() -> std::unique_ptr<VoiceRecorder> {
            auto recorder = std::make_unique<testing::ClipFileRecorder>();
            recorder->paths = &recordedPaths;
            recorder->failStart = failRecorderStart;
            return recorder;
        });
    }
    void TearDown() override {
        // The factory captured this fixture, so it is cleared before the fixture goes away.
        setVoiceRecorderFactory({});
        SecurityScreenTest::TearDown();
    }
    // Opens the page on top of the settings page at the given width. It waits until the switch
    // exists, which needs a loaded profile, and until the greeting action has finished loading, so
    // a test can use either at once.
    VoicemailSettingsScreen* openPage(int width = 1000) {
        window.resize(width, 760);
        view->setGeometry(window.rect());
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/voicemail"));
        auto* page = waitFor<VoicemailSettingsScreen>();
        if (page) {
            waitUntil([&] {
                return page->control<AppListTile>(QStringLiteral("voicemail.switch")) != nullptr &&
                       page->greetingAction() && !page->greetingAction()->loading();
            });
        }
        return page;
    }
    // Counts the different keys charged, not the requests sent.
    int totalCharges() {
        std::lock_guard lock(mutex);
        return int(charges.size());
    }
};

TEST_F(VoicemailSettingsTest, TheSwitchWritesOneFlagAndOffHidesTheRecorder) {
    // The two passes cover both directions, because the profile lives on between them. The first
    // opens with voicemail on and writes false, and the second opens with it off and writes true.
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        VoicemailSettingsScreen* page = openPage(width);
        ASSERT_NE(page, nullptr);
        const bool on =
            page->control<AppListTile>(QStringLiteral("voicemail.switch"))->params().switchValue.value();
        EXPECT_EQ(page->control<QWidget>(QStringLiteral("voicemail.record")) != nullptr, on);
        EXPECT_NE(page->control<QWidget>(QStringLiteral("voicemail.defaultStatus")), nullptr)
            << "no greeting yet";
        // Cleared in each pass, so the count of one below refers to this pass alone.
        service.clearRequests();
        // Calls the row's callback directly with the opposite value, as a tap on the switch would.
        page->control<AppListTile>(QStringLiteral("voicemail.switch"))->params().onSwitchChanged(!on);
        ASSERT_TRUE(
            waitUntil([&] { return service.count("POST", "/api/v1/me/profile") == 1 && !page->busy(); }));
        EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").front().json(),
                  (Json{{"voicemail_enabled", !on}}));
        ASSERT_TRUE(waitUntil([&] {
            // Looked up again on each try, since a redraw replaces the row and an earlier pointer
            // would belong to the old body.
            auto* row = page->control<AppListTile>(QStringLiteral("voicemail.switch"));
            return row && row->params().switchValue == !on;
        }));
        EXPECT_EQ(page->control<QWidget>(QStringLiteral("voicemail.record")) != nullptr, !on);
        EXPECT_NE(page->greetingAction(), nullptr) << "the restore action stays either way";
    }
}

TEST_F(VoicemailSettingsTest, TheDefaultGreetingIsLookedUpThenRecoveredUnderItsFixedKey) {
    VoicemailSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->defaultState().has_value()) << "not looked up on open";
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voicemail.defaultCheck")),
                      Qt::LeftButton);
    // No state has been set in the service, so the lookup gets a 404, which the page turns into
    // "not_found". The recovery button must not be offered for it.
    ASSERT_TRUE(waitUntil([&] { return page->defaultState() == QStringLiteral("not_found"); }));
    EXPECT_EQ(page->control<AuthActionButton>(QStringLiteral("voicemail.defaultRecover")), nullptr);
    {
        std::lock_guard lock(mutex);
        // From here on the same lookup answers 200 with a saved output, which is the one state
        // that offers recovery.
        defaultState = "output_saved";
    }
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voicemail.defaultCheck")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return page->control<AuthActionButton>(QStringLiteral("voicemail.defaultRecover")); }));
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voicemail.defaultRecover")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->defaultState() == QStringLiteral("recovered"); }));
    const auto recovers = service.requests("POST", "/api/v1/me/voicemail/default/recover");
    ASSERT_EQ(recovers.size(), 1u);
    // The recovery carries the same fixed id that the lookup uses.
    EXPECT_EQ(recovers.front().header("idempotency-key"), std::optional<std::string>("voicemail-default-v1"));
}

// Follows one key through a failure and a retry. The first send gets 503 and charges nothing, the
// second gets 200 and records the key, so two sends leave one charge. A third send, made after the
// first request is finished, must use another key.
TEST_F(VoicemailSettingsTest, APaidGreetingIsChargedOncePerKeyAcrossALostAnswer) {
    VoicemailSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    GreetingGenerationAction* action = page->greetingAction();
    ASSERT_NE(action->button(QStringLiteral("generate")), nullptr);
    {
        std::lock_guard lock(mutex);
        generateStatus = 503; // the answer is lost
    }
    action->generate(false);
    ASSERT_TRUE(waitUntil([&] { return !action->running() && action->pending().has_value(); }))
        << action->running() << " " << action->errorLine().toStdString() << " "
        << service.count("POST", "/api/v1/me/voicemail/generate");
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr)
        << "no second paid request while one is open";
    ASSERT_NE(action->button(QStringLiteral("retry")), nullptr);
    EXPECT_FALSE(action->errorLine().isEmpty());
    // Read now, because the pending request is gone once the retry succeeds.
    const QString key = action->pending()->requestId();

    {
        std::lock_guard lock(mutex);
        generateStatus = 200;
    }
    // Passing true retries the open request, where false starts a new one.
    action->generate(true);
    ASSERT_TRUE(waitUntil([&] { return !action->running() && !action->pending().has_value(); }));
    const auto sends = service.requests("POST", "/api/v1/me/voicemail/generate");
    ASSERT_EQ(sends.size(), 2u);
    for (const auto& r : sends) {
        EXPECT_EQ(r.header("idempotency-key"), std::optional(key.toStdString()));
        EXPECT_EQ(r.body, "{}");
    }
    EXPECT_EQ(totalCharges(), 1);
    // The journal entry must be gone as well. If it stayed, the finished request would still look
    // open.
    EXPECT_FALSE(
        run(sharedGreetingRequestStore(QString::fromStdString(service.apiBase()))->read(QStringLiteral("u1")))
            .has_value())
        << "acknowledged";
    // Finishing invalidates the profile, and the generate handler has put a greeting url into it,
    // so the status line gives way to the player.
    ASSERT_TRUE(waitUntil([&] {
        return page->control<QWidget>(QStringLiteral("voicemail.current")) != nullptr;
    })) << "the profile read again shows the new greeting";

    action = page->greetingAction();
    ASSERT_NE(action->button(QStringLiteral("generate")), nullptr);
    action->generate(false);
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("POST", "/api/v1/me/voicemail/generate") == 3 && !action->running(); }));
    EXPECT_NE(service.requests("POST", "/api/v1/me/voicemail/generate").back().header("idempotency-key"),
              std::optional(key.toStdString()))
        << "a new request after the acknowledgement";
}

TEST_F(VoicemailSettingsTest, ARecordingStopsAtTheLimitAndUploadsFromAPrivateFolder) {
    clock.setAutoAdvance(true, 1000);
    VoicemailSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    page->startRecording();
    ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
    ASSERT_EQ(recordedPaths.size(), 1u);
    const QFileInfo folder(QFileInfo(recordedPaths[0]).absolutePath());
    // All the masked bits must be clear on the folder that holds the clip, not only on the clip
    // itself.
    EXPECT_EQ(folder.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions())
        << "no one else reads a voice clip";
    EXPECT_TRUE(
        recordedPaths[0].startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)))
        << "the user's own data folder, not the shared temporary one";

    // The test never calls stopRecording(). Moving the clock by the session's limit must end the
    // recording, keep the clip and show the notice.
    clock.advance(VoiceClipSession::kLimitMs);
    ASSERT_TRUE(waitUntil([&] { return !page->recording() && page->recordedFile().has_value(); }));
    EXPECT_TRUE(
        testing::shownNoticeMessages().contains(QStringLiteral("Recording stopped at the 15-second limit")));
    // No greeting is stored yet and a clip is waiting, and either one keeps this player off the
    // page.
    EXPECT_EQ(page->control<QWidget>(QStringLiteral("voicemail.current")), nullptr);
    ASSERT_NE(page->control<AuthActionButton>(QStringLiteral("voicemail.save")), nullptr);
    service.clearRequests();
    QTest::mouseClick(page->control<AuthActionButton>(QStringLiteral("voicemail.save")), Qt::LeftButton);
    // Waiting for busy() to end as well makes sure that the page has handled the answer, not just
    // sent the request.
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("POST", "/api/v1/me/voicemail/upload") == 1 && !page->busy(); }));
    const RecordedRequest upload = service.requests("POST", "/api/v1/me/voicemail/upload").front();
    // The clip must travel as a form part named "file". RIFF is the mark at the start of a WAV
    // file, so finding it shows that the audio itself was sent.
    EXPECT_NE(upload.body.find("\"name\":\"file\""), std::string::npos) << upload.body.substr(0, 300);
    EXPECT_NE(upload.body.find("RIFF"), std::string::npos);
    // A successful save drops the clip, which frees the page to show the stored greeting.
    EXPECT_FALSE(page->recordedFile().has_value());
    EXPECT_TRUE(
        waitUntil([&] { return page->control<QWidget>(QStringLiteral("voicemail.current")) != nullptr; }));
}

TEST_F(VoicemailSettingsTest, AMissingInputFailsTheStartWithItsMessage) {
    // Set before the page opens, so whichever recorder the factory makes for it will fail to
    // start.
    failRecorderStart = true;
    VoicemailSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    page->startRecording();
    EXPECT_TRUE(waitUntil([&] {
        return testing::shownNoticeMessages().contains(
            QStringLiteral("Couldn’t start recording. Try again."));
    }));
    // A failed start must leave nothing behind: no running recording and no clip to save.
    EXPECT_FALSE(page->recording());
    EXPECT_FALSE(page->recordedFile().has_value());
}

TEST_F(VoicemailSettingsTest, UnavailableServicesShowTheirNoticesAndLeaveRecordingUsable) {
    // Marks both services unavailable in the wallet answer, before the page is opened.
    service.on(
        "GET", "/api/v1/me/billing/wallet",
        ScriptedResponse::json(200, {{"service_availability", {{"voicemail", false}, {"greeting", false}}}}));
    VoicemailSettingsScreen* page = openPage(390);
    ASSERT_NE(page, nullptr);
    // Looks for a notice that isn't hidden within the page, since a hidden one would prove
    // nothing.
    auto notice = [&] {
        for (auto* n : page->findChildren<jobs::PrepaidNotice*>()) {
            if (n->isVisibleTo(page)) {
                return n;
            }
        }
        return static_cast<jobs::PrepaidNotice*>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return notice() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !page->greetingAction()->loading(); }));
    GreetingGenerationAction* action = page->greetingAction();
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr) << "no paid greeting while unavailable";
    EXPECT_NE(action->findChild<QWidget*>(QStringLiteral("greeting.unavailable")), nullptr);
    // Calling the action directly goes past the absent button, and even so no paid request may be
    // sent.
    action->generate(false);
    EXPECT_EQ(service.count("POST", "/api/v1/me/voicemail/generate"), 0);

    // The controls below the notice stay usable.
    EXPECT_TRUE(page->control<AppListTile>(QStringLiteral("voicemail.switch"))->params().enabled);
    // Recording needs neither service, so it must start as usual.
    page->startRecording();
    ASSERT_TRUE(waitUntil([&] { return page->recording(); }));
}

} // namespace
} // namespace velquin
