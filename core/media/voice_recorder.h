#pragma once

// Records one voice clip from the default input into a WAV file (16 kHz,
// mono, 16-bit), with no gain, echo or noise processing. The real one runs
// on GStreamer inside the media module; tests give their own.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velquin {

// The input is missing or the pipeline would not start.
class VoiceRecorderUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The recording ended but holds no sound: no frames came, or every sample
// lies below kVoiceClipSoundPeak (a muted or unplugged input). The file is gone.
class VoiceClipSilent : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The peak a clip must reach to hold sound: about -60 dBFS of 16-bit audio,
// below any voice and above the zeros of a muted input.
constexpr int kVoiceClipSoundPeak = 33;

// Whether a 16-bit PCM WAV file holds sound: a data chunk with at least one
// sample of kVoiceClipSoundPeak or more. A file that is no such WAV has none.
bool voiceClipHasSound(const QByteArray& wav);

class VoiceRecorder {
public:
    virtual ~VoiceRecorder() = default;

    // Starts recording to path (replacing the file); throws when it cannot.
    virtual QCoro::Task<void> start(QString path) = 0;
    // Ends the recording with a complete file and gives its path; none
    // when nothing was recording. Throws VoiceClipSilent for a clip
    // without sound.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual bool recording() const = 0;
};

using VoiceRecorderFactory = std::function<std::unique_ptr<VoiceRecorder>()>;
// Tests replace the recorder; the default loads the media module.
void setVoiceRecorderFactory(VoiceRecorderFactory factory);
std::unique_ptr<VoiceRecorder> makeVoiceRecorder();

// The folder of this user's clips, readable by no one else (0700), made
// when missing; none when it cannot be made private. fileName is a plain
// name ("voicemail_recording.wav").
std::optional<QString> privateVoiceClipPath(const QString& fileName);

} // namespace velquin
