#pragma once

#include "core/calling/voip_state.h"
#include "core/calling/webrtc_call_service.h"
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
    const std::optional<QString>& currentCallId() const { return currentCallId_; }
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
    std::optional<QString> currentCallId_;
    std::optional<QString> currentDestination_;
    std::optional<QDateTime> recordingSegmentStartedAt_;
    qint64 recordedBeforePauseMs_ = 0;
    bool recordingStartedByFallback_ = false;
    Clock::TimerId recordingConfirmTimer_ = 0;
    Clock::TimerId recordingFallbackTimer_ = 0;
    quint64 recordingToggleGeneration_ = 0;
    std::optional<QString> lastRecordingStartFailure_;
    std::optional<RecordingUnavailableNotice> recordingUnavailable_;
    // ---- end of audio devices and recording ----

    void startHealthCheck();
    void attemptAutoReconnect();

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
