/*
 * Tests the record store from outside, through its factories and transactions, and checks the
 * outcome with a second, raw SQLite connection to the same file. The fixture gives each test a
 * temporary data folder and a store name taken from the test's name, because databases stay open
 * per path for the life of the process. The read and put helpers wrap the two common transactions,
 * and run waits for a task and returns its result. Tests that need a fault cause it through the
 * raw connection, the file system or the action itself.
 */
#include "core/storage/record_storage.h"
#include "core/storage/record_storage_test_support.h"

#include "tools/testing/test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>
#include <vector>

using namespace velquin;

namespace {

template <typename T> T run(QCoro::Task<T>&& task) {
    return velquin::testing::run(std::move(task));
}

// A journal's "already pending" signal with data of its own.
class PendingThingExists : public RecordTransactionAbort {
public:
    explicit PendingThingExists(QString record) : record(std::move(record)) {}
    QString record;
};

// Raw access to a journal file, as other software would do it.
class RawFile {
public:
    explicit RawFile(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db_); }
    ~RawFile() { sqlite3_close(db_); }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Returns the first column of the first row as text. A statement that fails to prepare and one
    // without rows both give a null string, so a comparison with the expected text fails in either
    // case.
    QString scalar(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Lambdas and tasks are named locals: GCC mishandles temporaries that live
// across a co_await inside one full expression.
QCoro::Task<std::optional<QString>> read(TransactionalRecordStorage& store, QString account) {
    auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
    // The result type is itself optional, so transaction() keeps it in a nested optional. A
    // missing record is then a present outer value holding nullopt, and taking the result out
    // stays valid.
    auto task = store.transaction<std::optional<QString>>(account, action);
    co_return co_await task;
}

// Ignores the current record. A text creates or replaces it and nullopt deletes it; true only
// shows that the transaction got through, since failures arrive as exceptions.
QCoro::Task<bool> put(TransactionalRecordStorage& store, QString account, std::optional<QString> value) {
    auto action = [value](const std::optional<QString>&, const RecordWrite& write) {
        write(value);
        return true;
    };
    auto task = store.transaction<bool>(account, action);
    co_return co_await task;
}

class RecordStorageTest : public ::testing::Test {
protected:
    // Constructed before the test body runs, so stores resolve their folder inside the temporary
    // one. Its destructor puts the environment variable back.
    velquin::testing::ScopedAppDataHome home;
    // A fresh store name per test: open databases are shared per path for the whole process.
    QString name =
        QStringLiteral("store_%1")
            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Has to build the same path as the store does: data folder, slash, name and the .db suffix.
    QString filePath() const {
        return velquin::testing::ScopedAppDataHome::appDataDir() + QLatin1Char('/') + name + ".db";
    }
};

TEST_F(RecordStorageTest, FirstUseCreatesFolderFileAndTableAndInstancesShareRecords) {
    auto first = createRecordStorage(name);
    EXPECT_FALSE(QFile::exists(filePath())) << "nothing is created before the first transaction";
    EXPECT_TRUE(run(put(*first, "acct", QStringLiteral("v1"))));
    ASSERT_TRUE(QFile::exists(filePath()));

    // A second store object for the same name resolves to the same path and gets the database that
    // is already open, so it sees the first one's record at once.
    auto second = createRecordStorage(name);
    EXPECT_EQ(run(read(*second, "acct")), std::optional<QString>(QStringLiteral("v1")));
    EXPECT_EQ(run(read(*second, "other")), std::nullopt);

    RawFile raw(filePath());
    EXPECT_EQ(raw.scalar("SELECT sql FROM sqlite_master WHERE name = 'pending'"),
              "CREATE TABLE pending (account TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    // The text primary key brings an automatic index with it, which the name filter leaves out.
    // The count of 1 is the pending table alone.
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'index') AND "
                         "name NOT LIKE 'sqlite_autoindex%'"),
              "1");
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "1");
}

