#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

enum class VoIPCallStatus { disconnected, connecting, ringing, connected };
// "VoIPCallStatus.<name>", as log payloads carry it.
QString voipCallStatusText(VoIPCallStatus status);

enum class AudioOutputType { receiver, speaker, bluetooth, wired, carplay, unknown };
QString audioOutputTypeText(AudioOutputType type);

// Entries are the same device when their ids are equal; labels do not count.
struct AudioInputDevice {
    QString id;
    QString label;
    bool operator==(const AudioInputDevice& other) const { return id == other.id; }
};

struct AudioOutputDevice {
    QString id;
    QString label;
    AudioOutputType type = AudioOutputType::unknown;
    bool operator==(const AudioOutputDevice& other) const { return id == other.id; }
};

// A second call offered while another one runs.
struct SecondaryIncomingCall {
    QString callId;
    std::optional<QString> bridgeId;
    QString callerNumber;
    QString callerName;
    std::optional<QString> displayName;
    std::optional<QString> contactId;
    QDateTime receivedAt;
    bool isQuieted = false;

    SecondaryIncomingCall quieted() const {
        SecondaryIncomingCall copy = *this;
        copy.isQuieted = true;
        return copy;
    }
    bool operator==(const SecondaryIncomingCall& other) const = default;
};

// The nullable fields of VoIPState that an operation may set back to none.
enum class VoIPNullableField {
    activeCallId,
    activeConversationId,
    callDisplayName,
    callRemoteNumber,
    callContactId,
    currentCallerId,
    selectedAudioOutputId,
    selectedAudioInputId,
    callStartTime,
    recordingStartTime,
    pendingDtmfExtension,
    secondaryIncoming,
};

// Fields to change in a copy; an empty optional keeps the present value.
struct VoIPStateChanges;

// The calling engine's published state. It has no value equality on purpose:
// every replacement is a change for its watchers.
struct VoIPState {
    VoIPCallStatus status = VoIPCallStatus::disconnected;
    bool isMuted = false;
    bool isSpeakerOn = false;
    std::optional<QString> activeCallId;
    std::optional<QString> activeConversationId;
    bool isRecording = false;
    bool isPaused = false;
    bool isAutoRecording = false;
    std::optional<QString> callDisplayName;
    std::optional<QString> callRemoteNumber;
    std::optional<QString> callContactId;
    std::optional<QString> currentCallerId;
    std::vector<AudioOutputDevice> audioOutputDevices;
    std::optional<QString> selectedAudioOutputId;
    std::vector<AudioInputDevice> audioInputDevices;
    std::optional<QString> selectedAudioInputId;
    bool isLoopbackActive = false;
    bool loopbackSupported = false;
    bool isOutgoingCall = true;
    bool showNoCallerIdError = false;
    std::optional<QDateTime> callStartTime;
    std::optional<QDateTime> recordingStartTime;
    bool isAIOrRecordingCall = false;
    std::optional<QString> pendingDtmfExtension;
    bool isWaitingForDtmfConfirmation = false;
    bool isRecordingTogglePending = false;
    bool isAssistantSpeaking = false;
    bool isUserSpeaking = false;
    std::optional<SecondaryIncomingCall> secondaryIncoming;

    VoIPState copyWith(const VoIPStateChanges& changes) const;
    VoIPState copyWithClearedSecondaryIncoming() const {
        return copyWithout(VoIPNullableField::secondaryIncoming);
    }
    VoIPState copyWithNullRecordingStartTime() const {
        return copyWithout(VoIPNullableField::recordingStartTime);
    }
    VoIPState copyWithout(VoIPNullableField field) const;

    // A fresh disconnected state that keeps the caller id (the devices go too).
    VoIPState idle() const;

    // The chosen entry, the first entry when the chosen id is gone, none
    // without a choice or without entries.
    std::optional<AudioInputDevice> selectedAudioInput() const;
    std::optional<AudioOutputDevice> selectedAudioOutput() const;
};

struct VoIPStateChanges {
    std::optional<VoIPCallStatus> status;
    std::optional<bool> isMuted;
    std::optional<bool> isSpeakerOn;
    std::optional<QString> activeCallId;
    std::optional<QString> activeConversationId;
    std::optional<bool> isRecording;
    std::optional<bool> isPaused;
    std::optional<bool> isAutoRecording;
    std::optional<QString> callDisplayName;
    std::optional<QString> callRemoteNumber;
    std::optional<QString> callContactId;
    std::optional<QString> currentCallerId;
    std::optional<std::vector<AudioOutputDevice>> audioOutputDevices;
    std::optional<QString> selectedAudioOutputId;
    std::optional<std::vector<AudioInputDevice>> audioInputDevices;
    std::optional<QString> selectedAudioInputId;
    std::optional<bool> isLoopbackActive;
    std::optional<bool> loopbackSupported;
    std::optional<bool> isOutgoingCall;
    std::optional<bool> showNoCallerIdError;
    std::optional<QDateTime> callStartTime;
    std::optional<QDateTime> recordingStartTime;
    std::optional<bool> isAIOrRecordingCall;
    std::optional<QString> pendingDtmfExtension;
    std::optional<bool> isWaitingForDtmfConfirmation;
    std::optional<bool> isRecordingTogglePending;
    std::optional<bool> isAssistantSpeaking;
    std::optional<bool> isUserSpeaking;
    std::optional<SecondaryIncomingCall> secondaryIncoming;
};

// Speaking detector: the flag turns on after the level stayed at or above
// the on threshold for the attack time, and off after it stayed at or below
// the off threshold for the release time. Levels between the two keep the
// flag and restart the run that could change it.
class LevelHysteresis {
public:
    static constexpr double onThreshold = 0.008;
    static constexpr double offThreshold = 0.003;

    LevelHysteresis(qint64 attackMs, qint64 releaseMs) : attackMs_(attackMs), releaseMs_(releaseMs) {}

    static LevelHysteresis userSpeech() { return {60, 200}; }
    static LevelHysteresis assistantSpeech() { return {20, 250}; }

    // Feeds one level taken at atMs; answers whether the flag changed.
    bool update(qint64 atMs, double level);
    void reset();
    bool isActive() const { return active_; }

private:
    qint64 attackMs_;
    qint64 releaseMs_;
    bool active_ = false;
    std::optional<qint64> aboveSince_;
    std::optional<qint64> belowSince_;
};

} // namespace velquin
