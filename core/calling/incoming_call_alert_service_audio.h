#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

// One sound player on libmpv, for alert tones. It reads files and the
// packaged assets (":/..." or "qrc:/..."); mpv's events reach it on the
// thread that made it.
class AlertAudioPlayer : public QObject {
    Q_OBJECT
public:
    // audioOutput is mpv's "ao" (tests use "null"); empty is mpv's choice.
    explicit AlertAudioPlayer(const QString& audioOutput = {}, QObject* parent = nullptr);
    ~AlertAudioPlayer() override;

    // Loads the sound paused; throws when mpv cannot open or read it.
    QCoro::Task<void> load(QString url);
    void setLooping(bool loop);
    void play();
    // Ends playback; the player stays for the next sound.
    void stop();

    // Whether a sound is loaded and playing.
    bool isPlaying() const;
    // The playback position in seconds, negative without a sound.
    double position() const;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace velquin
