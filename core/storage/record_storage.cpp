/*
 * Runs account-keyed read-decide-write transactions on SQLite files, with the database work on a
 * worker thread and the decision in the caller's coroutine. A run resolves the file path, gets the
 * shared database for it from a process-wide registry, and queues one job on that database's
 * worker. The job begins, reads the record and hands it back through one future, then blocks until
 * the coroutine has run the action and sent a decision. A second future reports how the
 * transaction ended. Opening is the first job queued, so transactions can be queued before it has
 * finished.
 */
#include "core/storage/record_storage.h"

#include "core/storage/sqlite_worker.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <mutex>

namespace velquin {

namespace {

// What the caller decided once its action ran.
struct Decision {
    enum class Kind { Rollback, Keep, Write };
    // Rollback is the default, so a decision that was never filled in cannot change the record.
    Kind kind = Kind::Rollback;
    std::optional<QString> value;
};

// The state at the start of a transaction: whether it began and the record.
struct Begin {
    bool ok = false;
    std::optional<QString> current;
};

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs one parameterised statement to completion; rows are ignored.
bool runStatement(sqlite3* db, const char* sql, std::initializer_list<QByteArray> params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        return false;
    }
    int index = 1;
    bool ok = true;
    for (const QByteArray& p : params) {
        // After one failed bind, ok short-circuits the remaining ones. constData() is never null,
        // so an empty value is bound as empty text and not as NULL, which the table's columns
        // would refuse.
        ok = ok && sqlite3_bind_text(stmt, index++, p.constData(), static_cast<int>(p.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int rc = SQLITE_DONE;
    // SQLITE_ROW only means there is more to step through. Success needs the final SQLITE_DONE, so
    // a constraint or trigger error met while stepping is reported as false.
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    return ok && rc == SQLITE_DONE;
}

// Reads the record of account; false when the read fails or the value is no text.
bool readRecord(sqlite3* db, const QByteArray& account, std::optional<QString>& current) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM pending WHERE account = ?", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        return false;
    }
    bool ok = sqlite3_bind_text(stmt, 1, account.constData(), static_cast<int>(account.size()),
                                SQLITE_TRANSIENT) == SQLITE_OK;
    int rc = ok ? sqlite3_step(stmt) : SQLITE_ERROR;
    if (rc == SQLITE_ROW) {
        // TEXT affinity turns numbers into text when they are stored but leaves blobs alone, so a
        // blob put in by other software is what arrives here. It is refused rather than decoded.
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
            ok = false;
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The explicit byte count keeps text with embedded NULs whole. The copy into QString
            // must come before the next step, which invalidates the pointer.
            current = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
            // The primary key rules out a second row; seeing one is a failure.
            ok = sqlite3_step(stmt) == SQLITE_DONE;
        }
    } else if (rc == SQLITE_DONE) {
        // No row is a successful read: the result is true and current is nullopt, which the action
        // sees as a missing record.
        current.reset();
    } else {
        ok = false;
    }
    sqlite3_finalize(stmt);
    return ok;
}

// The configure and create steps of every open.
bool openFile(const QString& path, sqlite3*& out) {
    // SQLite creates a missing file but not a missing folder, so the folder has to exist before
    // the open below.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    // Make sure the library is usable before touching the real file.
    sqlite3* probe = nullptr;
    const int probeRc = sqlite3_open(":memory:", &probe);
    // sqlite3_open can return a handle even when it fails, so the probe is closed before its
    // result is looked at. Closing null is a no-op.
    sqlite3_close(probe);
    if (probeRc != SQLITE_OK) {
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // The synchronous level belongs to the connection and is not stored in the file, so it has to
    // be set on existing files too.
    bool ok = exec(db, "PRAGMA synchronous = FULL") && runStatement(db, "PRAGMA secure_delete = ON", {});
    if (ok) {
        sqlite3_stmt* stmt = nullptr;
        // Here -1 stands for a version that could not be read and fails the open. 0 is what SQLite
        // reports for a new file and leads to creating the table; 1 or more skips that step.
        int version = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        ok = version >= 0;
        if (ok && version == 0) {
            // The table and the version number are committed together. If the process died between
            // two separate commits, the file would hold the table at version 0, and the next open
            // would fail on CREATE TABLE.
            ok = exec(db, "BEGIN IMMEDIATE") &&
                 exec(db, "CREATE TABLE pending (account TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)") &&
                 exec(db, "PRAGMA user_version = 1") && exec(db, "COMMIT");
            if (!ok) {
                exec(db, "ROLLBACK");
            }
        }
    }
    if (!ok) {
        sqlite3_close_v2(db);
        return false;
    }
    // out is assigned only on full success. Each failing path closes its handle and leaves out
    // untouched, and transact() tests for a null handle before using it.
    out = db;
    return true;
}

// QPromise can only be moved, so it sits behind a shared pointer that lambdas can capture by copy.
// If the last owner drops it unfinished, its future is finished as cancelled, without a result.
template <typename T> std::shared_ptr<QPromise<T>> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T> void settle(QPromise<T>& promise, T value) {
    promise.addResult(std::move(value));
    promise.finish();
}

// A finished future without a result means the worker went away (process end).
template <typename T> T resultOr(const QFuture<T>& future, T fallback) {
    return future.resultCount() > 0 ? future.result() : fallback;
}

} // namespace

// One open journal file: its connection lives on its own worker thread.
class SQLiteRecordDatabase {
public:
    // Posting from the constructor puts the open ahead of any transact() job. The job gets its own
    // copy of the path and so does not touch members from the worker thread.
    explicit SQLiteRecordDatabase(QString path) : path_(std::move(path)) {
        auto promise = startedPromise<bool>();
        opened_ = promise->future();
        worker_.post([promise, path = path_](sqlite3*& db) { settle(*promise, openFile(path, db)); });
    }

