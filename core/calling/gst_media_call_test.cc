// Real calls between the client's media call service and a far end on a
// stack of its own (see gst_call_harness_test_support.h), signalling through
// the stand-in service. Runs in a network namespace of its own (see
// cmake/areas/calling.cmake).

#include "core/calling/audio_devices.h"
#include "core/calling/gst_call_harness_test_support.h"
#include "core/calling/gst_media_engine.h"
#include "core/logging/dev_log.h"
#include "core/services/method_channel.h"
#include "core/utils/task_scope.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <iostream>

namespace velquin {
namespace {

using namespace velquin::testing;

const std::string kCalls = kWebRTCCalls;

class GstMediaCallTest : public ::testing::Test, protected TwoPeerCall {
protected:
    GstMediaCallTest() = default;
    explicit GstMediaCallTest(GstMediaEngineOptions client) : TwoPeerCall(std::move(client)) {}
    void SetUp() override {
        setLocalDevLogWriter([this](const LocalLogEntry& entry) { log << entry.line; });
    }
    void TearDown() override {
        run(media->hangup());
        setLocalDevLogWriter({});
        if (HasFailure()) {
            for (const QString& line : log) {
                std::cerr << line.toStdString() << '\n';
            }
        }
    }

    std::shared_ptr<GstFarEnd> far() const { return farEnd(); }
    bool farHears() {
        return waitUntil([&] { return far()->heard() > kHeard; }, kCaseMs);
    }
    bool clientHears() {
        return waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs);
    }
    QStringList log;
    QCoro::Task<QString> startAiCall() {
        return media->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt);
    }
};

TEST_F(GstMediaCallTest, OutboundCallCarriesAudioBothWaysMutesAndHangsUp) {
    answerOutboundCalls(600);
    EXPECT_EQ(run(startAiCall()), QStringLiteral("call-1"));
    ASSERT_TRUE(connectedWithin(kCaseMs)) << "connected from the peer connection";

    ASSERT_TRUE(clientHears()) << "the far end's tone as the speaker level";
    EXPECT_GT(levels.micLevel, kSpeaking);
    ASSERT_TRUE(farHears()) << "the far end hears the client";

    media->setMicrophoneMuted(true);
    EXPECT_TRUE(waitUntil([&] { return far()->heard() < kSilent; }, kCaseMs))
        << "muted: the far end hears silence";
    media->setMicrophoneMuted(false);
    EXPECT_TRUE(farHears());

    run(media->hangup());
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/hangup"), 1);
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    EXPECT_EQ(media->pendingCleanupSteps(), 0);
    // The application's handler is in force again.
    dispatcher.dispatchEvent(QStringLiteral("webrtc_ice"), std::nullopt,
                             R"({"call_id":"call-2","candidate":"x"})");
    ASSERT_FALSE(appIce.empty());
    EXPECT_EQ(appIce.back()["call_id"], "call-2");
    EXPECT_EQ(levels, AudioLevels{});
}

// What the client plays waits in a receive buffer of a real-time voice
// client's size (50 ms), not a stream player's 200 ms: read from the call's
// own jitter buffers while it plays.
TEST(GstReceiveLatencyTest, TheCallsJitterBufferHoldsFiftyMilliseconds) {
    const std::string speaker = "velquin-latency-speaker";
    GstMediaEngineOptions options = TwoPeerCall::clientAudio();
    options.playback =
        QString::fromStdString("fakesink name=" + speaker + " sync=true async=true signal-handoffs=true");
    TwoPeerCall call(options);
    const auto played = audioTap(speaker);
    call.answerOutboundCalls(600);
    run(call.media->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(call.connectedWithin(kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return played->buffers() > 0; }, kCaseMs)) << "the client plays the far end";
    const std::vector<unsigned> latencies = jitterBufferLatenciesMs(speaker);
    ASSERT_FALSE(latencies.empty()) << "the received stream passes a jitter buffer";
    for (const unsigned ms : latencies) {
        EXPECT_EQ(ms, 50u);
    }
    run(call.media->hangup());
}

