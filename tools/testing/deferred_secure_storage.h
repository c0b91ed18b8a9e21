#pragma once

#include "core/storage/secure_storage.h"

#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace velquin::testing {

// A secure store whose writes and removes take effect later, as the keyring's
// do: each one waits in a queue and changes the stored values only when it is
// settled, in the order it was started. Reads answer at once from what is
// settled. With autoSettle, each operation settles on a later event-loop turn.
class DeferredSecureStorage final : public InMemorySecureStorage {
public:
    ~DeferredSecureStorage() override { *alive_ = false; }

    QCoro::Task<void> write(QString key, QString value) override {
        // Named: a temporary inside co_await can be destroyed twice (GCC 12).
        auto pendingWrite = enqueue([this, key, value]() {
            if (failAll || failWrites.contains(key)) {
                return false;
            }
            values.insert(key, value);
            return true;
        });
        co_await std::move(pendingWrite);
    }

    QCoro::Task<void> remove(QString key) override {
        auto pendingRemove = enqueue([this, key]() {
            if (failAll || failRemoves.contains(key)) {
                return false;
            }
            values.remove(key);
            return true;
        });
        co_await std::move(pendingRemove);
    }

    int pending() const { return static_cast<int>(queue_.size()); }

    // Settles the oldest operation and resumes its caller; false when none waits.
    bool settleNext() {
        if (queue_.empty()) {
            return false;
        }
        std::shared_ptr<Op> op = queue_.front();
        queue_.pop_front();
        op->ok = op->apply();
        op->done = true;
        if (op->waiter) {
            std::exchange(op->waiter, nullptr).resume();
        }
        return true;
    }

    // Settles until nothing waits, including what the resumed callers start.
    void settleAll() {
        while (settleNext()) {
        }
    }

    bool autoSettle = false;

private:
    struct Op {
        std::function<bool()> apply;
        bool done = false;
        bool ok = false;
        std::coroutine_handle<> waiter;
    };

    struct Wait {
        std::shared_ptr<Op> op;
        bool await_ready() const noexcept { return op->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { op->waiter = h; }
        void await_resume() const {
            if (!op->ok) {
                throw SecureStorageError(QStringLiteral("secure storage unavailable"));
            }
        }
    };

    QCoro::Task<void> enqueue(std::function<bool()> apply) {
        auto op = std::make_shared<Op>();
        op->apply = std::move(apply);
        queue_.push_back(op);
        if (autoSettle) {
            QTimer::singleShot(0, [this, alive = alive_]() {
                if (*alive) {
                    settleNext();
                }
            });
        }
        // Named: the awaiter must outlive the suspension (GCC 12).
        Wait wait{op};
        co_await wait;
    }

    std::deque<std::shared_ptr<Op>> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin::testing
