#pragma once

// The rules of the plan change sheet without its widgets: what it holds, the
// requests it makes and the result it closes with. The sheet draws the state
// and forwards the user's actions; every action checks the state itself, so
// a second press in the same event-loop turn, or Enter on a disabled button,
// sends nothing.

#include "core/providers/provider_container.h"
#include "core/utils/task_scope.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tile_decision.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace velquin {

class CancelToken;

// What the plan tab hands the sheet.
struct PlanChangeSheetArgs {
    QString group;
    PlanTileDecision decision;
    QString currentPlanName;
    QString planName;
    std::optional<QString> currentPlanId;
    std::optional<BillingCadence> currentCadence;
    std::optional<Instant> periodEnd;
    qint64 currentNumberSlots = 0;
    std::optional<qint64> targetNumberSlots;
    std::optional<QString> listPrice;
    bool renewalOff = false;
};

struct PlanChangeSheetState {
    PreviewMode mode = PreviewMode::now;
    std::optional<QStringList> keepNumbers;
    std::optional<ChangePreview> preview;
    bool loading = false;
    bool busy = false;
    bool waiting = false;
    bool invoiceOpened = false;
    bool finished = false;
    bool detailsExpanded = false;
    bool previewFailed = false;
    std::optional<QString> failureText;
    std::optional<QString> notice;
    std::optional<QString> refusal;
    bool offerAtRenewal = false;
    bool choosingNumbers = false;
    std::optional<qint64> keepLimit;
    bool operator==(const PlanChangeSheetState&) const = default;
};

// The target plan keeps the plan and changes only its billing cadence.
std::optional<BillingCadence> cadenceOnlyChange(const PlanTarget& target,
                                                const std::optional<BillingCadence>& currentCadence,
                                                const std::optional<QString>& currentPlanId);

class PlanChangeFlow : public QObject {
    Q_OBJECT
public:
    // Asks the user which numbers to keep; none when the picker was closed.
    // keep: how many the new plan keeps; none when that is not known.
    using NumberPicker = std::function<QCoro::Task<std::optional<QStringList>>(
        std::vector<NumberKeepCandidate> candidates, std::optional<qint64> keep)>;

    PlanChangeFlow(ProviderContainer& container, PlanChangeSheetArgs args, AppLocalizations catalogue,
                   QString tag, QObject* parent = nullptr);
    ~PlanChangeFlow() override;

    const PlanChangeSheetArgs& args() const { return args_; }
    const PlanChangeSheetState& state() const { return state_; }
    void setNumberPicker(NumberPicker picker) { picker_ = std::move(picker); }

    // Enters the choosing state or loads the preview.
    void start();
    void retry();
    void switchAtRenewal();
    void confirm();
    void chooseNumbers();
    void setDetailsExpanded(bool expanded);
    // The sheet was closed by the user: nothing more is read or shown.
    void close();

    bool canConfirm() const;
    bool isCancellation() const { return args_.decision.kind == PlanTileKind::cancel; }
    // Slots after the change, and those it adds over the current plan.
    std::optional<qint64> newNumberSlots() const;
    qint64 extraNumberSlots() const;
    std::optional<qint64> phoneCount() const;
    std::optional<BillingCadence> cadenceOnly() const;
    QString confirmLabel() const;
    QString title() const;
    // The second, quieter "Switch at renewal" below the confirmation.
    bool offersSecondaryAtRenewal() const;

Q_SIGNALS:
    void stateChanged();
    // Once, with the result the sheet closes with.
    void finished(const PlanChangeFlowResult& result);

private:
    void setState(PlanChangeSheetState next);
    void startPreview(std::optional<QString> notice);
    QCoro::Task<void> loadPreview(std::optional<QString> notice);
    QCoro::Task<void> sendConfirmation();
    QCoro::Task<void> runChooseNumbers();
    QCoro::Task<void> waitFor(std::optional<QString> attemptId);
    QCoro::Task<void> openInvoice(std::optional<QString> link);
    void applyRefusal(const PlanChangeApiException& refusal, bool duringLoad);
    void finish(PlanChangeFlowResult result);
    void wake();
    OutcomeMessage cancelledMessage(const std::optional<Instant>& date) const;
    PlanChangeFinished processing() const;
    bool gone() const { return closed_ || state_.finished; }

    ProviderContainer& container_;
    PlanChangeSheetArgs args_;
    AppLocalizations catalogue_;
    QString tag_;
    PlanChangeSheetState state_;
    NumberPicker picker_;
    std::shared_ptr<CancelToken> wake_;
    std::shared_ptr<CancelToken> requests_;
    bool closed_ = false;
    bool choosing_ = false;
    ProviderSubscription subscriptions_;
    TaskScope tasks_{QStringLiteral("PlanChangeFlow")};
};

} // namespace velquin
