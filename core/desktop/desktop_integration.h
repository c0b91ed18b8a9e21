#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace velquin {

// Links of the app's scheme start (or reach) this program: a desktop entry
// in the user's applications folder that handles x-scheme-handler/<scheme>,
// made the default in the user's mimeapps.list. Written again at every
// start, so it always names the program now running.
struct DesktopDeepLinkService {
    static constexpr const char* kDesktopFileName = "velquin.desktop";
    // Never fails; a failure is logged.
    static QCoro::Task<void> registerScheme();
    // False on any failure. program defaults to the running one.
    static bool registerDesktopDeepLinkScheme(const QString& displayName, const QString& scheme,
                                              const QString& program = QString());
    // Where the entry goes ($XDG_DATA_HOME/applications/velquin.desktop).
    static QString desktopFilePath();
};

// Start at login: $XDG_CONFIG_HOME/autostart/Velquin.desktop.
struct LaunchAtLoginService {
    // Both false on any failure, never an error. A missing entry already
    // counts as disabled, so disable answers true then.
    static QCoro::Task<bool> enable();
    static QCoro::Task<bool> disable();
    static bool isEnabled();

    static bool enableFor(const QString& program);
    static bool disableNow();
    static QString autostartFilePath();
};

} // namespace velquin
