#pragma once

#include "core/utils/json.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class NotificationDelivery;

// One notification as the event table makes it.
struct NotificationPresentation {
    QString title;
    QString body;
    QString tag;  // names the notification in the log only
    QString path; // the route a click opens, carried as the payload

    bool operator==(const NotificationPresentation&) const = default;
};

// What an event becomes, before the arbitration asks whether this device
// shows it. None for an event that never notifies.
struct NotificationCandidate {
    enum class Ask { allows, authorizedSms };
    Ask ask = Ask::allows;
    QString kind;
    std::optional<QString> messageId;
    NotificationPresentation presentation; // text messages finish it from the answer
};
std::optional<NotificationCandidate> notificationCandidate(const QString& eventType, const Json& payload,
                                                           const AppLocalizations& catalogue);
// A text message's notification from the arbitration answer's preview.
NotificationPresentation smsPresentation(const Json& answer, const QString& messageId,
                                         const AppLocalizations& catalogue);

// Turns stream events into desktop notifications once the service agrees
// that this device shows them.
class SseNotificationPresentation {
public:
    using Show = std::function<void(const NotificationPresentation&)>;
    SseNotificationPresentation(std::shared_ptr<NotificationDelivery> delivery, Show show);

    // Shows nothing, and sends no request, for an event that never notifies.
    QCoro::Task<void> handle(QString eventType, Json payload, QString userId, AppLocalizations catalogue);

private:
    std::shared_ptr<NotificationDelivery> delivery_;
    Show show_;
};

} // namespace velquin
