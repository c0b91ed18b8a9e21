/*
 * Connects the shell's integration points to the desktop services: each one is a small lambda that
 * forwards to a service when it is called, and the filled struct goes through withDefaults at the
 * end. The reader for notification clicks is built in two steps, the call controls first and the
 * credit purchase on top of them. It holds the container as a plain pointer, so the container must
 * outlive it.
 */
#include "main/desktop_integration_real.h"

#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/desktop/desktop_integration.h"
#include "core/desktop/desktop_notifications.h"
#include "core/desktop/desktop_update_service.h"
#include "core/desktop/integration_return.h"
#include "core/logging/dev_log.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_confirm_dialog.h"

#include <QPointer>

namespace velquin {

NotificationClickReader notificationCallControls(std::function<std::shared_ptr<VoIPService>()> engine) {
    NotificationClickReader reader;
    reader.answerCall = [engine] {
        // The engine is looked up at each click, and without one the click does nothing. The
        // task's lambda holds the shared_ptr as well, so the engine cannot go away while that
        // lambda exists.
        if (std::shared_ptr<VoIPService> voip = engine()) {
            voip->tasks().start([voip](TaskScope::Guard) { return voip->answerCall(); });
        }
    };
    reader.hangup = [engine] {
        if (std::shared_ptr<VoIPService> voip = engine()) {
            voip->tasks().start([voip](TaskScope::Guard) { return voip->hangup(); });
        }
    };
    reader.callActive = [engine] {
        const std::shared_ptr<VoIPService> voip = engine();
        // No engine reads as no call; with one, each status other than disconnected counts as
        // active.
        return voip && voip->state().status != VoIPCallStatus::disconnected;
    };
    return reader;
}

NotificationClickReader notificationClickReader(ProviderContainer* container) {
    // The engine is read at the click, the one of the signed-in user then;
    // a click never starts one (a ringing call has one already).
    NotificationClickReader reader = notificationCallControls([container]() -> std::shared_ptr<VoIPService> {
        if (!container || !container->exists(voipServiceProvider)) {
            return nullptr;
        }
        return voipServiceProvider.notifier(*container);
    });
    // With a null container the member stays empty, so callers must test it before calling it.
    if (container) {
        // The call layer stays out of the way while the purchase is open.
        reader.openTopUpOverCall = [container] { topUpOverCallProvider.set(*container, true); };
    }
    return reader;
}

DesktopIntegration realDesktopIntegration(std::function<QWidget*()> window,
                                          std::function<QWidget*()> dialogHost) {
    DesktopIntegration d;
    d.enableLaunchAtLogin = [] { return LaunchAtLoginService::enable(); };
    d.registerLinkScheme = [] { return DesktopDeepLinkService::registerScheme(); };
    d.initializeUpdater = [] { return DesktopUpdateService::instance().initialize(); };
    d.checkForUpdates = []() -> QCoro::Task<std::optional<UpdateCheckResult>> {
        co_return co_await DesktopUpdateService::instance().checkForUpdates();
    };
    d.offersUpdateCheck = [] { return DesktopUpdateService::instance().hasFeed(); };
    d.receiveIntegrationReturn = [](const QUrl& link) { return IntegrationReturn::receive(link); };
    d.initializeNotifications = [window](ProviderContainer* container) {
        FCMNotificationHandler& handler = FCMNotificationHandler::instance();
        // The window getter is handed over before initialize starts, and as a function, so the
        // handler can ask for the current window later.
        handler.setWindow(window);
        return handler.initialize(notificationClickReader(container));
    };
    d.refreshNotificationCategories = [] {
        return FCMNotificationHandler::instance().refreshNotificationCategories();
    };
    d.showMessageDialog = [dialogHost](QString title, QString body, QString button) -> QCoro::Task<void> {
        // Asked anew for each dialog. With no host nothing is shown and the task completes at
        // once, as if the dialog had been closed.
        QPointer<QWidget> host = dialogHost();
        if (!host) {
            co_return;
        }
        auto shown = showAppMessageDialog(host, title, body, button);
        co_await std::move(shown);
    };
    d.showConfirmDialog = [dialogHost](QString title, QString body, QString confirm,
                                       QString cancel) -> QCoro::Task<bool> {
        // No host counts as not confirmed, so an action waiting for the answer does not run
        // unasked.
        QPointer<QWidget> host = dialogHost();
        if (!host) {
            co_return false;
        }
        auto confirmed = showAppConfirmDialog(host, title, body, confirm, false, cancel);
        co_return co_await confirmed;
    };
    return withDefaults(std::move(d));
}

} // namespace velquin
