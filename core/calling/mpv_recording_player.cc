/*
 * Plays one recording at a time through mpv and reports state, position and duration to the owning
 * player's callbacks. Commands go to mpv directly, while most state comes back as events and
 * observed properties that update Impl, which then publishes what changed. A load is a coroutine
 * that waits on a Completion until mpv reports the file loaded or failed, or until another load or
 * the destructor ends the wait. Impl is shared so that a waiting load can outlive the player
 * object. mpv itself is started by the first load.
 */
#include "core/calling/mpv_recording_player.h"

#include "core/calling/mpv_handle.h"
#include "core/utils/async_wait.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace velquin {

namespace {

// Local to this source, so callers can catch it only as std::runtime_error.
class RecordingLoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tags given to mpv_observe_property, which come back in reply_userdata and tell onEvent which
// property changed.
enum Observed : uint64_t { timePos = 1, duration, pauseFlag, eofReached, idleActive, pausedForCache };

constexpr qint64 kPositionIntervalMs = 200;

} // namespace

struct MpvRecordingPlayer::Impl {
    QString audioOutput;
    std::unique_ptr<MpvHandle> handle;
    // Borrowed from handle, and null before the first load, after a failed start and during
    // destruction.
    mpv_handle* mpv = nullptr;
    // Set only while a load is waiting, which is also how onEvent tells a failed load from a
    // failed playback.
    std::shared_ptr<Completion> loading;
    // Result of the last finished wait; empty means the file loaded.
    QString loadError;
    bool loadingFile = false;
    bool paused = true;
    bool eof = false;
    bool idle = true;
    bool buffering = false;
    qint64 positionMs = 0;
    std::optional<qint64> durationMs;
    QElapsedTimer sincePosition;
    // Set by a seek: the next position goes out at once.
    bool positionDue = false;
    // Cleared by the player's destructor, so each callback checks it first.
    RecordingPlayer* owner = nullptr;
    RecordingPlayerState last;

    RecordingPlayerState state() const {
        RecordingPlayerState s;
        // The order decides. During the first load idle may still be true, yet loadingFile makes
        // the answer loading; at the end of a file, eof wins over buffering.
        if (idle && !loadingFile)
            s.processing = PlayerProcessing::idle;
        else if (loadingFile)
            s.processing = PlayerProcessing::loading;
        else if (eof)
            s.processing = PlayerProcessing::completed;
        else if (buffering)
            s.processing = PlayerProcessing::buffering;
        else
            s.processing = PlayerProcessing::ready;
        s.playing = !paused && !idle;
        return s;
    }
    void publishState() {
        const RecordingPlayerState s = state();
        // Many events change nothing visible, so equal states are not reported twice.
        if (s == last)
            return;
        last = s;
        if (owner && owner->onState)
            owner->onState(s);
    }
    void publishPosition(bool force) {
        // With 200 ms as the interval, an update 150 ms after the last one is dropped and one at
        // 200 ms goes out. A forced one always goes out and restarts the interval.
        if (!force && sincePosition.isValid() && sincePosition.elapsed() < kPositionIntervalMs)
            return;
        sincePosition.restart();
        if (owner && owner->onPosition)
            owner->onPosition(positionMs);
    }
    void finishLoad(const QString& error) {
        loadingFile = false;
        // Detached before finish(), so a load started by the resumed waiter is not mistaken for
        // this one. The error is stored first because the waiter reads it on resuming.
        if (auto waiting = std::exchange(loading, nullptr)) {
            loadError = error;
            waiting->finish();
        }
    }

