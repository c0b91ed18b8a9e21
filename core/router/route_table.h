#pragma once

#include <QMap>
#include <QString>
#include <QUrlQuery>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace velquin {

// What a route's redirect and builder see of the navigation.
struct RouteState {
    QString location;                      // path and query as navigated to
    QString path;                          // percent-encoded path
    QString matchedPattern;                // "/inbound-agents/:id"
    QMap<QString, QString> pathParameters; // percent-decoded
    QUrlQuery query;
    QVariant extra;
    // Width of the window the router draws into; NaN when there is none.
    double windowWidth = 0;

    QString pathParameter(const QString& name) const { return pathParameters.value(name); }
    // A query flag is true only for exactly "1".
    bool queryFlag(const QString& name) const {
        return query.queryItemValue(name, QUrl::FullyDecoded) == QLatin1String("1");
    }
    std::optional<QString> queryValue(const QString& name) const;
};

using RouteRedirect = std::function<std::optional<QString>(const RouteState&)>;
using RouteBuilder = std::function<QWidget*(const RouteState&)>;

enum class RouteShell { none, auth, scaffold };
enum class PageKind { standard, signIn, destination, transparentCall };

struct RouteDefinition {
    QString pattern; // full pattern ("/build/:capability")
    QString screen;  // the screen class the route shows; empty for none
    RouteShell shell = RouteShell::none;
    PageKind page = PageKind::standard;
    RouteRedirect redirect;
    // Absent until the screen exists; the route then shows an empty page.
    RouteBuilder builder;
    int parent = -1; // index of the enclosing route, for child routes
};

struct RouteMatch {
    std::vector<int> chain; // indexes, outermost first
    QMap<QString, QString> pathParameters;
    QString pattern() const;
    int leaf() const { return chain.empty() ? -1 : chain.back(); }
};

// The whole vocabulary of locations, in matching order.
const std::vector<RouteDefinition>& routeTable();
// Registers the builder of one screen's route (by pattern); false when no
// such route exists.
bool bindRouteBuilder(const QString& pattern, RouteBuilder builder);

// Replaces one route's redirect and returns the previous one (tests).
RouteRedirect replaceRouteRedirectForTests(const QString& pattern, RouteRedirect redirect);

// Every route's builder and redirect as they stand, to be put back after a
// test that binds or replaces some (tests).
struct RouteBindings {
    std::vector<RouteBuilder> builders;
    std::vector<RouteRedirect> redirects;
};
RouteBindings routeBindingsForTests();
void restoreRouteBindingsForTests(RouteBindings bindings);

// First match wins; segments ":name" take one non-empty segment (decoded).
std::optional<RouteMatch> matchRoute(const QString& path);

// A route redirect that leaves when the reader finds nothing in the extra.
RouteRedirect redirectWithoutExtra(std::function<bool(const QVariant&)> hasExtra, const QString& fallback);

// What rows with more than a plain argument hand their screens.
QVariantMap conversationRouteArgument(const QString& id, const QVariant& extra);

} // namespace velquin
