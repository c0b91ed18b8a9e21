// The plan tab's sheets: phone rental, plan change, checkout and credit purchase.

#include "features/profile/plan_tab.h"
#include "features/profile/plan_tab_parts.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/pull_to_refresh.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_sheet.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/provider_switch_sheet.h"
#include "features/billing/stripe_return_url.h"
#include "features/billing/stripe_switch_campaign.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/introductory_plan_header.h"
#include "features/profile/phone_rental_sheet.h"
#include "features/profile/plan_tab_rules.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"

#include <exception>

namespace velquin {

namespace {

using plan_tab_parts::cadenceName;

} // namespace

// Runs the plan tab's purchases as coroutines that check the loaded subscriptions, ask the user
// where needed, call the service, then report the outcome or reload the plans. A tile press goes
// from onPlanTileTap through the plan change sheet into handlePlanChangeResult, while selectBundle
// goes to a checkout directly. Both await restoreNeedsSlot first, so a number being restored that
// no longer needs a slot stops the purchase. The tab can be destroyed while a coroutine is
// suspended, so the task's guard or a QPointer is tested before its members are used again.
void PlanTab::openPhoneRentalSheet(std::optional<PhoneRentalRecovery> recovery) {
    PhoneRentalSheetHooks hooks;
    // The sheet may call a hook after the tab is gone. The pointer is null by then, so the hooks
    // do nothing and slotCheckRunning answers false.
    QPointer<PlanTab> self(this);
    // The group is fixed here, so a rental tile takes the same path as a bundle tile and
    // onPlanTileTap counts number slots by plan id.
    hooks.planTileTap = [self](QString planId, PlanTileDecision decision, bool) {
        if (self) {
            self->onPlanTileTap(QStringLiteral("phone_rental"), planId, decision);
        }
    };
    hooks.undo = [self](QString group, ProfileSubscription subscription) {
        if (self) {
            self->undoPendingChange(group, subscription, true);
        }
    };
    hooks.refreshPlanData = [self] {
        if (self) {
            self->refreshPlanData();
        }
    };
    hooks.rentalRefused = [self] {
        if (self) {
            self->render();
        }
    };
    // Reads the provider at the moment of the call, so the sheet learns whether a restore is
    // running now, not whether one ran when it opened.
    hooks.slotCheckRunning = [self] {
        ProviderContainer* c = self ? self->container() : nullptr;
        return c && c->read(restoringPurchaseIdProvider).has_value();
    };
    showPhoneRentalSheet(this, std::move(recovery), std::move(hooks));
}

// Opens the rental sheet from a widget that need not be a plan tab. It climbs from the context,
// itself included, to the nearest ScreenBase, and opens nothing when there is none.
void PlanTab::openPhoneRentalRestore(QWidget* context, const PhoneRentalRecovery& recovery) {
    QWidget* page = context;
    while (page && !qobject_cast<ScreenBase*>(page)) {
        page = page->parentWidget();
    }
    if (!page) {
        return;
    }
    const QString name = QStringLiteral("billing.plan_actions");
    // The object name and the direct-children search find the helper tab a former restore left on
    // this page, so a second restore reuses it instead of adding another.
    auto* actions = page->findChild<PlanTab*>(name, Qt::FindDirectChildrenOnly);
    if (!actions) {
        // The page owns this helper and deletes it with its other children. Hiding it explicitly
        // before setParent keeps it hidden when the page itself is shown.
        actions = new PlanTab(true);
        actions->setObjectName(name);
        actions->hide();
        actions->setParent(page);
        actions->ensureBuilt();
    }
    actions->openPhoneRentalSheet(recovery);
}

// Answers whether a purchase may go on. Without a restore under way it is true at once; otherwise
// the purchase id and generation are checked, and false tells the caller to stop.
QCoro::Task<bool> PlanTab::restoreNeedsSlot() {
    const std::optional<Restore> restore = restoreTarget();
    if (!restore) {
        co_return true;
    }
    auto asking = numberStillNeedsSlot(this, restore->purchaseId, restore->generation);
    co_return co_await asking;
}

// Starts a bundle purchase, or a cancellation when the plan is free. With an introductory price it
// uses the first checkout call; without one it uses the ordinary purchase call. Nothing starts
// before the subscriptions are loaded.
void PlanTab::selectBundle(Bundle plan, std::optional<StripeIntroPrice> intro) {
    ProviderContainer* c = container();
    if (!c || !subscriptions_.value) {
        return;
    }
    // Read before the first suspension, so switching between monthly and yearly during the slot
    // check does not change what is bought.
    const bool yearly = yearlyView();
    tasks().start([this, c, plan, yearly, intro](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto checking = restoreNeedsSlot();
        if (!co_await checking || !guard) {
            co_return;
        }
        // Copied after the slot check: the rules below judge the latest subscriptions and keep one
        // view of them across the later waits.
        const SubscriptionsData data = *subscriptions_.value;
        const auto bundle = data.entitled(QStringLiteral("bundle"));
        // A paid plan is refused here when the entitled bundle cannot be managed from this app. A
        // free plan passes on to the checks below.
        if (plan.monthlyPrice != 0 && bundle && !bundle->manageable) {
            AppNotificationOverlay::show(this, t.billingMobileManageElsewhere(), {.isError = true});
            co_return;
        }
        if (bundle) {
            const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
                data, bundles_.value.value_or(std::vector<Bundle>{}), Clock::instance().now());
            if (!PlanChangePolicy::allows(account.restriction, bundle->billingPeriod, account.rank, plan,
                                          cadenceName(yearly))) {
                AppNotificationOverlay::show(this, t.prepaidPlanNotAvailable(), {.isError = true});
                co_return;
            }
        }
        const bool stripe = bundle && bundle->platform == QLatin1String("stripe");
        // A move to free from a bundle billed elsewhere ends without a message, because the
        // cancellation below goes through the Stripe purchase call.
        if (plan.monthlyPrice == 0 && bundle && !stripe) {
            co_return;
        }
        // The expiry date comes first in the question, the renewal date stands in for it, and the
        // body without a date is used when neither can be formatted.
        if (plan.monthlyPrice == 0 && stripe) {
            const QString tag = localeTagOf(this);
            std::optional<QString> date = plan_tab::formatExpiresDate(bundle->expiresAt, tag);
            if (!date) {
                date = plan_tab::formatExpiresDate(bundle->renewalDate, tag);
            }
            auto asking = showAppConfirmDialog(
                this, t.billingCancelDialogTitle(),
                date ? t.billingCancelDialogBody(*date) : t.billingCancelDialogBodyNoDate(),
                t.billingCancelSubscription(), true, t.billingKeepSubscription());
            // Keeping the subscription sends nothing. A confirmed cancellation falls through to
            // the ordinary purchase call, where the free plan's id is what cancels.
            if (!co_await asking || !guard) {
                co_return;
            }
        }
        BlockingProgress progress(this);
        // Keeping the exception lets success and failure share the guard check and the closing of
        // the progress before a message is shown.
        std::exception_ptr failure;
        std::optional<Json> answer;
        if (intro) {
            try {
                const std::optional<PlanChangePlatform> surface = c->read(stripeSwitchSurfaceProvider);
                // Thrown inside the try, so a missing surface gets the same handling and wording
                // as a checkout the service refused.
                if (!surface) {
                    throw StateError(QStringLiteral("Stripe Checkout surface changed"));
                }
                auto asking = c->read(stripeSwitchApiProvider)->firstCheckout(*surface, *intro);
                const QUrl url = co_await asking;
                if (!guard) {
                    co_return;
                }
                auto opening = c->read(stripeSwitchLauncherProvider)(url);
                if (!co_await opening) {
                    throw StateError(QStringLiteral("Checkout did not open"));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!guard) {
                co_return;
            }
            progress.close();
            if (failure) {
                // A failure may mean the price on the card is out of date, so this user's first
                // prices are dropped and read again.
                if (!userId_.isEmpty()) {
                    c->invalidate(stripeFirstPricesProvider(userId_));
                }
                showPlanOutcome(this,
                                checkoutRefusalMessage(failure, t)
                                    .value_or(OutcomeMessage{t.stripeSwitchFailed(), OutcomeTone::error}));
                // The refusal says the plan is already paid, so the subscriptions are reloaded to
                // show it.
                if (isCheckoutAlreadyPaid(failure)) {
                    refreshPlanData();
                }
            }
            co_return;
        }
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            const QString back = stripeReturnUrl(QStringLiteral("/profile?tab=1"));
            // Success and cancel share one return address, so both bring the user back to the plan
            // tab.
            auto asking = api->purchaseStripeSubscription(cadenceName(yearly), back, plan.id, back);
            answer = co_await asking;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        progress.close();
        if (failure) {
            const std::optional<OutcomeMessage> refusal = checkoutRefusalMessage(failure, t);
            if (refusal) {
                showPlanOutcome(this, refusal);
                if (isCheckoutAlreadyPaid(failure)) {
                    refreshPlanData();
                }
            } else {
                showApiErrorNotification(this, failure, {.prefix = t.profileScreenBundleChangeErrorPrefix()});
            }
            co_return;
        }
        auto following = followCheckoutAnswer(*c, this, *answer, t.profilePlanUpdatedToast());
        // The answer may carry an address to open or just a status. The plans are read again when
        // following it yields true.
        if (co_await following && guard) {
            refreshPlanData();
        }
    });
}

void PlanTab::onPlanTileTap(QString group, QString planId, PlanTileDecision decision) {
    ProviderContainer* c = container();
    if (!c || busy_ || !decision.enabled() || !subscriptions_.value) {
        return;
    }
    // Pressed by the keyboard: it stays in this card once the change is saved.
    QWidget* focused = window()->focusWidget();
    // Keeps the button's name, not a pointer, since the cards may be rebuilt before the sheet
    // closes. It stays empty when the keyboard was not in use or the focus lies outside this tab.
    const QString pressed =
        keyboardInUse() && focused && isAncestorOf(focused) ? focused->objectName() : QString();
    tasks().start([this, c, group, planId, decision, pressed](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto checking = restoreNeedsSlot();
        if (!co_await checking || !guard || !decision.startsChange()) {
            co_return;
        }
        const AppLocalizations t = l10n();
        const SubscriptionsData data = *subscriptions_.value;
        const auto sub = data.entitled(group);
        std::optional<ChangeOptions> options;
        if (const auto value = c->read(changeOptionsProvider(group)); value.value) {
            options = value.value;
        }
        std::optional<Bundle> plan;
        if (group == QLatin1String("bundle")) {
            for (const Bundle& b : bundles_.value.value_or(std::vector<Bundle>{})) {
                // Just the bundle's id is lowered, so planId has to arrive in lower case to match.
                if (b.id.toLower() == planId) {
                    plan = b;
                }
            }
        }
        const std::optional<BillingCadence> cadence =
            decision.option ? decision.option->target.cadence : std::nullopt;
        std::optional<QString> listPrice;
        if (plan && cadence) {
            const double amount = *cadence == BillingCadence::yearly ? plan->yearlyPrice : plan->monthlyPrice;
            // A zero amount leaves listPrice empty, so the sheet is not given a price of nothing.
            if (amount > 0) {
                listPrice = plan_tab::formatUsd(amount, localeTagOf(this));
            }
        }
        PlanChangeSheetArgs args;
        args.group = group;
        args.decision = decision;
        args.planName = planDisplayName(t, planId);
        args.currentPlanName = planDisplayName(t, sub ? std::optional<QString>(sub->planId) : std::nullopt);
        // Points into the local options, which stays put for the whole coroutine. What the service
        // reports there comes first below, and the loaded subscription fills the gaps.
        const ChangeCurrent* current = options && options->current ? &*options->current : nullptr;
        args.currentPlanId = current && current->planId
                                 ? current->planId
                                 : (sub ? std::optional<QString>(sub->planId) : std::nullopt);
        args.currentCadence =
            current && current->cadence
                ? current->cadence
                : (sub ? fromWire<BillingCadence>(Json(sstr(sub->billingPeriod))) : std::nullopt);
        // The order is the reported period end, then renewsAt, then endsAt. With none of them the
        // date stays unset.
        args.periodEnd = current && current->periodEnd
                             ? current->periodEnd
                             : (sub && sub->renewsAt ? sub->renewsAt : (sub ? sub->endsAt : std::nullopt));
        // Rental slots follow from the plan id, bundle slots from didLineLimit. An unknown current
        // rental counts as 0, while an unknown target stays unset.
        if (group == QLatin1String("phone_rental")) {
            args.currentNumberSlots = sub ? phoneRentalCountOf(sub->planId).value_or(0) : 0;
            args.targetNumberSlots = phoneRentalCountOf(planId);
        } else {
            args.currentNumberSlots = sub ? sub->didLineLimit : 0;
            args.targetNumberSlots = plan ? std::optional<qint64>(plan->didLineLimit) : std::nullopt;
        }
        args.listPrice = listPrice;
        args.renewalOff =
            current && current->provider == BillingProvider::stripe && current->autoRenewing == false;
        auto sheet = showPlanChangeSheet(this, args);
        std::optional<PlanChangeFlowResult> result = co_await sheet;
        if (!guard) {
            co_return;
        }
        // finished points into result, so it is used before result is moved into the handler,
        // which also starts the reload that may redraw the card.
        const auto* finished = result ? std::get_if<PlanChangeFinished>(&*result) : nullptr;
        if (finished && finished->changed && group == QLatin1String("bundle")) {
            keepKeyboardInCard(planId, pressed);
        }
        auto handling = handlePlanChangeResult(group, std::move(result), args.planName, cadence, listPrice);
        co_await handling;
    });
}

// Loops until an outcome is final or a sheet returns nothing. For example, a needed switch opens
// the provider sheet, whose finished result is worded on the next round. The arguments are taken
// by value because references could dangle across the waits.
QCoro::Task<void> PlanTab::handlePlanChangeResult(QString group, std::optional<PlanChangeFlowResult> result,
                                                  QString planName, std::optional<BillingCadence> cadence,
                                                  std::optional<QString> listPrice) {
    QPointer<PlanTab> self(this);
    while (self && result) {
        if (const auto* finished = std::get_if<PlanChangeFinished>(&*result)) {
            showPlanOutcome(this, finished->message);
            if (finished->changed) {
                refreshPlanData();
            }
            // While a number is being restored, extra slots bring no offer to pick another number.
            if (!restoreTarget() && finished->extraNumberSlots > 0) {
                offerNumberProvision(finished->extraNumberSlots);
            }
            co_return;
        }
        const auto& needs = std::get<PlanChangeNeedsSwitch>(*result);
        ProviderSwitchArgs args;
        args.group = group;
        args.listPrice = listPrice;
        args.required = needs.result;
        args.cadence = cadence;
        args.planName = planName;
        auto sheet = showProviderSwitchSheet(this, args);
        result = co_await sheet;
        if (!self) {
            co_return;
        }
        // Runs after the switch sheet even when it was dismissed with no result.
        refreshPlanData();
    }
}

// Asks in a task of its own, so the caller finishes without waiting for the answer.
void PlanTab::offerNumberProvision(qint64 count) {
    tasks().start([this, count](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.planChangeProvisionTitle(), t.planChangeProvisionBody(count),
                                 t.selectNumberGetNumberButton(), false, t.permissionDialogNotNow());
        if (co_await asking && guard) {
            AppRouter::instance().push(QStringLiteral("/profile/select-number"));
        }
    });
}

void PlanTab::openChangeInvoice(QUrl url) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    tasks().start([this, c, url](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto opening = openStripeLink(*c, url.toString());
        const bool opened = co_await opening;
        if (guard && !opened) {
            AppNotificationOverlay::show(this, l10n().profileOpenLinkFailed(), {.isError = true});
        }
    });
}

// Shows one purchase sheet at a time. The flag is set before the first suspension, so a second
// call returns at once while the first sheet is open.
QCoro::Task<void> PlanTab::openCreditPurchase() {
    if (creditSheetOpen_) {
        co_return;
    }
    QPointer<PlanTab> self(this);
    creditSheetOpen_ = true;
    // A sheet that failed to show must not keep the guard shut.
    std::exception_ptr failure;
    try {
        auto sheet = showCreditPurchaseSheet(this);
        co_await sheet;
    } catch (...) {
        failure = std::current_exception();
    }
    // The tab may have been destroyed while the sheet was open; writing the flag then would touch
    // freed memory.
    if (self) {
        creditSheetOpen_ = false;
    }
    // Rethrown after the flag is reset, so the caller still learns of the failure and the next
    // press can open the sheet.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace velquin
