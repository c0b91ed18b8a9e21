#pragma once

#include "core/calling/media_engine.h"
#include "core/config/env.h"
#include "core/models/call_budget.h"
#include "core/services/method_channel.h"
#include "core/services/sse_callbacks.h"
#include "core/utils/async_wait.h"
#include "core/utils/cancel_token.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velquin {

namespace http {
class HttpClient;
}
class ReceptionistPreviewRecoveryStore;

// A refused or ended call set-up, an input swap that may not run.
class CallStateError : public std::logic_error {
public:
    explicit CallStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// A call whose connection failed before it ever carried audio.
class CallConnectionFailed : public std::runtime_error {
public:
    CallConnectionFailed() : std::runtime_error("The call's connection was never made") {}
};

enum class WebRTCCallState { connecting, ringing, connected, disconnected };

// A published media state with the call generation it belongs to, so a
// listener that subscribed before a set-up keeps only that set-up's states.
struct WebRTCCallStateEvent {
    WebRTCCallState state;
    quint64 generation = 0;
    // A disconnected call whose connection failed or was never made (not
    // one hung up or ended by the service).
    bool connectionFailed = false;
};

// Told the generation of a set-up as soon as it begins.
using SetupGenerationHook = std::function<void(quint64 generation)>;

// Ids that name a call in a request path: 1 to 256 of [A-Za-z0-9_.:-].
bool isValidCallId(const QString& id);

struct WebRTCCall {
    QString callId;
    QString destination;
    std::shared_ptr<PeerConnection> peerConnection;
    std::shared_ptr<MediaStream> stream;

    // A phone number: "+" or a digit first.
    bool isPSTNCall() const;
};

struct RecordingUnavailableNotice {
    QString callId;
    QString reason;
    QString direction;
    bool operator==(const RecordingUnavailableNotice&) const = default;
};

// Appends crash breadcrumbs to a per-user file: append only, never through a link.
class CallBreadcrumbs {
public:
    // The default file in the user's application-data folder.
    static QString defaultPath();
    explicit CallBreadcrumbs(QString path = defaultPath()) : path_(std::move(path)) {}
    void write(const QString& message) const;
    // Flushes the file to disk from a worker thread (at the end of a call).
    void flush() const;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The media side of a call: one peer connection, its capture, its signalling
// with the service and the event-stream handlers it takes over while it runs.
class WebRTCCallService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        http::HttpClient* http = nullptr;
        SSECallbacks* callbacks = nullptr;
        JsonBroadcast* budgetEvents = nullptr;
        std::shared_ptr<MediaEngine> engine;
        CallBreadcrumbs breadcrumbs;
        // The signed-in user and the store of receptionist preview calls.
        std::function<QCoro::Task<std::optional<QString>>()> signedInUserId;
        std::shared_ptr<ReceptionistPreviewRecoveryStore> previewStore;
        // The STUN URI used when the service names no ICE servers (a build setting).
        QString fallbackStunUri = Env::fallbackStunUri();
        QString loopbackChannel = QStringLiteral("velquin/loopback_audio");
    };

    explicit WebRTCCallService(Dependencies deps, QObject* parent = nullptr);
    ~WebRTCCallService() override;

    Broadcast<WebRTCCallStateEvent>& stateStream() { return stateStream_; }
    Broadcast<std::optional<CallBudget>>& budgetStream() { return budgetStream_; }
    Broadcast<AudioLevels>& audioLevelsStream() { return levelsStream_; }

    const std::optional<WebRTCCall>& currentCall() const { return currentCall_; }
    bool isStartingCall() const { return isStartingCall_; }
    bool isSwappingInput() const { return isSwappingInput_; }
    bool cleanupUnconfirmed() const { return cleanupUnconfirmed_; }
    int pendingCleanupSteps() const { return int(pendingCleanupSteps_.size()); }
    quint64 callGeneration() const { return callGeneration_; }
    const std::optional<CallBudget>& currentBudget() const { return currentBudget_; }
    std::optional<qint64> budgetCutoffAt() const { return budgetCutoffAt_; }
    bool nativeLoopbackActive() const { return nativeLoopbackActive_; }
    std::optional<RecordingUnavailableNotice> recordingUnavailableFor(const QString& callId) const;

    QCoro::Task<QString> startCall(QString destination, std::optional<QString> callerId,
                                   std::optional<QString> inboundAgentId, std::optional<Json> jobTest,
                                   SetupGenerationHook onSetupGeneration = {});
    QCoro::Task<void> answerIncomingCall(QString callId, Json iceServers, QString sdp,
                                         SetupGenerationHook onSetupGeneration = {});
    // While an incoming call rings: makes ahead what answering it would make
    // first (the engine's warm-up), so the first answer is as quick as later
    // ones. Opens no microphone and starts no call; never fails.
    void prepareForIncomingCall();
    void sendICECandidate(QString callId, IceCandidate candidate);
    // False when there is no call to add it to (the candidate is dropped).
    bool addServerICECandidate(const Json& event);
    QCoro::Task<void> hangup();
    void cleanupResources();
    void dispose();

