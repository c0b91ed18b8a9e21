/*
 * Turns subscription state into the wording, ids and cards of the billing notices, and raises a
 * single alert when plans overlap. Plain functions first decide which form, words or row id apply;
 * the widget builders then draw that decision and return null when there is nothing to show, so a
 * caller has to test the result before placing it. Actions come in as callbacks, and an empty one
 * leaves its button visible but disabled. The one piece of shared state is the announcing flag,
 * which is set while the overlap alert is open and keeps a second one from starting.
 */
#include "features/billing/billing_notices.h"

#include "core/api/plan_change_error.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/models/billing_json.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_runner.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velquin {

namespace {

using billing_blocks::textTheme;
using billing_blocks::wrapped;

// One flag for the whole process, not one per window; callers read and write it through the
// returned reference.
bool& announcing() {
    static bool flag = false;
    return flag;
}

// The notice box: an icon beside a column, 12 px inside.
QWidget* noticeBox(char16_t icon, ThemedColor iconColor, QWidget* column) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(DesignTokens::kSpace8);
    // Pinned to the top so that the icon stays beside the first line when the text wraps; the
    // column's stretch of 1 gives it the remaining width.
    h->addWidget(new KitGlyph(icon, 20, std::move(iconColor)), 0, Qt::AlignTop);
    h->addWidget(column, 1);
    AppCardParams params;
    params.padding = QMargins(12, 12, 12, 12);
    return new AppCard(row, params);
}

AuthActionButton* textButton(const QString& label, const QString& id, std::function<void()> run,
                             bool enabled) {
    auto* b = new AuthActionButton(AuthActionButton::Kind::text, id);
    b->setLabel(label);
    b->setAccessibleName(label);
    // Has to run before the callback is moved into the lambda below, because a moved-from function
    // no longer tells whether there was one.
    b->setEnabled(enabled && bool(run));
    QObject::connect(b, &QPushButton::clicked, b, [run = std::move(run)] {
        if (run) {
            run();
        }
    });
    return b;
}

QString cadenceWire(BillingCadence cadence) {
    // Any cadence other than yearly is worded as monthly.
    return cadence == BillingCadence::yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
}

// Returns a function and not a colour, so the colour is taken from whichever AppColors it is
// called with.
ThemedColor secondary() {
    return [](const AppColors& c) { return c.textSecondary; };
}

} // namespace

bool isPendingCancellation(const ProfileSubscription& s) {
    if (!s.pendingChange) {
        return false;
    }
    // A move to the "free" plan counts as a cancellation even when its kind says otherwise. A
    // change without a target, or a target without a plan id, counts only by its kind.
    return s.pendingChange->kind == ScheduledChangeKind::cancel ||
           (s.pendingChange->target && s.pendingChange->target->planId == QLatin1String("free"));
}

bool pendingChangeUndoable(const ProfileSubscription& s, PlanChangePlatform platform) {
    // Both must hold: the subscription is billed through Stripe and this platform may use Stripe
    // routes. pendingChangeWords() offers an undo label on this condition alone.
    return s.platform == QLatin1String("stripe") && allowsStripeRoutes(platform);
}

ChangeNoticeForm changeNoticeForm(const std::optional<ChangeInProgress>& change,
                                  PlanChangePlatform platform) {
    if (!change) {
        return ChangeNoticeForm::none;
    }
    // A change without a state is treated as awaiting confirmation and so shows as processing. The
    // four states that return none have no notice here, even though a change object is present.
    switch (change->state.value_or(ChangeAttemptState::pendingConfirmation)) {
    case ChangeAttemptState::applied:
    case ChangeAttemptState::failed:
    case ChangeAttemptState::retired:
    case ChangeAttemptState::scheduled:
        return ChangeNoticeForm::none;
    case ChangeAttemptState::awaitingPrecondition:
        // With a missing or empty attempt id the resume notice is withheld and the plain
        // processing one appears.
        return change->attemptId && !change->attemptId->isEmpty() ? ChangeNoticeForm::switchWaiting
                                                                  : ChangeNoticeForm::processing;
    case ChangeAttemptState::pendingPayment:
        // The payment form is chosen only when an invoice link exists for this platform.
        // changeInProgressNotice() relies on that when it dereferences the link without a test.
        return changeInvoiceFor(change, platform) ? ChangeNoticeForm::paymentRequired
                                                  : ChangeNoticeForm::processing;
    case ChangeAttemptState::pendingConfirmation:
        break;
    }
    return ChangeNoticeForm::processing;
}

