#pragma once

// What the platform lets the meeting recorder use: the microphone (asked of
// the host's "velquin/recorder_access" channel) and the computer's sound
// (asked of "velquin/loopback_audio"). The last real microphone test
// corrects what the authorization alone says.

#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

enum class RecorderMicrophone { allowed, undetermined, denied, restricted, unavailable };
enum class RecorderComputerAudio { available, permissionNeeded, unavailable, picker };

// "RecorderMicrophone.allowed", ...
QString toString(RecorderMicrophone value);
QString toString(RecorderComputerAudio value);
// The value of a wire name; none for any other text.
std::optional<RecorderMicrophone> recorderMicrophoneNamed(const QString& name);
std::optional<RecorderComputerAudio> recorderComputerAudioNamed(const QString& name);

// The authorization corrected by the last probe (none: no test since).
// authorization: the channel's answer, "unknown" included. Throws
// std::invalid_argument for an answer that names no value.
RecorderMicrophone correctedMicrophone(const QString& authorization, std::optional<RecorderMicrophone> probe);

class RecorderPlatformAccess {
public:
    QCoro::Task<RecorderMicrophone> microphone();
    // A real test of the microphone; its result becomes the last probe.
    QCoro::Task<RecorderMicrophone> testMicrophone();
    QCoro::Task<RecorderComputerAudio> computerAudio();
    // Whether a recording may start now. Without computer audio the
    // loopback channel is never asked.
    QCoro::Task<bool> canStart(bool withComputerAudio);
    void clearProbe() { lastProbe_->reset(); }
    std::optional<RecorderMicrophone> lastProbe() const { return *lastProbe_; }

private:
    // Shared with running calls, which may outlive a moved-from object.
    std::shared_ptr<std::optional<RecorderMicrophone>> lastProbe_ =
        std::make_shared<std::optional<RecorderMicrophone>>();
};

extern const Provider<std::shared_ptr<RecorderPlatformAccess>> recorderPlatformAccessProvider;
// Re-read whenever the application becomes active again (the probe cleared first).
extern const AutoDisposing<FutureProvider<RecorderMicrophone>> recorderMicrophoneProvider;
extern const AutoDisposing<FutureProvider<RecorderComputerAudio>> recorderComputerAudioProvider;

} // namespace velquin
