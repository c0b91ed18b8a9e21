// The recording page against the stand-in service: the gates of switching
// on as a table (readiness, the setup dialog, the consent), what a save
// sends and keeps, and the switches held while it runs.
#include "features/settings/security_test_support.h"

#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/recovery_views.h"
#include "features/consents/consent_screens.h"
#include "features/settings/recording_settings_screen.h"
#include "features/settings/settings_screen.h"
#include "tools/testing/settings_stand_in.h"

#include <atomic>

namespace velquin {
namespace {

using testing::waitUntil;

// The inbound key stands for both in most checks; the two rows are built by the same code.
const QString kIn = RecordingSettingsScreen::kInboundKey;

// Builds a readiness answer in which every service is available and only the eligibility of
// "recording" depends on the argument. With false, "sms" is still eligible and "recording" is not,
// which is enough for the page to offer the setup.
Json readyAnswer(bool recordingEligible) {
    Json eligibility = Json::object();
    Json availability = Json::object();
    for (const char* service : {"receptionist", "ai_live", "recording", "job_call", "pstn_outbound", "sms",
                                "ai_text", "number_provision"}) {
        // Converted to std::string so that the text is compared and not the pointers.
        eligibility[service] = {{"eligible", std::string(service) != "recording" || recordingEligible}};
        availability[service] = true;
    }
    return Json{{"user_id", "u1"},
                {"available_credits", 10},
                {"reserved_credits", 0},
                {"did_capacity", 1},
                {"numbers", Json::array({{{"phone", "+15550100"},
                                          {"label", "Main"},
                                          {"purchased", true},
                                          {"caller_ready", true},
                                          {"did_ready", true}}})},
                {"service_eligibility", eligibility},
                {"service_availability", availability}};
}

// Serves a profile and a readiness answer that a test can change while the service runs. The
// request handler reads the body and status under readinessMutex and the time from an atomic, so
// the test may alter them between requests.
class RecordingSettingsTest : public testing::SecurityScreenTest {
protected:
    testing::SettingsStandIn settings;
    std::mutex readinessMutex;
    Json readiness = readyAnswer(true);
    int readinessStatus = 200;
    std::atomic<qint64> nowMs{0};

    void SetUp() override {
        // The base fixture goes first; the routes and screens below are added to what it prepares.
        SecurityScreenTest::SetUp();
        settings.install(service);
        service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
        service.onHandler("GET", "/api/v1/me/workflows/readiness", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(readinessMutex);
            if (readinessStatus != 200) {
                return fake::ScriptedResponse::json(readinessStatus, {{"error", "down"}});
            }
            Json body = readiness;
            // Stamped at each request from nowMs, so the answer's age follows the time the test
            // has set.
            body["checked_at"] =
                QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC).toString(Qt::ISODate).toStdString();
            return fake::ScriptedResponse::json(200, body);
        });
        registerConsentScreens();
        registerSettingsScreens();
    }
    // Changes body and status under one lock, so a request never meets the new answer with the old
    // status.
    void serveReadiness(Json answer, int status) {
        std::lock_guard lock(readinessMutex);
        readiness = std::move(answer);
        readinessStatus = status;
    }
    // Replaces the whole consents object in the served profile. A profile already read is not
    // affected, so the caller has to invalidate profileProvider.
    void acceptConsent(bool accepted) {
        std::lock_guard lock(settings.mutex);
        settings.profile["consents"] =
            accepted ? Json{{"recording_responsibility",
                             {{"version", "2025-01-01"}, {"accepted_at", "2026-01-01T10:00:00Z"}}}}
                     : Json::object();
    }
    // Opens the settings page first, so the recording page has one beneath it. Waiting for a row
    // means waiting for the profile, because the placeholder has no named rows.
    RecordingSettingsScreen* openRecording() {
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/recording"));
        auto* page = waitFor<RecordingSettingsScreen>();
        if (page) {
            waitUntil([&] { return page->row(kIn) != nullptr; });
        }
        return page;
    }
    // Both counters start again from zero at clearRequests(), which the tests call just before the
    // flip they measure.
    int writes() const { return service.count("POST", "/api/v1/me/profile"); }
    int readinessReads() const { return service.count("GET", "/api/v1/me/workflows/readiness"); }
};