std::optional<QUrl> changeInvoiceFor(const std::optional<ChangeInProgress>& change,
                                     PlanChangePlatform platform) {
    if (!change || !change->hostedInvoiceUrl) {
        return std::nullopt;
    }
    // The result can still be empty when a link is present, since the platform has a say in it.
    return stripeUrlFor(change->hostedInvoiceUrl, platform);
}

std::optional<PendingChangeWords> pendingChangeWords(const ProfileSubscription& s,
                                                     PlanChangePlatform platform, const AppLocalizations& t,
                                                     const QString& tag) {
    // An empty pending plan id counts as none, so it does not produce a card by itself.
    const bool pendingId = s.pendingPlanId && !s.pendingPlanId->isEmpty();
    if (!s.pendingChange && !pendingId) {
        return std::nullopt;
    }
    // The subscription's own date wins; the change's date is only a fallback. If both are missing,
    // the wordings without a date are used.
    std::optional<Instant> when = s.pendingEffectiveAt();
    if (!when && s.pendingChange) {
        when = s.pendingChange->effectiveAt;
    }
    const std::optional<PlanTarget> target = s.pendingChange ? s.pendingChange->target : std::nullopt;
    // The change's target wins over the subscription's pending id: a target of "pro" beside a
    // pending id of "basic" gives "pro".
    const QString targetId = target && target->planId ? *target->planId : s.pendingPlanId.value_or(QString());
    PendingChangeWords words;
    const bool cancellation = isPendingCancellation(s);
    const std::optional<BillingCadence> current = fromWire<BillingCadence>(Json(sstr(s.billingPeriod)));
    // Same plan, different billing period: "Pro" monthly to "pro" yearly is a cadence change, as
    // case is ignored, while "pro" monthly to "max" yearly is a plan change. An empty current
    // cadence differs from any target cadence, so it counts as a change too.
    const bool cadenceChange =
        target && target->cadence && targetId.toLower() == s.planId.toLower() && target->cadence != current;
    // Tested before the cadence, so a cancellation whose target also names another period still
    // reads as a cancellation. The part chosen here ends up in the body's object name in
    // pendingChangeCard().
    if (cancellation) {
        words.part = QStringLiteral("cancel");
        words.body = when ? t.billingCancelledBannerBody(formatBillingDate(*when, tag))
                          : t.billingCancelledBannerBodyNoDate();
    } else if (cadenceChange) {
        words.part = QStringLiteral("cadence");
        const QString cadence = cadenceWire(*target->cadence);
        words.body = when ? t.planChangeCadenceSwitchingOn(cadence, formatBillingDate(*when, tag))
                          : t.planChangeCadenceSwitchingAtEnd(cadence);
    } else {
        words.part = QStringLiteral("plan");
        const QString name = planDisplayName(t, targetId);
        words.body = when ? t.billingSwitchingToOn(name, formatBillingDate(*when, tag))
                          : t.billingSwitchingToEndOfPeriod(name);
    }
    // Left unset otherwise, and pendingChangeCard() then adds no undo button.
    if (pendingChangeUndoable(s, platform)) {
        words.undoLabel = cancellation ? t.billingResumeSubscription() : t.billingCancelScheduledChange();
    }
    return words;
}