// A far end that stops sending without a word (its process hangs, its
// network goes; its ICE agent still answers): what the client plays falls
// silent at once, and the call then ends as failed within the limit of
// silence (3 s here, 30 s in the product), not connected for good.
TEST_F(GstMediaCallTest, AFarEndThatFallsSilentIsHeardAsSilenceAndTheCallEnds) {
    answerOutboundCalls(600);
    run(startAiCall());
    ASSERT_TRUE(connectedWithin(kCaseMs));
    ASSERT_TRUE(clientHears());

    far()->stopSending();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return levels.speakerLevel == 0; }, 1000))
        << "the speaker level is of what plays: " << levels.speakerLevel;
    EXPECT_EQ(states.back(), WebRTCCallState::connected) << "silence alone does not end the call at once";
    ASSERT_TRUE(waitUntil([&] { return states.back() == WebRTCCallState::disconnected; }, kCaseMs))
        << "a call that hears nothing fails";
    // Ended by the limit, and not much later (a limit twice as long would not pass).
    const auto silentFor = std::chrono::steady_clock::now() - stopped;
    EXPECT_GE(silentFor, std::chrono::milliseconds(2500));
    EXPECT_LE(silentFor, std::chrono::milliseconds(4500));
    EXPECT_EQ(log.filter(QStringLiteral("WebRTC connection state: failed")).size(), 1);
    ASSERT_TRUE(
        waitUntil([&] { return !media->currentCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
    EXPECT_EQ(levels, AudioLevels{});
}

TEST_F(GstMediaCallTest, OfferSignalsItsSsrcAndOffersNoTcpCandidates) {
    answerOutboundCalls(600);
    run(startAiCall());
    ASSERT_TRUE(connectedWithin(kCaseMs));
    ASSERT_TRUE(farHears());

    // A service that routes by the signalled SSRC finds the stream it gets.
    const QString offer = QString::fromStdString(postedOffers().at(0));
    const auto ssrc = QRegularExpression(QStringLiteral("a=ssrc:(\\d+) ")).match(offer);
    EXPECT_TRUE(ssrc.hasMatch()) << offer.toStdString();
    EXPECT_EQ(ssrc.captured(1).toUInt(), far()->receivedSsrc());
    const auto candidates = postedCandidates("call-1");
    ASSERT_FALSE(candidates.empty());
    for (const std::string& line : candidates) {
        EXPECT_EQ(line.find(" TCP "), std::string::npos) << line;
        EXPECT_EQ(line.find(" tcp "), std::string::npos) << line;
    }
}

// A service that waits for the client's checks (it never learns the client's
// candidates) connects only if none of its own, pushed right behind its
// answer while the client still applies it, is lost.
TEST_F(GstMediaCallTest, CandidatesRightBehindTheAnswerReachTheCall) {
    relayClientCandidates(false);
    answerOutboundCalls(600);
    run(startAiCall());
    ASSERT_TRUE(connectedWithin(kCaseMs)) << "the client's checks reach the far end";
    // The far end's own ICE state may settle a moment after the client's.
    EXPECT_TRUE(waitUntil([&] { return far()->connected(); }, kCaseMs));
    EXPECT_EQ(log.filter(QStringLiteral("Added buffered server ICE candidate")).size(),
              qsizetype(far()->candidates().size()));
    EXPECT_TRUE(clientHears());
}

TEST_F(GstMediaCallTest, SwappedInputIsHeardOnTheSameStream) {
    answerOutboundCalls(600);
    run(startAiCall());
    ASSERT_TRUE(connectedWithin(kCaseMs));
    ASSERT_TRUE(farHears()) << "the first microphone";
    const uint32_t stream = far()->receivedSsrc();

    // A silent device first: the old tone must be gone, not merely joined.
    run(media->swapInputDevice(QStringLiteral("quiet-mic"), false, false));
    const int swapped = far()->heardTap()->buffers();
    EXPECT_TRUE(waitUntil([&] { return far()->heard() < kSilent; }, kCaseMs))
        << "the old source has left; buffers heard since the swap: "
        << far()->heardTap()->buffers() - swapped;
    run(media->swapInputDevice(QStringLiteral("tone-mic"), false, false));
    EXPECT_TRUE(farHears()) << "the far end takes up the swapped-in source";
    EXPECT_EQ(media->preferredInputDeviceId(), QStringLiteral("tone-mic"));
    EXPECT_EQ(far()->receivedSsrc(), stream) << "no second stream: the swap keeps the sender";
    ASSERT_TRUE(waitUntil([&] { return levels.micLevel > kSpeaking; }, kCaseMs))
        << "the microphone level follows the new capture";
    EXPECT_EQ(states.back(), WebRTCCallState::connected);
}

TEST_F(GstMediaCallTest, BudgetExpiryEndsTheConnectedCall) {
    answerOutboundCalls(2);
    run(startAiCall());
    ASSERT_TRUE(connectedWithin(kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return states.back() == WebRTCCallState::disconnected; }, kCaseMs));
    EXPECT_EQ(media->currentBudget()->stopReason, QStringLiteral("budget_expired"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }, kCaseMs));
    EXPECT_FALSE(media->currentCall());
    EXPECT_EQ(media->pendingCleanupSteps(), 0);
}

