#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace velquin {

// How the API and auth layers move the screen without holding the router or
// the post-sign-in gate: the navigation side installs these hooks when the
// library loads, and a test may replace them. An unset hook does nothing.
struct SessionNavigation {
    std::function<void(const QString& location, const QVariant& extra)> go;
    std::function<QString()> currentPath;
    std::function<QString()> currentRoutePattern;
    // Keeps the post-sign-in gate on device management until it is resolved.
    std::function<void()> holdPostAuthOnDeviceManagement;
    std::function<void()> clearPostAuthGate;

    void goTo(const QString& location, const QVariant& extra = QVariant()) const {
        if (go) {
            go(location, extra);
        }
    }
    QString path() const { return currentPath ? currentPath() : QString(); }
    QString routePattern() const { return currentRoutePattern ? currentRoutePattern() : QString(); }
    void holdOnDeviceManagement() const {
        if (holdPostAuthOnDeviceManagement) {
            holdPostAuthOnDeviceManagement();
        }
    }
    void clearGate() const {
        if (clearPostAuthGate) {
            clearPostAuthGate();
        }
    }
};

// The process-wide hooks.
SessionNavigation& sessionNavigation();

} // namespace velquin