TEST_F(RecordingSettingsTest, SwitchingOnPassesItsGatesInTurn) {
    enum class Then { stored, setupDialog, consentScreen, notice };
    // Each case differs from the first in one gate only, so the outcome can be put down to that
    // gate. With readiness at 500, for example, the recorder and the consent are both in order.
    const struct {
        const char* name;
        bool ready;
        int readinessStatus;
        bool consent;
        Then then;
    } cases[] = {
        {"ready with the consent", true, 200, true, Then::stored},
        {"recorder not set up", false, 200, true, Then::setupDialog},
        {"readiness unreadable", true, 500, true, Then::notice},
        {"consent missing", true, 200, false, Then::consentScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveReadiness(readyAnswer(c.ready), c.readinessStatus);
        acceptConsent(c.consent);
        container->invalidate(profileProvider);
        // Waits for the new profile before the page opens, so the consent set above is the one in
        // force.
        ASSERT_TRUE(waitUntil([&] { return container->read(profileProvider).hasData(); })) << "read anew";
        RecordingSettingsScreen* page = openRecording();
        ASSERT_NE(page, nullptr);
        service.clearRequests();
        // Taken after the page is open, so the readiness answer carries the time of the flip.
        nowMs = clock.now().toMSecsSinceEpoch();
        page->row(kIn)->params().onSwitchChanged(true);
        // Checked without waiting: the callback has put the switch back, and no new profile has
        // been read yet.
        EXPECT_EQ(page->row(kIn)->params().switchValue, std::optional<bool>(false)) << "not moved by the tap";
        switch (c.then) {
        case Then::stored:
            ASSERT_TRUE(waitUntil([&] { return writes() == 1 && !page->saving(); }));
            EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").at(0).json(),
                      Json({{kIn.toStdString(), true}}));
            EXPECT_EQ(prefs->values.value(kIn), QVariant(true));
            EXPECT_EQ(modal(), nullptr);
            ASSERT_TRUE(waitUntil([&] {
                // The row is tested first, since a lookup can find none while the page shows
                // something else.
                return page->row(kIn) && page->row(kIn)->params().switchValue == true;
            })) << "from the re-read profile";
            break;
        case Then::setupDialog:
            ASSERT_TRUE(answerDialog(false));
            EXPECT_TRUE(waitUntil([&] { return !modal(); }));
            EXPECT_EQ(writes(), 0);
            // Declining the setup leaves the user on the recording page.
            EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/recording"));
            break;
        case Then::notice:
            // The failed readiness read ends the attempt with a notice, before the dialog and the
            // consent.
            ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
            EXPECT_EQ(writes(), 0);
            break;
        case Then::consentScreen:
            ASSERT_TRUE(waitUntil(
                [&] { return router.currentPath() == QLatin1String("/legal/recording-responsibility"); }));
            // Leaving the consent screen without accepting counts as a refusal.
            router.pop();
            ASSERT_TRUE(
                waitUntil([&] { return router.currentPath() == QLatin1String("/settings/recording"); }));
            // Lets the waiting coroutine continue, so that a wrongly sent write would have been
            // made before the count is checked.
            QApplication::processEvents();
            EXPECT_EQ(writes(), 0);
            break;
        }
        EXPECT_GE(readinessReads(), 1) << "a fresh readiness read";
        // Leave a clean slate for the next row.
        std::lock_guard lock(settings.mutex);
        // The stored case leaves the switch on in the served profile. Without the erase, the next
        // case would start from on and its check for an unmoved, switched-off row would fail.
        settings.profile.erase(kIn.toStdString());
    }
}

TEST_F(RecordingSettingsTest, SwitchingOffAsksNothingAndHoldsBothSwitchesWhileItSaves) {
    // Served as on from the start, so that switching off is a real change.
    settings.profile[kIn.toStdString()] = true;
    RecordingSettingsScreen* page = openRecording();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->row(kIn)->params().switchValue, std::optional<bool>(true));
    EXPECT_EQ(page->row(RecordingSettingsScreen::kOutboundKey)->params().switchValue,
              std::optional<bool>(false))
        << "absent reads off";
    service.clearRequests();
    // Holds the answer to the write, which keeps the page in its saving state while the next
    // checks look at it.
    settings.holdProfileWrites = true;
    page->row(kIn)->params().onSwitchChanged(false);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(page->row(kIn)->params().enabled);
    EXPECT_FALSE(page->row(RecordingSettingsScreen::kOutboundKey)->params().enabled);
    // Switching off skips the gates, so readiness is not even read.
    EXPECT_EQ(readinessReads(), 0);
    // Cleared before the release, so later writes are answered without a hold.
    settings.holdProfileWrites = false;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !page->saving(); }));
    EXPECT_EQ(prefs->values.value(kIn), QVariant(false));
    // A separate wait, because saving ends before the profile has been read again.
    ASSERT_TRUE(waitUntil([&] { return page->row(kIn)->params().switchValue == false; }));

    // A refusal: the notice, the switch where it was, nothing kept locally.
    prefs->values.clear();
    settings.profileWriteStatus = 400;
    page->row(RecordingSettingsScreen::kOutboundKey)->params().onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty() && !page->saving(); }));
    // The preference is written after an accepted update only, so the refused one leaves no entry.
    EXPECT_FALSE(prefs->values.contains(RecordingSettingsScreen::kOutboundKey));
    EXPECT_EQ(page->row(RecordingSettingsScreen::kOutboundKey)->params().switchValue,
              std::optional<bool>(false));
}

} // namespace
} // namespace velquin