TEST_F(GstMediaCallTest, MeetingAudioMixesTheOutputMonitorThroughTheLoopbackLayer) {
    client->serveLoopbackChannel();
    run(media->prepareMeetingAudio());
    EXPECT_TRUE(client->loopbackMode());
    EXPECT_TRUE(media->nativeLoopbackActive());
    EXPECT_TRUE(media->meetingAudioPrepared());
    answerOutboundCalls(600);
    run(media->startCall("recording", std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(connectedWithin(kCaseMs));
    EXPECT_TRUE(farHears()) << "the prepared capture is sent";
    run(media->hangup());
    EXPECT_FALSE(client->loopbackMode()) << "clean-up switches the loopback off";
    EXPECT_FALSE(media->nativeLoopbackActive());
    ChannelRegistry::instance().setHandler(QStringLiteral("velquin/loopback_audio"), {});
}

// Every twentieth packet on the way to the client is lost: the decoder
// conceals each loss, and what plays runs on without a hole or a silence.
TEST(GstLossConcealmentTest, LostPacketsArePlayedWithoutGaps) {
    const std::string speaker = "velquin-loss-speaker";
    GstMediaEngineOptions options = TwoPeerCall::clientAudio();
    options.playback =
        QString::fromStdString("fakesink name=" + speaker + " sync=true async=true signal-handoffs=true");
    TwoPeerCall call(options, GstFarEnd::Options{.dropEvery = 20});
    const auto played = audioTap(speaker);
    call.answerOutboundCalls(600);
    run(call.media->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(call.connectedWithin(kCaseMs));
    ASSERT_TRUE(waitUntil([&] { return played->buffers() > 0; }, kCaseMs)) << "the client plays the far end";
    waitUntil([] { return false; }, 500);
    const int lostBefore = call.farEnd()->dropped();
    const size_t gapsBefore = played->dropouts().size();
    waitUntil([] { return false; }, 3000);
    EXPECT_GE(call.farEnd()->dropped() - lostBefore, 5) << "packets were lost";
    const auto gaps = played->dropouts();
    EXPECT_EQ(gaps.size(), gapsBefore)
        << "first gap of " << (gaps.empty() ? 0 : gaps.back().missingMs) << " ms";
    run(call.media->hangup());
}

TEST(GstLoopbackChannelTest, ComputerAudioIsAvailableOnlyWhereAMonitorCanBeCaptured) {
    const QString channel = QStringLiteral("test/loopback_availability");
    for (bool present : {true, false}) {
        GstMediaEngineOptions options = TwoPeerCall::clientAudio();
        options.outputMonitorPresent = [present]() -> QCoro::Task<bool> { co_return present; };
        GstMediaEngine engine(options);
        engine.serveLoopbackChannel(channel);
        const QVariant answer =
            run(MethodChannel(channel).invokeMethod(QStringLiteral("computerAudioAvailability")));
        EXPECT_EQ(answer.toString(), present ? QStringLiteral("available") : QStringLiteral("unavailable"));
    }
    // Without a probe of its own, the engine asks GStreamer's device monitor.
    GstMediaEngine engine;
    engine.serveLoopbackChannel(channel);
    const std::vector<GstDeviceRecord> devices = run(probeGstAudioDevices());
    const bool monitor = std::any_of(devices.begin(), devices.end(), isMonitorSource);
    const QVariant answer =
        run(MethodChannel(channel).invokeMethod(QStringLiteral("computerAudioAvailability")));
    EXPECT_EQ(answer.toString(), monitor ? QStringLiteral("available") : QStringLiteral("unavailable"));
    ChannelRegistry::instance().setHandler(channel, {});
}

// A start the service refuses, and a call whose far end only talks, leave
// the client's sender unnegotiated; either is released at once and the next
// call connects.
struct ReleaseCase {
    const char* name;
    int refusals;
    std::string answerDirection;
};

class GstReleaseTest : public GstMediaCallTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(GstReleaseTest, AnUnnegotiatedSenderIsReleasedAndTheNextCallConnects) {
    const ReleaseCase& row = GetParam();
    newFarEnd({.answerDirection = row.answerDirection});
    answerOutboundCalls(600, row.refusals);
    if (row.refusals > 0) {
        EXPECT_ANY_THROW(run(startAiCall()));
        EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    } else {
        run(startAiCall());
        ASSERT_TRUE(connectedWithin(kCaseMs));
        ASSERT_TRUE(clientHears()) << "the far end talks";
        run(media->hangup());
    }
    EXPECT_EQ(media->pendingCleanupSteps(), 0) << "no release step hung";
    EXPECT_FALSE(media->cleanupUnconfirmed());

    newFarEnd();
    states.clear();
    const QString second = run(startAiCall());
    EXPECT_FALSE(second.isEmpty());
    ASSERT_TRUE(connectedWithin(kCaseMs)) << "the second call connects";
    EXPECT_TRUE(clientHears());
    EXPECT_TRUE(farHears());
}

INSTANTIATE_TEST_SUITE_P(Releases, GstReleaseTest,
                         ::testing::Values(ReleaseCase{"RefusedStart", 1, "sendrecv"},
                                           ReleaseCase{"FarEndOnlyTalks", 0, "sendonly"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The far end calls with Opus under its own number; the client answers on
// the offer's section with that number and both sides hear each other.
class GstIncomingPayloadTest : public GstMediaCallTest, public ::testing::WithParamInterface<int> {};

TEST_P(GstIncomingPayloadTest, AnsweredOfferCarriesAudioBothWays) {
    newFarEnd({.opusPayload = GetParam()});
    const QString offer = ringFromFarEnd("call-1");
    ASSERT_FALSE(far()->candidates().empty());
    run(media->answerIncomingCall("call-1", Json::array(), offer));
    // Candidates the far end gathered before the answer, as the engine holds them.
    for (const Json& event : farCandidateEvents("call-1")) {
        media->addServerICECandidate(event);
    }
    ASSERT_TRUE(waitUntil([&] { return far()->connected(); }, kCaseMs));
    EXPECT_TRUE(clientHears());
    EXPECT_TRUE(farHears()) << "the client sends on the offer's own payload number";

    const std::string answer =
        service.requests("POST", kCalls + "/call-1/answer").at(0).json().value("sdp", "");
    EXPECT_NE(answer.find("a=sendrecv"), std::string::npos) << answer;
    // The caller's side opens the DTLS handshake, when its own DTLS server is
    // up (this far end loses a ClientHello that comes earlier).
    EXPECT_NE(answer.find("a=setup:passive"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("a=setup:active"), std::string::npos) << answer;
    EXPECT_NE(answer.find("a=rtpmap:" + std::to_string(GetParam()) + " OPUS/48000/2"), std::string::npos)
        << answer;
    EXPECT_NE(answer.find("a=fmtp:" + std::to_string(GetParam()) + " minptime=10;useinbandfec=1"),
              std::string::npos)
        << "the offer's Opus parameters\n"
        << answer;
    run(media->hangup());
    EXPECT_EQ(media->pendingCleanupSteps(), 0);
}

INSTANTIATE_TEST_SUITE_P(OpusNumbering, GstIncomingPayloadTest, ::testing::Values(96, 111));

// A far end that insists on being the DTLS server (its DTLS up at once) gets
// the active answer, and the call is heard both ways.
TEST_F(GstMediaCallTest, AnOfferThatAsksToBeTheDtlsServerIsAnsweredActive) {
    newFarEnd({.dtlsServerDelay = std::chrono::milliseconds(0), .offerSetup = "passive"});
    const QString offer = ringFromFarEnd("call-1");
    ASSERT_TRUE(offer.contains(QStringLiteral("a=setup:passive")));
    run(media->answerIncomingCall("call-1", Json::array(), offer));
    for (const Json& event : farCandidateEvents("call-1")) {
        media->addServerICECandidate(event);
    }
    ASSERT_TRUE(waitUntil([&] { return far()->connected(); }, kCaseMs));
    EXPECT_TRUE(clientHears());
    EXPECT_TRUE(farHears());
    const std::string answer =
        service.requests("POST", kCalls + "/call-1/answer").at(0).json().value("sdp", "");
    EXPECT_NE(answer.find("a=setup:active"), std::string::npos) << answer;
    run(media->hangup());
}

// Every call gives back what it took: after calls placed, refused and
// answered in one process, and each one's clean-up, the descriptors and
// threads are back at their level before them.
TEST_F(GstMediaCallTest, EndedAndFailedCallsGiveBackTheirDescriptorsAndThreads) {
    const auto cleanedUp = [&] {
        return waitUntil(
            [&] {
                return !media->currentCall() && !media->isStartingCall() && media->pendingCleanupSteps() == 0;
            },
            kCaseMs);
    };
    const auto round = [&] {
        newFarEnd();
        answerOutboundCalls(600);
        run(startAiCall());
        ASSERT_TRUE(connectedWithin(kCaseMs)) << "placed";
        ASSERT_TRUE(clientHears());
        run(media->hangup());
        ASSERT_TRUE(cleanedUp());

        newFarEnd();
        answerOutboundCalls(600, 1);
        EXPECT_ANY_THROW(run(startAiCall())) << "refused";
        ASSERT_TRUE(cleanedUp());

        newFarEnd();
        states.clear();
        const QString offer = ringFromFarEnd("call-in");
        run(media->answerIncomingCall("call-in", Json::array(), offer));
        for (const Json& event : farCandidateEvents("call-in")) {
            media->addServerICECandidate(event);
        }
        ASSERT_TRUE(connectedWithin(kCaseMs)) << "answered";
        ASSERT_TRUE(clientHears());
        run(media->hangup());
        ASSERT_TRUE(cleanedUp());
        states.clear();
        // The far end of the last call goes with it.
        newFarEnd();
    };
    // The first call of a process loads the media stack for good.
    round();
    ASSERT_FALSE(HasFatalFailure());
    const ProcessUsage before = processUsage();
    for (int i = 0; i < 3; ++i) {
        round();
        ASSERT_FALSE(HasFatalFailure());
    }
    ProcessUsage after;
    const bool given = waitUntil(
        [&] {
            after = processUsage();
            return after.descriptors <= before.descriptors && after.threads <= before.threads;
        },
        kCaseMs);
    EXPECT_TRUE(given) << "descriptors " << before.descriptors << " -> " << after.descriptors << ", threads "
                       << before.threads << " -> " << after.threads;
}

// The calling engine over the real media call.
class GstVoipCallTest : public GstMediaCallTest {
protected:
    GstVoipCallTest() = default;
    explicit GstVoipCallTest(GstMediaEngineOptions client) : GstMediaCallTest(std::move(client)) {}
    void SetUp() override {
        GstMediaCallTest::SetUp();
        startCallingEngine();
    }
    void TearDown() override {
        run(voip->hangup());
        GstMediaCallTest::TearDown();
    }
};

TEST_F(GstVoipCallTest, OutboundCallPlaysItsExtensionTakesKeysAndHangsUp) {
    answerOutboundCalls(600);
    run(voip->makeCall(QStringLiteral("+15550100123,7")));
    EXPECT_EQ(service.requests("POST", kCalls).at(0).json()["destination"], "+15550100123");
    ASSERT_TRUE(waitUntil([&] { return far()->connected(); }, kCaseMs));
    // A phone call counts as connected when the service says the far end answered.
    dispatcher.dispatchEvent(QStringLiteral("call_connected"), std::nullopt, R"({"call_id":"call-1"})");
    ASSERT_EQ(voip->state().status, VoIPCallStatus::connected);
    ASSERT_TRUE(farHears()) << "audio flows";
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

// The far end of an answered call goes away without a word: the call ends
// (the media state disconnected, the engine idle, so the call screen goes)
// and the client lives on.
TEST_F(GstVoipCallTest, AnsweredCallWhoseFarEndGoesAwayEnds) {
    const QString offer = ringFromFarEnd("call-1");
    voip->handleIncomingWebRTCOffer(
        {.callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer});
    for (const Json& event : farCandidateEvents("call-1")) {
        voip->handleServerICECandidate(event);
    }
    run(voip->answerCall());
    ASSERT_TRUE(waitUntil([&] { return voip->state().status == VoIPCallStatus::connected; }, kCaseMs));
    ASSERT_TRUE(clientHears());

    endFarEnd();
    ASSERT_TRUE(waitUntil([&] { return voip->state().status == VoIPCallStatus::disconnected; }, kCaseMs));
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    EXPECT_EQ(log.filter(QStringLiteral("Incoming WebRTC call disconnected")).size(), 1);
    ASSERT_TRUE(
        waitUntil([&] { return !media->currentCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
    EXPECT_FALSE(media->cleanupUnconfirmed());
    EXPECT_EQ(levels, AudioLevels{});
}

// The only candidate of an answered call cannot be reached (and the far end
// never hears of the client's): ICE fails during the set-up, seconds after
// the answer. The call ends, its screen with it, and the client lives on.
TEST_F(GstVoipCallTest, AnsweredCallWhoseOnlyCandidateCannotBeReachedEnds) {
    relayClientCandidates(false);
    const QString offer = ringFromFarEnd("call-1");
    voip->handleIncomingWebRTCOffer(
        {.callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer});
    // An address on the call's own network where no one listens.
    voip->handleServerICECandidate(
        Json{{"call_id", "call-1"},
             {"candidate", "candidate:1 1 UDP 2015363327 192.0.2.77 40404 typ host"},
             {"sdp_mline_index", 0},
             {"sdp_mid", nullptr}});
    run(voip->answerCall());
    ASSERT_EQ(service.count("POST", kCalls + "/call-1/answer"), 1);
    ASSERT_EQ(voip->state().status, VoIPCallStatus::connecting) << "answered, not yet live";
    EXPECT_FALSE(voip->state().callStartTime) << "no clock before the voice";

    ASSERT_TRUE(waitUntil([&] { return voip->state().status == VoIPCallStatus::disconnected; }, 30000))
        << "ICE never failed";
    EXPECT_FALSE(connectedWithin(0)) << "it never connected";
    ASSERT_EQ(answerFailures.size(), 1u) << "the user hears that the answer came to nothing";
    EXPECT_THROW(std::rethrow_exception(answerFailures[0]), CallConnectionFailed);
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }, kCaseMs))
        << "the service hears the call ended";
    EXPECT_EQ(states.back(), WebRTCCallState::disconnected);
    EXPECT_EQ(log.filter(QStringLiteral("Incoming WebRTC call disconnected")).size(), 1);
    ASSERT_TRUE(
        waitUntil([&] { return !media->currentCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
    EXPECT_FALSE(media->cleanupUnconfirmed());
    EXPECT_FALSE(voip->hasActiveCall());
}

// While the call rings, the engine makes what the answer would otherwise
// wait for, and an answer pressed at once sets up on the warmed engine
// rather than racing the warm-up; the answer then connects as ever.
TEST_F(GstVoipCallTest, ARingingCallWarmsTheEngineBeforeTheAnswer) {
    const QString offer = ringFromFarEnd("call-1");
    voip->handleIncomingWebRTCOffer(
        {.callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer});
    EXPECT_EQ(voip->state().status, VoIPCallStatus::ringing);
    EXPECT_FALSE(media->currentCall()) << "no call, no microphone before the answer";
    EXPECT_FALSE(media->isStartingCall());
    for (const Json& event : farCandidateEvents("call-1")) {
        voip->handleServerICECandidate(event);
    }
    run(voip->answerCall());
    EXPECT_FALSE(log.filter(QStringLiteral("Media engine warmed up")).isEmpty()) << "warmed while it rang";
    EXPECT_EQ(client->coldSetups(), 0) << "the answer's capture and call were made on the warmed engine";
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/answer"), 1);
    ASSERT_TRUE(clientHears());
    EXPECT_TRUE(farHears());
}

TEST_F(GstVoipCallTest, IncomingCallAnsweredWhileAnotherRings) {
    const QString offer = ringFromFarEnd("call-1");
    IncomingCallOffer first{
        .callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer};
    voip->handleIncomingWebRTCOffer(first);
    ASSERT_EQ(voip->state().status, VoIPCallStatus::ringing);
    // The far end's early candidates arrive before the answer.
    for (const Json& event : farCandidateEvents("call-1")) {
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
    EXPECT_TRUE(waitUntil([&] { return voip->state().status == VoIPCallStatus::connected; }, kCaseMs));
    EXPECT_EQ(voip->state().activeCallId, QStringLiteral("call-1"));
    ASSERT_TRUE(waitUntil([&] { return far()->connected(); }, kCaseMs))
        << "the held candidates connected the call";
    ASSERT_TRUE(clientHears());
    EXPECT_TRUE(farHears());
    EXPECT_EQ(voip->state().secondaryIncoming->callId, QStringLiteral("call-2")) << "still waiting";

    run(voip->declineSecondaryCall());
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-2/hangup") == 1; }, kCaseMs));
    EXPECT_FALSE(voip->state().secondaryIncoming);
    EXPECT_EQ(voip->state().status, VoIPCallStatus::connected) << "the answered call goes on";
}

// A call whose set-up is held to a short time, for a connection that is never made.
class GstVoipSetupTimeTest : public GstVoipCallTest {
protected:
    GstVoipSetupTimeTest() : GstVoipCallTest(shortSetup()) {}
    static GstMediaEngineOptions shortSetup() {
        GstMediaEngineOptions options = clientAudio();
        options.connectionSetupLimit = std::chrono::seconds(3);
        return options;
    }
};

// An answered call whose far end's candidates never come (and which never
// hears of the client's): ICE waits for good, so the set-up time ends it as
// a failed call, which the user hears of; it is not left connecting.
TEST_F(GstVoipSetupTimeTest, AnAnsweredCallThatNeverConnectsEndsAsFailed) {
    relayClientCandidates(false);
    const QString offer = ringFromFarEnd("call-1");
    voip->handleIncomingWebRTCOffer(
        {.callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer});
    run(voip->answerCall());
    ASSERT_EQ(service.count("POST", kCalls + "/call-1/answer"), 1);
    EXPECT_EQ(voip->state().status, VoIPCallStatus::connecting);

    ASSERT_TRUE(
        waitUntil([&] { return voip->state().status == VoIPCallStatus::disconnected; }, 3000 + kCaseMs))
        << "the call is still " << voipCallStatusText(voip->state().status).toStdString();
    EXPECT_FALSE(connectedWithin(0));
    EXPECT_EQ(log.filter(QStringLiteral("No connection within 3000 ms")).size(), 1);
    ASSERT_EQ(answerFailures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(answerFailures[0]), CallConnectionFailed);
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }, kCaseMs));
    ASSERT_TRUE(
        waitUntil([&] { return !media->currentCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
}

// No sound server: the speaker or the microphone does not open. Answering
// and placing a call fail at once, and the user is told which device it was.
struct DeviceCase {
    const char* name;
    bool microphone;
};

class GstVoipDeviceTest : public GstVoipCallTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    GstVoipDeviceTest() : GstVoipCallTest(withoutSoundServer(GetParam().microphone)) {}
    static GstMediaEngineOptions withoutSoundServer(bool microphone) {
        GstMediaEngineOptions options = clientAudio();
        const QString server = QStringLiteral(" server=unix:/nonexistent/velquin-pulse");
        (microphone ? options.microphone : options.playback) =
            (microphone ? QStringLiteral("pulsesrc") : QStringLiteral("pulsesink")) + server;
        return options;
    }
    AudioDeviceUnavailable::Device device() const {
        return GetParam().microphone ? AudioDeviceUnavailable::Device::microphone
                                     : AudioDeviceUnavailable::Device::speaker;
    }
    void expectDevice(const std::vector<std::exception_ptr>& told) {
        ASSERT_EQ(told.size(), 1u) << "one notice";
        try {
            std::rethrow_exception(told[0]);
        } catch (const AudioDeviceUnavailable& e) {
            EXPECT_EQ(e.device(), device());
        } catch (...) {
            ADD_FAILURE() << "not a device failure";
        }
    }
};

TEST_P(GstVoipDeviceTest, AnAnswerThatCannotOpenADeviceSaysWhich) {
    const QString offer = ringFromFarEnd("call-1");
    voip->handleIncomingWebRTCOffer(
        {.callId = QStringLiteral("call-1"), .callerNumber = QStringLiteral("+15550100123"), .sdp = offer});
    run(voip->answerCall());
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    expectDevice(answerFailures);
    EXPECT_EQ(service.count("POST", kCalls + "/call-1/answer"), 0);
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", kCalls + "/call-1/hangup") == 1; }, kCaseMs));
    ASSERT_TRUE(
        waitUntil([&] { return !media->currentCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
}

TEST_P(GstVoipDeviceTest, APlacedCallThatCannotOpenADeviceSaysWhich) {
    answerOutboundCalls(600);
    run(voip->makeCall(QStringLiteral("ai")));
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    expectDevice(startFailures);
    EXPECT_EQ(service.count("POST", kCalls), 0) << "no call was asked for";
    ASSERT_TRUE(
        waitUntil([&] { return !media->isStartingCall() && media->pendingCleanupSteps() == 0; }, kCaseMs));
}

INSTANTIATE_TEST_SUITE_P(NoSoundServer, GstVoipDeviceTest,
                         ::testing::Values(DeviceCase{"Speaker", false}, DeviceCase{"Microphone", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace velquin
