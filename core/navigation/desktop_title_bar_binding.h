#pragma once

// The desktop title bar in the running client: its sidebar button flips the
// remembered rail flag, its Back closes the top modal or page, else goes to
// the location's fixed parent.

#include "core/providers/provider_container.h"

class QWidget;

namespace velquin {

class AppRouter;
class DesktopTitleBar;
class RouterView;

DesktopTitleBar* createDesktopTitleBar(ProviderContainer& container, AppRouter& router, RouterView* view,
                                       QWidget* parent = nullptr);

// The title bar's Back: a shown modal closes first (it stands for the top
// page); else the top page is popped; with nothing to pop the current
// location's fixed parent is shown. A page that refuses to close stays.
void goBackFromTitleBar(AppRouter& router, RouterView* view);

} // namespace velquin
