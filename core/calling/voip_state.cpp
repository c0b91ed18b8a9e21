/*
 * Implements the copy operations of the call state and a timed two-threshold detector that turns
 * sound levels into a speaking flag. A state is not edited in place here: each operation returns a
 * new value. An empty optional among the changes means keep, so clearing a field needs its own
 * path through copyWithout. Device lookups match the stored id against the list on each call. Only
 * LevelHysteresis carries memory between calls, and it relies on levels arriving in time order.
 */
#include "core/calling/voip_state.h"

#include <cmath>

namespace velquin {

QString voipCallStatusText(VoIPCallStatus status) {
    switch (status) {
    case VoIPCallStatus::disconnected:
        return QStringLiteral("VoIPCallStatus.disconnected");
    case VoIPCallStatus::connecting:
        return QStringLiteral("VoIPCallStatus.connecting");
    case VoIPCallStatus::ringing:
        return QStringLiteral("VoIPCallStatus.ringing");
    case VoIPCallStatus::connected:
        return QStringLiteral("VoIPCallStatus.connected");
    }
    // Reached only by a value outside the enumerators. Having no default case lets the compiler
    // warn when a new status is not handled.
    return {};
}

QString audioOutputTypeText(AudioOutputType type) {
    switch (type) {
    case AudioOutputType::receiver:
        return QStringLiteral("AudioOutputType.receiver");
    case AudioOutputType::speaker:
        return QStringLiteral("AudioOutputType.speaker");
    case AudioOutputType::bluetooth:
        return QStringLiteral("AudioOutputType.bluetooth");
    case AudioOutputType::wired:
        return QStringLiteral("AudioOutputType.wired");
    case AudioOutputType::carplay:
        return QStringLiteral("AudioOutputType.carplay");
    case AudioOutputType::unknown:
        return QStringLiteral("AudioOutputType.unknown");
    }
    return {};
}

namespace {

// Tests whether a change was given, not what it holds, so false or an empty list is written like
// any other value.
template <typename T> void take(T& field, const std::optional<T>& change) {
    if (change) {
        field = *change;
    }
}

// Serves the nullable fields; the overload above cannot match them, as T would have to be both the
// optional and its content. Without the check, each field the caller left out would be cleared.
template <typename T> void take(std::optional<T>& field, const std::optional<T>& change) {
    if (change) {
        field = change;
    }
}

template <typename Device>
std::optional<Device> selected(const std::optional<QString>& id, const std::vector<Device>& devices) {
    // No choice must stay distinct from a chosen device that has gone: only the latter falls back
    // to the first entry.
    if (!id) {
        return std::nullopt;
    }
    for (const auto& device : devices) {
        if (device.id == *id) {
            return device;
        }
    }
    // Must precede front(), which is undefined on an empty vector.
    if (devices.empty()) {
        return std::nullopt;
    }
    return devices.front();
}

} // namespace

// Fields are merged independently, so setting status to disconnected leaves activeCallId in place.
// A field added to the state and its changes needs a line here too, otherwise its change is
// dropped without a compile error.
VoIPState VoIPState::copyWith(const VoIPStateChanges& c) const {
    VoIPState s = *this;
    take(s.status, c.status);
    take(s.isMuted, c.isMuted);
    take(s.isSpeakerOn, c.isSpeakerOn);
    take(s.activeCallId, c.activeCallId);
    take(s.activeConversationId, c.activeConversationId);
    take(s.isRecording, c.isRecording);
    take(s.isPaused, c.isPaused);
    take(s.isAutoRecording, c.isAutoRecording);
    take(s.callDisplayName, c.callDisplayName);
    take(s.callRemoteNumber, c.callRemoteNumber);
    take(s.callContactId, c.callContactId);
    take(s.currentCallerId, c.currentCallerId);
    take(s.audioOutputDevices, c.audioOutputDevices);
    take(s.selectedAudioOutputId, c.selectedAudioOutputId);
    take(s.audioInputDevices, c.audioInputDevices);
    take(s.selectedAudioInputId, c.selectedAudioInputId);
    take(s.isLoopbackActive, c.isLoopbackActive);
    take(s.loopbackSupported, c.loopbackSupported);
    take(s.isOutgoingCall, c.isOutgoingCall);
    take(s.showNoCallerIdError, c.showNoCallerIdError);
    take(s.callStartTime, c.callStartTime);
    take(s.recordingStartTime, c.recordingStartTime);
    take(s.isAIOrRecordingCall, c.isAIOrRecordingCall);
    take(s.pendingDtmfExtension, c.pendingDtmfExtension);
    take(s.isWaitingForDtmfConfirmation, c.isWaitingForDtmfConfirmation);
    take(s.isRecordingTogglePending, c.isRecordingTogglePending);
    take(s.isAssistantSpeaking, c.isAssistantSpeaking);
    take(s.isUserSpeaking, c.isUserSpeaking);
    take(s.secondaryIncoming, c.secondaryIncoming);
    return s;
}

// Empties just the named field: without recordingStartTime, isRecording still keeps its value. The
// device lists are not covered; passing an empty vector to copyWith clears those.
VoIPState VoIPState::copyWithout(VoIPNullableField field) const {
    VoIPState s = *this;
    switch (field) {
    case VoIPNullableField::activeCallId:
        s.activeCallId.reset();
        break;
    case VoIPNullableField::activeConversationId:
        s.activeConversationId.reset();
        break;
    case VoIPNullableField::callDisplayName:
        s.callDisplayName.reset();
        break;
    case VoIPNullableField::callRemoteNumber:
        s.callRemoteNumber.reset();
        break;
    case VoIPNullableField::callContactId:
        s.callContactId.reset();
        break;
    case VoIPNullableField::currentCallerId:
        s.currentCallerId.reset();
        break;
    case VoIPNullableField::selectedAudioOutputId:
        s.selectedAudioOutputId.reset();
        break;
    case VoIPNullableField::selectedAudioInputId:
        s.selectedAudioInputId.reset();
        break;
    case VoIPNullableField::callStartTime:
        s.callStartTime.reset();
        break;
    case VoIPNullableField::recordingStartTime:
        s.recordingStartTime.reset();
        break;
    case VoIPNullableField::pendingDtmfExtension:
        s.pendingDtmfExtension.reset();
        break;
    case VoIPNullableField::secondaryIncoming:
        s.secondaryIncoming.reset();
        break;
    }
    return s;
}

// Starting from defaults means that fields added later are reset too. isOutgoingCall returns to
// true and loopbackSupported to false.
VoIPState VoIPState::idle() const {
    VoIPState fresh;
    fresh.currentCallerId = currentCallerId;
    return fresh;
}

std::optional<AudioInputDevice> VoIPState::selectedAudioInput() const {
    return selected(selectedAudioInputId, audioInputDevices);
}

std::optional<AudioOutputDevice> VoIPState::selectedAudioOutput() const {
    return selected(selectedAudioOutputId, audioOutputDevices);
}

// With userSpeech, 0.01 at 0 and again at 60 turns the flag on; 0.0 at 100 and again at 300 turns
// it off. Time passes only through these calls, so the flag stays on if levels stop coming.
bool LevelHysteresis::update(qint64 atMs, double level) {
    if (active_) {
        // NaN compares false with everything, so without the explicit test it would count as
        // silence.
        if (std::isnan(level) || level > offThreshold) {
            belowSince_.reset();
            return false;
        }
        if (!belowSince_) {
            belowSince_ = atMs;
        }
        if (atMs - *belowSince_ >= releaseMs_) {
            active_ = false;
            // aboveSince_ still holds the start of the attack that turned the flag on. If kept,
            // the next loud level would turn it on again at once.
            aboveSince_.reset();
            return true;
        }
        return false;
    }
    if (!std::isnan(level) && level >= onThreshold) {
        // Only the first loud level sets the start; overwriting it each time would keep the
        // elapsed time at 0.
        if (!aboveSince_) {
            aboveSince_ = atMs;
        }
        if (atMs - *aboveSince_ >= attackMs_) {
            active_ = true;
            // Likewise drops the start left over from the last release, so that one quiet level
            // cannot end the new speech.
            belowSince_.reset();
            return true;
        }
        return false;
    }
    aboveSince_.reset();
    return false;
}

// Drops the flag without reporting a change, so a caller that mirrors it has to update its own
// copy.
void LevelHysteresis::reset() {
    active_ = false;
    aboveSince_.reset();
    belowSince_.reset();
}

} // namespace velquin
