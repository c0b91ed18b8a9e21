// The audio devices of GStreamer's device monitor.

#include "core/calling/audio_devices.h"

#include "core/utils/async_wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <gst/gst.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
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

GstDeviceRecord recordOf(GstDevice* device) {
    gchar* name = gst_device_get_display_name(device);
    gchar* klass = gst_device_get_device_class(device);
    GstDeviceRecord record{QString::fromUtf8(klass ? klass : ""), QString::fromUtf8(name ? name : ""),
                           propertiesOf(device), elementDeviceOf(device)};
    g_free(name);
    g_free(klass);
    return record;
}

// A sound server's own socket: PulseAudio's pulse/native, PipeWire's
// pipewire-0 (and its manager socket). Other programs' sockets in the same
// folder (the session bus, a keyring, this program's own) are no server.
bool isSoundServerSocket(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.rfind("pipewire-", 0) == 0 ||
           (name == "native" && path.parent_path().filename().string() == "pulse");
}

// The sound servers' sockets in the user's runtime folder and its folders one
// level down, where a server puts its own when it starts: a change there may
// be a server that came or went.
std::string runtimeSockets() {
    const QByteArray root = qgetenv("XDG_RUNTIME_DIR");
    if (root.isEmpty()) {
        return {};
    }
    std::vector<std::string> found;
    std::error_code error;
    const auto note = [&found](const std::filesystem::directory_entry& entry) {
        std::error_code e;
        if (entry.is_socket(e) && isSoundServerSocket(entry.path())) {
            struct stat info {};
            if (::stat(entry.path().c_str(), &info) == 0) {
                found.push_back(entry.path().string() + ':' + std::to_string(info.st_ino));
            }
        }
    };
    for (const auto& entry : std::filesystem::directory_iterator(root.constData(), error)) {
        std::error_code e;
        if (entry.is_directory(e) && !entry.is_symlink(e)) {
            for (const auto& inner : std::filesystem::directory_iterator(entry.path(), e)) {
                note(inner);
            }
        } else {
            note(entry);
        }
    }
    std::sort(found.begin(), found.end());
    std::string out;
    for (const std::string& f : found) {
        out += f + '\n';
    }
    return out;
}

// The process's one device monitor, started at the first probe and kept. A
// provider's probe opens a connection to the sound server that it does not
// always close (PulseAudio's keeps two pipes and two memfds when no server
// runs), so the providers are probed once, and again only when a provider
// that did not start may now find its server (the runtime folder's sockets
// changed). The started ones report their changes on the monitor's bus,
// read at each later probe; each change is also told to the watchers.
class AudioDeviceWatch {
public:
    static AudioDeviceWatch& instance() {
        // Never destroyed: GStreamer may be gone when static objects are.
        static auto* watch = new AudioDeviceWatch();
        return *watch;
    }

    std::vector<GstDeviceRecord> records() {
        std::lock_guard lock(mutex_);
        if (!monitor_) {
            start();
        } else if (!everyProviderStarted() && runtimeSockets() != socketsAtStart_) {
            // A provider that found no server may find one now.
            gst_device_monitor_stop(monitor_);
            for (GstDevice* device : devices_) {
                gst_object_unref(device);
            }
            devices_.clear();
            startProviders();
        } else {
            applyChanges();
        }
        std::vector<GstDeviceRecord> out;
        out.reserve(devices_.size());
        for (GstDevice* device : devices_) {
            out.push_back(recordOf(device));
        }
        return out;
    }

    // Whether a provider has not started: a sound server that starts later
    // is then worth a look.
    bool awaitsAServer() {
        std::lock_guard lock(mutex_);
        return monitor_ && !everyProviderStarted();
    }

