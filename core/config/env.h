#pragma once

#include <QString>

namespace velquin {

// Compile-time settings (configured by CMake, see CMakeLists.txt). There is
// no configuration file and no run-time override.
struct Env {
    static QString apiUrl();
    static QString sentryDsn();
    static QString deepLinkScheme();
    // "stun:<host>:3478" of the fallback STUN host; empty when none is set.
    static QString fallbackStunUri();
    static QString appleWebClientId();
    static QString googleDesktopClientId();
    static QString googleDesktopClientSecret();
    static QString updateFeedUrl();
    static QString updatePublicKey();
    static QString appVersion();
    static QString buildNumber();
};

} // namespace velquin
