#include "core/apm/remote_log_service.h"

#include "core/api/http_client.h"
#include "core/apm/apm_service.h"
#include "core/config/env.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"

#include <QFutureWatcher>
#include <QNetworkInformation>
#include <QPromise>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorofuture.h>

namespace velquin {

namespace {

// Waits for a future, but no longer than ms on the process clock; true when
// it finished in time.
template <typename T> QCoro::Task<bool> awaitWithin(QFuture<T> future, qint64 ms) {
    auto gate = std::make_shared<QPromise<bool>>();
    auto settled = std::make_shared<bool>(false);
    QFuture<bool> gateFuture = gate->future();
    gate->start();
    auto settle = [gate, settled](bool finished) {
        if (*settled) {
            return;
        }
        *settled = true;
        gate->addResult(finished);
        gate->finish();
    };
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [settle, watcher]() {
        settle(true);
        watcher->deleteLater();
    });
    watcher->setFuture(future);
    const Clock::TimerId timer = Clock::instance().schedule(ms, [settle]() { settle(false); });
    const bool finished = co_await gateFuture;
    Clock::instance().cancel(timer);
    co_return finished;
}

QString errorText(const LogError& error) {
    return error.text.isEmpty() ? error.type : error.type + QStringLiteral(": ") + error.text;
}

} // namespace

Json variantToJson(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return sstr(value.toString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Json out = Json::array();
        for (const QVariant& v : value.toList()) {
            out.push_back(variantToJson(v));
        }
        return out;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            out[sstr(it.key())] = variantToJson(it.value());
        }
        return out;
    }
    default:
        break;
    }
    if (value.canConvert<QString>()) {
        return sstr(value.toString());
    }
    return value.typeName() ? Json(value.typeName()) : Json(nullptr);
}

OrderedJson logPayloadToJson(const LogPayload& payload) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : payload) {
        out[sstr(key)] = variantToJson(value);
    }
    return out;
}

OrderedJson LogEntry::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["log_id"] = sstr(logId);
    out["timestamp"] = sstr(timestamp.toUTC().toString(Qt::ISODateWithMs));
    out["level"] = sstr(logLevelName(level));
    out["message"] = sstr(message);
    out["logger_name"] = sstr(loggerName);
    if (traceId) {
        out["trace_id"] = sstr(*traceId);
    }
    if (spanId) {
        out["span_id"] = sstr(*spanId);
    }
    if (metadata.is_object() && !metadata.empty()) {
        out["metadata"] = metadata;
    }
    if (errorMessage) {
        out["error_message"] = sstr(*errorMessage);
    }
    if (stackTrace) {
        out["stack_trace"] = sstr(*stackTrace);
    }
    return out;
}

namespace {
RemoteLogService* g_instanceOverride = nullptr;

// devLog hands its remote records here from the first log line on.
[[maybe_unused]] const bool g_sinkInstalled = [] {
    setRemoteDevLogSink([](LogLevel level, const QString& message, const std::optional<LogError>& error,
                           const QString& tag, const LogPayload& payload, const QString& stackTrace) {
        RemoteLogService::instance().log(level, message, error, tag, payload, stackTrace);
    });
    return true;
}();
} // namespace

RemoteLogService& RemoteLogService::instance() {
    if (g_instanceOverride) {
        return *g_instanceOverride;
    }
    static RemoteLogService* service = new RemoteLogService();
    return *service;
}

void RemoteLogService::setInstanceForTesting(RemoteLogService* service) {
    g_instanceOverride = service;
}

