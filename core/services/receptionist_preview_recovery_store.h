#pragma once

#include "core/models/receptionist_call_result.h"
#include "core/storage/record_storage.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

// One prepared receptionist preview call. Construction checks every value: a
// bad request id is a FormatException "Invalid original receptionist request",
// a bad agent id or creation time a RecordStorageException.
class ReceptionistPreviewReference {
public:
    ReceptionistPreviewReference(QString userId, QString agentId, QString requestId, qint64 createdAtMs,
                                 bool attempted = false);

    const QString& userId() const { return userId_; }
    const QString& agentId() const { return agentId_; }
    const QString& requestId() const { return target_.requestId(); }
    qint64 createdAtMs() const { return createdAtMs_; }
    bool attempted() const { return attempted_; }
    const ReceptionistResultTarget& target() const { return target_; }

    // "agent_id", "request_id", "created_at_ms", "attempted", in this order.
    nlohmann::ordered_json toJson() const;
    // Request id, agent id and creation time all equal.
    bool sameEntry(const ReceptionistPreviewReference& other) const;
    ReceptionistPreviewReference asAttempted() const;

private:
    QString userId_;
    QString agentId_;
    ReceptionistResultTarget target_;
    qint64 createdAtMs_;
    bool attempted_;
};

// Remembers, per account and service environment, every preview call the
// client prepared, so a call that was really placed is found again after a
// crash. Each operation is one record-storage transaction; every failure is a
// RecordStorageException and writes nothing.
class ReceptionistPreviewRecoveryStore {
public:
    ReceptionistPreviewRecoveryStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    QCoro::Task<QList<ReceptionistPreviewReference>> read(QString userId);
    // Appends the entry; the same entry again writes nothing.
    QCoro::Task<void> prepare(ReceptionistPreviewReference reference);
    // Just before the call request is sent: a prepared entry becomes attempted.
    QCoro::Task<void> markAttempted(ReceptionistPreviewReference reference);
    // Drops an entry whose call request was never sent.
    QCoro::Task<void> forgetUnsubmitted(ReceptionistPreviewReference reference);
    // Drops an entry once the service holds its final result.
    QCoro::Task<void> forgetCompleted(ReceptionistPreviewReference reference, ReceptionistCallResult result);

    // SHA-256 hex of an http(s) API base URL without user, query or fragment.
    static QString environmentKey(const QString& apiBaseUrl);
    static QString recordKey(const QString& environmentKey, const QString& userId);

    static inline const QString storeName = QStringLiteral("receptionist-preview-recovery-v1");
    static constexpr int maxEntries = 64;
    static constexpr qsizetype maxRecordBytes = 65536;

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    QString apiBaseUrl_;
};

// The process-wide store over "receptionist-preview-recovery-v1.db" and the compiled-in API base.
ReceptionistPreviewRecoveryStore& receptionistPreviewRecoveryStore();

} // namespace velquin
