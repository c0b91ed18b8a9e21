/*
 * Posts desktop notifications through a FreedesktopNotifications backend and turns clicks on them
 * into calls, window changes and navigation. A click enters at onNotificationTap, is classified by
 * decideNotificationClick, brings the window forward, and ends either in a reader callback or in
 * the go callback. initialize has to run before a call button can do anything, because it stores
 * the reader. The permission functions at the end keep no state and report whether a notification
 * service answers.
 */
#include "core/desktop/desktop_notifications.h"

#include "core/desktop/notification_click_route.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("FCM");

} // namespace

// The match is on the whole string, so "/profile?tab=1&buy=credits&x=1" is false even during a
// call, and so is the same query in another order.
bool opensOverActiveCall(const QString& location, bool callActive) {
    return callActive && location == QLatin1String("/profile?tab=1&buy=credits");
}

// Both objects are created on the first call and not deleted here, so pointers to them stay valid
// through shutdown. The window callback starts empty: until setWindow is called, a click logs a
// window error but still answers, hangs up or navigates.
FCMNotificationHandler& FCMNotificationHandler::instance() {
    static auto* backend = new FreedesktopNotifications();
    static auto* handler = new FCMNotificationHandler(
        backend, [](const QString& location) { AppRouter::instance().go(location); }, {});
    return *handler;
}

FCMNotificationHandler::FCMNotificationHandler(FreedesktopNotifications* backend, Go go, Window window,
                                               QObject* parent)
    : QObject(parent), backend_(backend), go_(std::move(go)), window_(std::move(window)) {}

QCoro::Task<void> FCMNotificationHandler::initialize(std::optional<NotificationClickReader> reader) {
    devInfo(QStringLiteral("initialize() called"), kTag);
    // Stored before the backend is set up, so the first click already finds its callbacks. It also
    // stays in place when the set-up fails, ready for a later refreshNotificationCategories.
    reader_ = std::move(reader);
    devInfo(QStringLiteral("Setting up local notifications..."), kTag);
    // The callback handed to the backend may be called after this handler is destroyed. The
    // QPointer is null by then and the click is dropped.
    QPointer<FCMNotificationHandler> self(this);
    if (!backend_ || !backend_->initialize([self](const NotificationResponse& r) {
            if (self) {
                self->onNotificationTap(r);
            }
        })) {
        devError(QStringLiteral("INITIALIZATION FAILED"), kTag,
                 LogError{QStringLiteral("DBusError"), QStringLiteral("no session bus")});
        co_return;
    }
    initialized_ = true;
    devInfo(QStringLiteral("Local notifications initialized"), kTag);
    // The desktop's notification service never starts the program itself, so
    // a start is never one by a click and there is no launch click to replay.
    devInfo(QStringLiteral("Initialized successfully"), kTag);
}

// Leaves reader_ as initialize stored it and only registers the tap callback again. The result is
// assigned either way, so a failed refresh turns initialized_ back to false.
QCoro::Task<void> FCMNotificationHandler::refreshNotificationCategories() {
    QPointer<FCMNotificationHandler> self(this);
    if (!backend_) {
        co_return;
    }
    initialized_ = backend_->initialize([self](const NotificationResponse& r) {
        if (self) {
            self->onNotificationTap(r);
        }
    });
}

QCoro::Task<std::optional<quint32>> FCMNotificationHandler::show(NotificationPresentation n) {
    if (!backend_) {
        co_return std::nullopt;
    }
    // The two empty fields are the buttons and the call id. Without an id, closeCall has nothing
    // to match this notification by.
    LocalNotification local{n.title, n.body, n.path, {}, {}};
    co_return co_await backend_->show(std::move(local));
}

QCoro::Task<std::optional<quint32>> FCMNotificationHandler::showCall(QString callId, QString title,
                                                                     QString body, QString acceptLabel,
                                                                     QString rejectLabel,
                                                                     std::optional<QString> payload) {
    if (!backend_) {
        co_return std::nullopt;
    }
    // The ids "accept_call" and "reject_call" come back as response.actionId and must stay the
    // ones decideNotificationClick knows; the labels are only display text. The call id goes along
    // so that closeCall can later name the same notification.
    LocalNotification local{
        title,
        body,
        payload,
        {{QStringLiteral("accept_call"), acceptLabel}, {QStringLiteral("reject_call"), rejectLabel}},
        callId};
    co_return co_await backend_->show(std::move(local));
}

