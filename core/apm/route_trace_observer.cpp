/*
 * Turns changes of the router's current path into navigation transactions and breadcrumbs in
 * APMService. attach() keeps the source, subscribes and tracks a path that is already set; later
 * notifications go through onRouteChange(), which drops empty and repeated paths, to
 * handleNavigation(), which finishes the previous transaction before it starts the next. detach()
 * unsubscribes and finishes the current transaction as cancelled.
 */
#include "core/apm/route_trace_observer.h"

#include "core/apm/apm_service.h"
#include "core/logging/dev_log.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("APMNavigation");
}

RouteTraceObserver& RouteTraceObserver::instance() {
    static RouteTraceObserver* observer = new RouteTraceObserver();
    return *observer;
}

void RouteTraceObserver::attach(RouteSource router) {
    if (router_) {
        detach();
    }
    router_ = std::move(router);
    if (router_->listen) {
        stopListening_ = router_->listen([this]() { onRouteChange(); });
    }
    devDebug(QStringLiteral("Route trace observer attached to router"), kTag);
    // Either function of the source may be empty. This path skips the comparison in
    // onRouteChange(), so attaching again on the last path still opens a new transaction.
    const QString path = router_->currentFullPath ? router_->currentFullPath() : QString();
    if (!path.isEmpty()) {
        devLog(QStringLiteral("Tracking initial route"), kTag, {.payload = {{QStringLiteral("path"), path}}});
        handleNavigation(path);
    }
}

void RouteTraceObserver::detach() {
    if (stopListening_) {
        stopListening_();
        stopListening_ = {};
    }
    // lastPath_ stays set, so the first navigation after a new attach() names it as its origin.
    router_.reset();
    finishCurrentTransaction(true);
    devDebug(QStringLiteral("Route trace observer detached"), kTag);
}

void RouteTraceObserver::resetForTesting() {
    if (router_) {
        detach();
    }
    lastPath_.reset();
}

void RouteTraceObserver::onRouteChange() {
    const QString path = router_ && router_->currentFullPath ? router_->currentFullPath() : QString();
    // An unset lastPath_ differs from every string, so the first path passes.
    if (!path.isEmpty() && path != lastPath_) {
        handleNavigation(path);
    }
}

void RouteTraceObserver::handleNavigation(const QString& path) {
    const std::optional<QString> previous = lastPath_;
    finishCurrentTransaction();
    lastPath_ = path;
    APMService::instance().addBreadcrumb(
        QStringLiteral("Navigate to ") + path,
        Json{{"from", previous ? sstr(*previous) : std::string("app_root")}, {"to", sstr(path)}});
    // Forced sampling, finished by itself after 3 s, never the active span.
    transaction_ = APMService::instance().startTransaction(path, QStringLiteral("navigation"), true,
                                                           APMService::kNavigationFinishMs);
    devDebug(QStringLiteral("Started navigation transaction: ") + path, kTag);
}

void RouteTraceObserver::finishCurrentTransaction(bool cancelled) {
    // Taken out of the member first, so transaction_ is already empty while finish() runs.
    auto txn = std::move(transaction_);
    transaction_.reset();
    if (!txn) {
        return;
    }
    if (cancelled) {
        txn->finish(QStringLiteral("cancelled"));
    } else {
        txn->finish();
    }
}

} // namespace velquin
