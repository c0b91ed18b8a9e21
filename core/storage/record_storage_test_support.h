#pragma once

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace velquin::testing {

// QCoro::waitFor never returns when the task throws; this wrapper catches on
// the coroutine side and rethrows on the caller's, so EXPECT_THROW works.
template <typename T>
T runOrRethrow(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr& out) -> QCoro::Task<std::optional<T>> {
        try {
            T value = co_await inner;
            co_return std::optional<T>(std::move(value));
        } catch (...) {
            out = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(wrapper(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

inline void runOrRethrow(QCoro::Task<void>&& task) {
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<void> inner, std::exception_ptr& out) -> QCoro::Task<bool> {
        try {
            co_await inner;
        } catch (...) {
            out = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(wrapper(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Points the per-user application-data folder at a fresh temporary folder
// for the life of the object (XDG_DATA_HOME is read on every lookup).
class ScopedAppDataHome {
public:
    ScopedAppDataHome() : previous_(qgetenv("XDG_DATA_HOME")), hadPrevious_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    ~ScopedAppDataHome() {
        if (hadPrevious_) {
            qputenv("XDG_DATA_HOME", previous_);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    QString home() const { return dir_.path(); }
    static QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace velquin::testing
