#pragma once

// What the user sees after a plan-change request that changes something: the
// flow results the plan tab acts on, the runner that follows a result (a
// hosted checkout, a provider switch, a sentence), the check that a link
// leads to the hosted billing pages, and the providers the flows share.

#include "core/models/change_result.h"
#include "core/providers/provider_container.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <variant>
#include <vector>

namespace velquin {

struct PlanChangeFinished {
    std::optional<OutcomeMessage> message;
    // The plan may have changed: the caller reloads its plan data.
    bool changed = false;
    // Rented-number slots the change added, which the caller may offer to fill.
    qint64 extraNumberSlots = 0;
    bool appliedNow = false;

    bool operator==(const PlanChangeFinished&) const = default;
    PlanChangeFinished withNumberSlots(qint64 count) const {
        PlanChangeFinished copy = *this;
        copy.extraNumberSlots = count;
        return copy;
    }
};

// The change needs a switch of billing provider first: the caller opens the
// provider switch sheet with the result.
struct PlanChangeNeedsSwitch {
    ChangePreconditionRequired result;
    bool operator==(const PlanChangeNeedsSwitch&) const = default;
};

using PlanChangeFlowResult = std::variant<PlanChangeFinished, PlanChangeNeedsSwitch>;

using PlanChangeUrlLauncher = std::function<QCoro::Task<bool>(QUrl)>;

// Always the web platform on this client.
extern const Provider<PlanChangePlatform> planChangePlatformProvider;
// Opens hosted billing pages; launchHostedBillingLink unless replaced.
extern const Provider<PlanChangeUrlLauncher> planChangeUrlLauncherProvider;
// A group's change options, read again whenever the subscriptions change.
extern const ProviderFamily<QString, FutureProvider<ChangeOptions>> changeOptionsProvider;
// The pauses of the attempt wait, in milliseconds.
extern const Provider<std::vector<qint64>> planChangePollDelaysProvider;

// The link when it is an https link to the hosted payment provider (no user
// information, no port but 443) and the platform may open such pages.
std::optional<QUrl> stripeUrlFor(const std::optional<QString>& link, PlanChangePlatform platform);

// One flow's runner. Holds the container, catalogue and tag only; it does not
// check that the calling view is still shown.
class PlanChangeRunner {
public:
    PlanChangeRunner(ProviderContainer& container, AppLocalizations catalogue, QString tag);

    // None for a pending confirmation or payment: the caller follows the attempt.
    QCoro::Task<std::optional<PlanChangeFlowResult>> follow(ChangeResult result,
                                                            ScheduledChangeWording wording = {});
    // Resumes a cancelled plan or undoes a pending change; never fails.
    QCoro::Task<PlanChangeFlowResult> undo(QString group, QString planName, bool cancellation);
    QCoro::Task<std::optional<OutcomeMessage>> openManage(ManageRoute route);
    PlanChangePlatform platform() const;

private:
    ProviderContainer& container_;
    AppLocalizations catalogue_;
    QString tag_;
};

} // namespace velquin
