// The audio devices of GStreamer's device monitor.

#include "core/calling/audio_devices.h"

#include "core/utils/async_wait.h"

#include <QCoreApplication>

#include <gst/gst.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace velquin {

namespace {

QVariantMap propertiesOf(GstDevice* device) {
    QVariantMap out;
    GstStructure* props = gst_device_get_properties(device);
    if (!props) {
        return out;
    }
    gst_structure_foreach(
        props,
        [](GQuark field, const GValue* value, gpointer data) -> gboolean {
            auto* map = static_cast<QVariantMap*>(data);
            const QString key = QString::fromUtf8(g_quark_to_string(field));
            if (G_VALUE_HOLDS_STRING(value)) {
                map->insert(key, QString::fromUtf8(g_value_get_string(value)));
            } else if (G_VALUE_HOLDS_BOOLEAN(value)) {
                map->insert(key, bool(g_value_get_boolean(value)));
            }
            return TRUE;
        },
        &out);
    gst_structure_free(props);
    return out;
}

QString stringProperty(gpointer object, const char* name) {
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(object), name)) {
        return {};
    }
    gchar* value = nullptr;
    g_object_get(object, name, &value, nullptr);
    const QString out = QString::fromUtf8(value ? value : "");
    g_free(value);
    return out;
}

// PulseAudio devices carry their name; others tell it through the element
// they make.
QString elementDeviceOf(GstDevice* device) {
    QString id = stringProperty(device, "internal-name");
    if (id.isEmpty()) {
        if (GstElement* element = gst_device_create_element(device, nullptr)) {
            gst_object_ref_sink(element);
            id = stringProperty(element, "device");
            gst_object_unref(element);
        }
    }
    return id;
}

std::vector<GstDeviceRecord> probe() {
    std::vector<GstDeviceRecord> out;
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        gchar* name = gst_device_get_display_name(device);
        gchar* klass = gst_device_get_device_class(device);
        out.push_back({QString::fromUtf8(klass ? klass : ""), QString::fromUtf8(name ? name : ""),
                       propertiesOf(device), elementDeviceOf(device)});
        g_free(name);
        g_free(klass);
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return out;
}

} // namespace

QCoro::Task<std::vector<GstDeviceRecord>> probeGstAudioDevices() {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const std::string message = error ? error->message : "GStreamer does not start";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    // A provider's probe talks to the sound server and may block: never on the Qt thread.
    auto records = std::make_shared<std::vector<GstDeviceRecord>>();
    auto probed = std::make_shared<bool>(false);
    auto done = std::make_shared<Completion>();
    std::thread([records, probed, done] {
        *records = probe();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [probed, done] {
                *probed = true;
                done->finish();
            },
            Qt::QueuedConnection);
    }).detach();
    // A program that ends during a slow probe ends the wait too, with no devices,
    // so no suspended wait outlives the program.
    const QMetaObject::Connection ending = QObject::connect(
        QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [done] { done->finish(); });
    co_await waitFor(done);
    QObject::disconnect(ending);
    if (!*probed) {
        co_return std::vector<GstDeviceRecord>{};
    }
    co_return std::vector<GstDeviceRecord>(*records);
}

QCoro::Task<std::vector<MediaDeviceInfo>> GstAudioDeviceBackend::enumerateDevices() {
    auto probing = probeGstAudioDevices();
    const std::vector<GstDeviceRecord> records = co_await std::move(probing);
    std::vector<MediaDeviceInfo> out;
    for (const auto& record : records) {
        if (auto device = mediaDeviceFromGst(record)) {
            out.push_back(*device);
        }
    }
    co_return out;
}

QCoro::Task<void> GstAudioDeviceBackend::setSpeakerphoneOn(bool) {
    co_return;
}

} // namespace velquin
