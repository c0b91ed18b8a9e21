/*
 * Runs the three feature gates end to end against a scripted service: a page calls a gate, the
 * gate reads the profile, and it either answers at once or opens a consent screen whose result
 * becomes the answer. The fixture starts a gate as a detached task and records its answer in a
 * shared object, which the tests poll while events run. The tests share one provider container per
 * fixture, so a test that goes through several profiles must invalidate the held one before it
 * serves the next.
 */
#include "features/consents/consent_actions.h"
#include "features/consents/consent_page.h"
#include "features/consents/feature_consent_screens.h"
#include "features/consents/screen_flow_test_support.h"

#include "core/widgets/app_page_header.h"

#include <QCheckBox>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

using Gate = QCoro::Task<bool> (*)(QWidget*, ProviderContainer&);

// What sets one gate apart from another, so that one test body can run for all three: the consent
// it reads, the function to call, the screen it opens and the version a first acceptance saves.
struct GateSpec {
    const char* consentId;
    Gate gate;
    const char* route;
    const char* savedVersion;
};

// Job calling saves its own, later version; the other two save the default one.
const GateSpec kJobCalling{"outbound_calling", &ensureJobCallingConsent, "/legal/job-calling", "2026-11-16"};
const GateSpec kRecording{"recording_responsibility", &ensureRecordingResponsibilityAccepted,
                          "/legal/recording-responsibility", "2026-05-16"};
const GateSpec kBiometric{"biometric", &ensureBiometricConsent, "/legal/biometric-consent", "2026-05-16"};

class FeatureConsentGateFlowTest : public testing::ScreenFlowTest {
protected:
    // The caller: a page on "/actions" that awaits the gate and records what it got.
    struct Caller {
        bool done = false;
        bool answer = false;
    };
    // Returns while the gate may still be waiting, so the caller has to poll done before it reads
    // answer. The shared pointer keeps the record alive for the task even if the test has let go
    // of it.
    std::shared_ptr<Caller> callGate(const GateSpec& spec) {
        router.go(QStringLiteral("/actions"));
        auto caller = std::make_shared<Caller>();
        // The gate gets the page that is current after the move to "/actions", as a real caller on
        // that page would pass itself.
        QWidget* context = view->currentPage();
        // The lambda captures nothing and takes its data as parameters. Parameters are copied into
        // the coroutine's frame, whereas captures would live in the closure, which is gone once
        // this statement ends and the task is still suspended.
        detach([](Gate gate, QWidget* context, ProviderContainer* c,
                  std::shared_ptr<Caller> out) -> QCoro::Task<void> {
            auto asking = gate(context, *c);
            out->answer = co_await std::move(asking);
            // Set after the answer, so a test that sees done can rely on answer.
            out->done = true;
        }(spec.gate, context, container.get(), caller));
        return caller;
    }
    void serveConsent(const char* id, const Json& consent) {
        // A null consent serves an empty consents object, a profile without this entry, and not an
        // entry whose value is null.
        serveProfile({{"consents", consent.is_null() ? Json::object() : Json{{id, consent}}}});
    }
};

Json accepted(const std::string& version) {
    return {{"version", version}, {"accepted_at", "2026-03-01T10:00:00Z"}};
}
Json withdrawn(const std::string& version) {
    return {{"version", version},
            {"accepted_at", "2026-03-01T10:00:00Z"},
            {"withdrawn_at", "2026-04-01T10:00:00Z"}};
}