    void onEvent(const mpv_event& event) {
        switch (event.event_id) {
        case MPV_EVENT_FILE_LOADED:
            finishLoad({});
            publishState();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // Other reasons, such as a stop or a replaced file, are no failure and leave a newer
            // load waiting.
            const bool failed = end && end->reason == MPV_END_FILE_REASON_ERROR;
            const QString reason = failed ? QString::fromUtf8(mpv_error_string(end->error)) : QString();
            // After the load, an error ends playback itself: mpv drops a file
            // whose audio output does not open once play starts.
            const bool playing = failed && !loading;
            // Runs after playing is worked out, because finishLoad clears loading.
            if (failed)
                finishLoad(reason);
            if (playing) {
                // Set by hand so that the idle state is published before the failure callback
                // runs, without waiting for mpv's own idle-active change.
                idle = true;
                eof = false;
            }
            publishState();
            if (playing && owner && owner->onPlaybackFailure)
                owner->onPlaybackFailure(reason);
            break;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            // A seek has landed.
            if (positionDue) {
                positionDue = false;
                publishPosition(true);
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* p = static_cast<const mpv_event_property*>(event.data);
            // mpv sends MPV_FORMAT_NONE when a property has no value at the moment, for example a
            // position with no file open.
            const bool has = p->format != MPV_FORMAT_NONE && p->data;
            switch (event.reply_userdata) {
            case timePos:
                if (has) {
                    // mpv counts in seconds: 12.3456 becomes 12346 ms. While a seek is pending,
                    // positionDue lets the update past the interval.
                    positionMs = qint64(std::llround(*static_cast<double*>(p->data) * 1000));
                    publishPosition(positionDue);
                }
                break;
            case duration: {
                std::optional<qint64> next;
                if (has)
                    next = qint64(std::llround(*static_cast<double*>(p->data) * 1000));
                // A duration that becomes unknown is reported too, as an empty optional.
                if (next != durationMs) {
                    durationMs = next;
                    if (owner && owner->onDuration)
                        owner->onDuration(durationMs);
                }
                break;
            }
            case pauseFlag:
                // A missing value counts as paused here and as idle below, but as false for end of
                // file and buffering, so missing data never reads as playing.
                paused = !has || *static_cast<int*>(p->data) != 0;
                break;
            case eofReached:
                eof = has && *static_cast<int*>(p->data) != 0;
                break;
            case idleActive:
                idle = !has || *static_cast<int*>(p->data) != 0;
                break;
            case pausedForCache:
                buffering = has && *static_cast<int*>(p->data) != 0;
                break;
            default:
                break;
            }
            publishState();
            break;
        }
        default:
            break;
        }
    }

