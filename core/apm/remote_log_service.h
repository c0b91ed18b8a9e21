#pragma once

#include "core/logging/dev_log.h"
#include "core/logging/log_database.h"
#include "core/logging/telemetry_auth.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace velquin {

class ClockTimer;

// One uploaded record.
struct LogEntry {
    QString logId;
    QDateTime timestamp;
    LogLevel level = LogLevel::debug;
    QString message;
    QString loggerName;
    std::optional<QString> traceId;
    std::optional<QString> spanId;
    OrderedJson metadata; // null when there is no payload; keys in the caller's order
    std::optional<QString> errorMessage;
    std::optional<QString> stackTrace;

    // Members in the fixed order of the upload.
    OrderedJson toJson() const;
};

// A payload as JSON, in the caller's order of keys where JSON keeps one.
OrderedJson logPayloadToJson(const LogPayload& payload);
Json variantToJson(const QVariant& value);

// What the upload needs from the authentication service, wired at start-up
// so the log upload does not depend on it.
struct RemoteLogSessionHooks {
    // Refreshes the session; true when a session came out of it.
    std::function<QCoro::Task<bool>()> refreshSession;
    // The authentication service's handling of a refused refresh.
    std::function<QCoro::Task<void>()> handleUnauthorized;
};

struct RemoteLogOptions {
    QString apiBase;      // empty: the compile-time API base
    QString databasePath; // empty: the application-support file
    bool monitorConnectivity = true;
};

// Collects devLog records while a user is signed in and uploads them in
// batches to POST "/logs". A record is bound to the login that captured it
// and is never sent, retried or kept under another login.
class RemoteLogService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 1000;
    static constexpr int kFlushThreshold = 50;
    static constexpr qint64 kFlushIntervalMs = 5000;
    static constexpr qint64 kDatabaseOpenBoundMs = 5000;
    static constexpr int kConnectivityMonitorDelayMs = 2000;

    static RemoteLogService& instance();
    // Routes instance() (and so every devLog call) to another service (tests).
    static void setInstanceForTesting(RemoteLogService* service);

    explicit RemoteLogService(RemoteLogOptions options = {}, QObject* parent = nullptr);
    ~RemoteLogService() override;

    // Begins opening and emptying the local store on the store's thread, so
    // that initialize finds it done; initialize begins it otherwise.
    void prepareStore();
    QCoro::Task<void> initialize(QString appVersion, QString deviceId);

    void log(LogLevel level, const QString& message, const std::optional<LogError>& error, const QString& tag,
             const LogPayload& payload, const QString& stackTrace);

    void updateUserContext(const QString& userId);
    void clearUserContext();

    // The start-up routine wires these once the provider container exists.
    void setSessionHooks(RemoteLogSessionHooks hooks);

    // A change of connectivity: online when any connection kind is not "none".
    void setOnline(bool online);

    QCoro::Task<void> flush();

    bool isInitialized() const { return initialized_; }
    int uploadsInFlight() const { return uploadsInFlight_; }
    bool isOnline() const { return online_; }
    std::optional<QString> userId() const { return userId_; }
    LogLevel minimumLevel() const { return minimumLevel_; }
    std::vector<LogEntry> queuedEntries() const;
    LogDatabase& database() { return database_; }

private:
    struct CapturedLog {
        LogEntry entry;
        TelemetryAuthSnapshot snapshot;
    };
    enum class SendResult { success, unauthorized, rejected, tooLarge, otherFailure };

    // The entries of the batch that should be retried; empty when finished with.
    QCoro::Task<std::vector<CapturedLog>> sendBatch(std::vector<CapturedLog> batch,
                                                    TelemetryAuthSnapshot snapshot);
    QCoro::Task<SendResult> trySend(std::vector<CapturedLog> batch, TelemetryAuth credential,
                                    TelemetryAuthSnapshot snapshot);
    void startFlushTimer();
    void startConnectivityMonitor();
    void startFlush();
    void forgetQueue();
    static QStringList idsOf(const std::vector<CapturedLog>& batch);
    void console(const QString& line) const;

    RemoteLogOptions options_;
    LogDatabase database_;
    std::optional<QFuture<QString>> storeOpening_;
    std::optional<QFuture<void>> storeCleared_;
    std::deque<CapturedLog> queue_;
    ClockTimer* flushTimer_ = nullptr;
    bool online_ = true;
    int uploadsInFlight_ = 0;
    bool initialized_ = false;
    bool initializing_ = false;
    QString deviceId_;
    QString appVersion_;
    QString platform_;
    std::optional<QString> userId_;
    LogLevel minimumLevel_ = LogLevel::info;
    RemoteLogSessionHooks hooks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
