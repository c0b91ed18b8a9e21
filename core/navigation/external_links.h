#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

class QWidget;

namespace velquin {

// The in-app location for a link from outside (the app's own schemes, or a
// secure link into the web app), or none. Only a short list of locations is
// reachable, and ids that do not match their pattern never reach a location.
std::optional<QString> externalLinkRoute(const QUrl& link, std::optional<bool> signedIn);

// The fixed parent of a location, for Back when there is nothing to pop.
QString defaultBackFallbackForPath(const QString& path);
// The fallback for the router's current location; "/build" without one.
QString defaultBackFallbackForContext(const QWidget* context);

// 0 Build, 1 Activity, 2 Phone, 3 You.
int primaryTabForPath(const QString& path);

class AppRouter;

struct BackNavigation {
    // Pops the top route with the result (which it may refuse), else goes to
    // the fallback or to the current location's fixed parent. Does nothing
    // more once the context is gone.
    static void popOrGo(QWidget* context, const std::optional<QString>& fallbackLocation = std::nullopt,
                        const QVariant& result = QVariant());
    static void popOrGo(AppRouter& router, QWidget* context, const std::optional<QString>& fallbackLocation,
                        const QVariant& result);
};

} // namespace velquin