    void ensureHandle() {
        if (handle)
            return;
        MpvHandle::Options options = MpvHandle::audioOnly(audioOutput.toUtf8());
        // Playback stays at the end; nothing is written to disk.
        options.insert(options.end(), {{"keep-open", "yes"},
                                       {"cache-on-disk", "no"},
                                       {"save-position-on-quit", "no"},
                                       {"resume-playback", "no"},
                                       // Only the network protocols a recording comes over.
                                       {"demuxer-lavf-o", "protocol_whitelist=[http,https,tls,tcp]"},
                                       {"stream-lavf-o", "protocol_whitelist=[http,https,tls,tcp]"}});
        // Impl owns the handle and the handle owns this callback, so a strong pointer would be a
        // cycle that never frees either.
        std::weak_ptr<Impl> weak = selfWeak;
        handle = std::make_unique<MpvHandle>(options, [weak](const mpv_event& event) {
            if (auto impl = weak.lock())
                impl->onEvent(event);
        });
        // Ending mpv may wait on the network, which would otherwise hold up the thread that
        // destroys the player.
        handle->setDestroyOffThread(true);
        mpv = handle->handle();
        if (!mpv)
            return;
        // mpv reports each observed property once at the start and then on change, which replaces
        // the defaults in Impl.
        mpv_observe_property(mpv, timePos, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv, duration, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(mpv, pauseFlag, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, eofReached, "eof-reached", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, idleActive, "idle-active", MPV_FORMAT_FLAG);
        mpv_observe_property(mpv, pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    }

    std::weak_ptr<Impl> selfWeak;
};

MpvRecordingPlayer::MpvRecordingPlayer(QString audioOutput) : d(std::make_shared<Impl>()) {
    d->audioOutput = std::move(audioOutput);
    d->owner = this;
    // Can only be set here, once the shared_ptr exists; ensureHandle builds its event callback
    // from it.
    d->selfWeak = d;
}

MpvRecordingPlayer::~MpvRecordingPlayer() {
    // The owner goes first so that nothing calls back into a half-destroyed player. The waiting
    // load is finished last and fails with "player ended" instead of hanging.
    d->owner = nullptr;
    d->mpv = nullptr;
    d->handle.reset();
    d->finishLoad(QStringLiteral("player ended"));
}

QCoro::Task<void> MpvRecordingPlayer::load(QString url, qint64 startMs) {
    // Checked before mpv is started or the present recording is disturbed.
    if (!isPlayableRecordingUrl(url))
        throw RecordingLoadFailure("refused recording address");
    co_await loadTarget(url.toUtf8(), startMs);
}

QCoro::Task<void> MpvRecordingPlayer::loadLocalFile(QString path) {
    const QFileInfo info(path);
    // A relative path, a folder or a missing file is refused here, so mpv is given only an
    // existing file by its full path.
    if (!info.isAbsolute() || !info.isFile())
        throw RecordingLoadFailure("no such recording file");
    co_await loadTarget(info.absoluteFilePath().toUtf8(), 0);
}

QCoro::Task<void> MpvRecordingPlayer::loadTarget(QByteArray target, qint64 startMs) {
    // Keeps the state alive across the wait below. The player may be destroyed meanwhile, so
    // nothing after the wait uses this.
    auto impl = d;
    impl->ensureHandle();
    if (!impl->mpv)
        throw RecordingLoadFailure("libmpv does not start");
    // An earlier load still waiting fails with "replaced". This must come before the new
    // Completion is stored, or that one would be ended instead.
    impl->finishLoad(QStringLiteral("replaced"));
    auto done = std::make_shared<Completion>();
    impl->loading = done;
    impl->loadingFile = true;
    impl->eof = false;
    impl->positionMs = startMs;
    // Each load starts paused, even if the previous recording was playing; play() has to follow.
    mpv_set_property_string(impl->mpv, "pause", "yes");
    const QByteArray path = target;
    // The start position goes with the file, so playback begins there.
    const QByteArray start = "start=" + QByteArray::number(double(startMs) / 1000.0, 'f', 3);
    const char* command[] = {"loadfile", path.constData(), "replace", start.constData(), nullptr};
    const int sent = mpv_command(impl->mpv, command);
    if (sent < 0) {
        // Nobody waits on this Completion yet, so it is dropped without being finished.
        impl->loading.reset();
        impl->loadingFile = false;
        throw RecordingLoadFailure(std::string("loadfile: ") + mpv_error_string(sent));
    }
    // Reports loading before the coroutine suspends.
    impl->publishState();
    co_await waitFor(done);
    if (!impl->loadError.isEmpty())
        throw RecordingLoadFailure("cannot load the recording: " + impl->loadError.toStdString());
}

void MpvRecordingPlayer::play() {
    // paused is not touched here: it follows mpv's pause property, so the new state is published
    // once that change arrives. Before the first load this does nothing.
    if (d->mpv)
        mpv_set_property_string(d->mpv, "pause", "no");
}

void MpvRecordingPlayer::pause() {
    if (d->mpv)
        mpv_set_property_string(d->mpv, "pause", "yes");
}

void MpvRecordingPlayer::stop() {
    if (d->mpv) {
        // The instance is kept for the next load, and idle is set when mpv reports it.
        const char* command[] = {"stop", nullptr};
        mpv_command(d->mpv, command);
    }
}

void MpvRecordingPlayer::seek(qint64 ms) {
    // With no file open there is nothing to seek in, and a pending position would wait for a
    // restart that never comes.
    if (!d->mpv || d->idle)
        return;
    // mpv takes seconds, so 1500 ms is sent as "1.500".
    const QByteArray to = QByteArray::number(double(std::max<qint64>(ms, 0)) / 1000.0, 'f', 3);
    const char* command[] = {"seek", to.constData(), "absolute+exact", nullptr};
    // Asynchronous, so the caller does not wait while mpv seeks.
    mpv_command_async(d->mpv, 0, command);
    d->eof = false;
    d->positionDue = true;
    d->positionMs = ms;
    // Shows the target at once, before mpv has moved. positionDue then stays set until the
    // playback restart, which forces out the position really reached.
    d->publishPosition(true);
}

RecordingPlayerState MpvRecordingPlayer::state() const {
    return d->state();
}

} // namespace velquin