TEST_F(RecordStorageTest, WriteRulesInsideOneTransaction) {
    auto store = createRecordStorage(name);
    // No write: unchanged, the action's result comes back.
    run(put(*store, "a", QStringLiteral("kept")));
    // The record exists, so the action returns 7 without calling write. The worker gets Keep and
    // commits nothing new, and the 7 travels back through transaction().
    const int result = run(store->transaction<int>(
        "a", [](const std::optional<QString>& current, const RecordWrite&) { return current ? 7 : 0; }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(run(read(*store, "a")), std::optional<QString>(QStringLiteral("kept")));

    // Deleting a missing record succeeds and changes nothing.
    EXPECT_TRUE(run(put(*store, "missing", std::nullopt)));
    EXPECT_EQ(run(read(*store, "missing")), std::nullopt);

    // Only the last write counts.
    run(store->transaction<bool>("a", [](const std::optional<QString>&, const RecordWrite& write) {
        write(QStringLiteral("temp"));
        write(std::nullopt);
        return true;
    }));
    EXPECT_EQ(run(read(*store, "a")), std::nullopt);

    // A write kept for later, after the action returned, has no effect.
    RecordWrite late;
    run(store->transaction<bool>("b", [&late](const std::optional<QString>&, const RecordWrite& write) {
        // Copying the callback keeps its shared state alive after the transaction. That state was
        // closed when the action returned, so the call further down is ignored.
        late = write;
        return true;
    }));
    late(QStringLiteral("too late"));
    EXPECT_EQ(run(read(*store, "b")), std::nullopt);
}

TEST_F(RecordStorageTest, AbortSignalReachesCallerWithDataAndOtherErrorsBecomeStorageFailure) {
    auto store = createRecordStorage(name);
    run(put(*store, "a", QStringLiteral("original")));

    try {
        run(store->transaction<bool>(
            "a", [](const std::optional<QString>& current, const RecordWrite& write) -> bool {
                // The write comes before the throw on purpose: it shows that an exception
                // outweighs a write already recorded, since the decision becomes Rollback.
                write(QStringLiteral("overwritten"));
                throw PendingThingExists(current.value_or(QString()));
            }));
        FAIL() << "expected the pending signal";
    } catch (const PendingThingExists& e) {
        EXPECT_EQ(e.record, "original");
    }
    EXPECT_EQ(run(read(*store, "a")), std::optional<QString>(QStringLiteral("original")));

    // An exception that is not a RecordTransactionAbort is replaced by RecordStorageException, so
    // its own text does not reach the caller. The delete requested before it is dropped too.
    EXPECT_THROW(
        run(store->transaction<bool>("a",
                                     [](const std::optional<QString>&, const RecordWrite& write) -> bool {
                                         write(std::nullopt);
                                         throw std::runtime_error("journal bug");
                                     })),
        RecordStorageException);
    EXPECT_EQ(run(read(*store, "a")), std::optional<QString>(QStringLiteral("original")));

    // A write statement that fails inside the transaction is a failure, not a success.
    RawFile raw(filePath());
    // The trigger makes the INSERT itself fail after BEGIN and the read have succeeded, which is a
    // different path from a refused lock.
    ASSERT_TRUE(
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON pending BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_THROW(run(put(*store, "b", QStringLiteral("refused"))), RecordStorageException);
    // This works only if the failed transaction was rolled back. A write lock still held by the
    // store would make the DROP fail.
    ASSERT_TRUE(raw.exec("DROP TRIGGER refuse"));
    EXPECT_EQ(run(read(*store, "b")), std::nullopt);
}

// Every connection opened in this process while it is registered.
std::mutex gOpenedMutex;
std::vector<sqlite3*> gOpened;
// SQLite calls this for new connections on the thread that opens them, here a worker thread, hence
// the mutex. Returning SQLITE_OK lets the open go on.
int captureConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    std::lock_guard lock(gOpenedMutex);
    gOpened.push_back(db);
    return SQLITE_OK;
}

TEST_F(RecordStorageTest, TheStoreSyncsEveryCommitFully) {
    const auto hook = reinterpret_cast<void (*)()>(&captureConnection);
    // Must be registered before the first transaction, because the store opens its connection then
    // and not in its constructor.
    sqlite3_auto_extension(hook);
    auto store = createRecordStorage(name);
    run(put(*store, "a", QStringLiteral("v")));
    sqlite3_cancel_auto_extension(hook);
    std::vector<sqlite3*> opened;
    {
        std::lock_guard lock(gOpenedMutex);
        opened.swap(gOpened);
    }
    // Stays -1 when no connection for the store's file was found, so the final check fails instead
    // of passing without having looked.
    int synchronous = -1;
    for (sqlite3* db : opened) {
        const char* file = sqlite3_db_filename(db, "main");
        if (!file || QString::fromUtf8(file) != QFileInfo(filePath()).absoluteFilePath()) {
            continue;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA synchronous", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            synchronous = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    EXPECT_EQ(synchronous, 2) << "synchronous = FULL on the store's own connection";
}

TEST_F(RecordStorageTest, EveryTransactionTakesTheWriteLockAtItsStart) {
    auto store = createRecordStorage(name);
    run(put(*store, "a", QStringLiteral("v")));
    RawFile other(filePath());
    // Holds the write lock from a second connection. openFile sets no busy timeout, so the store's
    // BEGIN IMMEDIATE is refused, even for a read.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE"));
    // Even a transaction that only reads waits for no one: it fails rather than read beside a writer.
    EXPECT_THROW(run(read(*store, "a")), RecordStorageException);
    ASSERT_TRUE(other.exec("ROLLBACK"));
    // The same store object works again. A refused lock is not a failed open, so the database was
    // kept.
    EXPECT_EQ(run(read(*store, "a")), std::optional<QString>(QStringLiteral("v")));
}

TEST_F(RecordStorageTest, NonTextRowFailsEveryTransactionUntilRemoved) {
    auto store = createRecordStorage(name);
    run(put(*store, "ok", QStringLiteral("x")));
    {
        RawFile raw(filePath());
        // The x'' literal is a blob, which TEXT affinity does not convert. The inner scope closes
        // the raw connection before the store is used again.
        ASSERT_TRUE(raw.exec("INSERT INTO pending (account, value) VALUES ('bad', x'00ff')"));
    }
    EXPECT_THROW(run(read(*store, "bad")), RecordStorageException);
    // Even an overwrite fails, because the read comes first in each transaction and the action is
    // not reached. Records under other accounts are unaffected.
    EXPECT_THROW(run(put(*store, "bad", QStringLiteral("fix"))), RecordStorageException);
    EXPECT_EQ(run(read(*store, "ok")), std::optional<QString>(QStringLiteral("x")));
    {
        RawFile raw(filePath());
        ASSERT_TRUE(raw.exec("DELETE FROM pending WHERE account = 'bad'"));
    }
    EXPECT_EQ(run(read(*store, "bad")), std::nullopt);
}

TEST_F(RecordStorageTest, FailedOpenIsForgottenAndRetried) {
    // The data home is a regular file: the folder cannot be created.
    const QString blocked = home.home() + "/blocked";
    // Replaces the value set by the fixture, whose destructor still restores the one from before
    // the test.
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto store = createRecordStorage(name);
    EXPECT_THROW(run(read(*store, "a")), RecordStorageException);
    // The second failure comes from a new attempt: after the first, the store dropped its pointer,
    // and the registry replaces an entry whose open failed.
    EXPECT_THROW(run(read(*store, "a")), RecordStorageException);

    ASSERT_TRUE(QFile::remove(blocked));
    // The same store object recovers once the obstacle is gone, without being built again.
    EXPECT_TRUE(run(put(*store, "a", QStringLiteral("v"))));
    EXPECT_EQ(run(read(*createRecordStorage(name), "a")), std::optional<QString>(QStringLiteral("v")));
}

TEST_F(RecordStorageTest, ConcurrentReadModifyWritesOnOneFileNeitherInterleaveNorReorder) {
    auto a = createRecordStorage(name);
    auto b = createRecordStorage(name);
    std::vector<QCoro::Task<int>> tasks;
    std::vector<int> seen;
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        auto& store = (i % 2 == 0) ? *a : *b;
        // A QCoro task starts running when it is created, so this loop queues the jobs in order.
        // Both stores share one path and therefore one worker, which takes them one after another.
        tasks.push_back(store.transaction<int>(
            "counter", [&seen](const std::optional<QString>& current, const RecordWrite& write) {
                // Task 0 finds no record, returns 0 and writes 1; task 39 reads 39 and writes 40.
                // A lost update or a swap would make some task return a value other than its
                // index.
                const int value = current ? current->toInt() : 0;
                seen.push_back(value);
                write(QString::number(value + 1));
                return value;
            }));
    }
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(run(std::move(tasks[static_cast<size_t>(i)])), i)
            << "transactions run in the order they started";
    }
    EXPECT_EQ(run(read(*a, "counter")), std::optional<QString>(QString::number(kCount)));
    // 40 entries show that each action ran exactly once, with no hidden retry.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kCount));
}

TEST_F(RecordStorageTest, JobSubmissionStoreUsesItsOwnFile) {
    auto jobs = createJobSubmissionStorage();
    EXPECT_EQ(jobs->fileName(), "job_submissions_v1.db");
    // The cast holds because the factory builds an SQLiteRecordStorage. The temporary owner lives
    // until the end of the full expression, so the returned reference is still valid while it is
    // compared.
    EXPECT_EQ(
        static_cast<SQLiteRecordStorage*>(createRecordStorage("velquin_number_orders_v1").get())->fileName(),
        "velquin_number_orders_v1.db");
}

TEST_F(RecordStorageTest, ParametersAreNeverSpliced) {
    auto store = createRecordStorage(name);
    // Pasted into the SQL, the quote would end the literal and the rest would run as a statement.
    // Bound as a parameter it is plain text, used here as both key and value.
    const QString hostile = "x'); DROP TABLE pending; --";
    run(put(*store, hostile, hostile));
    EXPECT_EQ(run(read(*store, hostile)), std::optional<QString>(hostile));
    // Shows that the key was stored whole and not cut off at the quote.
    EXPECT_EQ(run(read(*store, "x")), std::nullopt);
}

} // namespace
