/*
 * Plays one sound at a time through libmpv, feeding it Qt resources through stream callbacks
 * registered for "qrc". A load pauses mpv, sends the file and waits on a Completion that the event
 * handler finishes; play() then lifts the pause. The waiting load holds its own reference to the
 * shared Impl, so it can end with an error after the player is destroyed. If mpv did not start,
 * load() throws and the other controls do nothing.
 */
#include "core/calling/incoming_call_alert_service_audio.h"

#include "core/calling/mpv_handle.h"

#include "core/utils/async_wait.h"

#include <QFile>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <memory>
#include <stdexcept>

namespace velquin {

namespace {

class MpvFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ":/a/b", "qrc:/a/b" and "qrc:///a/b" all name the resource ":/a/b".
QString resourcePath(const QString& url) {
    QString rest = url.startsWith(QLatin1String("qrc:")) ? url.mid(4) : url.mid(1);
    while (rest.startsWith(QLatin1Char('/'))) {
        rest.remove(0, 1);
    }
    return QStringLiteral(":/") + rest;
}

// The packaged assets as an mpv stream (mpv reads them on its own threads;
// each stream has its own QFile).
int openResource(void*, char* uri, mpv_stream_cb_info* info) {
    // Once opened, the file belongs to the stream until close_fn deletes it; after a failed open
    // mpv calls no close_fn, so it is deleted here.
    auto* file = new QFile(resourcePath(QString::fromUtf8(uri)));
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return MPV_ERROR_LOADING_FAILED;
    }
    info->cookie = file;
    info->read_fn = [](void* cookie, char* buf, uint64_t bytes) -> int64_t {
        return static_cast<QFile*>(cookie)->read(buf, qint64(bytes));
    };
    info->seek_fn = [](void* cookie, int64_t offset) -> int64_t {
        return static_cast<QFile*>(cookie)->seek(offset) ? offset : int64_t(MPV_ERROR_GENERIC);
    };
    info->size_fn = [](void* cookie) -> int64_t { return static_cast<QFile*>(cookie)->size(); };
    info->close_fn = [](void* cookie) { delete static_cast<QFile*>(cookie); };
    return 0;
}

} // namespace

struct AlertAudioPlayer::Impl {
    std::unique_ptr<MpvHandle> handle;
    // Borrowed from handle; null when mpv did not start.
    mpv_handle* mpv = nullptr;
    // The load waiting for its answer, and that answer.
    std::shared_ptr<Completion> loading;
    QString loadError;
    int endedPlays = 0;

    void onEvent(const mpv_event& event) {
        if (event.event_id == MPV_EVENT_FILE_LOADED) {
            finishLoad({});
        } else if (event.event_id == MPV_EVENT_END_FILE) {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            // Replacing a file also ends the old one, with another reason. Only an error may
            // answer the load, or that old end would complete the new one.
            if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                finishLoad(QString::fromUtf8(mpv_error_string(end->error)));
            } else if (end && end->reason == MPV_END_FILE_REASON_EOF) {
                ++endedPlays;
            }
        }
    }
    void finishLoad(const QString& error) {
        // Cleared before finish(), so each load gets one answer and an event with no load waiting
        // changes nothing.
        if (auto waiting = std::exchange(loading, nullptr)) {
            loadError = error;
            waiting->finish();
        }
    }
};

AlertAudioPlayer::AlertAudioPlayer(const QString& audioOutput, QObject* parent)
    : QObject(parent), d(std::make_shared<Impl>()) {
    const MpvHandle::Options options = MpvHandle::audioOnly(audioOutput.toUtf8());
    // Impl owns the handle that keeps this callback; a strong reference would be a cycle and Impl
    // would not be freed.
    std::weak_ptr<Impl> weak = d;
    d->handle = std::make_unique<MpvHandle>(options, [weak](const mpv_event& event) {
        if (auto impl = weak.lock()) {
            impl->onEvent(event);
        }
    });
    d->mpv = d->handle->handle();
    if (d->mpv) {
        mpv_stream_cb_add_ro(d->mpv, "qrc", nullptr, &openResource);
    }
}

AlertAudioPlayer::~AlertAudioPlayer() {
    d->mpv = nullptr;
    // Events end with the handle; only then is a waiting load woken, with an error.
    d->handle.reset();
    d->finishLoad(QStringLiteral("player ended"));
}

QCoro::Task<void> AlertAudioPlayer::load(QString url) {
    if (!d->mpv) {
        throw MpvFailure("libmpv does not start");
    }
    // The player may be gone when the wait ends, so the code after it uses this copy and not the
    // member.
    auto impl = d;
    // mpv picks a stream by its "name://" prefix.
    if (url.startsWith(QLatin1String(":/")) || url.startsWith(QLatin1String("qrc:"))) {
        url = QStringLiteral("qrc://") + resourcePath(url).mid(2);
    }
    impl->finishLoad(QStringLiteral("replaced"));
    auto done = std::make_shared<Completion>();
    impl->loading = done;
    // Keeps the loaded file silent until play(), so a caller can still drop it after the wait.
    mpv_set_property_string(impl->mpv, "pause", "yes");
    const QByteArray path = url.toUtf8();
    const char* command[] = {"loadfile", path.constData(), "replace", nullptr};
    const int sent = mpv_command(impl->mpv, command);
    if (sent < 0) {
        // A refused command brings no event, so nothing would answer this load.
        impl->loading.reset();
        throw MpvFailure(std::string("loadfile: ") + mpv_error_string(sent));
    }
    co_await waitFor(done);
    if (!impl->loadError.isEmpty()) {
        throw MpvFailure("cannot load the sound: " + impl->loadError.toStdString());
    }
}

void AlertAudioPlayer::setLooping(bool loop) {
    if (d->mpv) {
        mpv_set_property_string(d->mpv, "loop-file", loop ? "inf" : "no");
    }
}

void AlertAudioPlayer::play() {
    if (d->mpv) {
        mpv_set_property_string(d->mpv, "pause", "no");
    }
}

void AlertAudioPlayer::stop() {
    if (d->mpv) {
        const char* command[] = {"stop", nullptr};
        mpv_command(d->mpv, command);
    }
}

bool AlertAudioPlayer::isPlaying() const {
    if (!d->mpv) {
        return false;
    }
    // Starting at 1 makes a failed property read count as not playing.
    int idle = 1;
    int paused = 1;
    mpv_get_property(d->mpv, "idle-active", MPV_FORMAT_FLAG, &idle);
    mpv_get_property(d->mpv, "pause", MPV_FORMAT_FLAG, &paused);
    return !idle && !paused;
}

int AlertAudioPlayer::endedPlays() const {
    return d->endedPlays;
}

double AlertAudioPlayer::position() const {
    double seconds = -1;
    if (d->mpv && mpv_get_property(d->mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) {
        return -1;
    }
    return seconds;
}

} // namespace velquin
