#pragma once

#include "core/logging/dev_log.h"
#include "core/providers/provider_container.h"
#include "core/services/sse_event_dispatcher.h"
#include "core/services/sse_parser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace velquin {

class ClockTimer;

enum class SSEConnectionState { disconnected, connecting, connected, reconnecting };

// "SSEConnectionState.connected" and so on, as the logs write it.
QString sseConnectionStateText(SSEConnectionState state);

// Keeps the one server-sent event stream of the signed-in user open: opens it,
// reconnects with back-off, restarts a silent or fallen stream, refreshes an
// expired token once, and hands every complete event to the dispatcher.
// Every late result of an earlier attempt is dropped by its generation.
class SSEService : public QObject {
    Q_OBJECT
public:
    SSEService(ProviderContainer& container, std::shared_ptr<NotificationDelivery> arbiter,
               QObject* parent = nullptr);
    ~SSEService() override;

    QCoro::Task<void> connect();
    void disconnect();
    // Forgets the last event id, then disconnects: the next stream starts afresh.
    void resetSession();

    SSEConnectionState state() const { return state_; }
    const std::optional<QString>& lastEventId() const { return lastEventId_; }
    const std::optional<QString>& streamOwner() const { return dispatcher_.streamOwner(); }
    int reconnectAttempts() const { return reconnectAttempts_; }

    SSECallbacks& callbacks() { return dispatcher_.callbacks(); }
    JsonBroadcast& jobBudgetEvents() { return dispatcher_.jobBudgetEvents(); }
    JsonBroadcast& callBudgetEvents() { return dispatcher_.callBudgetEvents(); }
    SSEEventDispatcher& dispatcher() { return dispatcher_; }

    static constexpr qint64 responseHeadLimitMs = 10000;
    static constexpr qint64 watchdogPeriodMs = 15000;
    static constexpr qint64 staleAfterMs = 45000;
    static constexpr qint64 healthPeriodMs = 30000;
    static constexpr int maxBackoffSeconds = 30;

private:
    bool isCurrent(quint64 generation) const { return generation != 0 && generation == generation_; }
    void setState(SSEConnectionState state) { state_ = state; }
    void connectNative(quint64 generation, const QUrl& url, const QString& token);
    void onHead(quint64 generation);
    void onBytes(quint64 generation);
    void onFinished(quint64 generation);
    void connectionFailed(quint64 generation, const LogError& error);
    void processChunk(quint64 generation, QByteArrayView chunk);
    QCoro::Task<void> refreshUnauthorizedStream(quint64 generation);
    void handleError(const LogError& error);
    void handleDisconnect();
    void scheduleReconnect();
    void startWatchdog();
    void watchdogTick();
    void healthTick();
    void cleanup();
    void takeEventId(const QString& id);

    ProviderContainer& container_;
    SSEEventDispatcher dispatcher_;
    SSEConnectionState state_ = SSEConnectionState::disconnected;
    quint64 generation_ = 0;
    quint64 nextGeneration_ = 0;
    std::optional<QString> lastEventId_;
    int reconnectAttempts_ = 0;
    std::optional<qint64> lastEventMs_;
    // The token that the last immediate reconnect after a 401 used: each
    // token gets one, later 401s with it back off.
    std::optional<QString> immediateRetryToken_;
    // The last event id at which a stream last failed, while no later event
    // came: a stream that fails again there keeps the back-off growing
    // instead of the 200 resetting it.
    std::optional<std::optional<QString>> failedAtId_;

    ClockTimer* reconnectTimer_;
    ClockTimer* watchdogTimer_;
    ClockTimer* healthTimer_;
    ClockTimer* headTimer_;

    QPointer<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    bool headHandled_ = false;
    bool streaming_ = false;

    SSELineSplitter splitter_;
    SSEEventParser parser_;
};

// The process's one event stream service.
extern const Provider<std::shared_ptr<SSEService>> sseServiceProvider;

} // namespace velquin
