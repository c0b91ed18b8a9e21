#pragma once

// The two dialogs shown when a call did not start for want of a usable
// caller ID: the refused-choice dialog when a refused number is on record,
// else the no-verified-number dialog (worded for prepaid refusals when a
// verified number is refused). Every dialog clears the failure when it
// closes, whatever the answer.

#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

class AppLocalizations;

struct CallerIdDialogText {
    QString title;
    QString body;
    QString confirm;
    QString cancel;
    // Where a confirmation leads: a route, or the dialler when empty.
    QString route;
};

// numbers: the registered numbers' value (none while loading or failed);
// refusedAsPrepaid: the per-number test of a verified number refused as
// prepaid caller ID.
CallerIdDialogText callerIdDialogText(const AppLocalizations& catalogue,
                                      const std::optional<QString>& refusedNumber,
                                      const std::optional<Json>& numbers,
                                      const std::function<bool(const Json& number)>& refusedAsPrepaid,
                                      const std::function<QString(const QString&)>& formatNumber);

struct CallerIdDialogSteps {
    std::function<QCoro::Task<bool>(QString title, QString body, QString confirm, QString cancel)> confirm;
    std::function<void()> clearFailure;
    std::function<bool()> mounted;
    std::function<void(const QString& route)> push;
    std::function<void()> openDialler;
};

QCoro::Task<void> showCallerIdDialog(CallerIdDialogText text, CallerIdDialogSteps steps);

} // namespace velquin
