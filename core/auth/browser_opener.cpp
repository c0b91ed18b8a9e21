/*
 * Decides which locations may reach the system browser and passes the allowed ones to a
 * replaceable opener function.
 */
#include "core/auth/browser_opener.h"

#include "core/logging/dev_log.h"

#include <QDesktopServices>
#include <QHostAddress>

namespace velquin {

BrowserOpener systemBrowserOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool isAllowedBrowserUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme == QLatin1String("http")) {
        const QHostAddress host(url.host());
        return !host.isNull() && host.isLoopback();
    }
    return false;
}

bool openInBrowser(const QUrl& url, const BrowserOpener& opener) {
    if (!isAllowedBrowserUrl(url)) {
        devWarn(QStringLiteral("Refused to open a non-https location"), QStringLiteral("BrowserOpener"),
                std::nullopt, {{"scheme", url.scheme()}});
        return false;
    }
    // An empty opener counts as a failure; calling it would throw.
    return opener && opener(url);
}

} // namespace velquin
