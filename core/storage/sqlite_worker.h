#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace velquin {

// One SQLite connection owned by one thread. Jobs run strictly in the order
// they were posted; a job may block the worker (a transaction waiting for its
// caller's decision) without ever blocking the UI thread.
class SqliteWorker {
public:
    using Job = std::function<void(sqlite3*& connection)>;

    SqliteWorker();
    ~SqliteWorker(); // runs what is queued, closes the connection, joins
    SqliteWorker(const SqliteWorker&) = delete;
    SqliteWorker& operator=(const SqliteWorker&) = delete;

    void post(Job job);
    // True once the worker is shutting down; a job waiting on its caller gives up.
    bool stopRequested() const { return stopRequested_.load(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> stopRequested_{false};
    sqlite3* connection_ = nullptr;
    std::thread thread_;
};

} // namespace velquin
