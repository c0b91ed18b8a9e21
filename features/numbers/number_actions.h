#pragma once

// The actions of a number row that change the account: remove a personal
// number, open the release dialogs of a rented one, and restore or keep a
// rented number.

#include "core/models/registered_numbers.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace velquin {

// The purchase id of the restore or keep in progress; while it is set every
// keep and restore button is disabled and a further request answers false.
extern const StateProvider<std::optional<QString>> restoringPurchaseIdProvider;

// Restores a retained rented number, or keeps one whose release is scheduled
// (cancellingSchedule). Answers true only when a restore needs a rental slot
// first; the caller then offers the rental plans. One at a time, checked
// against the current numbers before anything is sent.
QCoro::Task<bool> numberNeedsSlot(QWidget* context, QString purchaseId, QString generation,
                                  bool cancellingSchedule = false);

// The rental that a restore in need of a slot hands to the rental plans.
struct PhoneRentalRecovery {
    QString title;
    QString generation;
    QString purchaseId;
};
// The rental plans in restore mode; registered by the plans feature.
using PhoneRentalRestoreOpener = std::function<void(QWidget* context, const PhoneRentalRecovery& recovery)>;
void setPhoneRentalRestoreOpener(PhoneRentalRestoreOpener opener);

// "Keep this number" or "Restore this number" of a retained number.
QCoro::Task<void> restoreNumber(QWidget* context, ProfileRegisteredNumber number);

// "Keep this number" of a scheduled release.
QCoro::Task<void> keepScheduledNumber(QWidget* context, ProfileRegisteredNumber number);

// Removal of a personal number after a confirmation, or the release-status
// or release-schedule dialog of a rented one.
QCoro::Task<void> confirmDeleteNumber(QWidget* context, ProfileRegisteredNumber number);

} // namespace velquin