TEST_F(FeatureConsentGateFlowTest, AHeldConsentAnswersTrueAtOnceAndAMissingOneOpensItsScreen) {
    struct Row {
        const GateSpec* spec;
        Json consent; // null: no entry
        bool passes;
    };
    // The rows for job calling try versions around 2026-11-16: an older one fails, the same and a
    // later one pass. For the other two an accepted entry passes at any date, be it 2025-01-01 or
    // 2030-01-01, and a withdrawn one fails for all three.
    const Row rows[] = {
        {&kJobCalling, nullptr, false},
        {&kJobCalling, withdrawn("2026-11-16"), false},
        {&kJobCalling, accepted("2026-05-16"), false},
        {&kJobCalling, accepted("2026-11-16"), true},
        {&kJobCalling, accepted("2027-01-10"), true},
        {&kRecording, nullptr, false},
        {&kRecording, withdrawn("2026-05-16"), false},
        {&kRecording, accepted("2025-01-01"), true},
        {&kBiometric, withdrawn("2026-05-16"), false},
        {&kBiometric, accepted("2030-01-01"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.spec->route) + " " + row.consent.dump());
        // Drops the profile held from the row before; otherwise the gate would answer from that
        // and not ask the service again.
        container->invalidate(profileProvider);
        serveConsent(row.spec->consentId, row.consent);
        auto caller = callGate(*row.spec);
        if (row.passes) {
            ASSERT_TRUE(waitUntil([&] { return caller->done; }));
            EXPECT_TRUE(caller->answer);
            // The path shows that no screen was opened on the way to the answer.
            EXPECT_EQ(router.currentPath(), QStringLiteral("/actions"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String(row.spec->route); }));
            // The gate must still be waiting while its screen is open.
            EXPECT_FALSE(caller->done);
            // Back answers false, and the caller goes on with nothing more.
            auto* screen = waitFor<FeatureConsentScreen>();
            ASSERT_NE(screen, nullptr);
            QTest::keyClick(screen, Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return caller->done; }));
            EXPECT_FALSE(caller->answer);
            EXPECT_EQ(router.currentPath(), QStringLiteral("/actions"));
        }
    }
    // Neither a held consent nor leaving a screen with Escape may write anything to the profile.
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 0);
}

TEST_F(FeatureConsentGateFlowTest, AcceptingSavesTheConsentAndTheGateAnswersTrue) {
    for (const GateSpec* spec : {&kJobCalling, &kRecording, &kBiometric}) {
        SCOPED_TRACE(spec->route);
        // The request counts below are per gate, so those of the gate before must go.
        service.clearRequests();
        container->invalidate(profileProvider);
        serveConsent(spec->consentId, nullptr);
        service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
        auto caller = callGate(*spec);
        auto* screen = waitFor<FeatureConsentScreen>();
        ASSERT_NE(screen, nullptr);
        // Accepting needs the tick first; the click on the box below is what enables the button.
        EXPECT_FALSE(screen->acceptButton()->isEnabled());
        QTest::mouseClick(screen->card()->tile()->box(), Qt::LeftButton);
        click(screen->acceptButton());
        ASSERT_TRUE(waitUntil([&] { return caller->done; }));
        EXPECT_TRUE(caller->answer);
        const auto sent = service.requests("POST", "/api/v1/me/profile");
        ASSERT_EQ(sent.size(), 1u);
        // Compares the whole body, so a second consent or an extra field would fail as well.
        EXPECT_EQ(sent[0].json(), (Json{{"consents", {{spec->consentId, spec->savedVersion}}}}));
        // The profile is read again: the next call passes without a screen.
        serveConsent(spec->consentId, accepted(spec->savedVersion));
        auto again = callGate(*spec);
        ASSERT_TRUE(waitUntil([&] { return again->done; }));
        EXPECT_TRUE(again->answer);
        // One read for the first call and one for the second, which shows that saving dropped the
        // held profile.
        EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 2);
    }
}

TEST_F(FeatureConsentGateFlowTest, AcceptingKeepsALaterVersionOnRecord) {
    // Withdrawn at a later version than this client knows: re-accepting keeps it.
    serveConsent("outbound_calling", withdrawn("2027-01-10"));
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    auto caller = callGate(kJobCalling);
    auto* screen = waitFor<FeatureConsentScreen>();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->card()->tile()->box(), Qt::LeftButton);
    click(screen->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return caller->done; }));
    const auto sent = service.requests("POST", "/api/v1/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["consents"]["outbound_calling"], "2027-01-10");
}

