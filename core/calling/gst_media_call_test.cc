// Real calls between two GStreamer peers: the client's media call service and
// a far end written here, signalling through the stand-in service. Runs in a
// network namespace of its own (see cmake/areas/calling.cmake).

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/gst_media_engine.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/services/method_channel.h"
#include "core/services/sse_event_dispatcher.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/task_scope.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

constexpr int kCaseMs = 10000;
constexpr double kSpeaking = 0.008;
const std::string kCalls = "/api/v1/me/webrtc/calls";

// Runs fn on the Qt thread from a service thread and waits for its answer.
template <typename T> T onQt(std::function<QCoro::Task<T>()> fn) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn, promise] {
            detach([](std::function<QCoro::Task<T>()> fn,
                      std::shared_ptr<std::promise<T>> p) -> QCoro::Task<void> {
                try {
                    auto task = fn();
                    T value = co_await task;
                    p->set_value(std::move(value));
                } catch (...) {
                    p->set_exception(std::current_exception());
                }
            }(fn, promise));
        },
        Qt::QueuedConnection);
    return future.get();
}

Json budgetAnswer(const std::string& callId, qint64 maxSeconds) {
    return Json{
        {"call_id", callId},
        {"reservation_id", "r1"},
        {"reserved_credits", 10},
        {"max_duration_seconds", maxSeconds},
        {"deadline", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString()}};
}

// The far end: a tone, no processing, and its own level of what it hears.
struct FarEnd {
    std::shared_ptr<GstMediaEngine> engine = std::make_shared<GstMediaEngine>(GstMediaEngineOptions{
        .microphone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=880 volume=0.5"),
        .outputMonitor = QStringLiteral("audiotestsrc is-live=true wave=silence"),
        .playback = QStringLiteral("fakesink sync=false async=false")});
    std::shared_ptr<PeerConnection> peer;
    std::shared_ptr<MediaStream> stream;
    std::vector<IceCandidate> candidates;
    PeerConnectionState state = PeerConnectionState::newState;
    int tracks = 0;

    QCoro::Task<void> open() {
        auto init = engine->initialize(Json::object());
        co_await init;
        CaptureRequest request;
        request.audioConstraints = Json{{"echoCancellation", false},
                                        {"noiseSuppression", false},
                                        {"autoGainControl", false},
                                        {"mandatory", Json{{"googHighpassFilter", "false"}}}};
        auto capture = engine->getUserMedia(request);
        stream = co_await capture;
        PeerConfiguration configuration;
        auto create = engine->createPeerConnection(configuration);
        peer = co_await create;
        PeerConnection::Callbacks callbacks;
        callbacks.onIceCandidate = [this](IceCandidate c) { candidates.push_back(c); };
        callbacks.onConnectionState = [this](PeerConnectionState s) { state = s; };
        callbacks.onTrack = [this](QString) { ++tracks; };
        peer->setCallbacks(std::move(callbacks));
        auto add = peer->addTrack(stream->tracks().front(), stream);
        co_await add;
    }
    QCoro::Task<QString> answer(QString offer) {
        SessionDescription remote{QStringLiteral("offer"), offer};
        auto setRemote = peer->setRemoteDescription(remote);
        co_await setRemote;
        auto create = peer->createAnswer();
        const SessionDescription answer = co_await create;
        auto setLocal = peer->setLocalDescription(answer);
        co_await setLocal;
        co_return QString(answer.sdp);
    }
    QCoro::Task<QString> offer() {
        auto create = peer->createOffer();
        const SessionDescription offer = co_await create;
        auto setLocal = peer->setLocalDescription(offer);
        co_await setLocal;
        co_return QString(offer.sdp);
    }
    double heard() { return run(peer->audioLevels()).speakerLevel; }
};

class GstMediaCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(prefs),
            secureStorageProvider.overrideWithValue(secure),
        });
        setAppContainer(container.get());
        SessionPresence::instance().resetForTests();
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, 1);

        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        service.onUnmatched(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        // The client's candidates reach the far end.
        service.onHandler("POST", kCalls + "/call-1/ice", [this](const RecordedRequest& r) {
            const Json body = r.json();
            IceCandidate c{QString::fromStdString(body.value("candidate", "")),
                           body["sdp_mid"].is_string()
                               ? std::optional(QString::fromStdString(body["sdp_mid"]))
                               : std::nullopt,
                           body["sdp_mline_index"].is_number_integer()
                               ? std::optional(body["sdp_mline_index"].get<int>())
                               : std::nullopt};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this, c] { detach(far.peer->addIceCandidate(c)); },
                Qt::QueuedConnection);
            return ScriptedResponse::json(200, Json::object());
        });
        dispatcher.callbacks().onServerIceCandidate = [this](const Json& e) { appIce.push_back(e); };
        media = std::make_unique<WebRTCCallService>(WebRTCCallService::Dependencies{
            .http = &container->read(apiClientProvider)->httpClient(),
            .callbacks = &dispatcher.callbacks(),
            .budgetEvents = &dispatcher.callBudgetEvents(),
            .engine = client,
            .breadcrumbs = CallBreadcrumbs(dir.filePath("crumbs.log")),
            .fallbackStunUri = QString(), // no STUN inside the namespace
        });
        media->stateStream().listen([this](const WebRTCCallStateEvent& e) { states.push_back(e.state); });
        media->audioLevelsStream().listen([this](const AudioLevels& l) { levels = l; });
        run(far.open());
    }

    void TearDown() override {
        run(media->hangup());
        // Lets the audio-processing report of the call (2 s after connected) finish.
        waitUntil([] { return false; }, 2500);
        media.reset();
        setAppContainer(nullptr);
    }

    // The far end's candidates go to the client as events of the stream.
    void relayFarCandidates(const std::string& callId, size_t& sent) {
        for (; sent < far.candidates.size(); ++sent) {
            const auto& c = far.candidates[sent];
            Json data{{"call_id", callId}, {"candidate", c.candidate.toStdString()}};
            data["sdp_mline_index"] = c.sdpMLineIndex ? Json(*c.sdpMLineIndex) : Json(nullptr);
            data["sdp_mid"] = c.sdpMid ? Json(c.sdpMid->toStdString()) : Json(nullptr);
            dispatcher.dispatchEvent(QStringLiteral("webrtc_ice"), std::nullopt,
                                     QString::fromStdString(data.dump()));
        }
    }

    bool connectedWithin(const std::string& callId, int ms) {
        size_t sent = 0;
        return waitUntil(
            [&] {
                relayFarCandidates(callId, sent);
                return std::find(states.begin(), states.end(), WebRTCCallState::connected) != states.end();
            },
            ms);
    }

    void answerOutboundCalls(qint64 maxSeconds) {
        service.onHandler("POST", kCalls, [this, maxSeconds](const RecordedRequest& r) {
            const QString offer = QString::fromStdString(r.json().value("sdp", ""));
            const QString answer = onQt<QString>([this, offer] { return far.answer(offer); });
            Json body = budgetAnswer("call-1", maxSeconds);
            body["sdp"] = answer.toStdString();
            body["sdp_type"] = "answer";
            return ScriptedResponse::json(200, body);
        });
    }

    fake::FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::unique_ptr<ProviderContainer> container;
    QTemporaryDir dir;
    SSEEventDispatcher dispatcher{nullptr};
    std::shared_ptr<GstMediaEngine> client = std::make_shared<GstMediaEngine>(GstMediaEngineOptions{
        .microphone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"),
        .outputMonitor = QStringLiteral("audiotestsrc is-live=true wave=silence"),
        .playback = QStringLiteral("fakesink sync=false async=false"),
        .inputSources = {
            {QStringLiteral("quiet-mic"), QStringLiteral("audiotestsrc is-live=true wave=silence")},
            {QStringLiteral("tone-mic"),
             QStringLiteral("audiotestsrc is-live=true wave=sine freq=660 volume=0.5")}}});
    FarEnd far;
    std::unique_ptr<WebRTCCallService> media;
    std::vector<WebRTCCallState> states;
    AudioLevels levels;
    std::vector<Json> appIce;
};

