/*
 * Drives the VoIPService against scripted HTTP replies and a fake media engine, checking when it
 * sends the device PUT, which caller id it takes from the preferences and when it notifies
 * listeners. The fixture builds a media call service first and hands the service under test a
 * plain pointer to it. Delays are stepped through clock.advance, while replies arrive in real time
 * and are awaited with waitUntil, so the timed tests need both.
 */
#include "core/calling/voip_service.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/webrtc_call_service.h"
#include "core/services/device_id_manager.h"
#include "tools/testing/json_member.h"

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::waitUntil;

const std::string kDevice = "/api/v1/me/device";

class VoIPServiceTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        // With auto advance off, a test can stop one millisecond short of a delay, as the 1999 and
        // 1 steps of the retry test do.
        clock.setAutoAdvance(false);
        media = std::make_unique<WebRTCCallService>(
            WebRTCCallService::Dependencies{.http = &api().httpClient(),
                                            .callbacks = &callbacks,
                                            .engine = engine,
                                            .breadcrumbs = CallBreadcrumbs(QString())});
        // Takes media.get(), a plain pointer, so media has to exist before this line and outlive
        // the service.
        voip = std::make_shared<VoIPService>(VoIPService::Dependencies{
            .api = container->read(apiClientProvider),
            .media = media.get(),
            .preferences = prefs,
            .deviceIds = std::make_shared<DeviceIdManager>(secure),
            .invalidateProfile = [this] { ++profileReads; },
        });
    }
    void TearDown() override {
        // The service goes before media because it holds that plain pointer; resetting media first
        // would leave it dangling during dispose.
        voip->dispose();
        voip.reset();
        media.reset();
        waitUntil([] { return false; }, 50); // aborted requests end
        EndpointTest::TearDown();
    }

    SSECallbacks callbacks;
    std::shared_ptr<velquin::testing::FakeMediaEngine> engine =
        std::make_shared<velquin::testing::FakeMediaEngine>();
    std::unique_ptr<WebRTCCallService> media;
    std::shared_ptr<VoIPService> voip;
    // Counts invalidateProfile calls: a failed registration must leave it alone, a successful one
    // raises it by one.
    int profileReads = 0;
};

TEST_F(VoIPServiceTest, RegistrationSeedsTheCallerId) {
    struct Row {
        const char* name;
        const char* preferred;
        const char* sip;
        const char* expected;
    } rows[] = {
        {"ten digits get a plus", "(555) 010-0123", nullptr, "+5550100123"},
        {"fewer digits stay as stored", "555-0100", nullptr, "555-0100"},
        {"letters stay as stored", "sip:ann@example.org", nullptr, "sip:ann@example.org"},
        {"older sip number", nullptr, "15550100123", "+15550100123"},
        {"nothing stored", nullptr, nullptr, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both keys are removed so that a row sees only its own values; the sip rows depend on
        // there being no preferred id left.
        prefs->remove(caller_id_keys::preferredCallerId);
        prefs->remove(QStringLiteral("sipNumber"));
        if (row.preferred) {
            prefs->setValue(caller_id_keys::preferredCallerId, QString::fromUtf8(row.preferred));
        }
        if (row.sip) {
            prefs->setValue(QStringLiteral("sipNumber"), QString::fromUtf8(row.sip));
        }
        // Each row needs a new service, since a registered one sends no further PUT.
        // invalidateProfile is left unset here, so registration must also work without it.
        voip = std::make_shared<VoIPService>(
            VoIPService::Dependencies{.api = container->read(apiClientProvider),
                                      .media = media.get(),
                                      .preferences = prefs,
                                      .deviceIds = std::make_shared<DeviceIdManager>(secure)});
        // Clearing the log makes the count of 1 below cover this row alone, across both
        // registerDevice calls.
        service.clearRequests();
        service.on("PUT", kDevice, ScriptedResponse::json(200, Json::object()));
        EXPECT_TRUE(run(voip->registerDevice()));
        // An optional without a value never equals a plain QString, so each row also requires that
        // registration leaves some caller id set.
        EXPECT_EQ(voip->state().currentCallerId, QString::fromUtf8(row.expected));
        EXPECT_TRUE(run(voip->registerDevice())) << "registered stays registered";
        EXPECT_EQ(service.count("PUT", kDevice), 1);
    }
    // The log was cleared in each round, so entry 0 is the single PUT of the last row.
    const auto body = service.requests("PUT", kDevice).at(0).json();
    EXPECT_EQ(jsonMember(body, "platform"), "windows");
    EXPECT_EQ(jsonMember(body, "push_env"), "production");
    EXPECT_EQ(jsonMember(body, "app_locale_rule"), "ui");
    EXPECT_FALSE(jsonMember(body, "device_id").get<std::string>().empty());
    // The loop never removes this key, so the check shows that some row set it, not which one.
    EXPECT_TRUE(prefs->value(QStringLiteral("device_registered")).toBool());
}

TEST_F(VoIPServiceTest, FailedRegistrationIsRetriedOnceTwoSecondsAfterEachHealthTick) {
    service.on("PUT", kDevice, ScriptedResponse::json(500, {{"error", "down"}}));
    voip->initialize();
    EXPECT_EQ(service.count("PUT", kDevice), 0) << "no registration at start";
    clock.advance(VoIPService::healthCheckIntervalMs);
    clock.advance(1999);
    // The condition is never true, so this simply waits, giving a request sent too early the time
    // to show up in the count.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.count("PUT", kDevice), 0);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", kDevice) == 1; }));
    // The request is counted before its reply is handled; this wait lets the 500 take effect
    // before the state is checked.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(voip->isConnected());
    EXPECT_EQ(profileReads, 0);

    service.on("PUT", kDevice, ScriptedResponse::json(200, Json::object()));
    // The clock stands 2000 ms past the first tick, so this step ends exactly on the second tick
    // and the next one reaches its retry.
    clock.advance(VoIPService::healthCheckIntervalMs - 2000);
    clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return voip->isConnected(); }));
    EXPECT_EQ(service.count("PUT", kDevice), 2);
    // Two PUTs have gone out by now, so this counter is not the number of requests sent.
    EXPECT_EQ(voip->reconnectAttempts(), 1);
    EXPECT_EQ(profileReads, 1);
    // The span covers three ticks, and a retry due 2000 ms after the first of them would fall
    // inside it.
    clock.advance(VoIPService::healthCheckIntervalMs * 3);
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.count("PUT", kDevice), 2) << "a registered engine's health check is idle";
}