    // Local media.
    void setPreferredInputDeviceId(std::optional<QString> id);
    std::optional<QString> preferredInputDeviceId() const { return preferredInputDeviceId_; }
    bool wantsLoopback() const { return wantsLoopback_; }
    QCoro::Task<void> swapInputDevice(std::optional<QString> deviceId, bool wantsLoopback, bool muted);
    void setMicrophoneMuted(bool muted);
    void setOutputDevice(std::optional<QString> deviceId);
    // The output the calls play on; none is the system default.
    std::optional<QString> outputDeviceId() const { return outputDeviceId_; }
    QCoro::Task<void> sendDTMF(QString digits);
    QCoro::Task<void> prepareMeetingAudio();
    QCoro::Task<void> discardPreparedMeetingAudio();
    bool meetingAudioPrepared() const { return meetingAudioPrepared_; }

    // Waits for the running clean-up, or starts one.
    QCoro::Task<void> cleanup();

private:
    struct CleanupStep {
        bool bounded = true;
        QString label;
        std::function<QCoro::Task<void>()> action;
    };

    quint64 beginCallSetup();
    void requireCallSetup(quint64 generation);
    void updateState(WebRTCCallState state, bool connectionFailed = false);
    QCoro::Task<void> notifyBackendHangup(QString callId);
    void breadcrumb(const QString& message) const { deps_.breadcrumbs.write(message); }
    QCoro::Task<std::shared_ptr<PeerConnection>> createPeerConnection(std::vector<IceServer> servers);
    QCoro::Task<void> logTransceivers(std::shared_ptr<PeerConnection> peer, quint64 generation);
    void installSetupBuffer(quint64 generation);
    void setupSSEListeners(const QString& callId);
    void restoreHandlers();
    void startCleanupDetached();
    std::shared_ptr<Completion> startCleanup();
    void scheduleAudioProcessingReport(quint64 generation);

    // Budget.
    void installBudget(const QString& callId, std::optional<CallBudget> budget);
    void acceptBudgetEvent(const Json& event);
    void armBudgetCutoff(const CallBudget& budget);
    void expireBudget(const CallBudget& budget);
    void setBudget(std::optional<CallBudget> budget);
    void cancelBudgetCutoff();
    qint64 budgetElapsed() const;

    // Local media.
    QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(std::optional<QString> deviceId,
                                                           bool wantsLoopback, bool isMeetingRecording);
    QCoro::Task<void> setNativeLoopbackMode(bool on);
    QCoro::Task<void> swapInput(std::optional<QString> deviceId, bool wantsLoopback, bool muted,
                                quint64 generation);
    void startAudioLevelsPolling(std::shared_ptr<PeerConnection> peer);
    void stopAudioLevelsPolling();

    // Clean-up.
    QCoro::Task<void> cleanupBody(std::shared_ptr<Completion> done);
    QCoro::Task<void> cleanupOwnedResources();
    QCoro::Task<void> cleanupStream(std::shared_ptr<MediaStream> stream);
    QCoro::Task<void> cleanupStep(QString label, std::function<QCoro::Task<void>()> action, bool bounded);

    Dependencies deps_;
    Broadcast<WebRTCCallStateEvent> stateStream_;
    Broadcast<std::optional<CallBudget>> budgetStream_;
    Broadcast<AudioLevels> levelsStream_;
    quint64 budgetSubscription_ = 0;

    std::optional<WebRTCCall> currentCall_;
    quint64 callGeneration_ = 0;
    bool isDisposed_ = false;
    bool isStartingCall_ = false;
    // The set-up whose peer connection ended while it ran: its next step fails.
    std::optional<quint64> peerEndedInSetup_;
    std::shared_ptr<PeerConnection> peerConnection_;
    std::shared_ptr<MediaStream> localStream_;
    std::vector<IceCandidate> pendingLocalCandidates_;
    std::optional<RecordingUnavailableNotice> recordingUnavailableNotice_;

    // The outbound set-up's buffer of server candidates.
    std::vector<Json> setupIceBuffer_;

    // The event-stream handlers in force before this service took them over.
    std::optional<SSECallbacks::PayloadSlot> savedIce_;
    std::optional<SSECallbacks::PayloadSlot> savedRinging_;
    std::optional<SSECallbacks::PayloadSlot> savedConnected_;
    std::optional<SSECallbacks::PayloadSlot> savedEnded_;

    // Budget.
    std::optional<CallBudget> currentBudget_;
    std::optional<qint64> budgetInstalledAt_;
    QDateTime budgetInstalledWall_;
    std::optional<qint64> budgetCutoffAt_;
    Clock::TimerId budgetCutoffTimer_ = 0;
    std::vector<Json> pendingBudgetEvents_;

    // Local media.
    std::optional<QString> preferredInputDeviceId_;
    std::optional<QString> outputDeviceId_;
    bool wantsLoopback_ = false;
    bool nativeLoopbackActive_ = false;
    bool isSwappingInput_ = false;
    std::shared_ptr<MediaStream> pendingInputStream_;
    bool isPreparingMeetingAudio_ = false;
    bool meetingAudioPrepared_ = false;
    ClockTimer* levelPoll_ = nullptr;

    // Clean-up.
    std::shared_ptr<Completion> cleanupInFlight_;
    // The engine's warm-up while a call rings; the answer waits for it.
    std::shared_ptr<Completion> warmUp_;
    std::vector<CleanupStep> pendingCleanupSteps_;
    bool cleanupUnconfirmed_ = false;

    // Aborts the service's requests when it ends, so none outlives it.
    CancelTokenPtr requests_ = CancelToken::create();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
