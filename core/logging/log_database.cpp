/*
 * Keeps log records in an SQLite file and runs every statement on a single worker thread. Callers
 * get futures: init reports a failure as text, while the other operations swallow errors and
 * simply finish. Connections live in a process-wide map keyed by path, so several LogDatabase
 * objects on one path share one connection. Until init has succeeded for a path the map has no
 * entry, and statements for it do nothing. Tasks run in the order they were queued, so a statement
 * queued after init finds the connection open.
 */
#include "core/logging/log_database.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <sqlite3.h>

#include <map>
#include <stdexcept>

namespace velquin {

namespace {

QThreadPool& worker() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        // One thread makes the pool a queue: tasks never overlap, which lets init look up and
        // store a handle without holding the lock in between.
        p->setMaxThreadCount(1);
        // A negative timeout keeps the thread alive between tasks.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// One connection per file for the whole process, touched only on the worker.
struct Handles {
    // Guards the map and the hook, since isOpen and setOpenHookForTesting run on the caller's
    // thread.
    QMutex mutex;
    std::map<QString, sqlite3*> byPath;
    std::function<void()> openHook;
};

Handles& handles() {
    // Allocated once and never destroyed, like the pool above, so a task still running at exit
    // finds it intact.
    static Handles* h = new Handles();
    return *h;
}

// Returns null when no init has succeeded for this path. The lock covers the lookup only, not the
// use of the handle.
sqlite3* handleFor(const QString& path) {
    QMutexLocker lock(&handles().mutex);
    auto it = handles().byPath.find(path);
    return it == handles().byPath.end() ? nullptr : it->second;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed, and freeing null does nothing.
        const std::string text = error ? error : "unknown SQLite failure";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// A new file reports 0, which makes openLogDatabaseFile create the schema. A failed read gives 0
// as well.
int userVersion(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        version = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return version;
}

// Appends one placeholder per id to the statement head: two ids give "UPDATE logs SET synced = 1
// WHERE id IN (?,?)". The ids themselves are only bound, never put into the SQL. An empty list
// returns early, and ids without a row are ignored.
void runWithIds(const QString& path, const QString& head, const QStringList& ids) {
    sqlite3* db = handleFor(path);
    if (!db || ids.isEmpty()) {
        return;
    }
    QStringList marks;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        marks << QStringLiteral("?");
    }
    const QByteArray sql =
        (head + QStringLiteral(" WHERE id IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')')).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return;
    }
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const QByteArray id = ids[i].toUtf8();
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed
        // because id is gone before the statement runs.
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), id.constData(), static_cast<int>(id.size()),
                          SQLITE_TRANSIENT);
    }
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
}

QFuture<void> onWorker(std::function<void()> work) {
    // The pool takes a copyable function and QPromise can only be moved, hence the shared pointer.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    worker().start([promise, work = std::move(work)]() {
        try {
            work();
        } catch (...) {
            // Statements against the store never fail their caller.
        }
        // Reached after a failure too, so a caller waiting on the future is always released.
        promise->finish();
    });
    return future;
}

} // namespace

sqlite3* openLogDatabaseFile(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails. It holds the error text, so it is
        // read first and then closed.
        const std::string text = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        throw std::runtime_error(text);
    }
    try {
        // The store is emptied at every start: a commit need not wait for the
        // disk, and a write-ahead log keeps the file whole when one is lost.
        exec(db, "PRAGMA journal_mode = WAL");
        exec(db, "PRAGMA synchronous = NORMAL");
        exec(db, "BEGIN IMMEDIATE");
        const int version = userVersion(db);
        if (version == 0) {
            exec(db,
                 "CREATE TABLE logs (id TEXT PRIMARY KEY, timestamp INTEGER NOT NULL, level TEXT NOT NULL, "
                 "message TEXT NOT NULL, logger_name TEXT, metadata TEXT, error_message TEXT, stack_trace "
                 "TEXT, "
                 "trace_id TEXT, span_id TEXT, request_id TEXT, synced INTEGER DEFAULT 0)");
            exec(db, "CREATE INDEX idx_synced ON logs(synced)");
            exec(db, "CREATE INDEX idx_timestamp ON logs(timestamp)");
            exec(db, "CREATE INDEX idx_level ON logs(level)");
            exec(db, "CREATE INDEX idx_trace_id ON logs(trace_id)");
        } else {
            // The upgrades build on each other: a version 1 file gets the trace columns and is
            // then emptied, a version 2 file is only emptied.
            if (version < 2) {
                exec(db, "ALTER TABLE logs ADD COLUMN trace_id TEXT");
                exec(db, "ALTER TABLE logs ADD COLUMN span_id TEXT");
                exec(db, "CREATE INDEX idx_trace_id ON logs(trace_id)");
            }
            if (version < 3) {
                exec(db, "DELETE FROM logs");
            }
        }
        if (version != LogDatabase::kVersion) {
            // The number is written out here and has to change together with kVersion. It is part
            // of the transaction, so a failed upgrade keeps the old version.
            exec(db, "PRAGMA user_version = 3");
        }
        exec(db, "COMMIT");
    } catch (...) {
        // Called directly and not through exec, because a failing rollback, for instance when no
        // transaction was begun, must not replace the exception being rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        throw;
    }
    return db;
}

QString LogDatabase::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("databases/") + QLatin1String(kFileName));
}

LogDatabase::LogDatabase(QString path) : path_(std::move(path)) {}

QFuture<QString> LogDatabase::init() {
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    worker().start([promise, path = path_]() {
        QString failure;
        try {
            std::function<void()> hook;
            {
                QMutexLocker lock(&handles().mutex);
                // The hook is copied and run without the lock, so a test can block in it while
                // isOpen still answers.
                hook = handles().openHook;
            }
            if (hook) {
                hook();
            }
            // A repeated init finds the handle and reports success without opening the file again.
            if (!handleFor(path)) {
                if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
                    throw std::runtime_error("cannot create the folder " +
                                             QFileInfo(path).absolutePath().toStdString());
                }
                sqlite3* db = openLogDatabaseFile(path);
                QMutexLocker lock(&handles().mutex);
                // The map now owns the connection, which stays open for the rest of the process.
                handles().byPath[path] = db;
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown failure");
        }
        promise->addResult(failure);
        promise->finish();
    });
    return future;
}

QFuture<void> LogDatabase::markSynced(QStringList ids) {
    return onWorker(
        [path = path_, ids]() { runWithIds(path, QStringLiteral("UPDATE logs SET synced = 1"), ids); });
}

QFuture<void> LogDatabase::deleteByIds(QStringList ids) {
    return onWorker([path = path_, ids]() { runWithIds(path, QStringLiteral("DELETE FROM logs"), ids); });
}

QFuture<void> LogDatabase::clearAll() {
    return onWorker([path = path_]() {
        if (sqlite3* db = handleFor(path)) {
            sqlite3_exec(db, "DELETE FROM logs", nullptr, nullptr, nullptr);
            // Emptied at a session's end: the write-ahead log goes back into
            // the file and to nothing, or it grows by every emptying.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
    });
}

// Turns true only once the queued init has run on the worker, not when init returns.
bool LogDatabase::isOpen() const {
    return handleFor(path_) != nullptr;
}

void LogDatabase::setOpenHookForTesting(std::function<void()> hook) {
    QMutexLocker lock(&handles().mutex);
    handles().openHook = std::move(hook);
}

void LogDatabase::waitForIdleForTesting() {
    worker().waitForDone(-1);
}

} // namespace velquin
