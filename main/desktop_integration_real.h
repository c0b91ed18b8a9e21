#pragma once

#include "main/desktop_integration.h"

class QWidget;

namespace velquin {

// The desktop integration of this platform: the freedesktop link scheme and
// autostart entries, the update checker, integration returns, the desktop
// notification handler and the kit's dialogs, shown over dialogHost().
DesktopIntegration realDesktopIntegration(std::function<QWidget*()> window,
                                          std::function<QWidget*()> dialogHost);

} // namespace velquin