// Both the read and the save fail here. With no profile to compare against, the screen has just
// its built-in version to save.
TEST_F(FeatureConsentGateFlowTest, AFailedSaveShowsTheErrorKeepsTheTickAndTheGateAnswersFalseOnBack) {
    // An unreadable profile counts as a missing consent.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "down"}}));
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(500, {{"error", "boom"}}));
    auto caller = callGate(kRecording);
    auto* screen = waitFor<FeatureConsentScreen>();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->card()->tile()->box(), Qt::LeftButton);
    click(screen->acceptButton());
    // save() marks the screen busy before it starts its task, so the state can be checked right
    // after the click, ahead of the service's answer.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(screen->backButton()->isEnabled());
    EXPECT_FALSE(screen->card()->tile()->box()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_FALSE(notices().isEmpty());
    EXPECT_TRUE(screen->card()->tile()->box()->isChecked());
    EXPECT_TRUE(screen->acceptButton()->isEnabled()); // retry is one press away
    // A failed save leaves the screen open, so the gate has no answer yet; Escape then gives it
    // false.
    EXPECT_FALSE(caller->done);
    QTest::keyClick(screen, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return caller->done; }));
    EXPECT_FALSE(caller->answer);
}

TEST_F(FeatureConsentGateFlowTest, TheBiometricScreenDeclinesAndItsPolicyStaysOpenWhileSaving) {
    serveConsent("biometric", nullptr);
    // The stalled answer holds the screen in its saving state until releaseStalled(), which leaves
    // time to check the buttons in between.
    service.on("POST", "/api/v1/me/profile", [] {
        ScriptedResponse r = ScriptedResponse::json(200, Json::object());
        r.stall = true;
        return r;
    }());
    auto caller = callGate(kBiometric);
    auto* screen = waitFor<BiometricConsentScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->policyButton(), nullptr);
    QTest::mouseClick(screen->card()->tile()->box(), Qt::LeftButton);
    click(screen->acceptButton());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/profile") == 1; }));
    // Declining is off during the save, since the answer could otherwise be false for a consent
    // that is being recorded.
    EXPECT_FALSE(screen->declineButton()->isEnabled());
    click(screen->policyButton());
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 1; }));
    // Checks the end of the address alone, so the test does not depend on the host.
    EXPECT_TRUE(launched[0].endsWith(QStringLiteral("/legal/biometric-policy")));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return caller->done; }));
    EXPECT_TRUE(caller->answer);

    // "Not now" answers false.
    container->invalidate(profileProvider);
    // The service now reports the consent as withdrawn, so after the invalidation above the gate
    // has to ask again.
    serveConsent("biometric", withdrawn("2026-05-16"));
    auto declined = callGate(kBiometric);
    screen = waitFor<BiometricConsentScreen>();
    ASSERT_NE(screen, nullptr);
    click(screen->declineButton());
    ASSERT_TRUE(waitUntil([&] { return declined->done; }));
    EXPECT_FALSE(declined->answer);
}

TEST_F(FeatureConsentGateFlowTest, ACallerGoneWhileTheProfileLoadsGetsFalseWithoutAScreen) {
    service.on("GET", "/api/v1/me/profile", [] {
        ScriptedResponse r = ScriptedResponse::json(200, Json{{"consents", Json::object()}});
        r.stall = true;
        return r;
    }());
    // Starts as true so that the false checked at the end must have come from the gate.
    auto caller = std::make_shared<bool>(true);
    // A widget of the test's own stands in for the caller, so it can be deleted without touching
    // the page in the router's view.
    auto* context = new QWidget(&window);
    bool done = false;
    detach([](QWidget* context, ProviderContainer* c, bool* done,
              std::shared_ptr<bool> answer) -> QCoro::Task<void> {
        auto asking = ensureJobCallingConsent(context, *c);
        *answer = co_await std::move(asking);
        *done = true;
    }(context, container.get(), &done, caller));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") == 1; }));
    // The order matters: the profile request is already out and its answer comes after the widget
    // is gone, so the gate resumes without a caller to show a screen for.
    delete context;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(*caller);
    EXPECT_NE(router.currentPath(), QStringLiteral("/legal/job-calling"));
}

} // namespace
} // namespace velquin
