/*
 * A mutex-guarded queue feeds a single thread, which passes each job the connection by reference,
 * so a job can set it for those that follow.
 */
#include "core/storage/sqlite_worker.h"

#include <sqlite3.h>

namespace velquin {

SqliteWorker::SqliteWorker() : thread_([this] { loop(); }) {}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_ = true;
    cv_.notify_all();
    thread_.join();
}

void SqliteWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
}

void SqliteWorker::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Empty here means stopping: jobs still queued at shutdown run first, one per turn.
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs with the mutex released, so a job can itself post another.
        job(connection_);
    }
    if (connection_) {
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
    }
}

} // namespace velquin
