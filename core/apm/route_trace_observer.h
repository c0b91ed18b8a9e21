#pragma once

#include "core/apm/apm_span.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// What the navigation tracing needs of a router: its current route pattern
// (matched definitions joined, placeholders instead of values) and change
// notifications. The router supplies one when it is attached.
struct RouteSource {
    std::function<QString()> currentFullPath;
    // Calls the listener on every change of the current route; gives back
    // the function that stops listening.
    std::function<std::function<void()>(std::function<void()> listener)> listen;
};

// Opens a navigation transaction with a breadcrumb for every change of route.
class RouteTraceObserver {
public:
    static RouteTraceObserver& instance();

    void attach(RouteSource router);
    void detach();

    std::optional<QString> lastTrackedPath() const { return lastPath_; }
    std::shared_ptr<ApmTransaction> currentTransaction() const { return transaction_; }
    // Detached and without a last path, as in a new process (tests).
    void resetForTesting();

private:
    void onRouteChange();
    void handleNavigation(const QString& path);
    void finishCurrentTransaction(bool cancelled = false);

    std::optional<RouteSource> router_;
    std::function<void()> stopListening_;
    std::optional<QString> lastPath_;
    std::shared_ptr<ApmTransaction> transaction_;
};

} // namespace velquin