    // Called on the Qt thread after changes, until removed.
    int addWatcher(std::function<void()> changed) {
        std::lock_guard lock(watchersMutex_);
        watchers_.emplace(++lastWatcher_, std::move(changed));
        return lastWatcher_;
    }
    void removeWatcher(int id) {
        std::lock_guard lock(watchersMutex_);
        watchers_.erase(id);
    }

private:
    void start() {
        monitor_ = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor_, "Audio/Source", nullptr);
        gst_device_monitor_add_filter(monitor_, "Audio/Sink", nullptr);
        bus_ = gst_device_monitor_get_bus(monitor_);
        startProviders();
        // Later additions and removals, as they come, on the provider's thread.
        gst_bus_set_sync_handler(
            bus_,
            [](GstBus*, GstMessage* message, gpointer data) -> GstBusSyncReply {
                switch (GST_MESSAGE_TYPE(message)) {
                case GST_MESSAGE_DEVICE_ADDED:
                case GST_MESSAGE_DEVICE_REMOVED:
                case GST_MESSAGE_DEVICE_CHANGED:
                    static_cast<AudioDeviceWatch*>(data)->tell();
                    break;
                default:
                    break;
                }
                // Kept on the bus for the next probe's list.
                return GST_BUS_PASS;
            },
            this, nullptr);
    }

    void startProviders() {
        socketsAtStart_ = runtimeSockets();
        // Fails when no provider starts; the one probe below still lists what there is.
        gst_device_monitor_start(monitor_);
        // The devices that the start announced are in the list below.
        while (GstMessage* message = gst_bus_pop(bus_)) {
            gst_message_unref(message);
        }
        GList* devices = gst_device_monitor_get_devices(monitor_);
        for (GList* item = devices; item; item = item->next) {
            devices_.push_back(GST_DEVICE(gst_object_ref(item->data)));
        }
        g_list_free_full(devices, gst_object_unref);
    }

    bool everyProviderStarted() const {
        gchar** names = gst_device_monitor_get_providers(monitor_);
        bool all = true;
        for (gchar** name = names; name && *name; ++name) {
            // A factory makes its provider once: this is the monitor's own.
            GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(*name);
            if (provider) {
                all = all && gst_device_provider_is_started(provider);
                gst_object_unref(provider);
            }
        }
        g_strfreev(names);
        return all;
    }

    // One call of the watchers for a burst of messages.
    void tell() {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || told_.exchange(true)) {
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [this] {
                told_ = false;
                std::vector<std::function<void()>> calls;
                {
                    std::lock_guard lock(watchersMutex_);
                    for (const auto& [id, changed] : watchers_) {
                        calls.push_back(changed);
                    }
                }
                for (const auto& changed : calls) {
                    changed();
                }
            },
            Qt::QueuedConnection);
    }

    void applyChanges() {
        const auto kinds = GstMessageType(GST_MESSAGE_DEVICE_ADDED | GST_MESSAGE_DEVICE_REMOVED |
                                          GST_MESSAGE_DEVICE_CHANGED);
        while (GstMessage* message = gst_bus_pop_filtered(bus_, kinds)) {
            GstDevice* device = nullptr;
            GstDevice* previous = nullptr;
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_DEVICE_ADDED:
                gst_message_parse_device_added(message, &device);
                // A device added while the list was read may be in it already.
                if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) {
                    devices_.push_back(GST_DEVICE(gst_object_ref(device)));
                }
                break;
            case GST_MESSAGE_DEVICE_REMOVED:
                gst_message_parse_device_removed(message, &device);
                forget(device);
                break;
            case GST_MESSAGE_DEVICE_CHANGED:
                gst_message_parse_device_changed(message, &device, &previous);
                if (auto it = std::find(devices_.begin(), devices_.end(), previous); it != devices_.end()) {
                    gst_object_unref(*it);
                    *it = GST_DEVICE(gst_object_ref(device));
                }
                break;
            default:
                break;
            }
            if (device) {
                gst_object_unref(device);
            }
            if (previous) {
                gst_object_unref(previous);
            }
            gst_message_unref(message);
        }
    }

    void forget(GstDevice* device) {
        if (auto it = std::find(devices_.begin(), devices_.end(), device); it != devices_.end()) {
            gst_object_unref(*it);
            devices_.erase(it);
        }
    }

    std::mutex mutex_;
    GstDeviceMonitor* monitor_ = nullptr;
    GstBus* bus_ = nullptr;
    std::vector<GstDevice*> devices_;
    std::string socketsAtStart_;
    std::mutex watchersMutex_;
    std::map<int, std::function<void()>> watchers_;
    int lastWatcher_ = 0;
    std::atomic<bool> told_ = false;
};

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
        *records = AudioDeviceWatch::instance().records();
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

namespace {

// What a watcher holds: its place among the monitor's watchers and the watch
// on the runtime folder for sound servers that start later.
struct DeviceChangeWatch {
    int id = 0;
    std::unique_ptr<QFileSystemWatcher> folders;
    ~DeviceChangeWatch() { AudioDeviceWatch::instance().removeWatcher(id); }
};

} // namespace

std::shared_ptr<void> GstAudioDeviceBackend::watchChanges(std::function<void()> changed) {
    auto watch = std::make_shared<DeviceChangeWatch>();
    watch->id = AudioDeviceWatch::instance().addWatcher(changed);
    const QString root = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!root.isEmpty() && QFileInfo(root).isDir()) {
        watch->folders = std::make_unique<QFileSystemWatcher>();
        QFileSystemWatcher* folders = watch->folders.get();
        const auto watchFolders = [folders, root] {
            QStringList paths{root};
            for (const QFileInfo& sub : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                paths << sub.absoluteFilePath();
            }
            for (const QString& path : paths) {
                if (!folders->directories().contains(path)) {
                    folders->addPath(path);
                }
            }
        };
        watchFolders();
        // Only a sound server's socket coming or going counts: other
        // programs come and go in the same folder.
        auto seen = std::make_shared<std::string>(runtimeSockets());
        QObject::connect(folders, &QFileSystemWatcher::directoryChanged, folders,
                         [watchFolders, changed, seen] {
                             watchFolders();
                             std::string now = runtimeSockets();
                             if (now == *seen) {
                                 return;
                             }
                             *seen = std::move(now);
                             // Only a provider without its server cares for the folder; the
                             // started ones tell their own changes.
                             if (AudioDeviceWatch::instance().awaitsAServer()) {
                                 changed();
                             }
                         });
    }
    return watch;
}

} // namespace velquin
