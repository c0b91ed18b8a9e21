#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// The one failure of the record store; it carries nothing on purpose so no
// SQL detail or stored text leaks to callers.
class RecordStorageException : public std::exception {
public:
    const char* what() const noexcept override { return "RecordStorageException"; }
};

// Raised by an action to end a transaction without writing and hand its own
// condition to the caller unchanged. Journals subclass it.
class RecordTransactionAbort : public std::exception {
public:
    const char* what() const noexcept override { return "RecordTransactionAbort"; }
};

// write(value): a text replaces or creates the record, nullopt deletes it.
using RecordWrite = std::function<void(std::optional<QString>)>;

class SQLiteRecordDatabase;

// A tiny crash-safe key-value store: one text record per account key, each
// read-decide-write done inside one immediate SQLite transaction.
class TransactionalRecordStorage {
public:
    virtual ~TransactionalRecordStorage() = default;

    // Runs action(current, write) between the read and the write of one
    // transaction and returns its result. Throws RecordStorageException, or
    // the RecordTransactionAbort (subclass) the action raised.
    template <typename Result, typename Fn> QCoro::Task<Result> transaction(QString account, Fn action) {
        auto result = std::make_shared<std::optional<Result>>();
        // Named locals, not temporaries inside the co_await expression: their
        // lifetime across the suspension is then plain.
        Action untyped = [action = std::move(action), result](const std::optional<QString>& current,
                                                              const RecordWrite& write) mutable {
            result->emplace(action(current, write));
        };
        QCoro::Task<void> task = run(std::move(account), std::move(untyped));
        co_await task;
        co_return std::move(**result);
    }

    // The untyped form: the action's outcome is whatever it stored itself.
    using Action = std::function<void(const std::optional<QString>&, const RecordWrite&)>;
    virtual QCoro::Task<void> run(QString account, Action action) = 0;
};

class SQLiteRecordStorage : public TransactionalRecordStorage {
public:
    // fileName is the store name plus ".db"; nothing is opened until the
    // first transaction.
    explicit SQLiteRecordStorage(QString fileName);
    ~SQLiteRecordStorage() override;

    const QString& fileName() const;
    QCoro::Task<void> run(QString account, Action action) override;

    struct State;

private:
    // The coroutine holds the state, not this, so a store dropped mid-way is safe.
    static QCoro::Task<void> runIn(std::shared_ptr<State> state, QString account, Action action);

    std::shared_ptr<State> state_;
};

// The store of unresolved job creations; nothing of its own beyond its file.
class SQLiteJobSubmissionStorage : public SQLiteRecordStorage {
public:
    using SQLiteRecordStorage::SQLiteRecordStorage;
};

std::unique_ptr<TransactionalRecordStorage> createRecordStorage(const QString& name);
// On the file "job_submissions_v1.db".
std::unique_ptr<SQLiteJobSubmissionStorage> createJobSubmissionStorage();

// Opens (creating when missing) the journal database at path: synchronous
// FULL and secure_delete ON on every open, the pending table when new. Every
// caller of one path shares one open database, which stays open until exit.
// The returned handle's open() reports whether opening worked.
std::shared_ptr<SQLiteRecordDatabase> openRecordDatabase(const QString& path);

} // namespace velquin