TEST_F(GstMediaCallTest, OutboundCallCarriesAudioBothWaysMutesAndHangsUp) {
    answerOutboundCalls(600);
    EXPECT_EQ(run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt)),
              QStringLiteral("call-1"));
    ASSERT_TRUE(connectedWithin("call-1", kCaseMs)) << "connected from the peer connection";

    ASSERT_TRUE(waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs))
        << "the far end's tone as the speaker level";
    EXPECT_GT(levels.micLevel, kSpeaking);
    ASSERT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs))
        << "the far end hears the client";

    media->setMicrophoneMuted(true);
    EXPECT_TRUE(waitUntil([&] { return far.heard() < kSpeaking; }, kCaseMs))
        << "muted: the far end's level falls";
    media->setMicrophoneMuted(false);
    EXPECT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs));

    run(media->hangup());
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    // The application's handler is in force again.
    dispatcher.dispatchEvent(QStringLiteral("webrtc_ice"), std::nullopt,
                             R"({"call_id":"call-2","candidate":"x"})");
    ASSERT_FALSE(appIce.empty());
    EXPECT_EQ(appIce.back()["call_id"], "call-2");
    EXPECT_EQ(levels, AudioLevels{});
}

TEST_F(GstMediaCallTest, SwappedInputIsHeardOnTheSameStream) {
    answerOutboundCalls(600);
    run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(connectedWithin("call-1", kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs)) << "the first microphone";

    // A silent device first: the old tone must be gone, not merely joined.
    run(media->swapInputDevice(QStringLiteral("quiet-mic"), false, false));
    EXPECT_TRUE(waitUntil([&] { return far.heard() < kSpeaking; }, kCaseMs)) << "the old source has left";
    run(media->swapInputDevice(QStringLiteral("tone-mic"), false, false));
    EXPECT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs))
        << "the far end takes up the swapped-in source";
    EXPECT_EQ(media->preferredInputDeviceId(), QStringLiteral("tone-mic"));
    EXPECT_EQ(far.tracks, 1) << "no second stream: the swap keeps the sender";
    ASSERT_TRUE(waitUntil([&] { return levels.micLevel > kSpeaking; }, kCaseMs))
        << "the microphone level follows the new capture";
    EXPECT_EQ(states.back(), WebRTCCallState::connected);
}

TEST_F(GstMediaCallTest, BudgetExpiryEndsTheConnectedCall) {
    answerOutboundCalls(2);
    run(media->startCall("ai", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(connectedWithin("call-1", kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return states.back() == WebRTCCallState::disconnected; }, kCaseMs));
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("budget_expired"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }, kCaseMs));
    EXPECT_FALSE(media->currentCall());
}

TEST_F(GstMediaCallTest, MeetingAudioMixesTheOutputMonitorThroughTheLoopbackLayer) {
    client->serveLoopbackChannel();
    run(media->prepareMeetingAudio());
    EXPECT_TRUE(client->loopbackMode());
    EXPECT_TRUE(media->nativeLoopbackActive());
    EXPECT_TRUE(media->meetingAudioPrepared());
    answerOutboundCalls(600);
    run(media->startCall("recording", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(connectedWithin("call-1", kCaseMs));
    EXPECT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs))
        << "the prepared capture is sent";
    run(media->hangup());
    EXPECT_FALSE(client->loopbackMode()) << "clean-up switches the loopback off";
    EXPECT_FALSE(media->nativeLoopbackActive());
    ChannelRegistry::instance().setHandler(QStringLiteral("velquin/loopback_audio"), {});
}

