/*
 * Runs a form's request as a coroutine in the screen's task scope, with the busy flag raised
 * before it starts and lowered after success or failure alike.
 */
#include "features/auth/auth_form_request.h"

#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/widgets/screen_base.h"

namespace velquin {

void runAuthFormRequest(ScreenBase* screen, bool* busy, std::function<void()> refresh, QString failureLog,
                        QString tag, std::function<QCoro::Task<void>(TaskScope::Guard)> request) {
    *busy = true;
    refresh();
    screen->tasks().start(
        [screen, busy, refresh, failureLog, tag, request](TaskScope::Guard guard) -> QCoro::Task<void> {
            try {
                QCoro::Task<void> running = request(guard);
                co_await std::move(running);
            } catch (...) {
                const std::exception_ptr error = std::current_exception();
                devError(failureLog, tag, LogError::of(error));
                // The failure is logged even when the guard no longer holds; only the notification
                // needs the screen.
                if (guard) {
                    showApiErrorNotification(screen, error);
                }
            }
            // busy is a raw pointer, so it is written only under the guard, and before refresh()
            // so that the form reads the new value.
            if (guard) {
                *busy = false;
                refresh();
            }
        });
}

} // namespace velquin
