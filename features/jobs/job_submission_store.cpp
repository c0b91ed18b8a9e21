/*
 * Implements each journal operation as an action run inside a storage transaction: it decodes the
 * current text, compares it with the given record and then writes, deletes, returns or throws. A
 * request goes through prepare first, then start before a send, then reject or clear once the
 * answer is known. Deciding inside the transaction means that the stored record, not the caller's
 * copy, has the last word.
 */
#include "features/jobs/job_submission_store.h"

#include "core/api/api_client.h"
#include "core/storage/journal_keys.h"

namespace velquin::jobs {

namespace {

std::optional<PendingJobSubmission> decodeStored(const std::optional<QString>& current,
                                                 const QString& userId) {
    // Only absent text counts as nothing stored. Unreadable text throws from decode, so prepare
    // cannot take it for a free slot and overwrite it.
    if (!current) {
        return std::nullopt;
    }
    return PendingJobSubmission::decode(*current, userId);
}

// Turns the failure into nullopt, so constructing a store with a bad base URL succeeds and the
// error surfaces when an operation is awaited.
std::optional<QString> environmentKeyOrNothing(const QString& apiBaseUrl) {
    try {
        return journalEnvironmentKey(apiBaseUrl);
    } catch (const RecordStorageException&) {
        return std::nullopt;
    }
}

} // namespace

EnvironmentJobSubmissionStorage::EnvironmentJobSubmissionStorage(
    std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl)
    : storage_(std::move(storage)), environmentKey_(environmentKeyOrNothing(apiBaseUrl)) {}

JobSubmissionStore::JobSubmissionStore(std::shared_ptr<EnvironmentJobSubmissionStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<std::optional<PendingJobSubmission>> JobSubmissionStore::read(QString userId) {
    // An id that the key rule refuses throws here, before the storage is called.
    const QString key = jobSubmissionAccountKey(userId);
    // The local copy keeps the storage alive across the suspension, and this is not used
    // afterwards, so the handle may be destroyed while the task runs.
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage = storage_;
    auto action = [userId](const std::optional<QString>& current, const RecordWrite&) {
        return decodeStored(current, userId);
    };
    auto task = storage->transaction<std::optional<PendingJobSubmission>>(key, action);
    co_return co_await task;
}

QCoro::Task<std::optional<PendingJobSubmission>> JobSubmissionStore::prepare(PendingJobSubmission record) {
    const QString key = jobSubmissionAccountKey(record.userId());
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage = storage_;
    // The return type is spelled out because the branches return nullopt and an optional record,
    // which would not deduce to one type.
    auto action = [record](const std::optional<QString>& current,
                           const RecordWrite& write) -> std::optional<PendingJobSubmission> {
        const auto stored = decodeStored(current, record.userId());
        if (!stored) {
            write(record.encode());
            return std::nullopt;
        }
        if (!stored->sameRequest(record)) {
            throw PendingJobSubmissionExists(*stored);
        }
        // The stored version wins over the given one: with 2 attempts stored and 0 given, the
        // caller gets the record with 2 and nothing is written.
        return stored;
    };
    auto task = storage->transaction<std::optional<PendingJobSubmission>>(key, action);
    co_return co_await task;
}

QCoro::Task<PendingJobSubmission> JobSubmissionStore::start(PendingJobSubmission record) {
    const QString key = jobSubmissionAccountKey(record.userId());
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage = storage_;
    auto action = [record](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, record.userId());
        if (!stored) {
            // A send needs a prepared entry; start does not create one.
            throw RecordStorageException();
        }
        // The same request under another journal entry is refused too, so a caller holding an
        // outdated entry cannot count its send on the current one.
        if (!stored->sameRequest(record) || stored->journalId() != record.journalId()) {
            throw PendingJobSubmissionExists(*stored);
        }
        // Committed before the send: after a crash the count tells that it may have gone out.
        PendingJobSubmission started = stored->nextAttempt();
        // The count continues from the stored record: 4 stored and 0 given writes 5.
        write(started.encode());
        return started;
    };
    auto task = storage->transaction<PendingJobSubmission>(key, action);
    co_return co_await task;
}

QCoro::Task<bool> JobSubmissionStore::reject(PendingJobSubmission record) {
    // After a resend an earlier send may have made the job: the entry stays
    // until the service has been asked.
    if (record.attempts() != 1) {
        // Answered without a transaction, so a missing or damaged entry goes unnoticed on this
        // path.
        co_return false;
    }
    const QString key = jobSubmissionAccountKey(record.userId());
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage = storage_;
    auto action = [record](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, record.userId());
        if (!stored) {
            return true;
        }
        // The stored count is tested again because the given record may be outdated: 1 given but 2
        // stored means that a resend has started since, and the entry must stay.
        if (!stored->sameRequest(record) || stored->journalId() != record.journalId() ||
            stored->attempts() != 1) {
            return false;
        }
        // Writing nullopt deletes the entry.
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_return co_await task;
}

QCoro::Task<void> JobSubmissionStore::clear(PendingJobSubmission record) {
    const QString key = jobSubmissionAccountKey(record.userId());
    std::shared_ptr<EnvironmentJobSubmissionStorage> storage = storage_;
    auto action = [record](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, record.userId());
        if (!stored) {
            return true;
        }
        // Neither the entry nor the attempts are compared: 3 stored and 1 given is still deleted.
        if (!stored->sameRequest(record)) {
            throw PendingJobSubmissionExists(*stored);
        }
        write(std::nullopt);
        return true;
    };
    // The bool only gives the transaction a result type; its value is dropped.
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

JobSubmissionStore& jobSubmissionStore() {
    // Initialised once, even with concurrent first calls, so the base URL is read a single time.
    static JobSubmissionStore store(std::make_shared<EnvironmentJobSubmissionStorage>(
        std::shared_ptr<TransactionalRecordStorage>(createJobSubmissionStorage()), ApiClient::apiBaseUrl()));
    return store;
}

} // namespace velquin::jobs
