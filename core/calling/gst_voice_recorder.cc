#include "core/calling/gst_voice_recorder.h"

#include <QFile>
#include <QFuture>
#include <QPromise>

#include <gst/gst.h>
#include <qcoro/qcorofuture.h>

#include <thread>

namespace velquin {

namespace {

constexpr GstClockTime kEosWait = 2 * GST_SECOND;
// A clip is at most 15 s of 16 kHz mono 16-bit audio; a little more is read
// so that a late stop still finds its sound.
constexpr qint64 kMaxClipBytes = 4 << 20;
// wavenc's header: RIFF, fmt and the data chunk's head, before any frame.
constexpr qint64 kWavHeaderBytes = 44;

enum class StopOutcome { clip, silent, broken };

QString takeError(GstBus* bus) {
    QString text;
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error && text.isEmpty()) {
            text = QString::fromUtf8(error->message);
        }
        g_clear_error(&error);
        gst_message_unref(message);
    }
    return text;
}

} // namespace

struct GstVoiceRecorder::Pipeline {
    GstElement* element = nullptr;
    QString path;

    ~Pipeline() {
        if (element) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_object_unref(element);
        }
    }
};

GstVoiceRecorder::GstVoiceRecorder(QString source) : source_(std::move(source)) {}

GstVoiceRecorder::~GstVoiceRecorder() = default;

bool GstVoiceRecorder::recording() const {
    return pipeline_ != nullptr;
}

namespace {

// Builds the pipeline and starts it; the error text, empty on success.
QString openPipeline(const QString& source, const QString& path, GstVoiceRecorder::Pipeline& pipeline);

} // namespace

QCoro::Task<void> GstVoiceRecorder::start(QString path) {
    pipeline_.reset();
    // Loading GStreamer's registry and opening the input take long enough to
    // stall a frame: both run off the UI thread.
    auto pipeline = std::make_shared<Pipeline>();
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> opened = promise->future();
    promise->start();
    std::thread([source = source_, path, pipeline, promise] {
        promise->addResult(openPipeline(source, path, *pipeline));
        promise->finish();
    }).detach();
    const QString error = co_await opened;
    if (!error.isEmpty()) {
        throw VoiceRecorderUnavailable(error.toStdString());
    }
    pipeline_ = std::move(pipeline);
}

namespace {

QString openPipeline(const QString& source, const QString& path, GstVoiceRecorder::Pipeline& pipeline) {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const QString text =
            error ? QString::fromUtf8(error->message) : QStringLiteral("GStreamer does not start");
        g_clear_error(&error);
        return text;
    }
    QFile::remove(path);
    const QByteArray description =
        (source +
         QStringLiteral(" ! audioconvert ! audioresample ! "
                        "audio/x-raw,format=S16LE,rate=16000,channels=1 ! wavenc ! filesink name=sink"))
            .toUtf8();
    GstElement* element = gst_parse_launch(description.constData(), &error);
    if (!element || error) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("no pipeline");
        g_clear_error(&error);
        if (element) {
            gst_object_unref(element);
        }
        return text;
    }
    pipeline.element = element;
    pipeline.path = path;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(element), "sink");
    g_object_set(sink, "location", path.toUtf8().constData(), nullptr);
    gst_object_unref(sink);
    // A missing input fails here, while the source opens.
    if (gst_element_set_state(element, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GstBus* bus = gst_element_get_bus(element);
        const QString text = takeError(bus);
        gst_object_unref(bus);
        return text.isEmpty() ? QStringLiteral("the input did not start") : text;
    }
    return {};
}

} // namespace

QCoro::Task<std::optional<QString>> GstVoiceRecorder::stop() {
    std::shared_ptr<Pipeline> pipeline = std::exchange(pipeline_, nullptr);
    if (!pipeline) {
        co_return std::nullopt;
    }
    // Only the end of stream makes wavenc write the header's lengths; it is
    // awaited off the UI thread.
    gst_element_send_event(pipeline->element, gst_event_new_eos());
    auto promise = std::make_shared<QPromise<StopOutcome>>();
    QFuture<StopOutcome> done = promise->future();
    promise->start();
    std::thread([pipeline, promise] {
        GstBus* bus = gst_element_get_bus(pipeline->element);
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus, kEosWait, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ended = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
        if (message) {
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline->element, GST_STATE_NULL);
        // An input can open and then give nothing, or only zeros (muted or
        // unplugged): such a file is no clip to offer. Without a single frame
        // the encoder may also fail at the end, leaving at most its header.
        QFile file(pipeline->path);
        StopOutcome outcome = StopOutcome::broken;
        if (!file.open(QIODevice::ReadOnly)) {
            outcome = StopOutcome::broken;
        } else if (ended) {
            outcome = voiceClipHasSound(file.read(kMaxClipBytes)) ? StopOutcome::clip : StopOutcome::silent;
        } else if (file.size() <= kWavHeaderBytes) {
            outcome = StopOutcome::silent;
        }
        file.close();
        if (outcome == StopOutcome::silent) {
            QFile::remove(pipeline->path);
        }
        promise->addResult(outcome);
        promise->finish();
    }).detach();
    const StopOutcome outcome = co_await done;
    if (outcome == StopOutcome::broken) {
        throw VoiceRecorderUnavailable("the recording did not end cleanly");
    }
    if (outcome == StopOutcome::silent) {
        throw VoiceClipSilent("the recording holds no sound");
    }
    co_return QString(pipeline->path);
}

} // namespace velquin
