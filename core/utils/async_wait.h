#pragma once

#include "core/utils/broadcast.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velquin {

// A one-shot completion that any number of coroutines can wait for.
class Completion {
public:
    bool isDone() const { return done_; }
    void finish();

    struct Awaiter {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done_; }
        void await_suspend(std::coroutine_handle<> h) { completion->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// Waits for a shared completion (held by value for the whole wait).
QCoro::Task<void> waitFor(std::shared_ptr<Completion> completion);

class StepTimedOut : public std::runtime_error {
public:
    StepTimedOut() : std::runtime_error("timed out") {}
};

// Runs the action and waits for it at most ms on the process clock; a late
// action is not cancelled and may still finish. Throws StepTimedOut or the
// action's own failure.
QCoro::Task<void> runBounded(std::function<QCoro::Task<void>()> action, qint64 ms);

} // namespace velquin
