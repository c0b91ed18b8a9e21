#pragma once

// A streaming audio player for recordings: load a URL, play, pause, seek,
// and hear back its state, position and length. The real one runs on libmpv
// inside the media module; tests give their own.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

enum class PlayerProcessing { idle, loading, buffering, ready, completed };

struct RecordingPlayerState {
    bool playing = false;
    PlayerProcessing processing = PlayerProcessing::idle;
    bool operator==(const RecordingPlayerState&) const = default;
};

class RecordingPlayer {
public:
    virtual ~RecordingPlayer() = default;

    // Loads the source paused at startMs; throws when it cannot be opened.
    virtual QCoro::Task<void> load(QString url, qint64 startMs = 0) = 0;
    // A file this program recorded itself, by its absolute path.
    virtual QCoro::Task<void> loadLocalFile(QString path);
    virtual void play() = 0;
    virtual void pause() = 0;
    // Unloads the source: the state becomes idle.
    virtual void stop() = 0;
    virtual void seek(qint64 ms) = 0;
    virtual RecordingPlayerState state() const = 0;

    // Called on the thread that made the player. The position comes at most
    // five times a second while playing, and at once after a seek.
    std::function<void(RecordingPlayerState)> onState;
    std::function<void(qint64 ms)> onPosition;
    std::function<void(std::optional<qint64> ms)> onDuration;
    // Playback of the loaded source stopped on an error of its own (no audio
    // output, a broken stream); the player is idle again.
    std::function<void(QString reason)> onPlaybackFailure;
};

// Only https reaches the player (http on the loopback address, for the
// stand-in service); anything else is refused before it is loaded.
bool isPlayableRecordingUrl(const QString& url);

using RecordingPlayerFactory = std::function<std::unique_ptr<RecordingPlayer>()>;
// Tests replace the player; the default loads the media module.
void setRecordingPlayerFactory(RecordingPlayerFactory factory);
std::unique_ptr<RecordingPlayer> makeRecordingPlayer();

} // namespace velquin
