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

QCoro::Task<void> GstVoiceRecorder::start(QString path) {
    pipeline_.reset();
    GError* initError = nullptr;
    if (!gst_init_check(nullptr, nullptr, &initError)) {
        const std::string message = initError ? initError->message : "GStreamer does not start";
        g_clear_error(&initError);
        throw VoiceRecorderUnavailable(message);
    }
    QFile::remove(path);
    const QByteArray description =
        (source_ +
         QStringLiteral(" ! audioconvert ! audioresample ! "
                        "audio/x-raw,format=S16LE,rate=16000,channels=1 ! wavenc ! filesink name=sink"))
            .toUtf8();
    GError* error = nullptr;
    GstElement* element = gst_parse_launch(description.constData(), &error);
    if (!element || error) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("no pipeline");
        g_clear_error(&error);
        if (element) {
            gst_object_unref(element);
        }
        throw VoiceRecorderUnavailable(text.toStdString());
    }
    auto pipeline = std::make_shared<Pipeline>();
    pipeline->element = element;
    pipeline->path = path;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(element), "sink");
    g_object_set(sink, "location", path.toUtf8().constData(), nullptr);
    gst_object_unref(sink);
    // A missing input fails here, while the source opens.
    if (gst_element_set_state(element, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GstBus* bus = gst_element_get_bus(element);
        const QString text = takeError(bus);
        gst_object_unref(bus);
        throw VoiceRecorderUnavailable(text.isEmpty() ? "the input did not start" : text.toStdString());
    }
    pipeline_ = std::move(pipeline);
    co_return;
}

QCoro::Task<std::optional<QString>> GstVoiceRecorder::stop() {
    std::shared_ptr<Pipeline> pipeline = std::exchange(pipeline_, nullptr);
    if (!pipeline) {
        co_return std::nullopt;
    }
    // Only the end of stream makes wavenc write the header's lengths; it is
    // awaited off the UI thread.
    gst_element_send_event(pipeline->element, gst_event_new_eos());
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> done = promise->future();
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
        promise->addResult(ended);
        promise->finish();
    }).detach();
    const bool ended = co_await done;
    if (!ended || !QFile::exists(pipeline->path)) {
        throw VoiceRecorderUnavailable("the recording did not end cleanly");
    }
    co_return QString(pipeline->path);
}

} // namespace velquin
