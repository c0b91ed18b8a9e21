#pragma once

#include "core/utils/task_scope.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin {

class ScreenBase;

// Runs one request of a sign-in form through the screen's task scope: busy
// is set (and the form refreshed) until it ends; a failure is logged with
// its type only and shown through the shared error display. The request
// checks the guard before touching the screen after each wait.
void runAuthFormRequest(ScreenBase* screen, bool* busy, std::function<void()> refresh, QString failureLog,
                        QString tag, std::function<QCoro::Task<void>(TaskScope::Guard)> request);

} // namespace velquin
