#pragma once

// The native services the host registers for the module, in their fixed
// order, and who serves each one on this platform. Toolkit-free.

#include <array>
#include <string_view>

namespace velquin::host {

enum class PluginSource {
    Host,   // the host program serves it itself
    Module, // the module's own layer serves it from a library of the stack
    Absent, // no meaning here: its calls fail as not implemented
};

struct NativePlugin {
    std::string_view name;
    PluginSource onLinux;
    PluginSource onWindows;
};

inline constexpr std::size_t kNativePluginCount = 21;

// In registration order.
const std::array<NativePlugin, kNativePluginCount>& nativePlugins();

const char* pluginSourceName(PluginSource source);

// Calls visit(plugin, source) for every plugin in order, with its source on
// the platform the host was built for.
template <typename Visit> void registerNativePlugins(Visit&& visit) {
    for (const NativePlugin& plugin : nativePlugins()) {
#if defined(_WIN32)
        visit(plugin, plugin.onWindows);
#else
        visit(plugin, plugin.onLinux);
#endif
    }
}

} // namespace velquin::host
