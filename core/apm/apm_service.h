#pragma once

#include "core/apm/apm_envelope.h"
#include "core/apm/apm_span.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class ApmTransport;

struct TraceContext {
    QString traceId; // 32 lower-case hexadecimal digits
    QString spanId;  // 16 lower-case hexadecimal digits
};

struct LinkedTransaction {
    QString traceId;
    std::shared_ptr<ApmSpan> span;
};

struct ApmOptions {
    QString dsn;            // empty: the compile-time crash-reporting DSN
    QString apiBase;        // empty: the compile-time API base
    QString crashDirectory; // empty: "crashes" under the application-support folder
    bool installCrashHandler = true;
};

// Crash and trace reporting, a small layer of our own: a reporting scope
// (tags, user, breadcrumbs, the active span), transactions, the before-send
// rules bound to the telemetry login, the telemetry session id, the trace
// context of API requests, and a crash handler whose envelope is sent at the
// next start.
class APMService {
public:
    static constexpr int kMaxBreadcrumbs = 100;
    static constexpr qint64 kNavigationFinishMs = 3000;

    static APMService& instance();

    // Set before initializeAndRun (tests, the start-up routine).
    void configure(ApmOptions options);

    QCoro::Task<void> initializeAndRun(std::function<QCoro::Task<void>()> appRunner, QString appVersion,
                                       QString deviceId);

    QString ensureSession();
    void rotateSession();
    void setUserContext(const QString& userId, const QString& email);
    void clearUserContext();

    void addBreadcrumb(const QString& message, const Json& data);
    LinkedTransaction startLinkedTransaction(const QString& name);
    // A transaction of its own; with autoFinishMs it finishes itself.
    std::shared_ptr<ApmTransaction> startTransaction(const QString& name, const QString& op,
                                                     std::optional<bool> forcedSampling = std::nullopt,
                                                     std::optional<qint64> autoFinishMs = std::nullopt);
    void setActiveSpan(std::shared_ptr<ApmSpan> span) { activeSpan_ = std::move(span); }
    std::shared_ptr<ApmSpan> activeSpan() const { return activeSpan_; }

    void captureException(const QString& type, const QString& value,
                          const QString& mechanism = QStringLiteral("generic"), bool handled = true);
    void captureException(std::exception_ptr error, const QString& mechanism = QStringLiteral("generic"));
    void captureMessage(const QString& message);
    // Every transaction finished goes through here.
    void captureTransaction(std::shared_ptr<ApmTransaction> transaction);

    // The active span's ids, else the scope's trace id with a fresh span id.
    TraceContext currentTraceContext();
    // "session_id=..." and "device_id=..." joined by ","; empty before start-up.
    QString currentBaggage() const;

    QString sessionId() const { return sessionId_; }
    QString deviceId() const { return deviceId_; }
    void setDeviceId(const QString& id) { deviceId_ = id; }
    std::optional<QString> userId() const { return userId_; }
    bool isInitialized() const { return initialized_; }
    const Json& tags() const { return tags_; }
    Json breadcrumbs() const;
    int sendsInFlight() const { return sendsInFlight_; }
    std::shared_ptr<ApmTransport> transport() const { return transport_; }

    // The rules, exposed for their tests.
    std::optional<Json> applyEventRule(const Json& event) const;
    std::optional<Json> applyTransactionRule(const Json& transaction) const;
    static std::optional<Json> applyBreadcrumbRule(const Json& breadcrumb);

    // Reads, routes and deletes the crash reports left by an earlier run.
    QCoro::Task<void> sendPendingCrashReports();
    // The same, one pass at a time: a call while a pass runs asks for one more.
    QCoro::Task<void> sendPendingCrashReportsOnce();

    // Back to the state of a new process (tests).
    void resetForTesting();
    void setTransportForTesting(std::shared_ptr<ApmTransport> transport) {
        transport_ = std::move(transport);
    }

private:
    APMService();

    void applyIdentityTags();
    Json baseEvent() const;
    void sendEnvelopeDetached(ApmEnvelope envelope);
    void prepareCrashReport();
    QString crashDirectory() const;

    ApmOptions options_;
    std::shared_ptr<ApmTransport> transport_;
    QString propagationTraceId_;
    QString sessionId_;
    QString deviceId_;
    QString release_;
    std::optional<QString> userId_;
    Json user_ = nullptr;
    Json tags_ = Json::object();
    std::deque<Json> breadcrumbs_;
    std::shared_ptr<ApmSpan> activeSpan_;
    bool initialized_ = false;
    bool crashHandlerInstalled_ = false;
    QString ownCrashFile_;
    bool crashSendRunning_ = false;
    bool crashSendAgain_ = false;
    int sendsInFlight_ = 0;
};

// Random lower-case hexadecimal text of the given length from a secure source.
QString randomHex(int digits);

} // namespace velquin
