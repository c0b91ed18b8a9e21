#pragma once

// The switch from a plan an app store bills to one of the hosted billing:
// turn off the store's renewal, wait until the service sees it off, then
// continue to the hosted checkout. The wait reads the change attempt every
// 10 s and follows the shared subscriptions, one read at a time.

#include "core/models/change_result.h"
#include "core/models/subscriptions.h"
#include "core/utils/clock.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/screen_base.h"
#include "features/billing/plan_change_runner.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class AuthActionButton;
class RoleLabel;

enum class ProviderSwitchStep { renewal, wait, checkout };

// "ProviderSwitchStep.wait".
QString providerSwitchStepText(ProviderSwitchStep step);
// Checkout when every precondition is met (or there is none), else renewal.
ProviderSwitchStep providerSwitchStepOf(const ChangePreconditionRequired& required);
// The service already moved the attempt on, or the group's store plan no
// longer renews in every store the open preconditions name.
bool switchPreconditionsMetIn(const SubscriptionsData* data, const QString& group,
                              const ChangePreconditionRequired& required);
// A switch a previous run left waiting for its precondition.
std::optional<ChangePreconditionRequired> resumableSwitchOf(const ProfileSubscription& subscription);
// How to turn off the renewal in the precondition's store.
QString switchRenewalSentence(const ChangePrecondition& precondition, const AppLocalizations& catalogue);

// The pause between two reads of the attempt, in milliseconds.
extern const Provider<qint64> providerSwitchPollIntervalProvider;

struct ProviderSwitchArgs {
    QString group = QStringLiteral("bundle");
    ChangePreconditionRequired required;
    std::optional<BillingCadence> cadence;
    // Already formatted.
    std::optional<QString> listPrice;
    std::optional<QString> planName;
};

class ProviderSwitchSheet : public ScreenBase, public ModalDismissGuard {
    Q_OBJECT
public:
    ProviderSwitchSheet(ProviderSwitchArgs args, AppLocalizations catalogue, QString tag,
                        QWidget* parent = nullptr);

    ProviderSwitchStep step() const { return step_; }
    bool isBusy() const { return busy_; }
    bool isChecking() const { return checking_; }
    bool isPolling() const { return poll_->isActive(); }
    const std::optional<QString>& error() const { return error_; }
    // Escape, the barrier and a drag leave it only while no continue runs.
    bool mayDismiss() const override { return !busy_; }

    // Step 1's button: waits for the renewal to be off.
    void startWaiting();
    // One read of the attempt, unless one is in flight.
    void check();
    // Continues the switch to the hosted checkout.
    void checkout();

protected:
    void build() override;

private:
    void render();
    void onSubscriptions(const SubscriptionsData* data);
    void stopPolling();
    void close(const PlanChangeFlowResult& result);
    QString attemptId() const { return args_.required.attemptId.value_or(QString()); }

    ProviderSwitchArgs args_;
    AppLocalizations catalogue_;
    QString tag_;
    ProviderSwitchStep step_;
    bool busy_ = false;
    bool checking_ = false;
    bool closed_ = false;
    std::optional<QString> error_;
    ClockTimer* poll_;
    QWidget* steps_ = nullptr;
    RoleLabel* errorLabel_ = nullptr;
};

// Opens the sheet (at most 90 % of the window high): the flow result it
// closed with, or none when the user closed it.
QCoro::Task<std::optional<PlanChangeFlowResult>> showProviderSwitchSheet(QWidget* context,
                                                                         ProviderSwitchArgs args);

} // namespace velquin
