/*
 * Follows a location through redirects until a page or an error entry comes out. Each pass
 * normalises the target, applies the session redirect, matches the route table and then asks the
 * redirects of the matched chain; a new target starts the next pass from the top. Both kinds of
 * redirect share one counter, which is what ends a loop between routes.
 */
#include "core/router/route_resolution.h"

#include "core/router/route_redirect.h"

#include <QUrl>
#include <QUrlQuery>

namespace velquin {

QString routeLocationPath(const QString& location) {
    return QUrl(location, QUrl::TolerantMode).path(QUrl::FullyEncoded);
}

RouteEntry resolveRouteLocation(const QString& location, const QVariant& extra,
                                const RouteResolutionContext& context) {
    QString target = location;
    int redirects = 0;
    auto failed = [&](const QString& at) {
        RouteEntry e;
        e.location = at;
        e.state.location = at;
        e.state.path = routeLocationPath(at);
        e.state.extra = extra;
        e.state.windowWidth = context.windowWidth;
        e.isError = true;
        return e;
    };
    for (;;) {
        if (target.isEmpty() || routeLocationPath(target).isEmpty() ||
            routeLocationPath(target) == QLatin1String("/")) {
            target = QStringLiteral("/splash");
        }
        const QUrl url(target, QUrl::TolerantMode);
        const QString path = url.path(QUrl::FullyEncoded);
        if (auto global = computeRouteRedirect(url.path(), context.pending, context.signedIn)) {
            // Five redirects are followed and the sixth fails; target is not yet replaced, so the
            // error entry names the location that tried to redirect.
            if (++redirects > kRouteRedirectLimit) {
                return failed(target);
            }
            target = *global;
            continue;
        }
        const std::optional<RouteMatch> match = matchRoute(path);
        if (!match) {
            return failed(target);
        }
        // Built anew on each pass, so path parameters and query belong to the final target, while
        // extra is carried through unchanged.
        RouteEntry entry;
        entry.location = target;
        entry.match = match;
        entry.state.location = target;
        entry.state.path = path;
        entry.state.matchedPattern = match->pattern();
        entry.state.pathParameters = match->pathParameters;
        entry.state.query = QUrlQuery(url);
        entry.state.extra = extra;
        entry.state.windowWidth = context.windowWidth;
        std::optional<QString> next;
        for (int index : match->chain) {
            const RouteDefinition& route = routeTable()[static_cast<size_t>(index)];
            if (route.redirect) {
                next = route.redirect(entry.state);
                // The first redirect in the chain that answers wins; the later ones are not
                // called.
                if (next) {
                    break;
                }
            }
        }
        if (!next) {
            return entry;
        }
        if (++redirects > kRouteRedirectLimit) {
            return failed(target);
        }
        target = *next;
    }
}

} // namespace velquin
