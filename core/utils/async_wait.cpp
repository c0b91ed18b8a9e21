/*
 * Lets coroutines wait for a shared event, or for an action with a time limit. `runBounded` starts
 * a timer and the action over one shared `Race`; whichever settles it first resumes the caller,
 * and the other finds it settled and stops. Nothing here locks, so both sides must run on one
 * thread.
 */
#include "core/utils/async_wait.h"

#include "core/utils/clock.h"
#include "core/utils/task_scope.h"

#include <exception>
#include <utility>

namespace velquin {

void Completion::finish() {
    if (done_) {
        return;
    }
    done_ = true;
    // Resuming runs foreign code that may drop this completion, so the loop walks a local list and
    // touches no member.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

QCoro::Task<void> waitFor(std::shared_ptr<Completion> completion) {
    Completion::Awaiter awaiter{completion};
    co_await awaiter;
}

namespace {

struct Race {
    bool settled = false;
    bool timedOut = false;
    std::exception_ptr error;
    Clock::TimerId timer = 0;
    std::coroutine_handle<> waiter;

    void settle() {
        settled = true;
        // Empty when the action ended before the caller began to wait; `await_ready` then skips
        // the suspension.
        if (auto h = std::exchange(waiter, {})) {
            h.resume();
        }
    }
};

QCoro::Task<void> drive(std::function<QCoro::Task<void>()> action, std::shared_ptr<Race> race) {
    std::exception_ptr error;
    try {
        auto task = action();
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (race->settled) {
        co_return;
    }
    Clock::instance().cancel(race->timer);
    race->error = error;
    race->settle();
}

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> runBounded(std::function<QCoro::Task<void>()> action, qint64 ms) {
    auto race = std::make_shared<Race>();
    // Scheduled before the action starts, so an action that finishes at once has a timer to
    // cancel.
    race->timer = Clock::instance().schedule(ms, [race] {
        if (race->settled) {
            return;
        }
        race->timedOut = true;
        race->settle();
    });
    detach(drive(std::move(action), race));
    RaceAwaiter awaiter{race};
    co_await awaiter;
    if (race->timedOut) {
        throw StepTimedOut();
    }
    if (race->error) {
        std::rethrow_exception(race->error);
    }
}

} // namespace velquin
