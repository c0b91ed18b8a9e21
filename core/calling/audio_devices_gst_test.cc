// The audio devices of GStreamer's device monitor with a device provider of
// the test's own: one whose sound server is not up at the first look, as
// when the server starts after sign-in, and which adds a device later.
#include "core/calling/audio_devices.h"
#include "tools/testing/test_support.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

std::atomic<bool> serverUp{false};

struct TestDevice {
    GstDevice parent;
};
struct TestDeviceClass {
    GstDeviceClass parent_class;
};
G_DEFINE_TYPE(TestDevice, test_device, GST_TYPE_DEVICE)
void test_device_class_init(TestDeviceClass*) {}
void test_device_init(TestDevice*) {}

GstDevice* makeDevice(const char* name) {
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
    auto* device = GST_DEVICE(g_object_new(test_device_get_type(), "display-name", name, "device-class",
                                           "Audio/Source", "caps", caps, nullptr));
    gst_caps_unref(caps);
    return device;
}

struct TestProvider {
    GstDeviceProvider parent;
};
struct TestProviderClass {
    GstDeviceProviderClass parent_class;
};
G_DEFINE_TYPE(TestProvider, test_provider, GST_TYPE_DEVICE_PROVIDER)

// Starts only once its "server" is up, with one microphone.
gboolean testProviderStart(GstDeviceProvider* provider) {
    if (!serverUp) {
        return FALSE;
    }
    gst_device_provider_device_add(provider, makeDevice("Test Headset Mic"));
    return TRUE;
}
void testProviderStop(GstDeviceProvider* provider) {
    GList* devices = gst_device_provider_get_devices(provider);
    for (GList* d = devices; d; d = d->next) {
        gst_device_provider_device_remove(provider, GST_DEVICE(d->data));
    }
    g_list_free_full(devices, gst_object_unref);
}
void test_provider_class_init(TestProviderClass* klass) {
    auto* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->start = testProviderStart;
    provider->stop = testProviderStop;
    gst_device_provider_class_set_static_metadata(provider, "Velquin test audio", "Audio/Source",
                                                  "Devices a test adds", "Velquin");
}
void test_provider_init(TestProvider*) {}

gboolean registerProvider(GstPlugin* plugin) {
    return gst_device_provider_register(plugin, "velquintestaudio", GST_RANK_PRIMARY,
                                        test_provider_get_type());
}

bool lists(const std::vector<GstDeviceRecord>& records, const char* name) {
    return std::any_of(records.begin(), records.end(),
                       [name](const GstDeviceRecord& r) { return r.displayName == QLatin1String(name); });
}

// A sound server that starts after the first list is found once its socket
// appears (the provider is started again, not on every look), and a device
// added later is told to the watchers at once.
TEST(GstAudioDeviceWatchTest, AServerThatStartsLaterAndADeviceAddedLaterAreFound) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    ASSERT_TRUE(gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "velquintestaudio",
                                           "Test audio devices", registerProvider, "1.0", "LGPL", "velquin",
                                           "velquin", "https://example.invalid"));
    GstAudioDeviceBackend backend;
    int changes = 0;
    std::shared_ptr<void> watch = backend.watchChanges([&] { ++changes; });

    EXPECT_FALSE(lists(run(probeGstAudioDevices()), "Test Headset Mic")) << "no server yet";
    serverUp = true;
    EXPECT_FALSE(lists(run(probeGstAudioDevices()), "Test Headset Mic"))
        << "a provider without its server is not probed again at every look";

    // Another program's socket in the same folder is no server.
    QLocalServer other;
    ASSERT_TRUE(other.listen(runtime.filePath(QStringLiteral("velquin.sock"))));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(changes, 0) << "only a sound server's socket counts";

    // The server puts its socket in the runtime folder. PipeWire's name: the
    // project installs no GStreamer provider that would dial it (PulseAudio's
    // would, and wait on this stand-in for ever).
    QLocalServer server;
    ASSERT_TRUE(server.listen(runtime.filePath(QStringLiteral("pipewire-0"))));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 5000)) << "the folder's change is told";
    const std::vector<GstDeviceRecord> started = run(probeGstAudioDevices());
    EXPECT_TRUE(lists(started, "Test Headset Mic"));

    // A device plugged in later comes through the monitor's bus.
    const int before = changes;
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("velquintestaudio");
    ASSERT_NE(provider, nullptr);
    gst_device_provider_device_add(provider, makeDevice("Test USB Mic"));
    EXPECT_TRUE(waitUntil([&] { return changes > before; }, 5000));
    const std::vector<GstDeviceRecord> later = run(probeGstAudioDevices());
    EXPECT_TRUE(lists(later, "Test Headset Mic"));
    EXPECT_TRUE(lists(later, "Test USB Mic"));
    gst_object_unref(provider);

    watch.reset();
    const int after = changes;
    server.close();
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(changes, after) << "a dropped watch hears nothing more";
}

} // namespace
} // namespace velquin
