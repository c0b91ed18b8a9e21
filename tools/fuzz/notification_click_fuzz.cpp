// Property of a notification click's routing: any action id and payload is
// decided without a crash; a navigation goes to one location that starts
// with a single "/", carries no fragment or authority, matches the route
// table and is no sign-in page; ids taken from the payload never reach the
// location unencoded.
#include "core/desktop/notification_click_route.h"
#include "core/router/route_table.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

namespace {

void checkLocation(const QString& location) {
    if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1String("//")) ||
        location.contains(QLatin1Char('#'))) {
        abort();
    }
    const QUrl url(location, QUrl::StrictMode);
    if (!url.isValid() || !url.host().isEmpty()) {
        abort();
    }
    const std::optional<RouteMatch> match = matchRoute(url.path(QUrl::FullyEncoded));
    if (!match || match->leaf() < 0) {
        abort();
    }
    for (const int index : match->chain) {
        if (routeTable()[static_cast<size_t>(index)].page == PageKind::signIn) {
            abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "action id" NUL "payload"; without a NUL the whole input is a payload
    // of the body click, and an input of one byte 0x01 is a null payload.
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QString actionId;
    std::optional<QString> payload;
    const qsizetype nul = input.indexOf('\0');
    if (input == QByteArray(1, '\x01')) {
        payload = std::nullopt;
    } else if (nul < 0) {
        payload = QString::fromUtf8(input);
    } else {
        actionId = QString::fromUtf8(input.left(nul));
        payload = QString::fromUtf8(input.mid(nul + 1));
    }
    const NotificationClickDecision decision = decideNotificationClick(actionId, payload);
    using Kind = NotificationClickDecision::Kind;
    if (decision.logMessage.isEmpty()) {
        abort();
    }
    if (decision.kind != Kind::navigate) {
        if (!decision.location.isEmpty()) {
            abort();
        }
        return 0;
    }
    if (!isNotificationBodyAction(actionId) || !payload) {
        abort();
    }
    checkLocation(decision.location);
    // Ids become exactly one path segment after their prefix.
    for (const QLatin1String prefix :
         {QLatin1String("/conversation/"), QLatin1String("/job/"), QLatin1String("/sms/")}) {
        if (decision.location.startsWith(prefix) && !payload->startsWith(QLatin1Char('/'))) {
            const QString rest = decision.location.mid(prefix.size());
            if (rest.isEmpty() || rest.contains(QLatin1Char('/')) || rest.contains(QLatin1Char('?')) ||
                rest == QLatin1String(".") || rest == QLatin1String("..")) {
                abort();
            }
        }
    }
    return 0;
}
