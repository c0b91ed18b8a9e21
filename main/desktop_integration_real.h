#pragma once

#include "core/desktop/desktop_notifications.h"
#include "main/desktop_integration.h"

#include "core/desktop/desktop_notifications.h"

#include <memory>

class QWidget;

namespace velquin {

class VoIPService;

// The ringing call's controls for the notification buttons: answer, and
// decline (hang up), on the calling engine that engine() gives at the click.
NotificationClickReader notificationCallControls(std::function<std::shared_ptr<VoIPService>()> engine);

// The desktop integration of this platform: the freedesktop link scheme and
// autostart entries, the update checker, integration returns, the desktop
// notification handler and the kit's dialogs, shown over dialogHost().
// What a notification click reads of the running client: whether a call is
// active, and the credit purchase opening over it.
NotificationClickReader notificationClickReader(ProviderContainer* container);

DesktopIntegration realDesktopIntegration(std::function<QWidget*()> window,
                                          std::function<QWidget*()> dialogHost);

} // namespace velquin
