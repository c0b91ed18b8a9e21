#pragma once

// The service refuses a job whose calls would fall outside the recipients'
// calling hours; the user may confirm, and the request is made once more with
// the calling window ignored.

#include "core/utils/json.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

// The reading of a calling-window refusal.
struct CallingWindowPrompt {
    // The recipients' local time as the service gave it.
    std::optional<QString> localTime;

    // A prompt for an HTTP failure with an answer of status 409 whose JSON
    // object body has "code" (when null, "error") "calling_window_confirmation";
    // nullopt for anything else.
    static std::optional<CallingWindowPrompt> tryParse(std::exception_ptr failure);
};

// The texts of the confirmation dialog.
struct CallingWindowConfirmTexts {
    QString title;
    QString message;
    QString confirmLabel;
    QString cancelLabel;
};
CallingWindowConfirmTexts callingWindowConfirmTexts(const AppLocalizations& l10n,
                                                    const CallingWindowPrompt& prompt);

// Asks the user on the context's window; true when confirmed.
using CallingWindowConfirm = std::function<QCoro::Task<bool>(QPointer<QWidget> context, CallingWindowPrompt)>;
// The request itself; its argument tells whether the calling window is ignored.
using CallingWindowAction = std::function<QCoro::Task<Json>(bool ignoreCallingWindow)>;

// The kit's confirmation dialog with the calling-window texts of the
// context's catalogue; false when the context is gone.
QCoro::Task<bool> showCallingWindowConfirm(QPointer<QWidget> context, CallingWindowPrompt prompt);

// Runs the action with false; after a calling-window refusal asks the user
// and runs it once more with true. nullopt when the user declines or the
// context is gone; every other failure, also of the second run, passes on.
QCoro::Task<std::optional<Json>>
runWithCallingWindowConfirm(QPointer<QWidget> context, CallingWindowAction action,
                            CallingWindowConfirm confirm = showCallingWindowConfirm);

} // namespace velquin::jobs
