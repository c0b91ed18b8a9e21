/*
 * Runs the store against real files in a temporary folder and checks the outcome through a second,
 * independent SQLite connection. The tests cover creation, upgrades, statements by id, emptying,
 * and an open that fails. Each operation is waited for before the file is inspected, because the
 * store works on its own thread. The store keeps its connections open per path for the whole
 * process, so each test uses file names in a folder of its own.
 */
#include "core/logging/log_database.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velquin {
namespace {

// Direct access to a file from the test side, apart from the store's own connection.
struct Sql {
    explicit Sql(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Sql() { sqlite3_close(db); }
    // Returns void because ASSERT_EQ leaves the function with a bare return.
    void exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    // Reads the first column of every row as text, with "<null>" for an SQL NULL. A statement that
    // cannot be prepared gives an empty list too.
    QStringList column(const char* sql) {
        QStringList out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            out << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QStringLiteral("<null>"));
        }
        // sqlite3_close refuses to close a connection that still has open statements.
        sqlite3_finalize(stmt);
        return out;
    }
    sqlite3* db = nullptr;
};

// Fills the columns that must not be null and leaves the rest to their defaults, so synced starts
// at 0. The id is pasted into the SQL and must not contain a quote.
void insertRow(Sql& sql, const char* id) {
    sql.exec(QStringLiteral("INSERT INTO logs (id, timestamp, level, message) VALUES ('%1', 1, 'info', 'm')")
                 .arg(QLatin1String(id))
                 .toUtf8()
                 .constData());
}

class LogDatabaseTest : public ::testing::Test {
protected:
    // The subfolders do not exist yet, so init also has to create them.
    QString path(const char* name) const {
        return dir.filePath(QStringLiteral("nested/databases/") + QLatin1String(name));
    }
    QTemporaryDir dir;
};

TEST_F(LogDatabaseTest, NewFileIsCreatedAtTheCurrentVersionWithItsIndexes) {
    LogDatabase db(path("new.db"));
    EXPECT_FALSE(db.isOpen());
    auto init = db.init();
    init.waitForFinished();
    EXPECT_EQ(init.result(), QString());
    EXPECT_TRUE(db.isOpen());

    Sql sql(db.path());
    EXPECT_EQ(sql.column("PRAGMA user_version"), QStringList{QStringLiteral("3")});
    EXPECT_EQ(sql.column("SELECT name FROM pragma_table_info('logs') ORDER BY cid"),
              (QStringList{"id", "timestamp", "level", "message", "logger_name", "metadata", "error_message",
                           "stack_trace", "trace_id", "span_id", "request_id", "synced"}));
    // The name filter leaves out the index SQLite makes by itself for the text primary key.
    EXPECT_EQ(
        sql.column("SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%' ORDER BY name"),
        (QStringList{"idx_level", "idx_synced", "idx_timestamp", "idx_trace_id"}));
    EXPECT_TRUE(sql.column("SELECT id FROM logs").isEmpty());

    // A second init keeps the one connection.
    auto again = db.init();
    again.waitForFinished();
    EXPECT_EQ(again.result(), QString());
}

TEST_F(LogDatabaseTest, OlderVersionsAreUpgradedAndEmptied) {
    // SQLite creates files but not folders, and here the files are written before the store's init
    // could make the folder.
    QDir().mkpath(QFileInfo(path("v1.db")).absolutePath());
    {
        // The inner block closes both connections before the store opens the files for its
        // upgrade.
        Sql v1(path("v1.db"));
        v1.exec(
            "CREATE TABLE logs (id TEXT PRIMARY KEY, timestamp INTEGER NOT NULL, level TEXT NOT NULL, "
            "message TEXT NOT NULL, logger_name TEXT, metadata TEXT, error_message TEXT, stack_trace TEXT, "
            "request_id TEXT, synced INTEGER DEFAULT 0)");
        v1.exec("PRAGMA user_version = 1");
        insertRow(v1, "old");
        Sql v2(path("v2.db"));
        // Already has the trace columns and their index, so running the version 1 step on this
        // file would fail on a duplicate column.
        v2.exec("CREATE TABLE logs (id TEXT PRIMARY KEY, timestamp INTEGER NOT NULL, level TEXT NOT NULL, "
                "message TEXT NOT NULL, trace_id TEXT, span_id TEXT)");
        v2.exec("CREATE INDEX idx_trace_id ON logs(trace_id)");
        v2.exec("PRAGMA user_version = 2");
        insertRow(v2, "old");
    }
    for (const char* name : {"v1.db", "v2.db"}) {
        LogDatabase db(path(name));
        auto init = db.init();
        init.waitForFinished();
        ASSERT_EQ(init.result(), QString()) << name;
        Sql sql(db.path());
        EXPECT_EQ(sql.column("PRAGMA user_version"), QStringList{QStringLiteral("3")}) << name;
        EXPECT_TRUE(sql.column("SELECT id FROM logs").isEmpty()) << name;
        EXPECT_TRUE(
            sql.column("SELECT name FROM pragma_table_info('logs')").contains(QStringLiteral("span_id")));
        // One index in both cases: added by the upgrade for v1, left as it was for v2.
        EXPECT_EQ(sql.column("SELECT name FROM sqlite_master WHERE name = 'idx_trace_id'").size(), 1) << name;
    }
}