TEST_F(VoIPServiceTest, ResumeRegistersButNotDuringACall) {
    service.on("PUT", kDevice, ScriptedResponse::json(200, Json::object()));
    service.on("GET", "/api/v1/me/webrtc/ice-servers", ScriptedResponse::json(200, Json::object()));
    Json answer{{"call_id", "c1"},
                {"reservation_id", "r"},
                {"reserved_credits", 1},
                {"max_duration_seconds", 60},
                {"deadline", "2026-01-15T13:00:00Z"},
                {"sdp", "v=0"},
                {"sdp_type", "answer"}};
    service.on("POST", "/api/v1/me/webrtc/calls", ScriptedResponse::json(200, answer));
    run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt));
    voip->didChangeAppLifecycleState(Qt::ApplicationActive);
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.count("PUT", kDevice), 0);
    EXPECT_TRUE(voip->hasActiveCall()) << "a media call object counts";
    // The call has to end here, or the later ApplicationActive would be ignored just like the
    // first.
    run(media->hangup());
    // No call is running now, so a missing PUT shows that the inactive state itself does not
    // register.
    voip->didChangeAppLifecycleState(Qt::ApplicationInactive);
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(service.count("PUT", kDevice), 0);
    voip->didChangeAppLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return voip->isConnected(); }));
}

TEST_F(VoIPServiceTest, SmallOperations) {
    // An id of this form is refused in both places: nothing is written to the preferences and the
    // state keeps no caller id.
    run(voip->setPreferredCallerId("gencred-123"));
    EXPECT_FALSE(prefs->contains(caller_id_keys::preferredCallerId));
    EXPECT_FALSE(voip->state().currentCallerId);
    run(voip->setPreferredCallerId("+15550100123"));
    EXPECT_EQ(prefs->value(caller_id_keys::preferredCallerId).toString(), QStringLiteral("+15550100123"));
    EXPECT_EQ(voip->state().currentCallerId, QStringLiteral("+15550100123"));

    int changes = 0;
    voip->addListener([&](const VoIPState&) { ++changes; });
    voip->setActiveConversationId("");
    voip->setActiveConversationId("conv-1");
    voip->setActiveConversationId("conv-1");
    // Setting conv-1 twice notifies once. VoIPState has no equality to filter repeats, so the
    // service must compare the id itself.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(voip->hasActiveCall()) << "no call status and no media call";
}

} // namespace
} // namespace velquin