QString overlapRowId(const std::vector<OverlappingPlan>& plans, size_t index, bool numberPlan) {
    // at() throws for an index outside the list, so the index must come from this same vector.
    const OverlappingPlan& plan = plans.at(index);
    const QString provider = plan.provider ? wireName(*plan.provider) : QString();
    QString id = BillingIds::overlappingPlan(provider, numberPlan);
    if (plan.chainId && !plan.chainId->isEmpty()) {
        // The count includes the plan itself, so more than 1 means another row shares its
        // provider. Two Stripe plans with chain ids "a1" and "b2" get the endings ".a1" and ".b2";
        // a lone Stripe plan keeps the bare id.
        const auto same = std::count_if(plans.begin(), plans.end(), [&](const OverlappingPlan& p) {
            return p.provider == plan.provider;
        });
        if (same > 1) {
            id += u'.' + *plan.chainId;
        }
    }
    return id;
}

bool overlapOffersCancel(const OverlappingPlan& plan) {
    // The cancel action alone is not enough: a plan from another provider gets a row without a
    // button.
    return plan.action == OverlapAction::cancel && plan.provider == BillingProvider::stripe;
}

std::optional<QString> overlapDateLine(const OverlappingPlan& plan, const AppLocalizations& t,
                                       const QString& tag) {
    // Only an explicit false rules out the renewal line, so an unset autoRenewing still shows the
    // renewal date. When a plan has both dates and may renew, the renewal date wins and the end
    // date is not shown.
    if (plan.renewsAt && plan.autoRenewing != false) {
        return t.overlapPlanRenews(formatBillingDate(*plan.renewsAt, tag));
    }
    if (plan.endsAt) {
        const QString date = formatBillingDate(*plan.endsAt, tag);
        return plan.paymentRetried() ? t.overlapPlanEndsUnlessPaid(date) : t.overlapPlanEnds(date);
    }
    return std::nullopt;
}

OutcomeMessage overlapCancelErrorMessage(const PlanChangeApiException& error, const AppLocalizations& t) {
    // The specific codes come before the status test, so a change in progress reported with status
    // 400 keeps its own message.
    if (error.code() == PlanChangeErrorCode::planChangeInProgress) {
        return {t.planChangeReasonInProgress(), OutcomeTone::error};
    }
    if (error.code() == PlanChangeErrorCode::billingRateLimited) {
        return {t.billingRateLimited(), OutcomeTone::error};
    }
    // Worded as information, not as an error, unlike the other outcomes here.
    if (error.status() == 400 || error.code() == PlanChangeErrorCode::subscriptionChanged) {
        return {t.planChangeSubscriptionChanged(), OutcomeTone::info};
    }
    return {t.overlapCancelFailed(), OutcomeTone::error};
}

QWidget* accountReviewNotice(bool reviewRequired, const AppLocalizations& t, QWidget* context) {
    if (!reviewRequired) {
        return nullptr;
    }
    QWidget* column = billing_blocks::column(0);
    auto* text =
        wrapped(t.planChangeReasonAccountReview(), textTheme(context).bodySmall, &AppColors::textSecondary);
    text->setObjectName(QStringLiteral("billing.account_review"));
    column->layout()->addWidget(text);
    return noticeBox(icon_glyphs::shield, secondary(), column);
}

