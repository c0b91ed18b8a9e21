/*
 * Wires a title bar widget to the sidebar state and the router. A sidebar click changes the
 * provider, and the watch on that provider then updates the bar, so the button never sets its own
 * look. Back runs through goBackFromTitleBar, which tries modal, page and parent in that order.
 */
#include "core/navigation/desktop_title_bar_binding.h"

#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/widgets/chrome/desktop_title_bar.h"

#include <QPointer>

namespace velquin {

void goBackFromTitleBar(AppRouter& router, RouterView* view) {
    if (view && view->currentModal()) {
        view->closeModal();
        return;
    }
    // Other outcomes end here: falling back after a refused pop would leave the page that refused.
    if (router.tryPop() == AppRouter::PopOutcome::nothingToPop) {
        const QString back = defaultBackFallbackForPath(router.currentPath());
        if (view) {
            view->goBack(back);
        } else {
            router.go(back);
        }
    }
}

DesktopTitleBar* createDesktopTitleBar(ProviderContainer& container, AppRouter& router, RouterView* view,
                                       QWidget* parent) {
    // Weak pointers, since a click can come after either is gone: without the router Back does
    // nothing, without the view it uses the router alone.
    QPointer<AppRouter> routerGuard(&router);
    QPointer<RouterView> viewGuard(view);
    DesktopTitleBarActions actions;
    ProviderContainer* c = &container;
    actions.onToggleSidebar = [c] { sidebarStateProvider.notifier(*c)->toggleCollapsed(); };
    actions.onBack = [routerGuard, viewGuard] {
        if (routerGuard) {
            goBackFromTitleBar(*routerGuard, viewGuard.data());
        }
    };
    auto* bar = new DesktopTitleBar(std::move(actions), {}, parent);
    // Ends with the bar, its owner.
    (void)container.watch(sidebarStateProvider, bar,
                          [bar](const SidebarState& s) { bar->setSidebarCollapsed(s.isCollapsed); });
    return bar;
}

} // namespace velquin
