#pragma once

// The plan tab's notices about the account's billing: account under review,
// a change being processed, a scheduled change, a plan that keeps running
// until it ends, and two paid plans billed at once; plus the one alert at a
// time when the service reports double billing. The rules are free
// functions; the cards only show and offer what the tab passes in.

#include "core/models/plan_change_platform.h"
#include "core/models/subscriptions.h"
#include "core/utils/json.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;
class PlanChangeApiException;
struct OutcomeMessage;

// A cancellation: the pending change's kind is "cancel" or its target plan is exactly "free".
bool isPendingCancellation(const ProfileSubscription& subscription);
// Whether the pending change can be undone here (Stripe-billed plans only).
bool pendingChangeUndoable(const ProfileSubscription& subscription, PlanChangePlatform platform);

enum class ChangeNoticeForm { none, switchWaiting, paymentRequired, processing };
ChangeNoticeForm changeNoticeForm(const std::optional<ChangeInProgress>& change, PlanChangePlatform platform);
// The change's invoice address only when it is an https page of the payment processor.
std::optional<QUrl> changeInvoiceFor(const std::optional<ChangeInProgress>& change,
                                     PlanChangePlatform platform);

struct PendingChangeWords {
    // "cancel", "plan" or "cadence": the body's identifier part.
    QString part;
    QString body;
    // None when the change cannot be undone here.
    std::optional<QString> undoLabel;
};
std::optional<PendingChangeWords> pendingChangeWords(const ProfileSubscription& subscription,
                                                     PlanChangePlatform platform, const AppLocalizations& t,
                                                     const QString& tag);

// "billing.overlapping_plans.<provider>" and the chain id where a provider repeats.
QString overlapRowId(const std::vector<OverlappingPlan>& plans, size_t index, bool numberPlan);
// Only a Stripe plan whose action is "cancel" may be cancelled here.
bool overlapOffersCancel(const OverlappingPlan& plan);
std::optional<QString> overlapDateLine(const OverlappingPlan& plan, const AppLocalizations& t,
                                       const QString& tag);
OutcomeMessage overlapCancelErrorMessage(const PlanChangeApiException& error, const AppLocalizations& t);

// The cards; each returns null when it has nothing to show.
QWidget* accountReviewNotice(bool reviewRequired, const AppLocalizations& t, QWidget* context);
QWidget* changeInProgressNotice(const std::optional<ChangeInProgress>& change, PlanChangePlatform platform,
                                std::function<void(QUrl)> openInvoice, std::function<void()> resume,
                                const AppLocalizations& t, QWidget* context);
QWidget* pendingChangeCard(const ProfileSubscription& subscription, PlanChangePlatform platform,
                           bool numberPlan, std::function<void()> undo, bool busy, const AppLocalizations& t,
                           QWidget* context);
QWidget* continuingPlanCard(const std::optional<ContinuingPlan>& plan, const AppLocalizations& t,
                            QWidget* context);
QWidget* overlappingPlansNotice(const std::vector<OverlappingPlan>& plans, bool numberPlan,
                                std::function<void(OverlappingPlan)> cancel, bool busy,
                                const AppLocalizations& t, QWidget* context);

// The event data reports double billing.
bool reportsOverlappingPlans(const Json& data);
// One alert at a time; "View plans" goes to the plan tab through navigate.
void announceOverlappingPlans(QWidget* context, const Json& data, std::function<void(QString)> navigate);
// Whether an alert is on screen.
bool overlappingPlansAnnounced();

} // namespace velquin