TEST_F(GstMediaCallTest, IncomingOfferWithEarlyCandidatesAppliedAfterTheAnswer) {
    const QString offer = run(far.offer());
    // Candidates the far end gathers before the answer are held, as the engine holds them.
    ASSERT_TRUE(waitUntil([&] { return !far.candidates.empty(); }, kCaseMs));
    waitUntil([] { return false; }, 300);
    const auto early = far.candidates;

    service.on("GET", kCalls + "/call-1/offer",
               ScriptedResponse::json(
                   200, Json{{"call_id", "call-1"}, {"sdp_type", "offer"}, {"sdp", offer.toStdString()}}));
    service.onHandler("POST", kCalls + "/call-1/answer", [this](const RecordedRequest& r) {
        const QString answer = QString::fromStdString(r.json().value("sdp", ""));
        onQt<bool>([this, answer]() -> QCoro::Task<bool> {
            SessionDescription remote{QStringLiteral("answer"), answer};
            auto task = far.peer->setRemoteDescription(remote);
            co_await task;
            co_return true;
        });
        return ScriptedResponse::json(200, Json::object());
    });
    run(media->answerIncomingCall("call-1", Json::array(), offer));
    for (const auto& c : early) {
        Json event{{"call_id", "call-1"}, {"candidate", c.candidate.toStdString()}};
        event["sdp_mline_index"] = c.sdpMLineIndex ? Json(*c.sdpMLineIndex) : Json(nullptr);
        media->addServerICECandidate(event);
    }
    ASSERT_TRUE(waitUntil([&] { return far.state == PeerConnectionState::connected; }, kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs));
    EXPECT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs));
    const auto answer = service.requests("POST", kCalls + "/call-1/answer").at(0).json();
    EXPECT_EQ(answer["sdp_type"], "answer");
}

// The calling engine over the real media call: an outbound call with tones.
class GstVoipCallTest : public GstMediaCallTest {
protected:
    void SetUp() override {
        GstMediaCallTest::SetUp();
        prefs->setValue(caller_id_keys::preferredCallerId, QStringLiteral("+15550100999"));
        voip = std::make_shared<VoIPService>(
            VoIPService::Dependencies{.api = container->read(apiClientProvider),
                                      .media = media.get(),
                                      .preferences = prefs,
                                      .deviceIds = std::make_shared<DeviceIdManager>(secure)});
        CallFlowHooks hooks;
        hooks.alerts = alerts;
        hooks.registeredNumbers = []() -> QCoro::Task<RegisteredNumbersData> {
            co_return RegisteredNumbersData::fromJson(Json{
                {"registered_numbers",
                 Json::array({Json{{"number", "+15550100999"}, {"outbound_status", "verified"}}})}});
        };
        hooks.startTrace = [](const QString&) { return LinkedTransaction{}; };
        voip->setCallFlowHooks(std::move(hooks));
    }
    void TearDown() override {
        run(voip->hangup());
        voip->dispose();
        GstMediaCallTest::TearDown();
    }

    struct Alerts final : IncomingCallAlerts {
        void show(const QString& id, const QString&, const QString&, const QString&,
                  const QString&) override {
            rung << id;
        }
        void dismiss(const QString&) override {}
        void playSecondaryChime() override { ++chimes; }
        bool isDismissedRing(const QString&) const override { return false; }
        QStringList rung;
        int chimes = 0;
    };
    std::shared_ptr<Alerts> alerts = std::make_shared<Alerts>();
    std::shared_ptr<VoIPService> voip;
};

