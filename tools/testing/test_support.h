#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin::testing {

// Runs the event loop until pred holds or realMs of real time pass.
bool waitUntil(const std::function<bool()>& pred, int realMs = 5000);

// Runs a coroutine to completion on the event loop and returns its value.
template <typename T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

} // namespace velquin::testing
