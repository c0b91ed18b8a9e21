#include "core/calling/incoming_call_alert_service_audio.h"

#include "core/utils/async_wait.h"

#include <QCoreApplication>
#include <QFile>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <clocale>
#include <mutex>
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
    mpv_handle* mpv = nullptr;
    // The load waiting for its answer, and that answer.
    std::shared_ptr<Completion> loading;
    QString loadError;
    // Handed to mpv's wake-up callback; freed after mpv is destroyed.
    std::weak_ptr<Impl>* wakeupTarget = nullptr;

    void drain() {
        while (mpv) {
            mpv_event* event = mpv_wait_event(mpv, 0);
            if (event->event_id == MPV_EVENT_NONE) {
                return;
            }
            if (event->event_id == MPV_EVENT_FILE_LOADED) {
                finishLoad({});
            } else if (event->event_id == MPV_EVENT_END_FILE) {
                const auto* end = static_cast<mpv_event_end_file*>(event->data);
                if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
                    finishLoad(QString::fromUtf8(mpv_error_string(end->error)));
                }
            }
        }
    }
    void finishLoad(const QString& error) {
        if (auto waiting = std::exchange(loading, nullptr)) {
            loadError = error;
            waiting->finish();
        }
    }
};

AlertAudioPlayer::AlertAudioPlayer(const QString& audioOutput, QObject* parent)
    : QObject(parent), d(std::make_shared<Impl>()) {
    // mpv refuses to start under a locale that writes numbers with a comma.
    std::setlocale(LC_NUMERIC, "C");
    d->mpv = mpv_create();
    if (!d->mpv) {
        return;
    }
    const auto option = [&](const char* name, const QString& value) {
        mpv_set_option_string(d->mpv, name, value.toUtf8().constData());
    };
    option("config", QStringLiteral("no"));
    option("terminal", QStringLiteral("no"));
    option("video", QStringLiteral("no"));
    option("audio-display", QStringLiteral("no"));
    option("input-default-bindings", QStringLiteral("no"));
    option("load-scripts", QStringLiteral("no"));
    option("ytdl", QStringLiteral("no"));
    option("idle", QStringLiteral("yes"));
    if (!audioOutput.isEmpty()) {
        option("ao", audioOutput);
    }
    if (mpv_initialize(d->mpv) < 0) {
        mpv_terminate_destroy(d->mpv);
        d->mpv = nullptr;
        return;
    }
    mpv_stream_cb_add_ro(d->mpv, "qrc", nullptr, &openResource);
    d->wakeupTarget = new std::weak_ptr<Impl>(d);
    mpv_set_wakeup_callback(
        d->mpv,
        [](void* data) {
            std::weak_ptr<Impl> weak = *static_cast<std::weak_ptr<Impl>*>(data);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto impl = weak.lock()) {
                        impl->drain();
                    }
                },
                Qt::QueuedConnection);
        },
        d->wakeupTarget);
}

AlertAudioPlayer::~AlertAudioPlayer() {
    if (d->mpv) {
        mpv_set_wakeup_callback(d->mpv, nullptr, nullptr);
        mpv_terminate_destroy(d->mpv);
        d->mpv = nullptr;
    }
    delete d->wakeupTarget;
    d->finishLoad(QStringLiteral("player ended"));
}

QCoro::Task<void> AlertAudioPlayer::load(QString url) {
    if (!d->mpv) {
        throw MpvFailure("libmpv does not start");
    }
    auto impl = d;
    // mpv picks a stream by its "name://" prefix.
    if (url.startsWith(QLatin1String(":/")) || url.startsWith(QLatin1String("qrc:"))) {
        url = QStringLiteral("qrc://") + resourcePath(url).mid(2);
    }
    impl->finishLoad(QStringLiteral("replaced"));
    auto done = std::make_shared<Completion>();
    impl->loading = done;
    mpv_set_property_string(impl->mpv, "pause", "yes");
    const QByteArray path = url.toUtf8();
    const char* command[] = {"loadfile", path.constData(), "replace", nullptr};
    const int sent = mpv_command(impl->mpv, command);
    if (sent < 0) {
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
    int idle = 1;
    int paused = 1;
    mpv_get_property(d->mpv, "idle-active", MPV_FORMAT_FLAG, &idle);
    mpv_get_property(d->mpv, "pause", MPV_FORMAT_FLAG, &paused);
    return !idle && !paused;
}

double AlertAudioPlayer::position() const {
    double seconds = -1;
    if (d->mpv && mpv_get_property(d->mpv, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0) {
        return -1;
    }
    return seconds;
}

} // namespace velquin
