// The plan tab's account notices, the Stripe banner and their actions.

#include "features/profile/plan_tab.h"

#include "core/api/api_client.h"
#include "core/api/plan_change_error.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_sheet.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/provider_switch_sheet.h"
#include "features/billing/stripe_switch_campaign.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/introductory_plan_header.h"
#include "features/profile/plan_tab_rules.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

// A rounded, outlined box: an icon at the start and the content beside it.
class BannerBox : public QWidget {
public:
    // The content takes all the width the icon leaves. The icon is aligned to the top, so it stays
    // beside the first line when the text wraps. Both widgets become children of the box through
    // its layout.
    BannerBox(char16_t glyph, QWidget* content) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(DesignTokens::kSpace12, DesignTokens::kSpace12, DesignTokens::kSpace12,
                                DesignTokens::kSpace12);
        row->setSpacing(DesignTokens::kSpace12);
        row->addWidget(new KitGlyph(glyph, 22, &AppColors::textSecondary), 0, Qt::AlignTop);
        row->addWidget(content, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours are looked up at each paint instead of being stored, so a repaint after a
        // theme change uses the new ones.
        const AppColors& c = AppColors::of(this);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        // A pen 1 wide is centred on its path, so half of it would fall outside the widget. Moving
        // each edge in by 0.5 keeps the outline whole: a box of 100 by 40 is drawn from 0.5 to
        // 99.5 and from 0.5 to 39.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

} // namespace

// Claims the tab for one plan action and redraws it as busy. A null result means that there is no
// container or that another action is running, and the caller must then stop. After a non-null
// result the caller has to set busy_ back to false on its way out, or every later action is
// refused.
ProviderContainer* PlanTab::beginPlanAction() {
    ProviderContainer* c = container();
    if (!c || busy_) {
        return nullptr;
    }
    busy_ = true;
    render();
    return c;
}

// Takes back a scheduled change or a cancellation, then hands the outcome to
// handlePlanChangeResult. The arguments are taken by value because the task goes on after this
// call has returned.
void PlanTab::undoPendingChange(QString group, ProfileSubscription subscription, bool forRestore) {
    ProviderContainer* c = container();
    // Covers the same conditions as beginPlanAction, which is why its result can be ignored below.
    // The test for an undoable change has to come first, so that a refusal leaves the tab idle.
    if (!c || busy_ || !pendingChangeUndoable(subscription, c->read(planChangePlatformProvider))) {
        return;
    }
    beginPlanAction();
    tasks().start([this, c, group, subscription, forRestore](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        PlanChangeRunner runner(*c, t, localeTagOf(this));
        const QString name = planDisplayName(t, subscription.planId);
        // Tells the runner whether a cancellation is being undone or a change of plan. A cancelled
        // or non-renewing subscription counts as a cancellation only when the caller asked for a
        // restore; without that flag, only a pending cancellation does.
        const bool cancellation =
            isPendingCancellation(subscription) ||
            (forRestore && (subscription.isCancelled() || subscription.autoRenewing == false));
        auto undoing = runner.undo(group, name, cancellation);
        PlanChangeFlowResult result = co_await undoing;
        // The wait may outlast the tab, so the guard is tested before any member is touched.
        if (!guard) {
            co_return;
        }
        // Busy ends before the result is handled, so the tab is not locked while that second wait
        // runs.
        busy_ = false;
        render();
        auto handling = handlePlanChangeResult(group, std::move(result), name, std::nullopt, std::nullopt);
        co_await handling;
    });
}

// Returns null when there is nothing to announce, so the caller must test the result before adding
// it. Past the first two states the code reads the bundle directly, relying on stripeBannerOf to
// report a scheduled change or a cancellation only for a subscription that exists.
QWidget* PlanTab::stripeBanner(const std::optional<ProfileSubscription>& bundle) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const plan_tab::StripeBanner state = plan_tab::stripeBannerOf(bundle ? &*bundle : nullptr);
    if (state == plan_tab::StripeBanner::none) {
        return nullptr;
    }
    // This state gives a notice without a button and leaves before the shared action code below,
    // which needs one.
    if (state == plan_tab::StripeBanner::managedElsewhere) {
        auto* notice = new jobs::PrepaidNotice(t.billingMobileManageElsewhere(), std::nullopt, nullptr,
                                               QStringLiteral("billing.banner.elsewhere"));
        return notice;
    }
    const QString tag = localeTagOf(this);
    QWidget* content = column(DesignTokens::kSpace8);
    auto* v = static_cast<QVBoxLayout*>(content->layout());
    AuthActionButton* action = nullptr;
    if (state == plan_tab::StripeBanner::scheduledChange) {
        auto* title = wrapped(t.billingScheduledChange(), text.titleSmall, &AppColors::textPrimary);
        title->setHeading(true);
        v->addWidget(title);
        const QString plan = plan_tab::humanPlanLabel(bundle->pendingPlanId.value_or(QString()), t);
        // Without a usable date the text speaks of the end of the period instead.
        const std::optional<QString> date = plan_tab::formatExpiresDate(bundle->pendingEffectiveDate, tag);
        auto* body =
            wrapped(date ? t.billingSwitchingToOn(plan, *date) : t.billingSwitchingToEndOfPeriod(plan),
                    text.bodyMedium, &AppColors::textSecondary);
        body->setObjectName(QStringLiteral("billing.banner.text"));
        v->addWidget(body);
        action = new AuthActionButton(AuthActionButton::Kind::text,
                                      QStringLiteral("billing.banner.cancel_change"));
        action->setLabel(t.billingCancelScheduledChange());
    } else {
        // The expiry date is preferred, the renewal date stands in for it, and if neither can be
        // formatted the text names no date.
        std::optional<QString> date = plan_tab::formatExpiresDate(bundle->expiresAt, tag);
        if (!date) {
            date = plan_tab::formatExpiresDate(bundle->renewalDate, tag);
        }
        auto* body =
            wrapped(date ? t.billingCancelledBannerBody(*date) : t.billingCancelledBannerBodyNoDate(),
                    text.bodyMedium, &AppColors::textSecondary);
        body->setObjectName(QStringLiteral("billing.banner.text"));
        v->addWidget(body);
        action = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.banner.resume"),
                                      icon_glyphs::refresh);
        action->setLabel(t.billingResumeSubscription());
    }
    // The banner has its own busy flag, so it blocks a second banner action but is not tied to
    // busy_, which the plan actions use.
    action->setEnabled(!bannerBusy_);
    // Fixed when the banner is built, so a click runs the action its label promised. False means
    // that the scheduled change is cancelled.
    const bool resume = state == plan_tab::StripeBanner::cancelled;
    connect(action, &QPushButton::clicked, this, [this, resume] { runBannerAction(resume); });
    v->addWidget(action, 0, Qt::AlignLeading);
    auto* box = new BannerBox(state == plan_tab::StripeBanner::cancelled ? icon_glyphs::alertOutline
                                                                         : icon_glyphs::calendar,
                              content);
    box->setObjectName(QStringLiteral("billing.banner"));
    return box;
}

