#pragma once

#include "core/services/notification_arbitration.h"
#include "core/services/sse_callbacks.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// Hands each parsed event to the one slot of its type. Call offers first pass
// the ring arbitration; the ICE candidates of a call whose offer is being
// arbitrated are held back and replayed after its approval.
class SSEEventDispatcher {
public:
    explicit SSEEventDispatcher(std::shared_ptr<NotificationDelivery> arbiter);
    ~SSEEventDispatcher();
    SSEEventDispatcher(const SSEEventDispatcher&) = delete;
    SSEEventDispatcher& operator=(const SSEEventDispatcher&) = delete;

    SSECallbacks& callbacks() { return callbacks_; }
    JsonBroadcast& jobBudgetEvents() { return jobBudgetEvents_; }
    JsonBroadcast& callBudgetEvents() { return callBudgetEvents_; }

    // Called for every dispatched event before anything else (the watchdog's sign of life).
    void setActivityHook(std::function<void()> hook) { activityHook_ = std::move(hook); }
    void setStreamOwner(std::optional<QString> owner) { streamOwner_ = std::move(owner); }
    const std::optional<QString>& streamOwner() const { return streamOwner_; }

    // data: the event's UTF-8 text, a JSON object.
    void dispatchEvent(const QString& type, const std::optional<QString>& id, QByteArrayView data);

    // Cancels every pending offer delivery.
    void clearIceBuffers() { iceBuffers_.clear(); }
    bool hasIceBuffer(const QString& callId) const { return iceBuffers_.contains(callId); }

private:
    using IceBuffer = std::shared_ptr<std::vector<Json>>;
    using Action = void (*)(SSEEventDispatcher&, const QString& type, const Json& payload);

    static const QHash<QString, Action>& table();
    void act(const QString& type, const Json& payload);
    void notify(const QString& type, const Json& payload);
    void removeIceBufferOf(const Json& payload);
    void handleIncomingOffer(const Json& payload);
    QCoro::Task<void> arbitrateOffer(Json payload, QString callId, IceBuffer buffer,
                                     IncomingRingTarget target);

    friend struct SSEEventActions;

    SSECallbacks callbacks_;
    JsonBroadcast jobBudgetEvents_;
    JsonBroadcast callBudgetEvents_;
    std::shared_ptr<NotificationDelivery> arbiter_;
    std::function<void()> activityHook_;
    std::optional<QString> streamOwner_;
    QHash<QString, IceBuffer> iceBuffers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