QWidget* changeInProgressNotice(const std::optional<ChangeInProgress>& change, PlanChangePlatform platform,
                                std::function<void(QUrl)> openInvoice, std::function<void()> resume,
                                const AppLocalizations& t, QWidget* context) {
    const ChangeNoticeForm form = changeNoticeForm(change, platform);
    if (form == ChangeNoticeForm::none) {
        return nullptr;
    }
    QWidget* column = billing_blocks::column(DesignTokens::kSpace4);
    const AppTextStyle& small = textTheme(context).bodySmall;
    QString id;
    if (form == ChangeNoticeForm::switchWaiting) {
        column->layout()->addWidget(
            wrapped(t.planChangeSwitchWaitingNotice(), small, &AppColors::textSecondary));
        column->layout()->addWidget(textButton(t.planChangeSwitchResume(),
                                               QStringLiteral("billing.change.switch_resume"), resume, true));
        id = QStringLiteral("billing.change.switch_waiting");
    } else if (form == ChangeNoticeForm::paymentRequired) {
        // Copied into the click handler below, so the button does not depend on the change object
        // after this function returns.
        const QUrl invoice = *changeInvoiceFor(change, platform);
        column->layout()->addWidget(
            wrapped(t.planChangeFinishPaymentBody(), small, &AppColors::textSecondary));
        column->layout()->addWidget(textButton(
            t.planChangeFinishPayment(), QStringLiteral("billing.change.finish_payment"),
            openInvoice ? std::function<void()>([openInvoice, invoice] { openInvoice(invoice); }) : nullptr,
            true));
        id = QStringLiteral("billing.change.payment_required");
    } else {
        column->layout()->addWidget(wrapped(t.planChangeProcessing(), small, &AppColors::textSecondary));
        id = QStringLiteral("billing.change.processing");
    }
    QWidget* box = noticeBox(icon_glyphs::timerSand, secondary(), column);
    box->setObjectName(id);
    return box;
}

QWidget* pendingChangeCard(const ProfileSubscription& s, PlanChangePlatform platform, bool numberPlan,
                           std::function<void()> undo, bool busy, const AppLocalizations& t,
                           QWidget* context) {
    // The words decide whether there is a card at all; nothing is built before this test, so
    // returning early leaves no widget behind.
    const std::optional<PendingChangeWords> words = pendingChangeWords(s, platform, t, localeTagOf(context));
    if (!words) {
        return nullptr;
    }
    // Account plans and number plans use separate id families, so both cards can be told apart on
    // one page. The undo button's id is this base plus ".undo".
    const QString base = numberPlan ? QStringLiteral("billing.number_plan.pending_change")
                                    : QStringLiteral("billing.pending_change");
    const AppTextTheme& text = textTheme(context);
    QWidget* column = billing_blocks::column(DesignTokens::kSpace4);
    auto* title = new ElidedLabel(t.billingScheduledChange(), text.titleSmall, &AppColors::textPrimary);
    title->setObjectName(base);
    column->layout()->addWidget(title);
    auto* body = wrapped(words->body, text.bodySmall, &AppColors::textSecondary);
    body->setObjectName(numberPlan ? BillingIds::numberPlanPendingChangeBody(words->part)
                                   : BillingIds::pendingChangeBody(words->part));
    column->layout()->addWidget(body);
    if (words->undoLabel) {
        // While busy the button stays in place but is disabled.
        column->layout()->addWidget(
            textButton(*words->undoLabel, base + QStringLiteral(".undo"), undo, !busy));
    }
    return noticeBox(icon_glyphs::calendar, secondary(), column);
}

QWidget* continuingPlanCard(const std::optional<ContinuingPlan>& plan, const AppLocalizations& t,
                            QWidget* context) {
    // Without an end date there is no sentence to write, so the card is left out.
    if (!plan || !plan->endsAt) {
        return nullptr;
    }
    const QString name = planDisplayName(t, plan->planId);
    const AppTextTheme& text = textTheme(context);
    QWidget* column = billing_blocks::column(DesignTokens::kSpace4);
    column->layout()->addWidget(wrapped(
        t.planChangeContinuingBodyNoCredits(name, formatBillingDate(*plan->endsAt, localeTagOf(context))),
        text.bodySmall, &AppColors::textSecondary));
    // Here only an explicit true counts: an unset value gives no renewal warning, the reverse of
    // how overlapDateLine() reads an unset one.
    if (plan->autoRenewing == true) {
        column->layout()->addWidget(
            wrapped(t.planChangeContinuingRenewWarning(name), text.bodySmall, &AppColors::warningForeground));
    }
    return noticeBox(icon_glyphs::clock, secondary(), column);
}

