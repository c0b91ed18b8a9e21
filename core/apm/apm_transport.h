#pragma once

#include "core/apm/apm_envelope.h"
#include "core/logging/telemetry_auth.h"
#include "core/logging/telemetry_redaction.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// Where finished crash events and transactions go.
class ApmTransport {
public:
    virtual ~ApmTransport() = default;
    // The envelope's event id when it was delivered; none when a post failed
    // or was skipped.
    virtual QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) = 0;
};

// Turns events and transactions into the service's own documents and posts
// them to "/apm/errors" and "/apm/traces", only for the login still current.
class OpenSearchSentryTransport : public ApmTransport {
public:
    OpenSearchSentryTransport(QString backendBase, std::function<QString()> deviceId,
                              std::function<QString()> sessionId);

    QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) override;

    const QString& backendBase() const { return backendBase_; }

    // The documents, exposed for their own tests.
    OrderedJson errorDocument(const Json& event) const;
    OrderedJson traceDocument(const Json& transaction) const;
    OrderedJson extractSpansFromTransaction(const Json& transaction) const;
    static QString determineEventType(const Json& event);
    static QString mapOpToKind(const QString& op);
    static std::optional<double> parseTimestamp(const Json& value);

private:
    QCoro::Task<bool> sendEventToBackend(Json document, TelemetryAuth credential,
                                         TelemetryAuthSnapshot snapshot);
    QCoro::Task<bool> sendTransactionToBackend(Json document, TelemetryAuth credential,
                                               TelemetryAuthSnapshot snapshot);
    // The answer's status when the post succeeded.
    QCoro::Task<std::optional<int>> post(QString path, OrderedJson body, TelemetryAuth credential,
                                         TelemetryAuthSnapshot snapshot, QString failureLog);

    QString backendBase_;
    std::function<QString()> deviceId_;
    std::function<QString()> sessionId_;
};

// Posts to the backend and forwards every envelope unchanged to the
// collector named by the crash-reporting DSN, both at once.
class DualWriteTransport : public ApmTransport {
public:
    static std::shared_ptr<DualWriteTransport> create(std::shared_ptr<ApmTransport> backend,
                                                      const QString& dsn);

    QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) override;

    const QString& collectorBase() const { return collectorBase_; }
    const QString& publicKey() const { return publicKey_; }
    const QString& projectId() const { return projectId_; }

private:
    DualWriteTransport(std::shared_ptr<ApmTransport> backend, QString base, QString key, QString project);
    QCoro::Task<std::optional<QString>> forwardToCollector(ApmEnvelope envelope);

    std::shared_ptr<ApmTransport> backend_;
    QString collectorBase_;
    QString publicKey_;
    QString projectId_;
};

} // namespace velquin