TEST_F(LogDatabaseTest, StatementsTouchOnlyTheNamedRows) {
    LogDatabase db(path("rows.db"));
    db.init().waitForFinished();
    Sql sql(db.path());
    for (const char* id : {"a", "b", "c"}) {
        insertRow(sql, id);
    }
    // An empty list must change nothing; the next check would show every row marked if the
    // condition were dropped.
    db.markSynced({}).waitForFinished();
    // "zz" has no row and does not stop "a" from being marked.
    db.markSynced({QStringLiteral("a"), QStringLiteral("zz")}).waitForFinished();
    EXPECT_EQ(sql.column("SELECT id FROM logs WHERE synced = 1"), QStringList{QStringLiteral("a")});
    db.deleteByIds({QStringLiteral("b"), QStringLiteral("nope")}).waitForFinished();
    EXPECT_EQ(sql.column("SELECT id FROM logs ORDER BY id"), (QStringList{"a", "c"}));
    // An id that looks like SQL is only ever a bound value.
    db.deleteByIds({QStringLiteral("x') OR 1=1 --")}).waitForFinished();
    // Both remaining rows survive. Had the text become part of the statement, OR 1=1 would have
    // deleted them.
    EXPECT_EQ(sql.column("SELECT id FROM logs ORDER BY id").size(), 2);
    db.clearAll().waitForFinished();
    EXPECT_TRUE(sql.column("SELECT id FROM logs").isEmpty());
}

TEST_F(LogDatabaseTest, EmptyingTheStoreLeavesNoWriteAheadLogBehind) {
    LogDatabase db(path("wal.db"));
    db.init().waitForFinished();
    Sql sql(db.path());
    const QFileInfo wal(db.path() + QStringLiteral("-wal"));
    for (int session = 0; session < 4; ++session) {
        for (const char* id : {"a", "b"}) {
            // The ids run from "a-0" to "b-3". The rows come in through the test's connection, yet
            // land in the same write-ahead log that clearAll has to shrink.
            insertRow(sql, QStringLiteral("%1-%2").arg(QLatin1String(id)).arg(session).toUtf8().constData());
        }
        db.clearAll().waitForFinished();
        // A new QFileInfo is made for each check because an existing one may return a cached size.
        // A missing file counts as size 0 too.
        EXPECT_EQ(QFileInfo(wal.filePath()).size(), 0) << "after session " << session;
    }
    db.clearAll().waitForFinished();
    EXPECT_EQ(QFileInfo(wal.filePath()).size(), 0) << "emptying an empty store";
    EXPECT_TRUE(sql.column("SELECT id FROM logs").isEmpty());
}

TEST_F(LogDatabaseTest, FailedOpenLeavesTheStoreUnsetAndInert) {
    // A regular file stands where a folder is needed, so creating the path fails before SQLite is
    // called.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogDatabase db(dir.filePath(QStringLiteral("blocker/databases/x.db")));
    auto init = db.init();
    init.waitForFinished();
    EXPECT_FALSE(init.result().isEmpty());
    EXPECT_FALSE(db.isOpen());
    // Without a connection the statements do nothing, but their futures must still finish or these
    // waits would hang.
    db.clearAll().waitForFinished();
    db.markSynced({QStringLiteral("a")}).waitForFinished();
}

} // namespace
} // namespace velquin
