// Links from outside (the app's schemes and the web app's address): a link
// reaches only a location the route table knows, and the sign-in pages only
// while signed out.
#include "core/navigation/external_links.h"
#include "core/router/route_resolution.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::optional<bool> signedIn =
        data[0] % 3 == 0 ? std::nullopt : std::optional<bool>(data[0] % 3 == 2);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    for (const QUrl::ParsingMode mode : {QUrl::TolerantMode, QUrl::StrictMode}) {
        const std::optional<QString> location = externalLinkRoute(QUrl(text, mode), signedIn);
        if (!location) {
            continue;
        }
        if (!location->startsWith(QLatin1Char('/')) || location->startsWith(QLatin1String("//"))) {
            abort();
        }
        const RouteEntry entry = resolveRouteLocation(*location, QVariant(), {std::nullopt, true, 1280});
        if (!entry.match) {
            abort();
        }
        const QString path = routeLocationPath(*location);
        if (signedIn == std::optional<bool>(true) &&
            (path == QLatin1String("/login") || path == QLatin1String("/signup"))) {
            abort();
        }
    }
    return 0;
}
