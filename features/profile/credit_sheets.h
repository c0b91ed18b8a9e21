#pragma once

// The credit purchase and credit rates sheets of the plan tab, the modal
// progress that blocks the screen while a checkout is asked for, and the one
// road from a pack row to the browser.

#include "core/models/billing_catalogue.h"
#include "core/utils/json.h"
#include "features/billing/billing_outcomes.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

class ProviderContainer;
class ScreenBase;
class StripeCreditPackCheckoutStore;

// A spinner in a dialog that neither the barrier nor Escape dismisses; it
// goes when the guard does, on every way out of the work it covers.
class BlockingProgress {
public:
    explicit BlockingProgress(QWidget* context);
    ~BlockingProgress();
    BlockingProgress(const BlockingProgress&) = delete;
    BlockingProgress& operator=(const BlockingProgress&) = delete;
    void close();

private:
    QPointer<QWidget> content_;
};

// The journal of the client's API environment, one per process.
std::shared_ptr<StripeCreditPackCheckoutStore> creditPackCheckoutStore(ProviderContainer& container);

// Shows an outcome: error and success tones as such, info plainly.
void showPlanOutcome(QWidget* context, const std::optional<OutcomeMessage>& message);

// A plan checkout's answer: its page ("checkout_url", else the "url" of a
// "redirect") opens in the browser, with the link-failure notice when it does
// not; any other answer was applied at once and shows its status, fallback for
// an unknown one. True in that last case.
QCoro::Task<bool> followCheckoutAnswer(ProviderContainer& container, QWidget* context, Json answer,
                                       QString fallback);

// Buys one pack through the hosted checkout on the owner's task scope.
void startCreditPackPurchase(ScreenBase* owner, CreditPack pack);

// "Add credits": the packs with their prices and the best value marked.
// Completes when the sheet closes.
QCoro::Task<void> showCreditPurchaseSheet(ScreenBase* owner);
// The loading rows of a sheet of priced rows.
QWidget* pricedRowsSkeleton();
// What each kind of usage costs.
void showCreditRatesSheet(ScreenBase* owner);

// The title and cost of one rate row.
struct CreditRateText {
    QString title;
    QString cost;
};
CreditRateText creditRateText(const CreditRate& rate, const class AppLocalizations& t);

} // namespace velquin
