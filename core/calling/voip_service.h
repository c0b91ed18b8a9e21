#pragma once

#include "core/calling/outbound_caller_id.h"
#include "core/calling/voip_call_flow.h"
#include "core/calling/voip_state.h"
#include "core/calling/webrtc_call_service.h"
#include "core/models/velquin_capability.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class AudioDeviceBackend;
class ClockTimer;
class MediaEngine;
class DeviceIdManager;
class ApmSpan;
class WebRTCCallService;

// The calling engine: the device's registration with the service, its
// health check, the reaction to the application coming back, and the small
// operations other parts call. Everything runs on the UI thread.
class VoIPService : public StateNotifier<VoIPState> {
public:
    struct Dependencies {
        std::shared_ptr<ApiClient> api;
        WebRTCCallService* media = nullptr;
        std::shared_ptr<PreferencesStore> preferences;
        std::shared_ptr<DeviceIdManager> deviceIds;
        // Makes the profile be read again after a registration.
        std::function<void()> invalidateProfile;
        // The stack's audio devices and the stack itself (for its one-time start).
        std::shared_ptr<AudioDeviceBackend> audioDevices;
        std::shared_ptr<MediaEngine> engine;
    };

    static constexpr qint64 healthCheckIntervalMs = 60000;
    static constexpr qint64 reconnectStepMs = 2000;

    explicit VoIPService(Dependencies deps);
    ~VoIPService() override;

    // Observes the application and starts the health check (after the first frame).
    void initialize();
    void dispose() override;

    QCoro::Task<bool> registerDevice();
    QCoro::Task<void> validateSession();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    QCoro::Task<void> setPreferredCallerId(QString number);
    void setActiveConversationId(const QString& conversationId);
    bool hasActiveCall() const;

