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

bool consentVersionSatisfies(const QString& consentType, const QString& accepted,
                             const std::optional<QString>& requiredIn) {
    const bool age = consentType == QLatin1String("age_18_plus");
    const std::optional<QString> required = age ? std::optional<QString>(QStringLiteral("18")) : requiredIn;
    if (!required || required->isEmpty()) {
        return true;
    }
    if (age) {
        bool okAccepted = false;
        bool okRequired = false;
        const qlonglong a = accepted.toLongLong(&okAccepted);
        const qlonglong r = required->toLongLong(&okRequired);
        if (okAccepted && okRequired) {
            return a >= r;
        }
    }
    // Code unit by code unit: date versions ("2026-05-16") compare correctly.
    return QString::compare(accepted, *required, Qt::CaseSensitive) >= 0;
}

ConsentRecheck::ConsentRecheck() : lastCheckMs_(Clock::instance().now().toMSecsSinceEpoch()) {}

bool ConsentRecheck::onResumed() {
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    if (now - lastCheckMs_ < kIntervalMs) {
        return false;
    }
    lastCheckMs_ = now;
    return true;
}

} // namespace velquin
