// The router's side of the session navigation hooks, installed when the
// library loads so the API and auth layers never name the router.

#include "core/auth/session_navigation.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"

namespace velquin {

namespace {

[[maybe_unused]] const bool g_installed = [] {
    SessionNavigation& hooks = sessionNavigation();
    hooks.go = [](const QString& location, const QVariant& extra) {
        AppRouter::instance().go(location, extra);
    };
    hooks.currentPath = [] { return AppRouter::instance().currentPath(); };
    hooks.currentRoutePattern = [] { return AppRouter::instance().currentRoutePattern(); };
    hooks.holdPostAuthOnDeviceManagement = [] {
        PostAuthGate::instance().set(PostAuthDestination::deviceManagement);
    };
    hooks.clearPostAuthGate = [] { PostAuthGate::instance().clear(); };
    return true;
}();

} // namespace

} // namespace velquin
