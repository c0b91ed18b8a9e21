#pragma once

#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace velquin {

// One page on the router's stack.
struct RouteEntry {
    quint64 id = 0;
    QString location;
    RouteState state;
    std::optional<RouteMatch> match; // none on the error page
    bool pushed = false;
    // Set when the location matched no route or redirected more than 5 times.
    bool isError = false;
};

// What a resolution sees of the session and the window.
struct RouteResolutionContext {
    std::optional<PostAuthDestination> pending;
    std::optional<bool> signedIn;
    // NaN when no window is drawn into.
    double windowWidth = 0;
};

inline constexpr int kRouteRedirectLimit = 5;

// The location's route after the session redirects and the redirects of its
// route chain, at most kRouteRedirectLimit of them; an error entry when no
// route matches or the limit is passed. An empty location or "/" is "/splash".
RouteEntry resolveRouteLocation(const QString& location, const QVariant& extra,
                                const RouteResolutionContext& context);

// The percent-encoded path of a location.
QString routeLocationPath(const QString& location);

} // namespace velquin
