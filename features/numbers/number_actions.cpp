/*
 * Carries out the account-changing actions of a number row as coroutines that may outlive the
 * widget they started from. Restoring and keeping both go through numberNeedsSlot, which holds a
 * container-wide flag for the length of one request, compares the row's purchase and generation
 * with the current numbers, and then sends the same call for either. Deleting does not use that
 * flag; it branches on whether the number is rented. After a wait, the widget is reached through a
 * QPointer, so a closed screen ends the messages but does not take back a request already sent.
 */
#include "features/numbers/number_actions.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/errors/error_utils.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/build/workflow_setup_flow.h"
#include "features/numbers/number_release_dialogs.h"
#include "features/numbers/numbers_block_rules.h"
#include "l10n/localization_scope.h"

#include <QPointer>

namespace velquin {

const StateProvider<std::optional<QString>>
    restoringPurchaseIdProvider(QStringLiteral("restoringPurchaseIdProvider"),
                                [](Ref&) { return std::optional<QString>(); });

namespace {

// A function-local static is built on first use, so an opener can be registered at any point of
// start-up. It stays empty until then, and restoreNumber tests for that.
PhoneRentalRestoreOpener& rentalOpener() {
    static PhoneRentalRestoreOpener opener;
    return opener;
}

// A QPointer whose widget is gone converts to null, so callers can pass one straight in and the
// message is dropped.
void notify(QWidget* context, const QString& text) {
    if (context) {
        AppNotificationOverlay::show(context, text);
    }
}

// The type inside an exception_ptr can only be seen by throwing it again. The pointer must not be
// null. A failure with status 409 gives true; one with 500, or another exception type, gives
// false.
bool isConflict(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        return failure.statusCode() == 409;
    } catch (...) {
        return false;
    }
}

// Whether the numbers still show the restore or keep the user asked for.
bool stillApplies(const RegisteredNumbersData& numbers, const QString& purchaseId, const QString& generation,
                  bool keeping) {
    if (numbers.userId.isEmpty()) {
        return false;
    }
    // The first entry with this purchase id decides, and an id that is no longer listed answers
    // false. Keeping demands a schedule of the same generation that can still be kept. Restoring
    // also passes when the entry has no retention at all, so the request is then still sent.
    for (const ProfileRegisteredNumber& n : numbers.registeredNumbers) {
        if (n.purchaseId != purchaseId) {
            continue;
        }
        if (keeping) {
            return n.releaseSchedule && n.releaseSchedule->generation == generation &&
                   n.releaseSchedule->canKeep;
        }
        return !n.rentalRetention || n.rentalRetention->generation == generation;
    }
    return false;
}

} // namespace

void setPhoneRentalRestoreOpener(PhoneRentalRestoreOpener opener) {
    rentalOpener() = std::move(opener);
}

QCoro::Task<bool> numberNeedsSlot(QWidget* context, QString purchaseId, QString generation,
                                  bool cancellingSchedule) {
    QPointer<QWidget> shown(context);
    ProviderContainer* c = workflowContainerNear(context);
    if (!c || c->read(restoringPurchaseIdProvider)) {
        co_return false;
    }
    // Set before the first co_await, so a second press made while this one waits finds the flag
    // and returns false above.
    restoringPurchaseIdProvider.set(*c, purchaseId);
    const AppLocalizations t = localizationsOrEnglish(context);
    bool needsSlot = false;
    std::exception_ptr failure;
    try {
        auto read = registeredNumbersProvider.future(*c);
        const RegisteredNumbersData numbers = co_await read;
        if (shown) {
            // The row may have been drawn from older data. If the generation has moved on, the
            // user is told and no request goes out.
            if (!stillApplies(numbers, purchaseId, generation, cancellingSchedule)) {
                notify(shown, t.rentalStatusChanged());
            } else {
                std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
                auto restore = client->restoreRentedNumber(purchaseId, generation);
                const NumberRestoreStatus status = co_await restore;
                // Read again after the request, because the account can change while it runs. If
                // the numbers were loaded for one user id and the current ones carry another,
                // neither a message nor the slot result follows.
                const AsyncValue<RegisteredNumbersData> now =
                    shown ? c->read(registeredNumbersProvider) : AsyncValue<RegisteredNumbersData>();
                // An answer for an account that is no longer signed in is dropped.
                const bool sameUser = shown && now.value && now.value->userId == numbers.userId;
                if (sameUser) {
                    c->invalidate(registeredNumbersProvider);
                    switch (status) {
                    case NumberRestoreStatus::restored:
                        notify(shown, cancellingSchedule ? t.numberScheduleKept() : t.rentalNumberRestored());
                        break;
                    case NumberRestoreStatus::slotRequired:
                        // The caller offers plans only for a restore, so a keep that meets this
                        // status reports a changed status and still answers false.
                        if (cancellingSchedule) {
                            notify(shown, t.rentalStatusChanged());
                        } else {
                            needsSlot = true;
                        }
                        break;
                    case NumberRestoreStatus::awaitingActivation:
                        notify(shown, t.rentalAwaitingActivation());
                        break;
                    case NumberRestoreStatus::releasing:
                        notify(shown, t.numberReleasePending());
                        break;
                    }
                }
            }
        }
    } catch (...) {
        // Stored rather than passed on, so control reaches the end of the function, where the flag
        // is cleared. A rethrow here would leave the flag set and block later requests.
        failure = std::current_exception();
    }
    if (failure && shown) {
        if (isConflict(failure)) {
            c->invalidate(registeredNumbersProvider);
            notify(shown, t.rentalStatusChanged());
        } else {
            showApiErrorNotification(shown, failure);
        }
    }
    if (shown) {
        // A keep reloads the numbers whatever came of it, even after a refused check or a failed
        // request. A restore reloads only after an accepted answer or a conflict.
        if (cancellingSchedule && !needsSlot) {
            c->invalidate(registeredNumbersProvider);
        }
    }
    // The flag belongs to the container, so it is cleared even when the screen went.
    restoringPurchaseIdProvider.set(*c, std::nullopt);
    co_return needsSlot;
}