// Resumes the subscription or cancels the scheduled change, depending on the flag. The busy flag
// is set and drawn before the request starts, so a second click returns at the test above it. It
// is cleared after success and failure alike.
void PlanTab::runBannerAction(bool resume) {
    ProviderContainer* c = container();
    if (!c || bannerBusy_) {
        return;
    }
    bannerBusy_ = true;
    render();
    tasks().start([this, c, resume](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The error is kept rather than handled in the catch block, so that the guard is tested
        // first and both outcomes share the same ending.
        std::exception_ptr failure;
        try {
            // The shared pointer keeps the client alive for the whole request.
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            if (resume) {
                auto resuming = api->resumeStripeSubscription();
                co_await resuming;
            } else {
                auto cancelling = api->cancelStripeDowngrade();
                co_await cancelling;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        const AppLocalizations t = l10n();
        if (failure) {
            showApiErrorNotification(this, failure);
        } else {
            AppNotificationOverlay::show(
                this, resume ? t.billingResumedToast() : t.billingScheduledChangeCancelled(),
                {.isSuccess = true});
            // Only a success changes the subscription as far as this code knows, so a failure
            // shows its error and does not reload.
            refreshPlanData();
        }
        bannerBusy_ = false;
        render();
    });
}

// Chooses the plan to show among all the overlapping ones, as its predicate turns none away. No
// subscription gives no plan.
std::optional<OverlappingPlan>
PlanTab::shownOverlappingPlan(const std::optional<ProfileSubscription>& sub) const {
    if (!sub) {
        return std::nullopt;
    }
    return sub->highestCoveringPlan([](const OverlappingPlan&) { return true; });
}

// Picks up a change that was started earlier, using its stored attempt id: it asks the server to
// continue, follows the answer to its end and handles the result.
void PlanTab::resumeProviderSwitch(QString group, ProfileSubscription subscription) {
    const std::optional<QString> attempt =
        subscription.changeInProgress ? subscription.changeInProgress->attemptId : std::nullopt;
    // Without an attempt id beginPlanAction is not called at all, so the tab does not become busy
    // for nothing. It also means that a non-null container implies an id, which is why the task
    // can dereference it.
    ProviderContainer* c = attempt ? beginPlanAction() : nullptr;
    if (!c) {
        return;
    }
    tasks().start([this, c, group, attempt](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        std::optional<PlanChangeFlowResult> result;
        std::exception_ptr failure;
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            auto continuing = api->continueSubscriptionChange(group, *attempt);
            ChangeResult answer = co_await continuing;
            PlanChangeRunner runner(*c, t, localeTagOf(this));
            // The server's first answer need not be the final one, so the runner follows it until
            // there is a result.
            auto following = runner.follow(std::move(answer));
            result = co_await following;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        busy_ = false;
        if (failure) {
            showApiErrorNotification(this, failure);
        }
        refreshPlanData();
        // After a failure the result is still empty, and it is passed on all the same once the
        // error has been shown. The plan name is left empty too, as none is looked up here.
        auto handling =
            handlePlanChangeResult(group, std::move(result), QString(), std::nullopt, std::nullopt);
        co_await handling;
    });
}

// Asks for confirmation, cancels one of the overlapping plans and reports whether it ended at once
// or will end later. The busy test here only avoids a pointless dialog; the tab is claimed after
// the answer.
void PlanTab::cancelOverlappingPlan(QString group, OverlappingPlan plan) {
    if (!container() || busy_) {
        return;
    }
    tasks().start([this, group, plan](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        // The renewal date comes first, then the end date. With neither, the dialog uses its
        // wording without a date.
        const std::optional<Instant> date = plan.renewsAt ? plan.renewsAt : plan.endsAt;
        auto asking =
            showAppConfirmDialog(this, t.billingCancelDialogTitle(),
                                 date ? t.overlapCancelBody(formatBillingDate(*date, localeTagOf(this)))
                                      : t.overlapCancelBodyNoDate(),
                                 t.billingCancelSubscription(), true, t.billingKeepSubscription());
        // The operands run from left to right, so the guard is read after the dialog has closed
        // and also catches a tab that went away while it was open.
        if (!co_await asking || !guard) {
            co_return;
        }
        // Claimed only now, so an open dialog does not lock the tab. Another action may have
        // started in the meantime; the claim then fails and nothing is cancelled, despite the
        // confirmation.
        ProviderContainer* c = beginPlanAction();
        if (!c) {
            co_return;
        }
        std::exception_ptr failure;
        bool endedNow = false;
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            auto cancelling = api->cancelOverlappingStripePlan(group, plan.chainId);
            endedNow = co_await cancelling;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        busy_ = false;
        if (failure) {
            // Thrown again to sort it by type: a refusal of the plan change gets a message written
            // for this case, and anything else goes to the general error notification.
            try {
                std::rethrow_exception(failure);
            } catch (const PlanChangeApiException& refusal) {
                showPlanOutcome(this, overlapCancelErrorMessage(refusal, t));
            } catch (...) {
                showApiErrorNotification(this, failure);
            }
        } else {
            AppNotificationOverlay::show(this, endedNow ? t.billingPlanEndedNow() : t.billingCancelledToast(),
                                         {.isSuccess = true});
        }
        // Runs after success and failure, so the controls come back either way. The data is
        // reloaded in both cases too, unlike after a banner action.
        render();
        refreshPlanData();
    });
}

} // namespace velquin
