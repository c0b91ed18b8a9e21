#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velquin::testing {

// Runs the event loop until pred holds or realMs of real time pass.
bool waitUntil(const std::function<bool()>& pred, int realMs = 5000);

// One run of a probe program of the bin folder, to its end (a minute at most).
struct ProbeRun {
    bool crashed = false;
    int exitCode = -1;
    QString output; // its standard output, trimmed
};
// Runs <bin>/<program> --api <api> --data-home <dataHome> [--abort-at <step>] [extra...].
ProbeRun runProbe(const QString& program, const QString& api, const QString& dataHome,
                  const QString& abortAt = {}, const QStringList& extra = {});

// How long run() waits for a coroutine in real time before failing the test.
inline constexpr int kRunCapMs = 30000;

// Thrown by run() when the cap passes. Not a std::exception, so an
// EXPECT_THROW for a real failure type never takes a lost answer for one.
struct RunTimedOut {
    int capMs;
};

namespace detail {

template <typename T> struct RunState {
    QEventLoop* loop = nullptr;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr error;
};

// A free coroutine holding the task and the shared state by value, so an
// answer that comes after run() gave up lands in memory that still exists.
template <typename T> QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::shared_ptr<RunState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result.emplace(true);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop) {
        state->loop->quit();
    }
}

} // namespace detail

// Runs a coroutine to completion on a nested event loop and returns its
// value or rethrows its exception (QCoro::waitFor loses exceptions). A
// coroutine that has not finished after capMs of real time fails the test
// and throws RunTimedOut instead of hanging the binary.
template <typename T> T run(QCoro::Task<T>&& task, int capMs = kRunCapMs) {
    auto state = std::make_shared<detail::RunState<T>>();
    auto running = detail::runToEnd<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        QTimer cap;
        cap.setSingleShot(true);
        QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
        cap.start(capMs);
        state->loop = &loop;
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done) {
        ADD_FAILURE() << "testing::run: the coroutine did not finish within " << capMs << " ms";
        throw RunTimedOut{capMs};
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->result);
    }
}

} // namespace velquin::testing
