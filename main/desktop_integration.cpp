#include "main/desktop_integration.h"

#include "core/logging/dev_log.h"

namespace velquin {

namespace {

void notAvailable(const QString& what) {
    devLog(what + QStringLiteral(" not available"), QStringLiteral("Main"));
}

QCoro::Task<bool> noLaunchAtLogin() {
    notAvailable(QStringLiteral("Launch at login"));
    co_return false;
}

QCoro::Task<void> noLinkScheme() {
    notAvailable(QStringLiteral("Link scheme registration"));
    co_return;
}

QCoro::Task<void> noUpdater() {
    notAvailable(QStringLiteral("Update checker"));
    co_return;
}

QCoro::Task<std::optional<UpdateCheckResult>> noUpdateCheck() {
    notAvailable(QStringLiteral("Update check"));
    // An empty result means no check took place, not that the program is up to date.
    co_return std::nullopt;
}

QCoro::Task<void> noNotifications(ProviderContainer*) {
    notAvailable(QStringLiteral("Desktop notification handler"));
    co_return;
}

// Unlike its neighbours it does nothing without logging.
QCoro::Task<void> noCategoryRefresh() {
    co_return;
}

QCoro::Task<void> noMessageDialog(QString, QString, QString) {
    notAvailable(QStringLiteral("Dialog"));
    co_return;
}

QCoro::Task<bool> noConfirmDialog(QString, QString, QString, QString) {
    notAvailable(QStringLiteral("Dialog"));
    // Without a dialog nobody can agree, so the answer is no.
    co_return false;
}

} // namespace

DesktopIntegration withDefaults(DesktopIntegration d) {
    if (!d.enableLaunchAtLogin) {
        d.enableLaunchAtLogin = &noLaunchAtLogin;
    }
    if (!d.registerLinkScheme) {
        d.registerLinkScheme = &noLinkScheme;
    }
    if (!d.initializeUpdater) {
        d.initializeUpdater = &noUpdater;
    }
    if (!d.checkForUpdates) {
        d.checkForUpdates = &noUpdateCheck;
    }
    if (!d.offersUpdateCheck) {
        d.offersUpdateCheck = [] { return false; };
    }
    if (!d.receiveIntegrationReturn) {
        d.receiveIntegrationReturn = [](const QUrl&) { return false; };
    }
    if (!d.initializeNotifications) {
        d.initializeNotifications = &noNotifications;
    }
    if (!d.refreshNotificationCategories) {
        d.refreshNotificationCategories = &noCategoryRefresh;
    }
    if (!d.showMessageDialog) {
        d.showMessageDialog = &noMessageDialog;
    }
    if (!d.showConfirmDialog) {
        d.showConfirmDialog = &noConfirmDialog;
    }
    return d;
}

DesktopIntegration& desktopIntegration() {
    // Made on the first call and kept for the process. Code that assigns a whole new set should
    // pass it through withDefaults first, or its empty hooks stay empty.
    static DesktopIntegration integration = withDefaults({});
    return integration;
}

} // namespace velquin
