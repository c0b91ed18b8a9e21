/*
 * Pins two results that other code depends on: which argument commandLineLink picks, and the order
 * in which registerNativePlugins reports its plug-ins. The first test runs a table of argument
 * lists; the second records what the callback receives and compares it with fixed lists.
 */
#include "host/command_line.h"
#include "host/native_plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin::host {
namespace {

TEST(CommandLineLink, TakesTheFirstAbsoluteUrl) {
    struct Case {
        std::vector<std::string> arguments;
        std::string link;
    };
    // The refused rows fail for different reasons: "-x:y" and "1abc:rest" do not begin with a
    // letter, and "plain" has no colon. In the last row the underscore rules out "a_b", so the
    // search moves on to "mailto:someone".
    const std::vector<Case> cases = {
        {{}, ""},
        {{"velquin://jobs/42"}, "velquin://jobs/42"},
        {{"--velquin-screenshot-locale=de", "velquin-dev://x"}, "velquin-dev://x"},
        {{"https://app.example/desktop-return.html?s=1", "velquin://later"},
         "https://app.example/desktop-return.html?s=1"},
        {{"C:\\Users\\a\\file.txt"}, ""}, // a drive letter is no scheme
        {{"-x:y", "plain", ""}, ""},
        {{"1abc:rest"}, ""},
        {{"a_b:rest", "mailto:someone"}, "mailto:someone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineLink(c.arguments), c.link);
    }
}

TEST(NativePlugins, RegisterInTheirFixedOrder) {
    std::vector<std::string> names;
    std::vector<std::string> absent;
    registerNativePlugins([&](const NativePlugin& plugin, PluginSource source) {
        names.emplace_back(plugin.name);
        if (source == PluginSource::Absent) {
            absent.emplace_back(plugin.name);
        }
        // Holds for each reported plug-in, whatever source this build passes; the streamed name
        // tells which one failed.
        EXPECT_EQ(plugin.onWindows, PluginSource::Host) << plugin.name;
    });
    const std::vector<std::string> expected = {
        "deep_links",     "auto_updater",       "connectivity",   "file_selector",  "firebase_core",
        "secure_storage", "time_zone_name",     "webrtc",         "engine_context", "media_audio",
        "passkeys",       "permission_handler", "audio_recorder", "screen_info",    "crash_reporting",
        "sqlite",         "native_extensions",  "tray",           "url_launcher",   "share",
        "window_manager"};
    // Compares order as well as content, so a plug-in that is added, removed or moved needs the
    // same edit here.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(absent, (std::vector<std::string>{"auto_updater", "firebase_core", "engine_context", "passkeys",
                                                "permission_handler", "share"}));
}

} // namespace
} // namespace velquin::host
