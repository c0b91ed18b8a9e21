#pragma once

#include "core/jobs/pending_job_submission.h"
#include "core/storage/record_storage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin::jobs {

// The account's journal holds another unresolved request: that stored record
// travels with the failure so that the caller can offer it. As a transaction
// abort it leaves the storage unchanged and reaches the caller as it is.
class PendingJobSubmissionExists : public RecordTransactionAbort {
public:
    explicit PendingJobSubmissionExists(PendingJobSubmission stored) : stored_(std::move(stored)) {}
    const char* what() const noexcept override { return "PendingJobSubmissionExists"; }
    const PendingJobSubmission& stored() const { return stored_; }

private:
    PendingJobSubmission stored_;
};

// The record storage under one service environment: every record key is put
// behind the hash of the API base URL, so environments never share records.
class EnvironmentJobSubmissionStorage {
public:
    // An API base URL that fails the environment rule makes every transaction
    // fail with RecordStorageException.
    EnvironmentJobSubmissionStorage(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    template <typename Result, typename Fn> QCoro::Task<Result> transaction(QString recordKey, Fn action) {
        if (!environmentKey_) {
            throw RecordStorageException();
        }
        // The coroutine keeps the storage alive, not this.
        std::shared_ptr<TransactionalRecordStorage> storage = storage_;
        auto task =
            storage->transaction<Result>(*environmentKey_ + QLatin1Char(':') + recordKey, std::move(action));
        co_return co_await task;
    }

    const std::optional<QString>& environmentKey() const { return environmentKey_; }

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    std::optional<QString> environmentKey_;
};

// The journal of job creations: at most one unresolved request per account
// and environment. Each operation is one transaction on the account's record
// key that re-reads and decodes the stored text (an unreadable one fails the
// operation with RecordStorageException and is left as it is). A copyable
// handle: copies share the storage.
class JobSubmissionStore {
public:
    explicit JobSubmissionStore(std::shared_ptr<EnvironmentJobSubmissionStorage> storage);

    // The stored record, or nullopt.
    QCoro::Task<std::optional<PendingJobSubmission>> read(QString userId);
    // Writes the record when nothing is stored (nullopt); returns the stored
    // record when it is the same request; PendingJobSubmissionExists otherwise.
    QCoro::Task<std::optional<PendingJobSubmission>> prepare(PendingJobSubmission record);
    // Before each send: the stored record of the same journal entry with one
    // more attempt, written and returned. Nothing stored is a
    // RecordStorageException (so is a 33rd send); another entry or request is
    // PendingJobSubmissionExists.
    QCoro::Task<PendingJobSubmission> start(PendingJobSubmission record);
    // After a definitive refusal: deletes the record only when both the given
    // and the stored record answered their first send of the same entry. True
    // when no record of this request remains.
    QCoro::Task<bool> reject(PendingJobSubmission record);
    // After a final answer: deletes the same request whatever its entry;
    // PendingJobSubmissionExists for another request.
    QCoro::Task<void> clear(PendingJobSubmission record);

private:
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage_;
};

// The process-wide journal against the compiled-in API base URL; made at first use.
JobSubmissionStore& jobSubmissionStore();

} // namespace velquin::jobs
