#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace velquin {

// One sound player for alert tones (the ringtone and the second-call chime).
// It reads files and the packaged assets (":/..." or "qrc:/...").
class AlertPlayer {
public:
    virtual ~AlertPlayer() = default;

    // Loads the sound paused; throws when it cannot be opened or read.
    virtual QCoro::Task<void> load(QString url) = 0;
    virtual void setLooping(bool loop) = 0;
    virtual void play() = 0;
    // Ends playback; the player stays for the next sound.
    virtual void stop() = 0;

    // Whether a sound is loaded and playing.
    virtual bool isPlaying() const = 0;
    // The playback position in seconds, negative without a sound.
    virtual double position() const = 0;
    // How many sounds have played to their end since the player was made.
    virtual int endedPlays() const = 0;
};

} // namespace velquin