    bool isConnected() const { return isConnected_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    LevelHysteresis& userSpeech() { return userSpeech_; }
    LevelHysteresis& assistantSpeech() { return assistantSpeech_; }

    // ---- Call flows: placing, ending, tones, incoming and second calls ----
    void setCallFlowHooks(CallFlowHooks hooks);
    const CallFlowHooks& callFlowHooks() const { return hooks_; }
    QCoro::Task<void> makeCall(QString destination, MakeCallOptions options = {});
    QCoro::Task<void> callInternalAI();
    QCoro::Task<void> startMeetingRecording(bool includeComputerAudio);
    bool canStartMeetingRecording() const;
    void requestMeetingDisplayShare();
    void clearNoCallerIdError();

    QCoro::Task<void> hangup();
    void resetCallState();
    void postHangupForCall(const QString& callId);

    QCoro::Task<void> sendDTMF(QString digits);
    QCoro::Task<void> processDtmfExtension(QString extension);
    void confirmDtmfWait();

    void handleIncomingWebRTCOffer(IncomingCallOffer offer, bool answering = false);
    void handleServerICECandidate(const Json& event);
    void handleOfferAvailableHint(const QString& callId);
    QCoro::Task<void> answerCall();
    void handleCallRinging();
    QCoro::Task<bool> dismissIncomingIfMatchesBridge(std::optional<QString> bridgeId,
                                                     std::optional<QString> actorDeviceId);
    bool isOtherRingCallId(const std::optional<QString>& callId) const;

    void quietSecondaryCall();
    QCoro::Task<void> declineSecondaryCall();
    QCoro::Task<void> acceptSecondaryByEndingActive();
    void dismissSecondaryIfMatches(const std::optional<QString>& callId,
                                   const std::optional<QString>& bridgeId);
    bool isSecondaryCallId(const std::optional<QString>& callId) const;

    const std::optional<QString>& pendingCallId() const { return pendingCallId_; }
    const std::optional<QString>& pendingBridgeId() const { return pendingBridgeId_; }
    const std::optional<QString>& currentCallId() const { return currentCallId_; }
    bool callRouteActive() const { return callRouteActive_; }
    bool isPlacingCall() const { return placingCall_; }
    const std::vector<Json>& bufferedServerIce() const { return bufferedServerIce_; }
    const std::vector<Json>& secondaryBufferedIce() const { return secondaryBufferedIce_; }
    // ---- Audio devices, mute, loopback, speaking flags and recording ----
    // (audio_devices.cpp and call_recording.cpp)
    static constexpr qint64 recordingConfirmTimeoutMs = 5000;
    static constexpr qint64 recordingFallbackMs = 6000;

    QCoro::Task<void> refreshAudioInputDevices();
    QCoro::Task<void> refreshAudioOutputDevices();
    // Throws the media side's failure after rolling back.
    QCoro::Task<void> selectAudioInput(QString deviceId);
    QCoro::Task<void> selectAudioOutput(QString deviceId);
    QCoro::Task<void> toggleMute();
    // Throws the media side's failure after taking its loopback state.
    QCoro::Task<void> setLoopbackEnabled(bool enabled);
    void setupAudioLevelsListener();

    QCoro::Task<void> toggleRecording();
    QCoro::Task<bool> startRecording();
    QCoro::Task<void> stopRecording();
    QCoro::Task<void> pauseRecording();
    QCoro::Task<void> resumeRecording();
    void onRecordingStarted(const QString& callId);
    void onRecordingStopped(const QString& callId);
    void onRecordingUnavailable(const Json& data);
    void publishRecordingUnavailable(std::optional<RecordingUnavailableNotice> notice);
    bool isRecordingUnavailable(const std::optional<QString>& callId) const;
    void startRecordingFallbackTimer();
    // A start the service confirmed (also when an AI or voice-memo call connects).
    void onRecordingConfirmedStart();
    void resetRecordingState();
    // The call that recording requests and events name, and its destination.
    void setCurrentCall(std::optional<QString> callId, std::optional<QString> destination);
    const std::optional<QString>& currentDestination() const { return currentDestination_; }
    const std::optional<QString>& lastRecordingStartFailure() const { return lastRecordingStartFailure_; }
    bool recordingStartedByFallback() const { return recordingStartedByFallback_; }

private:
    QCoro::Task<void> refreshAudioOutputDevicesWebRTC();
    void onAudioLevels(const AudioLevels& levels);

    void onRecordingConfirmedStop();
    void confirmRecordingPause();
    void startRecordingConfirmTimer();
    void cancelRecordingConfirmTimer();
    void cancelRecordingFallbackTimer();
    bool isMeetingRecorder() const;
    QCoro::Task<std::optional<Json>> requestMeetingResume(QString callId, quint64 generation);
    ProviderContainer* container() const;
    // The level subscription and the recording timers, at dispose.
    void stopMediaListeners();

    quint64 audioLevelsSubscription_ = 0;
    // The device lists follow the backend's changes; one refresh at a time.
    void onAudioDevicesChanged();
    std::shared_ptr<void> deviceWatch_;
    bool devicesRefreshing_ = false;
    bool devicesChangedAgain_ = false;
    std::optional<QDateTime> recordingSegmentStartedAt_;
    qint64 recordedBeforePauseMs_ = 0;
    bool recordingStartedByFallback_ = false;
    Clock::TimerId recordingConfirmTimer_ = 0;
    Clock::TimerId recordingFallbackTimer_ = 0;
    quint64 recordingToggleGeneration_ = 0;
    std::optional<QString> lastRecordingStartFailure_;
    std::optional<RecordingUnavailableNotice> recordingUnavailable_;
    // ---- end of audio devices and recording ----

    // Registers, answering the registration's failure (none once registered;
    // wrapped, as a task cannot carry an exception pointer as its value).
    struct Registration {
        std::exception_ptr failure;
    };
    QCoro::Task<Registration> tryRegisterDevice();
    void startHealthCheck();
    void attemptAutoReconnect();

    // ---- Call flows ----
    struct SecondaryOffer {
        QString callId;
        std::optional<IncomingRingTarget> ringTarget;
        std::optional<QString> bridgeId;
        std::optional<QString> offerSdp;
        std::optional<Json> iceServers;
        std::optional<QString> callerNumber;
        std::optional<QString> callerName;
    };
    QCoro::Task<void> placeCall(QString destination, MakeCallOptions options);
    QCoro::Task<OutboundCallerIdPick> resolvePstnCallerId(std::optional<QString> requested);
    QCoro::Task<std::optional<std::vector<ProfileRegisteredNumber>>> outboundCallerNumbers();
    QCoro::Task<void> setCallTypeForAudioSession(bool internal);
    QCoro::Task<void> selectPreferredAudioRouteForCallType(bool internal);
    void pushCallRoute();
    void popCallRoute();
    // Follows the media call of one set-up (its generation, told when the set-up begins).
    void listenToMediaCall(std::shared_ptr<quint64> generation, bool incoming);
    void markConnected();
    void onOutboundConnected();
    void onIncomingConnected();
    void startIncomingCallRingTimeout(const QString& callId);
    void cancelRingTimeout();
    void handleSecondaryIncomingOffer(const IncomingCallOffer& offer);
    void showSecondaryBanner();
    void dismissSecondaryBanner(bool animated);
    QCoro::Task<void> promoteSecondaryToPrimaryIfActiveEnded();
    void clearSecondaryFields();
    void openFirstResult(FirstResultHandoff handoff);
    bool mediaHoldsCall() const;
    const CallFlowHooks& hooks() const { return hooks_; }

    CallFlowHooks hooks_;
    bool placingCall_ = false;
    bool meetingStartInProgress_ = false;
    bool resetInProgress_ = false;
    // Counts the resets that ran, so a hang-up can tell that its call was already reset.
    quint64 resetsDone_ = 0;
    // Hang-ups asked for: a placement that ends after one was ended by the user.
    quint64 hangupsAsked_ = 0;
    bool callRouteActive_ = false;
    bool callHasConnected_ = false;
    std::optional<QDateTime> callConnectedAt_;
    std::optional<FirstResultHandoff> postCallHandoff_;
    std::shared_ptr<ApmSpan> callSpan_;
    std::optional<QString> currentCallId_;
    std::optional<QString> currentDestination_;
    quint64 callStateSubscription_ = 0;
    std::optional<QString> pendingCallId_;
    std::optional<QString> pendingBridgeId_;
    std::optional<QString> pendingOfferSdp_;
    std::optional<Json> pendingIceServers_;
    std::vector<Json> bufferedServerIce_;
    ClockTimer* ringTimeoutTimer_ = nullptr;
    bool answerInProgress_ = false;
    std::optional<SecondaryOffer> secondary_;
    std::vector<Json> secondaryBufferedIce_;
    bool secondaryAcceptInProgress_ = false;

    Dependencies deps_;
    bool isConnected_ = false;
    int reconnectAttempts_ = 0;
    ClockTimer* healthCheckTimer_ = nullptr;
    QMetaObject::Connection lifecycleConnection_;
    LevelHysteresis userSpeech_ = LevelHysteresis::userSpeech();
    LevelHysteresis assistantSpeech_ = LevelHysteresis::assistantSpeech();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
