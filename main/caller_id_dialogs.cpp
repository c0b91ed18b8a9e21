/*
 * Works out the wording and destination of the dialog for a call that lacks a usable caller ID,
 * then runs that dialog. The text is built from plain values and carries its own route; the
 * coroutine takes it with a set of callbacks and acts on the answer. The two halves meet in that
 * route, which picks between pushing a page and opening the dialler.
 */
#include "main/caller_id_dialogs.h"

#include "l10n/app_localizations.h"

namespace velquin {

CallerIdDialogText callerIdDialogText(const AppLocalizations& catalogue,
                                      const std::optional<QString>& refusedNumber,
                                      const std::optional<Json>& numbers,
                                      const std::function<bool(const Json& number)>& refusedAsPrepaid,
                                      const std::function<QString(const QString&)>& formatNumber) {
    CallerIdDialogText text;
    text.cancel = catalogue.commonCancel();
    // An empty string counts as no refused number. This branch leaves route empty, so its
    // confirmation opens the dialler.
    if (refusedNumber && !refusedNumber->isEmpty()) {
        text.title = catalogue.prepaidCallerIdRefusedTitle();
        text.body = catalogue.prepaidCallerIdRefusedBody(formatNumber ? formatNumber(*refusedNumber)
                                                                      : *refusedNumber);
        text.confirm = catalogue.jobsCallerIdSheetTitle();
        return text;
    }
    bool prepaidRefusal = false;
    if (numbers && refusedAsPrepaid) {
        if (const Json* list = wire::find(*numbers, "numbers"); list && list->is_array()) {
            for (const Json& number : *list) {
                // After the first match the short circuit skips the remaining tests.
                prepaidRefusal = prepaidRefusal || refusedAsPrepaid(number);
            }
        }
    }
    text.title =
        prepaidRefusal ? catalogue.prepaidCallerIdNoneEligible() : catalogue.dialogNoVerifiedPhoneTitle();
    text.body =
        prepaidRefusal ? catalogue.prepaidCallerIdNoneEligibleBody() : catalogue.dialogNoVerifiedPhoneBody();
    text.confirm = catalogue.profileSelectnumberscreenSelectNewNumber();
    text.route = QStringLiteral("/profile/select-number");
    return text;
}

QCoro::Task<void> showCallerIdDialog(CallerIdDialogText text, CallerIdDialogSteps steps) {
    bool confirmed = false;
    if (steps.confirm) {
        // A dialog that throws counts as declined, so the failure is still cleared below.
        try {
            confirmed = co_await steps.confirm(text.title, text.body, text.confirm, text.cancel);
        } catch (...) {
            confirmed = false;
        }
    }
    // Comes before the mounted check, so the failure is cleared even if the caller went away
    // during the await.
    if (steps.clearFailure) {
        steps.clearFailure();
    }
    if (!confirmed || (steps.mounted && !steps.mounted())) {
        co_return;
    }
    if (!text.route.isEmpty()) {
        if (steps.push) {
            steps.push(text.route);
        }
    } else if (steps.openDialler) {
        steps.openDialler();
    }
}

} // namespace velquin
