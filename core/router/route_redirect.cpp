/*
 * Answers whether a path must be left for another one, given the session state and the pending
 * destination, and times the consent re-check. computeRouteRedirect lets public routes through
 * first, then sends signed-out users to sign-in, then applies the pending destination; an empty
 * result means stay.
 */
#include "core/router/route_redirect.h"

#include "core/utils/clock.h"

#include <QStringList>

namespace velquin {

namespace {
const QStringList& publicRoutes() {
    static const QStringList routes{
        QStringLiteral("/splash"),
        QStringLiteral("/login"),
        QStringLiteral("/signup"),
        QStringLiteral("/verify"),
        QStringLiteral("/forgot-password"),
        QStringLiteral("/reset-password"),
        QStringLiteral("/device-challenge"),
        QStringLiteral("/mfa-verify"),
        QStringLiteral("/call"),
        QStringLiteral("/legal/consent"),
        QStringLiteral("/device-management"),
    };
    return routes;
}
} // namespace

bool isPublicRoute(const QString& path) {
    for (const QString& route : publicRoutes()) {
        if (path == route || path.startsWith(route + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

std::optional<QString> computeRouteRedirect(const QString& path, std::optional<PostAuthDestination> pending,
                                            std::optional<bool> signedIn) {
    // Must come first: /login is itself public, so a signed-out user sent there is not redirected
    // again.
    if (isPublicRoute(path)) {
        return std::nullopt;
    }
    // While undecided the splash screen decides; no redirect to sign-in yet.
    if (signedIn.has_value() && !*signedIn) {
        return QStringLiteral("/login");
    }
    if (path.startsWith(QLatin1String("/onboarding")) || !pending || *pending == PostAuthDestination::home) {
        return std::nullopt;
    }
    const QString route = postAuthDestinationRoute(*pending);
    if (path.startsWith(route)) {
        return std::nullopt;
    }
    return route;
}

// Creation counts as a check, so the first one is due a full interval later.
ConsentRecheck::ConsentRecheck() : lastCheckMs_(Clock::instance().now().toMSecsSinceEpoch()) {}

bool ConsentRecheck::onResumed() {
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    // A resume after 899,999 ms is refused and leaves the time alone; at 900,000 ms it is due and
    // the interval restarts.
    if (now - lastCheckMs_ < kIntervalMs) {
        return false;
    }
    lastCheckMs_ = now;
    return true;
}

} // namespace velquin
