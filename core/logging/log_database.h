#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

namespace velquin {

// The local SQLite store of log records that belongs to the log upload. It is
// emptied at every start, user change and sign-out, so a file found on the
// machine never keeps records past the next start. All statements run on one
// worker thread; the UI thread only waits on futures.
class LogDatabase {
public:
    static constexpr int kVersion = 3;
    static constexpr const char* kFileName = "velquin_logs.db";

    // The application-support folder + "databases" + the file name.
    static QString defaultPath();

    explicit LogDatabase(QString path = defaultPath());

    // Opens the file once per process and path; the text of the failure, or
    // an empty text on success. The caller bounds the wait.
    QFuture<QString> init();
    QFuture<void> markSynced(QStringList ids);
    QFuture<void> deleteByIds(QStringList ids);
    QFuture<void> clearAll();

    bool isOpen() const;
    const QString& path() const { return path_; }

    // Runs on the worker before a file is opened (tests hold the open with it).
    static void setOpenHookForTesting(std::function<void()> hook);
    // Waits until every queued statement has run (tests).
    static void waitForIdleForTesting();

private:
    QString path_;
};

// Opens or creates the file at the current version, applying the upgrades.
// Throws std::runtime_error with SQLite's text on failure.
sqlite3* openLogDatabaseFile(const QString& path);

} // namespace velquin
