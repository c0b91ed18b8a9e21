#pragma once

// A real call between the client's media call service on GStreamer and a
// far end of its own stack (GstFarEnd), signalling through the stand-in
// service the way the hosted one does: it answers the client's offer at
// once and pushes its candidates over the event stream right behind the
// answer, and it rings the client with offers of its own numbering. Shared
// by the two-peer tests and the call benchmarks; it must run inside a
// network namespace with an address on a veth pair (see calling.cmake).

#include "core/calling/gst_far_end_test_support.h"
#include "core/calling/gst_media_engine.h"
#include "core/calling/incoming_call_alerts.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/providers/provider_container.h"
#include "core/services/receptionist_preview_recovery_store.h"
#include "core/services/sse_event_dispatcher.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "tools/fake_service/fake_service.h"

#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::testing {

inline const std::string kWebRTCCalls = "/api/v1/me/webrtc/calls";
// How long one step of a real call may take, and the audio levels that count
// as sound: the client's level elements (rms) and the far end's sink (peak).
constexpr int kCaseMs = 10000;
constexpr double kSpeaking = 0.008;
constexpr double kHeard = 0.05;
constexpr double kSilent = 0.01;

// Alerts that only count what the engine asks of them.
struct CountingCallAlerts final : IncomingCallAlerts {
    void show(const QString& id, const QString&, const QString&, const QString&, const QString&) override {
        rung << id;
    }
    void dismiss(const QString&) override {}
    void playSecondaryChime() override { ++chimes; }
    bool isDismissedRing(const QString&) const override { return false; }
    QStringList rung;
    int chimes = 0;
};

class TwoPeerCall {
public:
    // The client's audio: tones in, a sink out (named sources for input swaps).
    static GstMediaEngineOptions clientAudio();

    explicit TwoPeerCall(GstMediaEngineOptions client = clientAudio(), GstFarEnd::Options far = {});
    // The client alone: its service, and the far end behind it, run in
    // another process and are reached at this API base.
    struct Remote {
        std::string apiBase;
    };
    TwoPeerCall(GstMediaEngineOptions client, Remote remote);
    ~TwoPeerCall();

    // The far end of the next call (a real service hands each call its own).
    void newFarEnd(GstFarEnd::Options options = {});
    // The far end goes away without a word, as a process that ended.
    void endFarEnd();
    std::shared_ptr<GstFarEnd> farEnd() const;

    // POST "/me/webrtc/calls": the first `refusals` answered 402, then each
    // answered by the far end with a budget of maxSeconds, its candidates
    // following the answer at once over the event stream.
    void answerOutboundCalls(qint64 maxSeconds, int refusals = 0);
    // Whether the client's candidates reach the far end; a far end that
    // never gets them connects only through the client's own checks.
    void relayClientCandidates(bool relay) { relayClientCandidates_ = relay; }
    // The offers the client posted, in order.
    std::vector<std::string> postedOffers() const;
    // The candidate lines the client posted for a call.
    std::vector<std::string> postedCandidates(const std::string& callId) const;

    // The far end calls the client: its offer (it gathers first), served at
    // GET ".../<callId>/offer"; the client's answer goes back to it.
    QString ringFromFarEnd(const std::string& callId);
    // Its candidates as "webrtc_ice" event maps.
    std::vector<Json> farCandidateEvents(const std::string& callId) const;

    // Waits until the media call publishes connected.
    bool connectedWithin(int ms);

    // The calling engine over the media call, for phone calls and rings.
    void startCallingEngine();

    fake::FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    // Its calling engine and media call are `voip` and `media`, for screens built on it.
    std::unique_ptr<ProviderContainer> container;
    QTemporaryDir dir;
    SSEEventDispatcher dispatcher{nullptr};
    std::shared_ptr<GstMediaEngine> client;
    std::unique_ptr<WebRTCCallService> media;
    std::vector<WebRTCCallState> states;
    std::vector<SteadyTime> stateTimes;
    AudioLevels levels;
    std::vector<Json> appIce;
    std::shared_ptr<CountingCallAlerts> alerts = std::make_shared<CountingCallAlerts>();
    // The records of receptionist test calls, kept for the signed-in "u1" as the device does.
    std::shared_ptr<ReceptionistPreviewRecoveryStore> previewStore;
    std::shared_ptr<VoIPService> voip;
    // What the calling engine told the user of answers and starts that failed.
    std::vector<std::exception_ptr> answerFailures;
    std::vector<std::exception_ptr> startFailures;

private:
    void setUp(const std::string& apiBase);
    void pushFarCandidatesAfterAnswer(const QString& callId);

    mutable std::mutex mutex_;
    std::shared_ptr<GstFarEnd> far_;
    std::map<std::string, std::vector<GstFarEnd::Candidate>> answeredCandidates_;
    std::atomic<bool> relayClientCandidates_{true};
    std::atomic<int> callSerial_{0};
};

// What the process holds: its open descriptors and its threads.
struct ProcessUsage {
    int descriptors = 0;
    int threads = 0;
};
ProcessUsage processUsage();

} // namespace velquin::testing
