#pragma once

// Records one voice clip from the default input into a WAV file (16 kHz,
// mono, 16-bit), with no gain, echo or noise processing. The real one runs
// on GStreamer inside the media module; tests give their own.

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

class VoiceRecorder {
public:
    virtual ~VoiceRecorder() = default;

    // Starts recording to path (replacing the file); throws when it cannot.
    virtual QCoro::Task<void> start(QString path) = 0;
    // Ends the recording with a complete file and gives its path; none
    // when nothing was recording.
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
