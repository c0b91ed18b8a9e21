#pragma once

#include "core/utils/cancel_token.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <memory>

namespace velquin {

// Owns the coroutines a screen or notifier starts, and is how it starts them.
// Each coroutine gets the scope's guard: it puts the guard's token on every
// request and checks the guard after each co_await before touching its owner.
// Destroying or disposing the scope first turns the guard false, then cancels
// the token, so open requests abort and a coroutine resumed by the abort
// already sees that its owner is gone.
class TaskScope {
    struct State;

public:
    class Guard {
    public:
        Guard() = default;
        // True while the scope lives and has not been disposed.
        explicit operator bool() const;
        // The scope's cancel token (null for a default-made guard).
        CancelTokenPtr token() const;

    private:
        friend class TaskScope;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    // name tags the log line of a failure that escapes a coroutine.
    explicit TaskScope(QString name = QString());
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts work(guard) at once; work returns a QCoro::Task. The callable is
    // kept alive until its coroutine ends, so a lambda's captures stay valid
    // across suspensions. A disposed scope starts nothing. A failure escaping
    // work is logged, unless the scope was disposed by then (the abort).
    template <typename F>
    requires std::invocable<F&, Guard>
    void start(F work) {
        if (!isActive()) {
            return;
        }
        run(std::make_shared<F>(std::move(work)), guard());
    }

    // Cancels everything started here; later starts are refused.
    void dispose(const QString& reason = QString());
    bool isActive() const;
    Guard guard() const;
    CancelTokenPtr token() const;
    // Coroutines started here that have not ended.
    int running() const;

private:
    template <typename F> static QCoro::Task<void> run(std::shared_ptr<F> work, Guard guard) {
        begun(guard);
        try {
            auto task = (*work)(guard);
            co_await task;
        } catch (...) {
            failed(guard, std::current_exception());
        }
        ended(guard);
    }
    static void begun(const Guard& guard);
    static void ended(const Guard& guard);
    static void failed(const Guard& guard, std::exception_ptr error);

    std::shared_ptr<State> state_;
};

namespace task_scope_detail {
void logDetachedFailure(const QString& what, std::exception_ptr error);

template <typename T> QCoro::Task<void> runDetached(QCoro::Task<T> task, QString what) {
    try {
        co_await task;
    } catch (...) {
        logDetachedFailure(what, std::current_exception());
    }
}
} // namespace task_scope_detail

// Lets a task run to its end with no owner to cancel it: the one deliberate
// fire-and-forget, for work that must finish even when its starter goes (a
// last write, a log upload). A failure is logged under what.
template <typename T> void detach(QCoro::Task<T>&& task, QString what = QString()) {
    // The runner frees itself when it ends; its handle may go now.
    [[maybe_unused]] auto runner = task_scope_detail::runDetached<T>(std::move(task), std::move(what));
}

} // namespace velquin
