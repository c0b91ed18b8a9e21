#pragma once

// The number plans of the plan tab: the card that leads to them, the sheet
// that lists them with one action each (in restore mode only plans with more
// numbers, and rows that undo what takes the slots away), and the direct
// hosted checkout of a number plan.

#include "core/models/plan_change.h"
#include "core/models/subscriptions.h"
#include "features/billing/plan_tile_decision.h"
#include "features/numbers/number_actions.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class ScreenBase;

// What the sheet hands back to the page that opened it.
struct PhoneRentalSheetHooks {
    // A row with a plan-change decision; the sheet has closed.
    std::function<void(QString planId, PlanTileDecision decision, bool forRestore)> planTileTap;
    // An undo row of restore mode; the sheet has closed.
    std::function<void(QString group, ProfileSubscription subscription)> undo;
    std::function<void()> refreshPlanData;
    // The service refused number plans as unavailable (the page hides its card).
    std::function<void()> rentalRefused;
    // Whether a slot check of the page is running (restore mode waits for it).
    std::function<bool()> slotCheckRunning;
};

// "Velquin numbers", with the one-number price when the catalogue has one.
QWidget* phoneRentalCard(ScreenBase* owner, std::function<void()> open);

// Opens the sheet over owner; recovery puts it in restore mode.
void showPhoneRentalSheet(ScreenBase* owner, std::optional<PhoneRentalRecovery> recovery,
                          PhoneRentalSheetHooks hooks);

// Checks what may be bought here, then asks the service for a checkout and
// opens it in the browser; closeSheet runs once the change is done.
void purchasePhoneRental(ScreenBase* owner, QString planId, std::function<void()> closeSheet,
                         std::function<void()> refreshPlanData, std::function<void()> refused = {});

// The service refused number plans as unavailable: set on the profile page
// that holds owner (or owner itself) for the rest of that page's life.
bool phoneRentalRefused(const QWidget* owner);

} // namespace velquin
