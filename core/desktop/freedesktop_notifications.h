#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

// One notification to show. Buttons are (action id, label) pairs; a click
// on the body comes back as the action "default".
struct LocalNotification {
    QString title;
    QString body;
    std::optional<QString> payload;
    QList<QPair<QString, QString>> buttons;
    // Set for the notification of a ringing call: it stays until the call
    // ends (closeCall) and asks for attention.
    QString callId;
};

// A click on a notification (or on one of its buttons) of this program.
struct NotificationResponse {
    quint32 id = 0;
    QString actionId;
    std::optional<QString> payload;
};

// The desktop's notification service (org.freedesktop.Notifications on the
// session bus). Only notifications this object showed are answered: a
// signal for any other id is ignored. Bodies are plain text: escaped where
// the service reads markup.
class FreedesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QObject* parent = nullptr);

    using ClickHandler = std::function<void(const NotificationResponse&)>;
    // Listens for the service's signals; false when there is no session bus.
    // A second call replaces the handler and adds no second subscription.
    bool initialize(ClickHandler handler);
    bool initialized() const { return subscribed_; }

    // The id the service gave, or none when it refused or is absent.
    QCoro::Task<std::optional<quint32>> show(LocalNotification notification);
    void close(quint32 id);
    // Closes what was shown for that call (its call ended).
    void closeCall(const QString& callId);
    // Whether a notification service answers on the bus (it may be started on demand).
    QCoro::Task<bool> serverAvailable();
    // Whether the service reads the body as markup ("body-markup"); asked once.
    QCoro::Task<bool> bodyMarkup();

    // Shown notifications by id, until the service reports them closed.
    int openCount() const { return static_cast<int>(shown_.size()); }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Shown {
        std::optional<QString> payload;
        QString callId;
    };
    QDBusConnection bus_;
    ClickHandler handler_;
    bool subscribed_ = false;
    QHash<quint32, Shown> shown_;
    std::optional<bool> bodyMarkup_;
    // Calls that ended while their notification was still being shown.
    QStringList endedCalls_;
};

} // namespace velquin
