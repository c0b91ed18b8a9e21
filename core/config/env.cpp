/*
 * Exposes the build settings as QString values. Each accessor wraps a preprocessor macro in
 * QStringLiteral, so the text is fixed when this unit is compiled, and a macro that is not a
 * string literal stops the build.
 */
#include "core/config/env.h"

#include "core/config/build_settings.h"

namespace velquin {

QString Env::apiUrl() {
    return QStringLiteral(VELQUIN_API_URL);
}
QString Env::sentryDsn() {
    return QStringLiteral(VELQUIN_SENTRY_DSN);
}
QString Env::deepLinkScheme() {
    return QStringLiteral(VELQUIN_DEEP_LINK_SCHEME);
}
QString Env::fallbackStunUri() {
    // An empty host gives a null QString instead of the malformed "stun::3478"; a host "h1" gives
    // "stun:h1:3478".
    const QString host = QStringLiteral(VELQUIN_FALLBACK_STUN_HOST);
    return host.isEmpty() ? QString() : QStringLiteral("stun:%1:3478").arg(host);
}
QString Env::appleWebClientId() {
    return QStringLiteral(VELQUIN_APPLE_WEB_CLIENT_ID);
}
QString Env::googleDesktopClientId() {
    return QStringLiteral(VELQUIN_GOOGLE_DESKTOP_CLIENT_ID);
}
QString Env::googleDesktopClientSecret() {
    return QStringLiteral(VELQUIN_GOOGLE_DESKTOP_CLIENT_SECRET);
}
QString Env::updateFeedUrl() {
    return QStringLiteral(VELQUIN_UPDATE_FEED_URL);
}
QString Env::updatePublicKey() {
    return QStringLiteral(VELQUIN_UPDATE_PUBLIC_KEY);
}
QString Env::appVersion() {
    return QStringLiteral(VELQUIN_APP_VERSION);
}
QString Env::buildNumber() {
    return QStringLiteral(VELQUIN_BUILD_NUMBER);
}

} // namespace velquin
