#include "host/native_plugins.h"

namespace velquin::host {

namespace {

using S = PluginSource;

// Linux: the module reaches Qt, qtkeychain, GStreamer, libmpv and SQLite
// itself; the host serves the link hand-over and the window. The updater,
// Firebase, the engine context, passkeys, the permission handler and the
// share sheet have no counterpart here.
constexpr std::array<NativePlugin, kNativePluginCount> kPlugins{{
    {"deep_links", S::Host, S::Host},          {"auto_updater", S::Absent, S::Host},
    {"connectivity", S::Module, S::Host},      {"file_selector", S::Module, S::Host},
    {"firebase_core", S::Absent, S::Host},     {"secure_storage", S::Module, S::Host},
    {"time_zone_name", S::Module, S::Host},    {"webrtc", S::Module, S::Host},
    {"engine_context", S::Absent, S::Host},    {"media_audio", S::Module, S::Host},
    {"passkeys", S::Absent, S::Host},          {"permission_handler", S::Absent, S::Host},
    {"audio_recorder", S::Module, S::Host},    {"screen_info", S::Module, S::Host},
    {"crash_reporting", S::Module, S::Host},   {"sqlite", S::Module, S::Host},
    {"native_extensions", S::Module, S::Host}, {"tray", S::Module, S::Host},
    {"url_launcher", S::Module, S::Host},      {"share", S::Absent, S::Host},
    {"window_manager", S::Host, S::Host},
}};

} // namespace

const std::array<NativePlugin, kNativePluginCount>& nativePlugins() {
    return kPlugins;
}

const char* pluginSourceName(PluginSource source) {
    switch (source) {
    case PluginSource::Host:
        return "host";
    case PluginSource::Module:
        return "module";
    case PluginSource::Absent:
        break;
    }
    return "absent";
}

} // namespace velquin::host
