#pragma once

#include "core/api/http_types.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

namespace http {
class HttpClient;
}

// One question to the service: may this device present this notification?
struct NotificationDeliveryQuery {
    QString kind;
    QString channel; // "in_app_call" for a ring, "push" otherwise
    QString userId;
    QString deviceId;
    std::optional<QString> messageId;
};

// Asks the service whether this device is the one that should ring or notify.
// Every doubt refuses; nothing here throws to the caller except a malformed
// receipt in an approval.
class NotificationDelivery : public std::enable_shared_from_this<NotificationDelivery> {
public:
    // Answers the JSON object of the answer; throws http::HttpFailure.
    using Fetch = std::function<QCoro::Task<Json>(NotificationDeliveryQuery)>;
    using CurrentUser = std::function<QCoro::Task<std::optional<QString>>()>;
    using DeviceId = std::function<QCoro::Task<QString>()>;

    NotificationDelivery(Fetch fetch, CurrentUser currentUser, DeviceId deviceId);

    // The instance bound to the application's container.
    static std::shared_ptr<NotificationDelivery> shared();

    // Set by the shell to the same function as the event stream's.
    std::function<QCoro::Task<bool>()> onAuthRefresh;

    QCoro::Task<bool> allows(QString kind, QString userId);
    QCoro::Task<std::optional<Json>> authorizedSmsForStream(QString userId, std::optional<QString> messageId);
    QCoro::Task<std::optional<Json>> read(std::optional<QString> kind, std::optional<QString> userId,
                                          std::optional<QString> device = std::nullopt,
                                          std::optional<QString> messageId = std::nullopt, bool ring = false);

private:
    QCoro::Task<std::optional<Json>> readChecked(QString kind, QString userId, std::optional<QString> device,
                                                 std::optional<QString> messageId, bool ring);

    Fetch fetch_;
    CurrentUser currentUser_;
    DeviceId deviceId_;
};

// The device an incoming call offer is addressed to.
struct IncomingRingTarget {
    QString userId;
    QString deviceId;
    QString kind; // "call_incoming" or "call_reminder"
    std::optional<QString> presentationReceipt;

    // None when the offer does not name a usable target; throws JsonTypeError
    // for a receipt that is not a text.
    static std::optional<IncomingRingTarget> from(const Json& payload,
                                                  std::optional<QString> streamOwner = std::nullopt);
    // The target with the service's receipt when this device may ring, else none.
    QCoro::Task<std::optional<IncomingRingTarget>>
    approved(std::shared_ptr<NotificationDelivery> delivery) const;
    Json metadata() const;

    bool operator==(const IncomingRingTarget&) const = default;
};

// The shared instance: its own HTTP client (4 s to connect, 4 s to receive,
// no interceptors), the stored user id and this install's device id.
extern const Provider<std::shared_ptr<NotificationDelivery>> notificationDeliveryProvider;

} // namespace velquin