RemoteLogService::RemoteLogService(RemoteLogOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      database_(options_.databasePath.isEmpty() ? LogDatabase::defaultPath() : options_.databasePath) {
    if (options_.apiBase.isEmpty()) {
        options_.apiBase = Env::apiUrl();
    }
}

RemoteLogService::~RemoteLogService() {
    *alive_ = false;
}

void RemoteLogService::console(const QString& line) const {
    writeLocalDevLog(LocalLogEntry{line, QStringLiteral("RemoteLogService"), 0, std::nullopt, QString()});
}

void RemoteLogService::setSessionHooks(RemoteLogSessionHooks hooks) {
    hooks_ = std::move(hooks);
}

void RemoteLogService::prepareStore() {
    if (storeOpening_) {
        return;
    }
    // The store's thread takes them in this order; emptying a store that
    // did not open does nothing.
    storeOpening_ = database_.init();
    storeCleared_ = database_.clearAll();
}

QCoro::Task<void> RemoteLogService::initialize(QString appVersion, QString deviceId) {
    if (initialized_ || initializing_) {
        co_return;
    }
    initializing_ = true;
    const auto alive = alive_;
    deviceId_ = deviceId;
    appVersion_ = appVersion;
    platform_ = QStringLiteral("windows");

    const TelemetryAuth credential = co_await loadTelemetryAuth();
    const std::optional<QString> storedUser = co_await loadTelemetryStoredUserId();
    if (!*alive) {
        co_return;
    }
    const QString trimmed = storedUser ? storedUser->trimmed() : QString();
    if (!credential.available() || trimmed.isEmpty()) {
        userId_.reset();
        TelemetryAuthBoundary::clear();
    } else {
        userId_ = trimmed;
        TelemetryAuthBoundary::setAuthenticatedUser(trimmed);
    }
    minimumLevel_ = LogLevel::debug;

    // The store is emptied at every start; start-up never waits on it for long.
    prepareStore();
    const QFuture<QString> opening = *storeOpening_;
    const QFuture<void> cleared = *storeCleared_;
    const bool opened = co_await awaitWithin(opening, kDatabaseOpenBoundMs);
    if (!*alive) {
        co_return;
    }
    if (!opened) {
        console(QStringLiteral(
            "RemoteLogService: local log database unavailable: the open took longer than 5 s"));
    } else if (!opening.result().isEmpty()) {
        console(QStringLiteral("RemoteLogService: local log database unavailable: ") + opening.result());
    } else {
        co_await awaitWithin(cleared, kDatabaseOpenBoundMs);
        if (!*alive) {
            co_return;
        }
    }

    startConnectivityMonitor();
    startFlushTimer();
    initialized_ = true;
    initializing_ = false;
}

void RemoteLogService::log(LogLevel level, const QString& message, const std::optional<LogError>& error,
                           const QString& tag, const LogPayload& payload, const QString& stackTrace) {
    if (!initialized_ || !shouldCaptureCustomLog(userId_) || severity(level) < severity(minimumLevel_)) {
        return;
    }
    const TraceContext trace = APMService::instance().currentTraceContext();
    const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot();
    if (!snapshot || !TelemetryAuthBoundary::stillMatches(*snapshot)) {
        return;
    }
    // Records are redacted as they are captured, so no credential, address or
    // token a caller put in a message or payload is ever queued or uploaded.
    LogEntry entry;
    entry.logId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.timestamp = Clock::instance().now().toLocalTime();
    entry.level = level;
    entry.message = redactTelemetryText(message);
    entry.loggerName = tag;
    if (!trace.traceId.isEmpty()) {
        entry.traceId = trace.traceId;
    }
    if (!trace.spanId.isEmpty()) {
        entry.spanId = trace.spanId;
    }
    if (!payload.isEmpty()) {
        entry.metadata = redactTelemetryJson(logPayloadToJson(payload));
    }
    if (error) {
        entry.errorMessage = redactTelemetryText(errorText(*error));
    }
    if (!stackTrace.isEmpty()) {
        entry.stackTrace = redactTelemetryText(stackTrace);
    }
    queue_.push_back(CapturedLog{std::move(entry), *snapshot});
    while (queue_.size() > static_cast<size_t>(kMaxQueued)) {
        queue_.pop_front();
    }
    if (queue_.size() >= static_cast<size_t>(kFlushThreshold)) {
        startFlush();
    }
}

void RemoteLogService::startFlush() {
    [](RemoteLogService* self) -> QCoro::Task<void> { co_await self->flush(); }(this);
}

QCoro::Task<void> RemoteLogService::flush() {
    if (queue_.empty() || !online_ || deviceId_.isEmpty()) {
        co_return;
    }
    const auto alive = alive_;
    std::vector<CapturedLog> batch(std::make_move_iterator(queue_.begin()),
                                   std::make_move_iterator(queue_.end()));
    queue_.clear();

    const TelemetryAuthSnapshot snapshot = batch.front().snapshot;
    for (const auto& captured : batch) {
        if (!(captured.snapshot == snapshot)) {
            co_return; // records of different logins are never sent together
        }
    }
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        co_return;
    }
    ++uploadsInFlight_;
    std::vector<CapturedLog> retry = co_await sendBatch(std::move(batch), snapshot);
    if (!*alive) {
        co_return;
    }
    --uploadsInFlight_;
    if (!retry.empty() && TelemetryAuthBoundary::stillMatches(snapshot)) {
        queue_.insert(queue_.begin(), std::make_move_iterator(retry.begin()),
                      std::make_move_iterator(retry.end()));
    }
}