QCoro::Task<void> restoreNumber(QWidget* context, ProfileRegisteredNumber number) {
    if (!number.purchaseId || !number.rentalRetention || !number.rentalRetention->canRestore) {
        co_return;
    }
    QPointer<QWidget> shown(context);
    auto ask =
        numberNeedsSlot(context, *number.purchaseId, number.rentalRetention->generation.value_or(QString()));
    const bool needsSlot = co_await ask;
    // The wait may have outlived the widget, and an opener may not be registered; in either case
    // the restore ends here without a sheet.
    if (needsSlot && shown && rentalOpener()) {
        // The number is the sheet's title: read left to right in a right-to-left window too.
        rentalOpener()(shown, {PhoneNumberService::ltrIsolate(displayNumber(number)),
                               number.rentalRetention->generation.value_or(QString()), *number.purchaseId});
    }
}

QCoro::Task<void> keepScheduledNumber(QWidget* context, ProfileRegisteredNumber number) {
    if (!number.purchaseId || !number.releaseSchedule || !number.releaseSchedule->generation) {
        co_return;
    }
    // The answer can be dropped, since a keep never returns true.
    auto ask = numberNeedsSlot(context, *number.purchaseId, *number.releaseSchedule->generation, true);
    (void)co_await ask;
}

QCoro::Task<void> confirmDeleteNumber(QWidget* context, ProfileRegisteredNumber number) {
    QPointer<QWidget> shown(context);
    ProviderContainer* c = workflowContainerNear(context);
    if (!c) {
        co_return;
    }
    const AppLocalizations t = localizationsOrEnglish(context);
    if (!number.isPurchasedDid) {
        auto ask = showAppConfirmDialog(
            context, t.profileProfilescreenDeleteNumber(),
            t.profileRemoveNumberBody(PhoneNumberService::ltrIsolate(displayNumber(number))),
            t.profileRemoveNumberAction(), true);
        const bool confirmed = co_await ask;
        // A window closed while the question was open counts as a no, even if the answer was yes.
        if (!confirmed || !shown) {
            co_return;
        }
        try {
            std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
            auto remove = client->deleteRegisteredNumber(number.number);
            co_await remove;
        } catch (...) {
            if (shown) {
                showApiErrorNotification(shown, std::current_exception(),
                                         {.prefix = t.profileScreenDeleteNumberErrorPrefix()});
            }
            co_return;
        }
        if (shown) {
            c->invalidate(registeredNumbersProvider);
            AppNotificationOverlay::show(shown, t.profileProfilescreenNumberDeleted(), {.isSuccess = true});
        }
        co_return;
    }
    // Declared outside the try so it lives in the coroutine frame until the dialog finishes. No
    // wait has happened on this branch yet, so context is still as the caller passed it.
    std::optional<NumberReleaseTarget> target;
    try {
        target.emplace(number.phoneE164.value_or(QString()), number.purchaseId.value_or(QString()));
    } catch (...) {
        AppNotificationOverlay::show(context, t.numberReleaseUnqualified(), {.isError = true});
        co_return;
    }
    if (number.isReleasing()) {
        auto dialog = showNumberReleaseDialog(context, *target);
        (void)co_await dialog;
    } else {
        auto dialog = showNumberReleaseScheduleDialog(context, *target);
        (void)co_await dialog;
    }
    // The dialog's result is not looked at, so the numbers are reloaded even when the user changed
    // nothing.
    if (shown) {
        c->invalidate(registeredNumbersProvider);
    }
}

} // namespace velquin
