#include "features/billing/stripe_return_url.h"

#include "core/config/env.h"
#include "core/constants/web_hosts.h"

namespace velquin {

namespace {

// Form encoding: unreserved characters stay, a space is "+", every other
// byte is "%" and two upper-case hex digits.
QString formEncoded(const QString& value) {
    QString out = QString::fromLatin1(value.toUtf8().toPercentEncoding());
    out.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return out;
}

} // namespace

QString stripeReturnUrl(const QString& route) {
    const QString path = route.startsWith(QLatin1Char('/')) ? route : QLatin1Char('/') + route;
    const QString origin = QStringLiteral("https://") + WebHosts::webAppHost();
    return origin + QStringLiteral("/desktop-return.html?scheme=") + formEncoded(Env::deepLinkScheme()) +
           QStringLiteral("&route=") + formEncoded(path) + QStringLiteral("&fallback=") +
           formEncoded(origin + QStringLiteral("/#") + path);
}

} // namespace velquin