    const QString& path() const { return path_; }
    QFuture<bool> opened() const { return opened_; }
    // An open still in progress does not count as failed, so callers go on sharing it. It counts
    // as failed once it has finished with false or with no result.
    bool openFailed() const { return opened_.isFinished() && !resultOr(opened_, false); }

    static QCoro::Task<void> transact(std::shared_ptr<SQLiteRecordDatabase> self, QString account,
                                      TransactionalRecordStorage::Action action);

private:
    QString path_;
    SqliteWorker worker_;
    QFuture<bool> opened_;
};

// Two handshakes tie coroutine and worker together: beginFuture brings the record over, decision
// sends the answer back, and doneFuture tells how it ended. The write lock is held from BEGIN
// IMMEDIATE until the decision is carried out, so no other writer can get between read and write.
QCoro::Task<void> SQLiteRecordDatabase::transact(std::shared_ptr<SQLiteRecordDatabase> self, QString account,
                                                 TransactionalRecordStorage::Action action) {
    auto beginPromise = startedPromise<Begin>();
    auto donePromise = startedPromise<bool>();
    const QFuture<Begin> beginFuture = beginPromise->future();
    const QFuture<bool> doneFuture = donePromise->future();
    // Dropping this promise unsent (the caller's coroutine went away) rolls back.
    auto decision = std::make_shared<std::promise<Decision>>();
    auto decisionFuture = std::make_shared<std::future<Decision>>(decision->get_future());

    SqliteWorker* worker = &self->worker_;
    // The job captures the decision's future but not its promise, which leaves the coroutine frame
    // as the promise's owner. Destroying the frame breaks the promise, and get() below then throws
    // future_error instead of waiting forever.
    self->worker_.post([beginPromise, donePromise, decisionFuture, worker,
                        key = account.toUtf8()](sqlite3*& db) {
        if (!db || !exec(db, "BEGIN IMMEDIATE")) {
            settle(*beginPromise, Begin{});
            settle(*donePromise, false);
            return;
        }
        Begin begin;
        if (!readRecord(db, key, begin.current)) {
            exec(db, "ROLLBACK");
            settle(*beginPromise, Begin{});
            settle(*donePromise, false);
            return;
        }
        begin.ok = true;
        settle(*beginPromise, std::move(begin));

        Decision d;
        try {
            // The caller answers within one event-loop turn; only process exit leaves it unanswered.
            while (decisionFuture->wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                if (worker->stopRequested()) {
                    exec(db, "ROLLBACK");
                    return;
                }
            }
            d = decisionFuture->get();
        } catch (const std::future_error&) {
            d.kind = Decision::Kind::Rollback;
        }
        bool ok = true;
        if (d.kind == Decision::Kind::Rollback) {
            exec(db, "ROLLBACK");
            // True means the rollback was carried out as asked, not that something was stored. The
            // coroutine still throws, because it remembers abort or failed itself.
            settle(*donePromise, true);
            return;
        }
        if (d.kind == Decision::Kind::Write) {
            ok = d.value ? runStatement(db, "INSERT OR REPLACE INTO pending (account, value) VALUES (?, ?)",
                                        {key, d.value->toUtf8()})
                         : runStatement(db, "DELETE FROM pending WHERE account = ?", {key});
        }
        // Keep arrives here with ok still true and commits a transaction without changes. A failed
        // write skips COMMIT and is rolled back, which frees the lock for the next job.
        ok = ok && exec(db, "COMMIT");
        if (!ok) {
            exec(db, "ROLLBACK");
        }
        settle(*donePromise, ok);
    });

    const Begin begin = co_await beginFuture;
    if (!begin.ok) {
        co_await doneFuture;
        throw RecordStorageException();
    }

    struct WriteState {
        bool closed = false;
        bool written = false;
        std::optional<QString> value;
    };
    auto state = std::make_shared<WriteState>();
    // Copies of write share this state and may outlive the transaction, so they hold it by shared
    // pointer. Several calls overwrite each other and the last one counts.
    const RecordWrite write = [state](std::optional<QString> value) {
        if (!state->closed) {
            state->written = true;
            state->value = std::move(value);
        }
    };

    // The exception is kept and rethrown later because co_await is not allowed in a catch block,
    // and the worker must first be told to roll back.
    std::exception_ptr abort;
    bool failed = false;
    try {
        action(begin.current, write);
    } catch (const RecordTransactionAbort&) {
        abort = std::current_exception();
    } catch (...) {
        failed = true;
    }
    state->closed = true;

    Decision d;
    if (abort || failed) {
        d.kind = Decision::Kind::Rollback;
    } else if (state->written) {
        // The written flag keeps write(nullopt), which deletes, apart from no write at all, which
        // leaves the record alone. Both have an empty value.
        d.kind = Decision::Kind::Write;
        d.value = state->value;
    } else {
        d.kind = Decision::Kind::Keep;
    }
    decision->set_value(std::move(d));
    const bool committed = co_await doneFuture;
    if (abort) {
        std::rethrow_exception(abort);
    }
    if (failed || !committed) {
        throw RecordStorageException();
    }
}

namespace {

struct Registry {
    std::mutex mutex;
    // These strong references keep databases open until the process exits. The key is the path
    // text as given, so two spellings of one path would get two connections.
    QHash<QString, std::shared_ptr<SQLiteRecordDatabase>> open;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

std::shared_ptr<SQLiteRecordDatabase> openRecordDatabase(const QString& path) {
    auto& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.open.find(path);
    if (it != reg.open.end() && !it.value()->openFailed()) {
        return it.value();
    }
    auto db = std::make_shared<SQLiteRecordDatabase>(path);
    // insert() replaces a failed entry under the same key. Transactions still running on the old
    // database keep it alive through their own pointer.
    reg.open.insert(path, db);
    return db;
}

struct SQLiteRecordStorage::State {
    QString fileName;
    // Null until the first run, and again after a failed open, so that the next run asks the
    // registry anew.
    std::shared_ptr<SQLiteRecordDatabase> pendingOpen;
};

SQLiteRecordStorage::SQLiteRecordStorage(QString fileName) : state_(std::make_shared<State>()) {
    state_->fileName = std::move(fileName);
}

SQLiteRecordStorage::~SQLiteRecordStorage() = default;

const QString& SQLiteRecordStorage::fileName() const {
    return state_->fileName;
}

QCoro::Task<void> SQLiteRecordStorage::run(QString account, Action action) {
    return runIn(state_, std::move(account), std::move(action));
}

QCoro::Task<void> SQLiteRecordStorage::runIn(std::shared_ptr<State> state, QString account, Action action) {
    if (!state->pendingOpen) {
        // The folder is looked up when opening and not in the constructor, so a change of data
        // home before the first transaction still takes effect.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (dir.isEmpty()) {
            throw RecordStorageException();
        }
        state->pendingOpen = openRecordDatabase(QDir(dir).filePath(state->fileName));
    }
    auto db = state->pendingOpen;
    // The job is queued before the first suspension, so transactions keep the
    // order in which they were started, open or not.
    bool storageFailed = false;
    // Only the storage failure is caught here. A RecordTransactionAbort raised by the action
    // passes straight through to the caller and does not affect the open database.
    try {
        QCoro::Task<void> task = SQLiteRecordDatabase::transact(db, std::move(account), std::move(action));
        co_await task;
    } catch (const RecordStorageException&) {
        storageFailed = true;
    }
    if (storageFailed) {
        // Forget only the open that failed; a newer one is left alone.
        if (db->openFailed() && state->pendingOpen == db) {
            state->pendingOpen.reset();
        }
        throw RecordStorageException();
    }
}

std::unique_ptr<TransactionalRecordStorage> createRecordStorage(const QString& name) {
    return std::make_unique<SQLiteRecordStorage>(name + QStringLiteral(".db"));
}

std::unique_ptr<SQLiteJobSubmissionStorage> createJobSubmissionStorage() {
    return std::make_unique<SQLiteJobSubmissionStorage>(QStringLiteral("job_submissions_v1.db"));
}

} // namespace velquin
