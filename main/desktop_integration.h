#pragma once

// What the shell needs from the desktop integration: launch at login, the
// link scheme, the update checker, the integration return of an OAuth
// link, the desktop notification handler and the dialogs of the kit. Each
// member has a default that logs "not available" and goes on, so start-up
// runs the same with or without them.

#include "core/desktop/desktop_update_service.h"
#include "core/providers/provider_container.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

struct DesktopIntegration {
    // Switches launch at login on; true when it worked.
    std::function<QCoro::Task<bool>()> enableLaunchAtLogin;
    std::function<QCoro::Task<void>()> registerLinkScheme;
    std::function<QCoro::Task<void>()> initializeUpdater;
    // The interactive check; none when no update checker is available.
    std::function<QCoro::Task<std::optional<UpdateCheckResult>>()> checkForUpdates;
    // Whether the tray offers the check: a build without an update feed has
    // nothing to check, and a failed check would blame the connection.
    std::function<bool()> offersUpdateCheck;
    // Completes a pending integration return; true when it took the link.
    std::function<bool(const QUrl& link)> receiveIntegrationReturn;
    // Starts the desktop notification handler with its tap actions.
    std::function<QCoro::Task<void>(ProviderContainer* container)> initializeNotifications;
    // Rebuilds the notification buttons' labels in the current language.
    std::function<QCoro::Task<void>()> refreshNotificationCategories;
    // A dialog with a title, a body and one button; completes when it closes.
    std::function<QCoro::Task<void>(QString title, QString body, QString button)> showMessageDialog;
    // A confirmation dialog; completes true when confirmed.
    std::function<QCoro::Task<bool>(QString title, QString body, QString confirm, QString cancel)>
        showConfirmDialog;
};

// Every member set, to the "not available" default where none was given.
DesktopIntegration withDefaults(DesktopIntegration integration);

// The process's integration, set before start-up.
DesktopIntegration& desktopIntegration();

} // namespace velquin