TEST_F(GstVoipCallTest, OutboundCallPlaysItsExtensionTakesKeysAndHangsUp) {
    answerOutboundCalls(600);
    run(voip->makeCall(QStringLiteral("+15550100123,7")));
    EXPECT_EQ(service.requests("POST", kCalls).at(0).json()["destination"], "+15550100123");
    size_t sent = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            relayFarCandidates("call-1", sent);
            return far.state == PeerConnectionState::connected;
        },
        kCaseMs));
    // A phone call counts as connected when the service says the far end answered.
    dispatcher.dispatchEvent(QStringLiteral("call_connected"), std::nullopt, R"({"call_id":"call-1"})");
    ASSERT_EQ(voip->state().status, VoIPCallStatus::connected);
    ASSERT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs)) << "audio flows";
    // 500 ms after connecting, then a pause of 2 s, then the tone.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/dtmf") == 1; }, kCaseMs));
    EXPECT_EQ(service.requests("POST", kCalls + "/call-1/dtmf").at(0).json()["digits"], "7");
    ASSERT_TRUE(waitUntil([&] { return !voip->state().pendingDtmfExtension; }, kCaseMs));
    run(voip->sendDTMF(QStringLiteral("5")));
    EXPECT_EQ(service.requests("POST", kCalls + "/call-1/dtmf").at(1).json()["digits"], "5");

    run(voip->hangup());
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    EXPECT_FALSE(media->currentCall());
}

TEST_F(GstVoipCallTest, IncomingCallAnsweredWhileAnotherRings) {
    const QString offer = run(far.offer());
    ASSERT_TRUE(waitUntil([&] { return !far.candidates.empty(); }, kCaseMs));
    waitUntil([] { return false; }, 300);
    service.on("GET", kCalls + "/call-1/offer",
               ScriptedResponse::json(
                   200, Json{{"call_id", "call-1"}, {"sdp_type", "offer"}, {"sdp", offer.toStdString()}}));
    service.onHandler("POST", kCalls + "/call-1/answer", [this](const RecordedRequest& r) {
        const QString answer = QString::fromStdString(r.json().value("sdp", ""));
        onQt<bool>([this, answer]() -> QCoro::Task<bool> {
            SessionDescription remote{QStringLiteral("answer"), answer};
            auto task = far.peer->setRemoteDescription(remote);
            co_await task;
            co_return true;
        });
        return ScriptedResponse::json(200, Json::object());
    });

    IncomingCallOffer first{
        .callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer};
    voip->handleIncomingWebRTCOffer(first);
    ASSERT_EQ(voip->state().status, VoIPCallStatus::ringing);
    // The far end's early candidates arrive before the answer.
    for (const auto& c : far.candidates) {
        Json event{{"call_id", "call-1"}, {"candidate", c.candidate.toStdString()}};
        event["sdp_mline_index"] = c.sdpMLineIndex ? Json(*c.sdpMLineIndex) : Json(nullptr);
        event["sdp_mid"] = c.sdpMid ? Json(c.sdpMid->toStdString()) : Json(nullptr);
        voip->handleServerICECandidate(event);
    }
    // A second call rings in while the first still rings.
    IncomingCallOffer second{.callId = QStringLiteral("call-2"),
                             .callerNumber = QStringLiteral("+15550100124"),
                             .sdp = QStringLiteral("v=0\r\n")};
    voip->handleIncomingWebRTCOffer(second);
    ASSERT_TRUE(voip->state().secondaryIncoming);
    EXPECT_EQ(alerts->chimes, 1);
    EXPECT_EQ(alerts->rung, QStringList{QStringLiteral("call-1")}) << "one ringtone";

    run(voip->answerCall());
    EXPECT_EQ(voip->state().status, VoIPCallStatus::connected);
    EXPECT_EQ(voip->state().activeCallId, QStringLiteral("call-1"));
    ASSERT_TRUE(waitUntil([&] { return far.state == PeerConnectionState::connected; }, kCaseMs))
        << "the held candidates connected the call";
    ASSERT_TRUE(waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs));
    EXPECT_TRUE(waitUntil([&] { return far.heard() > kSpeaking; }, kCaseMs));
    EXPECT_EQ(voip->state().secondaryIncoming->callId, QStringLiteral("call-2")) << "still waiting";

    run(voip->declineSecondaryCall());
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-2/hangup") == 1; }, kCaseMs));
    EXPECT_FALSE(voip->state().secondaryIncoming);
    EXPECT_EQ(voip->state().status, VoIPCallStatus::connected) << "the answered call goes on";
}

} // namespace
} // namespace velquin