void FCMNotificationHandler::closeCall(const QString& callId) {
    if (backend_) {
        backend_->closeCall(callId);
    }
}

void FCMNotificationHandler::onNotificationTap(const NotificationResponse& response) {
    devInfo(QStringLiteral("Local notification tap"), kTag,
            {{QStringLiteral("id"), response.id}, {QStringLiteral("actionId"), response.actionId}});
    const NotificationClickDecision decision = decideNotificationClick(response.actionId, response.payload);
    // Only the two call buttons and a click on the body get past this test. An action such as
    // "snooze" is logged and leaves the window alone, whatever the payload says, while a body
    // click that decides on none still brings the window forward.
    if (decision.kind != NotificationClickDecision::Kind::acceptCall &&
        decision.kind != NotificationClickDecision::Kind::rejectCall &&
        !isNotificationBodyAction(response.actionId)) {
        devLog(decision.logMessage, kTag, {decision.logPayload, std::nullopt, {}, decision.logLevel});
        return; // an action of ours it does not know: nothing happens
    }
    ensureWindowVisible();
    devLog(decision.logMessage, kTag, {decision.logPayload, std::nullopt, {}, decision.logLevel});
    switch (decision.kind) {
    case NotificationClickDecision::Kind::acceptCall:
        // Both tests are needed: initialize accepts a missing reader, and calling an empty
        // std::function throws.
        if (reader_ && reader_->answerCall) {
            reader_->answerCall();
        }
        return;
    case NotificationClickDecision::Kind::rejectCall:
        if (reader_ && reader_->hangup) {
            reader_->hangup();
        }
        return;
    case NotificationClickDecision::Kind::navigate:
        goToFixedLocation(decision.location);
        return;
    case NotificationClickDecision::Kind::none:
        return;
    }
}

void FCMNotificationHandler::ensureWindowVisible() {
    QWidget* window = window_ ? window_() : nullptr;
    if (!window) {
        devError(QStringLiteral("Failed to show and focus window"), kTag,
                 LogError{QStringLiteral("WindowError"), QStringLiteral("no window")});
        return;
    }
    // show() makes a hidden window visible but leaves a minimized one minimized, hence
    // showNormal() after it. raise() then changes the stacking and activateWindow() asks for the
    // focus, which both need a window that is already on screen.
    window->show();
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

void FCMNotificationHandler::goToFixedLocation(const QString& location) {
    if (reader_) {
        // Covers the callActive query as well as the opening. If either throws, control still
        // reaches go_ below, so the click is never lost to a failing callback.
        try {
            const bool active = reader_->callActive && reader_->callActive();
            if (opensOverActiveCall(location, active) && reader_->openTopUpOverCall) {
                reader_->openTopUpOverCall();
            }
        } catch (...) {
            // The purchase opens as a page of its own instead.
        }
    }
    // Runs even after the purchase has opened over the call, so the router ends at the location in
    // both cases.
    if (go_) {
        go_(location);
    }
}

QCoro::Task<bool> NotificationPermissionService::isGranted() {
    co_return co_await isGranted(FCMNotificationHandler::instance().backend());
}

QCoro::Task<NotificationPermissionResult> NotificationPermissionService::request() {
    co_return co_await request(FCMNotificationHandler::instance().backend());
}

QCoro::Task<bool> NotificationPermissionService::isGranted(FreedesktopNotifications* backend) {
    // A null backend short-circuits to false without awaiting anything, so it counts as having no
    // service.
    const bool available = backend && co_await backend->serverAvailable();
    if (!available) {
        devWarn(QStringLiteral("Notification permission status check failed: no notification service"),
                QStringLiteral("Notifications"));
    }
    co_return available;
}

// Asks the service the same question as isGranted and shows no prompt, so it can be repeated
// freely. permanentlyDenied is never returned from here.
QCoro::Task<NotificationPermissionResult>
NotificationPermissionService::request(FreedesktopNotifications* backend) {
    const bool available = backend && co_await backend->serverAvailable();
    if (!available) {
        devWarn(QStringLiteral("Notification permission request failed: no notification service"),
                QStringLiteral("Notifications"));
        co_return NotificationPermissionResult::denied;
    }
    co_return NotificationPermissionResult::granted;
}

} // namespace velquin
