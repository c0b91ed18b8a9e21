#include "core/calling/gst_camera_still.h"

#include "core/logging/dev_log.h"

#include <QFuture>
#include <QPromise>

#include <gst/gst.h>
#include <qcoro/qcorofuture.h>

#include <thread>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Camera");
// A camera that opens but sends nothing is given up on.
constexpr GstClockTime kFramesWait = 5 * GST_SECOND;

struct PipelineRef {
    GstElement* element = nullptr;
    ~PipelineRef() {
        if (element) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_object_unref(element);
        }
    }
};

QString errorText(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("pipeline error");
    g_clear_error(&error);
    return text;
}

// RGBx rows as videoconvert lays them out; the stride is read from the
// buffer's size, as rows may be padded.
QImage imageOf(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || gst_caps_get_size(caps) == 0) {
        return {};
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int width = 0;
    int height = 0;
    if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height) ||
        width <= 0 || height <= 0) {
        return {};
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QImage image;
    const qsizetype stride = static_cast<qsizetype>(map.size) / height;
    if (stride >= qsizetype(width) * 4) {
        image = QImage(map.data, width, height, stride, QImage::Format_RGBX8888).copy();
    }
    gst_buffer_unmap(buffer, &map);
    return image;
}

} // namespace

QImage grabGstStill(const QString& source, int frames) {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        g_clear_error(&error);
        return {};
    }
    // The source is a fixed element name of this program, never outside input.
    const QByteArray description =
        (source + QStringLiteral(" num-buffers=%1 ! decodebin ! videoconvert ! video/x-raw,format=RGBx ! "
                                 "fakesink name=sink sync=false enable-last-sample=true")
                      .arg(std::max(1, frames)))
            .toUtf8();
    PipelineRef pipeline;
    pipeline.element = gst_parse_launch(description.constData(), &error);
    if (!pipeline.element || error) {
        devWarn(QStringLiteral("Camera pipeline: ") +
                    (error ? QString::fromUtf8(error->message) : QStringLiteral("none")),
                kTag);
        g_clear_error(&error);
        return {};
    }
    GstBus* bus = gst_element_get_bus(pipeline.element);
    // No camera fails here or with the first message.
    const bool started =
        gst_element_set_state(pipeline.element, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, started ? kFramesWait : 0, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    QImage image;
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        devLog(QStringLiteral("No camera picture: ") + errorText(message), kTag);
    } else if (started) {
        // At the end of its frames, or when it stopped sending, the last one it gave.
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline.element), "sink");
        GstSample* sample = nullptr;
        g_object_get(sink, "last-sample", &sample, nullptr);
        if (sample) {
            image = imageOf(sample);
            gst_sample_unref(sample);
        }
        gst_object_unref(sink);
    }
    if (message) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return image;
}

GstCameraStill::GstCameraStill(QString source, int frames) : source_(std::move(source)), frames_(frames) {}

QCoro::Task<QImage> GstCameraStill::take() {
    // Opening a camera and its first frames take far longer than a frame.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> taken = promise->future();
    promise->start();
    std::thread([source = source_, frames = frames_, promise] {
        promise->addResult(grabGstStill(source, frames));
        promise->finish();
    }).detach();
    co_return co_await taken;
}

} // namespace velquin
