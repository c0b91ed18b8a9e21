#pragma once

#include "core/desktop/freedesktop_notifications.h"
#include "core/desktop/notification_presentation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

// What the shell hands over once it runs: the ringing call's controls. Any
// member may be empty.
struct NotificationClickReader {
    std::function<void()> answerCall;
    std::function<void()> hangup;
    std::function<bool()> callActive;
    // The credit purchase opens over the running call.
    std::function<void()> openTopUpOverCall;
};

// The credit purchase that may open over a running call: true only while a
// call is active and the location is exactly "/profile?tab=1&buy=credits".
bool opensOverActiveCall(const QString& location, bool callActive);

// Sets up the desktop's notification service and handles every click on
// one of this program's notifications: the call buttons answer or hang up,
// any other click brings the window forward and follows the payload.
class FCMNotificationHandler : public QObject {
    Q_OBJECT
public:
    using Go = std::function<void(const QString& location)>;
    using Window = std::function<QWidget*()>;
    // The process-wide handler (fcmNotificationHandler), on the session bus
    // and the application router; the window comes from setWindow.
    static FCMNotificationHandler& instance();
    FCMNotificationHandler(FreedesktopNotifications* backend, Go go, Window window,
                           QObject* parent = nullptr);

    void setWindow(Window window) { window_ = std::move(window); }

    // Never fails: a failed set-up is logged once and only
    // refreshNotificationCategories tries again.
    QCoro::Task<void> initialize(std::optional<NotificationClickReader> reader);
    QCoro::Task<void> refreshNotificationCategories();
    bool initialized() const { return initialized_; }

    // A notification that opens path when clicked (the presentation's show).
    QCoro::Task<std::optional<quint32>> show(NotificationPresentation notification);
    // A ringing call's notification with the "accept_call" and "reject_call"
    // buttons; closeCall removes it when the call ends.
    QCoro::Task<std::optional<quint32>> showCall(QString callId, QString title, QString body,
                                                 QString acceptLabel, QString rejectLabel,
                                                 std::optional<QString> payload);
    void closeCall(const QString& callId);

    // A click as the service reports it.
    void onNotificationTap(const NotificationResponse& response);

    FreedesktopNotifications* backend() const { return backend_; }

private:
    void ensureWindowVisible();
    void goToFixedLocation(const QString& location);

    FreedesktopNotifications* backend_;
    Go go_;
    Window window_;
    std::optional<NotificationClickReader> reader_;
    bool initialized_ = false;
};

enum class NotificationPermissionResult { granted, denied, permanentlyDenied };

// On this desktop there is nothing to grant: notifications are allowed when
// a notification service answers on the session bus.
struct NotificationPermissionService {
    static QCoro::Task<bool> isGranted();
    static QCoro::Task<NotificationPermissionResult> request();
    // The same questions against one service (tests).
    static QCoro::Task<bool> isGranted(FreedesktopNotifications* backend);
    static QCoro::Task<NotificationPermissionResult> request(FreedesktopNotifications* backend);
};

} // namespace velquin