QStringList RemoteLogService::idsOf(const std::vector<CapturedLog>& batch) {
    QStringList ids;
    for (const auto& captured : batch) {
        ids << captured.entry.logId;
    }
    return ids;
}

QCoro::Task<std::vector<RemoteLogService::CapturedLog>>
RemoteLogService::sendBatch(std::vector<CapturedLog> batch, TelemetryAuthSnapshot snapshot) {
    if (batch.empty() || deviceId_.isEmpty()) {
        co_return batch;
    }
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        co_return {};
    }
    const auto alive = alive_;
    LogDatabase db = database_;
    TelemetryAuth credential = co_await loadTelemetryAuth();
    if (!*alive) {
        co_return {};
    }
    if (!credential.available() || !TelemetryAuthBoundary::stillMatches(snapshot)) {
        userId_.reset();
        db.deleteByIds(idsOf(batch));
        co_return {};
    }

    SendResult result = co_await trySend(batch, credential, snapshot);
    if (!*alive) {
        co_return {};
    }
    if (result == SendResult::unauthorized) {
        if (!hooks_.refreshSession) {
            console(QStringLiteral("RemoteLogService: no provider container wired, skipping token refresh"));
        } else {
            console(
                QStringLiteral("RemoteLogService: 401 with session credential, attempting token refresh"));
            auto hooks = hooks_;
            try {
                const bool refreshed = co_await hooks.refreshSession();
                if (!*alive) {
                    co_return {};
                }
                if (!refreshed) {
                    console(QStringLiteral("RemoteLogService: refresh failed, triggering logout"));
                    if (hooks.handleUnauthorized) {
                        co_await hooks.handleUnauthorized();
                    }
                } else {
                    credential = co_await loadTelemetryAuth();
                    if (!*alive) {
                        co_return {};
                    }
                    if (credential.available() && TelemetryAuthBoundary::stillMatches(snapshot)) {
                        result = co_await trySend(batch, credential, snapshot);
                    }
                }
            } catch (const std::exception& e) {
                console(QStringLiteral("RemoteLogService: refresh attempt threw: ") +
                        QString::fromUtf8(e.what()));
            } catch (...) {
                console(QStringLiteral("RemoteLogService: refresh attempt threw: unknown"));
            }
            if (!*alive) {
                co_return {};
            }
        }
    }

    switch (result) {
    case SendResult::success:
        db.markSynced(idsOf(batch));
        co_return {};
    case SendResult::rejected:
        console(QStringLiteral("RemoteLogService: dropping rejected log batch"));
        db.deleteByIds(idsOf(batch));
        co_return {};
    case SendResult::tooLarge: {
        if (batch.size() == 1) {
            console(QStringLiteral("RemoteLogService: dropping one oversized log entry"));
            db.deleteByIds(idsOf(batch));
            co_return {};
        }
        // Each half is retried on its own; a half that went through is never
        // queued again with the one that failed.
        const auto middle = batch.begin() + static_cast<std::ptrdiff_t>(batch.size() / 2);
        std::vector<CapturedLog> first(batch.begin(), middle);
        std::vector<CapturedLog> second(middle, batch.end());
        std::vector<CapturedLog> retry = co_await sendBatch(std::move(first), snapshot);
        if (!*alive) {
            co_return {};
        }
        std::vector<CapturedLog> retrySecond = co_await sendBatch(std::move(second), snapshot);
        retry.insert(retry.end(), std::make_move_iterator(retrySecond.begin()),
                     std::make_move_iterator(retrySecond.end()));
        co_return retry;
    }
    case SendResult::unauthorized:
    case SendResult::otherFailure:
        break;
    }
    co_return batch;
}