QWidget* overlappingPlansNotice(const std::vector<OverlappingPlan>& plans, bool numberPlan,
                                std::function<void(OverlappingPlan)> cancel, bool busy,
                                const AppLocalizations& t, QWidget* context) {
    // An overlap takes at least two plans, so an empty list or a single plan shows nothing.
    if (plans.size() < 2) {
        return nullptr;
    }
    const AppTextTheme& text = textTheme(context);
    const QString tag = localeTagOf(context);
    QWidget* column = billing_blocks::column(DesignTokens::kSpace2);
    auto* title = new ElidedLabel(t.overlapPlansTitle(), text.titleSmall, &AppColors::textPrimary);
    title->setObjectName(numberPlan ? QStringLiteral("billing.number_plan.overlapping_plans")
                                    : QStringLiteral("billing.overlapping_plans"));
    column->layout()->addWidget(title);
    for (size_t i = 0; i < plans.size(); ++i) {
        const OverlappingPlan& plan = plans[i];
        const QString id = overlapRowId(plans, i, numberPlan);
        // The cast is valid because billing_blocks::column() installs a QVBoxLayout; addSpacing()
        // does not exist on the QLayout that layout() returns.
        static_cast<QVBoxLayout*>(column->layout())->addSpacing(DesignTokens::kSpace8);
        auto* name =
            new ElidedLabel(planDisplayName(t, plan.planId), text.bodyMedium, &AppColors::textPrimary);
        name->setObjectName(id);
        column->layout()->addWidget(name);
        if (const auto line = overlapDateLine(plan, t, tag)) {
            column->layout()->addWidget(wrapped(*line, text.bodySmall, &AppColors::textSecondary));
        }
        if (overlapOffersCancel(plan)) {
            // The handler captures the plan by value, because the loop's reference points into the
            // caller's vector, which may be gone by the time of the click.
            column->layout()->addWidget(textButton(
                t.billingCancelSubscription(), id + QStringLiteral(".action"),
                cancel ? std::function<void()>([cancel, plan] { cancel(plan); }) : nullptr, !busy));
        }
    }
    return noticeBox(
        icon_glyphs::alertOutline, [](const AppColors& c) { return c.warning; }, column);
}

bool reportsOverlappingPlans(const Json& data) {
    return SubscriptionChangeEvent::fromJson(data).action == SubscriptionChangeAction::doubleBillingWarning;
}

bool overlappingPlansAnnounced() {
    return announcing();
}

void announceOverlappingPlans(QWidget* context, const Json& data, std::function<void(QString)> navigate) {
    // Events that arrive while the alert is open are dropped, not queued.
    if (!context || !reportsOverlappingPlans(data) || announcing()) {
        return;
    }
    // Set before the coroutine starts, so a second event during the dialog already finds it.
    announcing() = true;
    const AppLocalizations t = AppLocalizations::of(context);
    // Captures nothing and takes its values as parameters: those are copied into the coroutine
    // frame, whereas captures would live in this local lambda, which ends when the function
    // returns while the dialog is still open.
    auto alert = [](QWidget* context, AppLocalizations t,
                    std::function<void(QString)> navigate) -> QCoro::Task<void> {
        bool confirmed = false;
        try {
            auto asking = showAppConfirmDialog(context, t.overlapPlansTitle(), t.overlapPlansAlertBody(),
                                               t.prepaidRefusalViewPlans(), false, t.commonClose());
            confirmed = co_await asking;
        } catch (...) {
            // Without this reset before the rethrow, one failed dialog would silence the alert for
            // the rest of the process.
            announcing() = false;
            throw;
        }
        // Lowered before navigating, so an event handled during navigation can raise a new alert.
        announcing() = false;
        if (confirmed && navigate) {
            navigate(QStringLiteral("/profile?tab=1"));
        }
    };
    // The function returns without waiting for the dialog; the flag, not the return, tells when
    // the alert has ended.
    detach(alert(context, t, std::move(navigate)), QStringLiteral("Double billing alert"));
}

} // namespace velquin