QCoro::Task<RemoteLogService::SendResult> RemoteLogService::trySend(std::vector<CapturedLog> batch,
                                                                    TelemetryAuth credential,
                                                                    TelemetryAuthSnapshot snapshot) {
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        co_return SendResult::success;
    }
    OrderedJson logs = OrderedJson::array();
    for (const auto& captured : batch) {
        logs.push_back(captured.entry.toJson());
    }
    const QString sessionId = APMService::instance().sessionId();
    OrderedJson body = OrderedJson::object();
    body["device_id"] = sstr(deviceId_);
    body["session_id"] = sessionId.isEmpty() ? OrderedJson(nullptr) : OrderedJson(sstr(sessionId));
    body["app_version"] = sstr(appVersion_);
    body["platform"] = sstr(platform_);
    body["logs"] = std::move(logs);

    http::HttpClient client{QUrl(options_.apiBase)};
    // Only the service's own answer says the batch arrived (or was refused).
    client.refuseOtherOriginAnswers();
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/logs");
    // Sent as text: Json would sort the members.
    request.rawBody = QByteArray::fromStdString(body.dump());
    request.rawContentType = QStringLiteral("application/json");
    request.headers = boundTelemetryHeaders(credential, snapshot);
    request.connectTimeoutMs = 10000;
    request.receiveTimeoutMs = 10000;
    try {
        co_await client.fetch(std::move(request));
        co_return SendResult::success; // every 2xx answer
    } catch (const http::HttpFailure& failure) {
        switch (failure.statusCode()) {
        case 401:
            co_return SendResult::unauthorized;
        case 413:
            co_return SendResult::tooLarge;
        case 400:
        case 403:
            co_return SendResult::rejected;
        default:
            console(QStringLiteral("RemoteLogService: Failed to send logs: ") + failure.message());
            co_return SendResult::otherFailure;
        }
    } catch (const std::exception& e) {
        console(QStringLiteral("RemoteLogService: Failed to send logs: ") + QString::fromUtf8(e.what()));
    }
    co_return SendResult::otherFailure;
}

void RemoteLogService::startFlushTimer() {
    if (flushTimer_) {
        flushTimer_->stop();
        flushTimer_->deleteLater();
    }
    flushTimer_ = new ClockTimer(this);
    flushTimer_->setInterval(kFlushIntervalMs);
    connect(flushTimer_, &ClockTimer::timeout, this, [this]() { startFlush(); });
    flushTimer_->start();
}

void RemoteLogService::startConnectivityMonitor() {
    if (!options_.monitorConnectivity) {
        return;
    }
    // The platform's connectivity backend is a plugin that takes some
    // milliseconds to load: it waits until the start has settled, and the
    // service counts as online meanwhile, as it does where there is none.
    QTimer::singleShot(kConnectivityMonitorDelayMs, this, [this] {
        if (!QNetworkInformation::instance() &&
            !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
            return;
        }
        auto* info = QNetworkInformation::instance();
        if (!info) {
            return;
        }
        setOnline(info->reachability() != QNetworkInformation::Reachability::Disconnected);
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) {
                    setOnline(r != QNetworkInformation::Reachability::Disconnected);
                });
    });
}

void RemoteLogService::setOnline(bool online) {
    const bool wasOffline = !online_;
    online_ = online;
    if (wasOffline && online) {
        startFlush();
    }
}

void RemoteLogService::forgetQueue() {
    queue_.clear();
    database_.clearAll();
}

void RemoteLogService::updateUserContext(const QString& userId) {
    const auto before = TelemetryAuthBoundary::authenticatedSnapshot();
    const QString trimmed = userId.trimmed();
    if (!trimmed.isEmpty()) {
        TelemetryAuthBoundary::setAuthenticatedUser(trimmed);
    } else {
        TelemetryAuthBoundary::clear();
    }
    const auto after = TelemetryAuthBoundary::authenticatedSnapshot();
    if (!(before == after)) {
        forgetQueue();
    }
    userId_ = userId;
}

void RemoteLogService::clearUserContext() {
    TelemetryAuthBoundary::clear();
    userId_.reset();
    forgetQueue();
}

std::vector<LogEntry> RemoteLogService::queuedEntries() const {
    std::vector<LogEntry> out;
    for (const auto& captured : queue_) {
        out.push_back(captured.entry);
    }
    return out;
}

} // namespace velquin
