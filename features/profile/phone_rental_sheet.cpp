/*
 * Shows the phone number plans in a bottom sheet, builds the card that opens it, and runs the web
 * purchase of a plan. The sheet gathers several watched providers and redraws its whole body
 * whenever one of them changes. With a recovery it works in restore mode: it offers larger plans
 * and ways to undo a pending change, and asks again before an action whether the number still
 * needs a slot. Changes to an existing plan leave through the caller's hooks after the sheet has
 * closed, while a plain choice goes to the purchase, which keeps the sheet open until it has an
 * outcome.
 */
#include "features/profile/phone_rental_sheet.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_base.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/phone_rental_offer.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/stripe_return_url.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/plan_tab.h"
#include "features/profile/plan_tab_rules.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

// Key of a dynamic property on the profile screen. The mark lives on the widget, so it outlasts a
// closed sheet but ends with the screen.
const char* kRefused = "velquinPhoneRentalRefused";
const QString kRental = QStringLiteral("phone_rental");

// Walks up the parents to the profile screen, so that widgets anywhere below it share one mark.
// Outside a profile screen the owner holds the mark itself. Callers use the result unchecked, so
// the owner must not be null.
QObject* refusalHolder(QWidget* owner) {
    for (QWidget* w = owner; w; w = w->parentWidget()) {
        if (qobject_cast<ProfileScreen*>(w)) {
            return w;
        }
    }
    return owner;
}

// No rental and a plan id without a readable count both give 0. The id is lower-cased before it is
// parsed.
qint64 currentCountOf(const std::optional<ProfileSubscription>& rental) {
    return rental ? phoneRentalCountFromPlanId(rental->planId.toLower()).value_or(0) : 0;
}

// A blocking restriction allows no number plan at all.
bool restricted(const std::optional<SubscriptionsData>& data) {
    // Data that has not loaded counts as unrestricted, so this check alone does not disable the
    // rows during loading.
    return data && PlanChangePolicy::restrictionFor(*data, kRental) != PlanChangeRestriction::none;
}

// The sheet's content. The watch callbacks only store their value and call render(), which derives
// everything on screen from the stored fields, so a new input needs a field, a watch and a use in
// render().
class PhoneRentalSheetContent : public ScreenBase {
public:
    PhoneRentalSheetContent(ScreenBase* owner, std::optional<PhoneRentalRecovery> recovery,
                            PhoneRentalSheetHooks hooks)
        : owner_(owner), recovery_(std::move(recovery)), hooks_(std::move(hooks)) {
        setObjectName(QStringLiteral("billing.phone_rental.sheet"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(DesignTokens::kSpace12);
    }

protected:
    void build() override {
        // Set before the first watch, so that a value delivered during registration is drawn.
        // Until then render() returns at once, which covers a retranslate that comes before the
        // build.
        watching_ = true;
        watch(plansProvider, [this](const AsyncValue<Json>& v) {
            plans_ = v;
            render();
        });
        watch(subscriptionsProvider, [this](const AsyncValue<SubscriptionsData>& v) {
            subscriptions_ = v;
            // Runs before render(), because the subscriptions decide whether change options are
            // wanted and the rows must not be drawn with options of a rental that has ended.
            watchOptions();
            render();
        });
        watch(serviceAvailabilityProvider, [this](const ServiceAvailability& v) {
            availability_ = v;
            render();
        });
        watch(registeredNumbersProvider, [this](const AsyncValue<RegisteredNumbersData>& v) {
            // Only the value is kept: while loading without one, or after an error without one,
            // numbers_ is empty and the rows pass a null pointer on.
            numbers_ = v.value;
            render();
        });
        watch(bundlesProvider, [this](const AsyncValue<std::vector<Bundle>>& v) {
            bundles_ = v.value.value_or(std::vector<Bundle>{});
            render();
        });
    }
    void retranslate() override { render(); }

private:
    // Empty both when the subscriptions are not loaded and when there is no entitled rental; code
    // that must tell the two apart checks subscriptions_.value as well.
    std::optional<ProfileSubscription> rental() const {
        return subscriptions_.value ? subscriptions_.value->entitled(kRental) : std::nullopt;
    }

    void watchOptions() {
        ProviderContainer* c = container();
        // Change options are asked for only when there is a rental to change and the server
        // reports plan change API 2 or later. A first purchase therefore never waits for them.
        const bool wanted = c && subscriptions_.value && subscriptions_.value->planChangeApi >= 2 && rental();
        if (!wanted) {
            // Dropping the stored options along with the watch returns the rows to the path
            // without options instead of leaving old decisions in place.
            optionsWatch_.close();
            options_.reset();
            return;
        }
        // Every subscription update comes through here. An open watch is left alone, since
        // starting over would reset the options to loading and replace the rows with the skeleton.
        if (optionsWatch_.isOpen()) {
            return;
        }
        // Has to come before the watch: a value delivered while the watch is being opened would
        // otherwise be overwritten by the loading state.
        options_ = AsyncValue<ChangeOptions>::loading();
        optionsWatch_ =
            c->watch(changeOptionsProvider(kRental), this, [this](const AsyncValue<ChangeOptions>& value) {
                options_ = value;
                render();
            });
    }

    void closeSheet() { closeAppModal(this); }

    // Restore mode: nothing while a slot check runs; closes the sheet when
    // the number no longer needs a slot.
    QCoro::Task<bool> recheck() {
        // Outside restore mode there is no slot to ask about, so the action may go ahead.
        if (!recovery_) {
            co_return true;
        }
        // A running check makes this tap do nothing; the sheet stays open and the user can tap
        // again.
        if (hooks_.slotCheckRunning && hooks_.slotCheckRunning()) {
            co_return false;
        }
        QPointer<PhoneRentalSheetContent> self(this);
        auto asking = numberStillNeedsSlot(this, recovery_->purchaseId, recovery_->generation);
        const bool needs = co_await asking;
        // The sheet can be closed and destroyed during the wait, so no member may be touched
        // before this test.
        if (!self) {
            co_return false;
        }
        if (!needs) {
            closeSheet();
        }
        co_return needs;
    }

    // Common gate for the taps on plan and undo rows. The guard is tested after the wait, so the
    // action is dropped when the sheet went away in the meantime, even if the answer was yes.
    void act(std::function<void()> then) {
        tasks().start([this, then](TaskScope::Guard guard) -> QCoro::Task<void> {
            auto checking = recheck();
            if (co_await checking && guard) {
                then();
            }
        });
    }

    QWidget* row(const PhoneRentalEntry& entry, const QString& tag) {
        const AppLocalizations t = l10n();
        const AppTextTheme& text = textTheme(this);
        const auto current = rental();
        const qint64 currentCount = currentCountOf(current);
        ProviderContainer* c = container();
        // Without a container the platform is taken to be the web, as in the rest of the sheet.
        const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
        const ChangeOptions* options = options_ && options_->value ? &*options_->value : nullptr;
        const PlanTileCurrent tile = PlanTileCurrent::of(options, current ? &*current : nullptr);
        const bool isCurrent = current && current->planId.toLower() == entry.planId;
        const RegisteredNumbersData* numbers = numbers_ ? &*numbers_ : nullptr;
        std::optional<PlanTileDecision> decision;
        // Loaded options decide the tile. Without them an existing rental gets the fallback
        // decision, and with no rental there is no decision, which leads to the plain choose
        // button below.
        if (options) {
            decision = phoneRentalDecision(*options, availability_, tile, currentCount, numbers, entry.planId,
                                           platform);
        } else if (subscriptions_.value && current) {
            decision = PlanTiles::fallbackOverride(tile, isCurrent, entry.planId, platform);
        }

        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("billing.phone_rental.row.") + BillingIds::part(entry.planId));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                              DesignTokens::kSpace12);
        h->setSpacing(DesignTokens::kSpace12);
        QWidget* texts = column(DesignTokens::kSpace2);
        texts->layout()->addWidget(wrapped(t.profilePhoneRentalPlanTitle(entry.shownCount), text.titleSmall,
                                           &AppColors::textPrimary));
        auto* price = wrapped(t.profileChangePlanMonthlyPrice(plan_tab::formatUsd(entry.monthlyPrice, tag)),
                              text.bodySmall, &AppColors::textSecondary);
        price->setObjectName(QStringLiteral("billing.phone_rental.price.") + BillingIds::part(entry.planId));
        texts->layout()->addWidget(price);
        h->addWidget(texts, 1);

        const QString buttonId =
            QStringLiteral("billing.phone_rental.action.") + BillingIds::part(entry.planId);
        // The current plan skips this branch even when it has a decision, and ends as a disabled
        // button further down.
        if (decision && !isCurrent) {
            if (const auto note = plan_tab::planTileNote(*decision, t)) {
                texts->layout()->addWidget(wrapped(*note, text.bodySmall, &AppColors::textSecondary));
            }
            const QString label = plan_tab::planTileLabel(*decision, t);
            // Plans managed elsewhere get plain text in place of a button, because there is
            // nothing to start from here.
            if (decision->kind == PlanTileKind::managedInStore ||
                decision->kind == PlanTileKind::managedOnWeb) {
                h->addWidget(wrapped(label, text.labelLarge, &AppColors::textSecondary), 0, Qt::AlignVCenter);
                return w;
            }
            auto* button = new AuthActionButton(AuthActionButton::Kind::outlined, buttonId);
            button->setLabel(label);
            button->setEnabled(decision->enabled());
            // Copies, because entry refers into a vector local to render(), which is gone by the
            // time of a click.
            const PlanTileDecision chosen = *decision;
            const QString id = entry.planId;
            const bool forRestore = recovery_.has_value();
            connect(button, &QPushButton::clicked, this, [this, chosen, id, forRestore] {
                act([this, chosen, id, forRestore] {
                    // The hook is copied before the sheet closes, since closing can destroy this
                    // object and hooks_ with it. Closing first also keeps whatever the hook opens
                    // from competing with this sheet.
                    const auto hook = hooks_.planTileTap;
                    closeSheet();
                    if (hook) {
                        hook(id, chosen, forRestore);
                    }
                });
            });
            h->addWidget(button, 0, Qt::AlignVCenter);
            return w;
        }
        // The plain button needs both no restriction and a count on offer. The purchase checks
        // both again, as the data may change between drawing and tapping.
        const bool selectable = !restricted(subscriptions_.value) &&
                                phoneRentalCountOffered(availability_, numbers, currentCount, entry.count);
        auto* button = new AuthActionButton(AuthActionButton::Kind::outlined, buttonId);
        if (isCurrent) {
            button->setLabel(t.profileChangePlanCurrentPlan());
            button->setEnabled(false);
        } else if (selectable) {
            button->setLabel(t.profilePhoneRentalChooseAction());
            const QString id = entry.planId;
            connect(button, &QPushButton::clicked, this, [this, id] {
                act([this, id] {
                    // The purchase runs on the owner's task scope when the owner is still there,
                    // so it can outlast the sheet. The closing callback therefore holds a guarded
                    // pointer and does nothing once the sheet is gone.
                    QPointer<PhoneRentalSheetContent> self(this);
                    purchasePhoneRental(
                        owner_ ? owner_.data() : this, id,
                        [self] {
                            if (self) {
                                self->closeSheet();
                            }
                        },
                        hooks_.refreshPlanData, hooks_.rentalRefused);
                });
            });
        } else {
            button->setLabel(t.prepaidPlanNotAvailable());
            button->setEnabled(false);
        }
        h->addWidget(button, 0, Qt::AlignVCenter);
        return w;
    }

    // Ways to get the slot back without buying: one row for each plan that is about to lose slots
    // and whose pending change can still be undone on this platform. Empty outside restore mode
    // and until the subscriptions are loaded.
    QList<QWidget*> undoRows() {
        QList<QWidget*> rows;
        if (!recovery_ || !subscriptions_.value) {
            return rows;
        }
        const AppLocalizations t = l10n();
        ProviderContainer* c = container();
        const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
        std::vector<std::pair<QString, ProfileSubscription>> plans;
        if (const auto r = rental()) {
            plans.emplace_back(kRental, *r);
        }
        // A bundle matters here only if it includes number lines; with a limit of 0 it has no
        // slots to lose.
        if (const auto b = subscriptions_.value->entitled(QStringLiteral("bundle"));
            b && b->didLineLimit > 0) {
            plans.emplace_back(QStringLiteral("bundle"), *b);
        }
        for (const auto& [group, sub] : plans) {
            if (!isLosingSlots(group, sub, bundles_) || !pendingChangeUndoable(sub, platform)) {
                continue;
            }
            // A plan that is ending is worded as resuming it. Any other pending change, such as a
            // move to a smaller plan, is worded as keeping the current one.
            const bool resume = sub.isCancelled() || sub.autoRenewing == false || isPendingCancellation(sub);
            AppListTileParams params;
            params.title = resume ? t.billingResumeSubscription() : t.planChangeKeepCurrentPlan();
            params.subtitle = planDisplayName(t, sub.planId);
            params.showChevron = true;
            // Copies, because the tap comes after the local list of plans is gone.
            const QString g = group;
            const ProfileSubscription s = sub;
            params.onTap = [this, g, s] {
                act([this, g, s] {
                    // Copied before closing for the same reason as the hook of a plan row.
                    const auto hook = hooks_.undo;
                    closeSheet();
                    if (hook) {
                        hook(g, s);
                    }
                });
            };
            auto* tile = new AppListTile(params);
            tile->setObjectName(QStringLiteral("billing.phone_rental.undo.") + group);
            rows << tile;
        }
        return rows;
    }

    void render() {
        if (!watching_) {
            return;
        }
        // The old body is hidden at once so that two bodies never show together, but deleted
        // later, because a redraw can start from a signal of one of its own children.
        if (shown_) {
            shown_->hide();
            shown_->deleteLater();
        }
        const AppLocalizations t = l10n();
        const AppTextTheme& text = textTheme(this);
        ProviderContainer* c = container();
        QWidget* body = column(DesignTokens::kSpace12);
        auto* v = static_cast<QVBoxLayout*>(body->layout());
        shown_ = body;
        column_->addWidget(body);
        // Restore mode waits for the subscriptions: without them the current count would read as
        // 0, and plans no larger than the present one would be offered. The normal sheet goes on
        // without them.
        if (recovery_ && !subscriptions_.value) {
            if (subscriptions_.hasError()) {
                v->addWidget(new RecoveryErrorView(subscriptions_.error, [c] {
                    if (c) {
                        c->invalidate(subscriptionsProvider);
                    }
                }));
            } else {
                v->addWidget(pricedRowsSkeleton());
            }
            return;
        }
        const QList<QWidget*> undo = undoRows();
        if (!undo.isEmpty()) {
            v->addWidget(AppCard::group(undo, DesignTokens::kSpace16));
        }
        // An error counts only when there is no earlier value to show and no reload is running.
        // With an earlier value the rows simply stay.
        const bool optionsFailed =
            options_ && options_->hasError() && !options_->value && !options_->reloading;
        if (optionsFailed) {
            v->addWidget(new RecoveryErrorView(
                options_->error,
                [c] {
                    if (c) {
                        c->invalidate(changeOptionsProvider(kRental));
                    }
                },
                std::nullopt, &AppLocalizations::planChangeOptionsLoadFailed));
        }
        // The general explanation stands in for the notes that the rows take from their decisions
        // once the options are loaded.
        const bool noOptions = !options_ || !options_->value;
        if (noOptions && subscriptions_.value) {
            const auto explanation = PlanChangePolicy::phoneRentalExplanation(
                PlanChangePolicy::restrictionFor(*subscriptions_.value, kRental), t);
            if (explanation) {
                auto* notice = new jobs::PrepaidNotice(*explanation, std::nullopt, nullptr,
                                                       QStringLiteral("billing.phone_rental.restriction"));
                v->addWidget(notice);
            }
        }
        if (!plans_.value) {
            if (plans_.hasError()) {
                v->addWidget(new RecoveryErrorView(plans_.error, [c] {
                    if (c) {
                        c->invalidate(plansProvider);
                    }
                }));
            } else {
                v->addWidget(pricedRowsSkeleton());
            }
        } else if (options_ && options_->isLoading() && !options_->value && !optionsFailed) {
            // First load of the options. Rows drawn now would use the fallback decision and might
            // change under the pointer. After a failed load this branch is skipped, so the
            // fallback rows appear below the error.
            v->addWidget(pricedRowsSkeleton());
        } else {
            // In restore mode the current count is passed as the bound: a rental read as 3 numbers
            // passes 3, no rental passes 0. Otherwise no bound is given.
            const std::optional<qint64> moreThan =
                recovery_ ? std::optional<qint64>(currentCountOf(rental())) : std::nullopt;
            const std::vector<PhoneRentalEntry> entries = phoneRentalEntries(*plans_.value, moreThan);
            if (entries.empty()) {
                // With undo rows on screen in restore mode the user still has something to choose,
                // so the empty text is left out.
                if (!recovery_ || undo.isEmpty()) {
                    auto* none = wrapped(t.profileChangeplanscreenNoPlansAvailable(), text.bodyMedium,
                                         &AppColors::textSecondary);
                    none->setObjectName(QStringLiteral("billing.phone_rental.empty"));
                    v->addWidget(none);
                }
            } else {
                const QString tag = localeTagOf(this);
                QList<QWidget*> rows;
                for (const PhoneRentalEntry& entry : entries) {
                    rows << row(entry, tag);
                }
                v->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
            }
        }
        if (recovery_) {
            auto* plansButton = new AuthActionButton(AuthActionButton::Kind::text,
                                                     QStringLiteral("billing.phone_rental.restore_plans"));
            plansButton->setLabel(t.prepaidRefusalViewPlans());
            // Copied so that the click handler does not read recovery_ after the sheet has closed.
            const PhoneRentalRecovery target = *recovery_;
            connect(plansButton, &QPushButton::clicked, this, [this, target] {
                closeSheet();
                QUrlQuery query;
                query.addQueryItem(QStringLiteral("tab"), QStringLiteral("1"));
                // The purchase id and generation travel in the address, so the profile page can
                // tell which number is being restored.
                query.addQueryItem(QStringLiteral("restore_purchase_id"), target.purchaseId);
                query.addQueryItem(QStringLiteral("restore_generation"), target.generation);
                AppRouter::instance().go(QStringLiteral("/profile?") + query.toString(QUrl::FullyEncoded));
            });
            v->addWidget(plansButton, 0, Qt::AlignLeading);
        } else {
            v->addWidget(
                wrapped(t.profilePhoneRentalSheetFooter(), text.bodySmall, &AppColors::textSecondary));
        }
        // The renewal notice and the legal links belong to buying on the web, the one platform on
        // which purchasePhoneRental goes through.
        if (!c || c->read(planChangePlatformProvider) == PlanChangePlatform::web) {
            v->addWidget(wrapped(t.planRenewalNotice(QStringLiteral("monthly")), text.bodySmall,
                                 &AppColors::textSecondary));
            v->addWidget(new LegalLinksFooter(false, true));
        }
    }

    // Guarded, since the screen that opened the sheet may be destroyed first; the purchase then
    // runs on the sheet itself.
    QPointer<ScreenBase> owner_;
    std::optional<PhoneRentalRecovery> recovery_;
    PhoneRentalSheetHooks hooks_;
    // The lasting outer layout; render() replaces the single body inside it.
    QVBoxLayout* column_;
    QPointer<QWidget> shown_;
    bool watching_ = false;
    AsyncValue<Json> plans_ = AsyncValue<Json>::loading();
    AsyncValue<SubscriptionsData> subscriptions_ = AsyncValue<SubscriptionsData>::loading();
    ServiceAvailability availability_;
    std::optional<RegisteredNumbersData> numbers_;
    std::vector<Bundle> bundles_;
    // Empty means the options are not being asked for, which is different from loading: empty
    // draws the rows at once, loading draws the skeleton.
    std::optional<AsyncValue<ChangeOptions>> options_;
    ProviderSubscription optionsWatch_;
};

} // namespace

bool phoneRentalRefused(const QWidget* owner) {
    // The cast only serves the shared lookup; the property is read and nothing is changed.
    return refusalHolder(const_cast<QWidget*>(owner))->property(kRefused).toBool();
}

QWidget* phoneRentalCard(ScreenBase* owner, std::function<void()> open) {
    // The tab can be built while its page is still being put together, before
    // it stands under the window's catalogue; it is worded again once shown.
    const AppLocalizations t = localizationsOrEnglish(owner);
    // The plans are read once and not watched, so a card built before they arrive has no price
    // line until the caller builds it again.
    ProviderContainer* c = owner->container();
    std::optional<double> price;
    if (c) {
        if (const AsyncValue<Json> plans = c->read(plansProvider); plans.value) {
            price = phoneRentalFromPrice(*plans.value);
        }
    }
    AppListTileParams params;
    params.icon = icon_glyphs::dialpad;
    params.title = t.profileProfilescreenPhoneNumberRental();
    if (price) {
        params.subtitle = t.profileNumberRentalFromPrice(plan_tab::formatUsd(*price, localeTagOf(owner)));
    }
    params.showChevron = true;
    params.onTap = std::move(open);
    auto* card = AppCard::group({new AppListTile(params)}, 0);
    card->setObjectName(QStringLiteral("billing.phone_rental"));
    return card;
}

void showPhoneRentalSheet(ScreenBase* owner, std::optional<PhoneRentalRecovery> recovery,
                          PhoneRentalSheetHooks hooks) {
    const AppLocalizations t = AppLocalizations::of(owner);
    AppBottomSheetOptions options;
    // The title is taken here because the recovery is moved into the content just below.
    options.title = recovery ? recovery->title : t.profileProfilescreenPhoneNumberRental();
    auto* content = new PhoneRentalSheetContent(owner, std::move(recovery), std::move(hooks));
    // Nothing waits for the sheet to end; the user's choices come back through the hooks.
    detach(showAppBottomSheet(owner, content, options), QStringLiteral("Number plans sheet"));
}

// Buys a plan through the web checkout. The arguments are taken by value because the task outlives
// this call. closeSheet is called without a test and must be set; the other two callbacks may be
// empty.
void purchasePhoneRental(ScreenBase* owner, QString planId, std::function<void()> closeSheet,
                         std::function<void()> refreshPlanData, std::function<void()> refused) {
    ProviderContainer* c = owner->container();
    if (!c) {
        return;
    }
    owner->tasks().start([owner, c, planId, closeSheet, refreshPlanData,
                          refused](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = AppLocalizations::of(owner);
        const AsyncValue<SubscriptionsData> subs = c->read(subscriptionsProvider);
        const std::optional<ProfileSubscription> current =
            subs.value ? subs.value->entitled(kRental) : std::nullopt;
        auto refuse = [owner](const QString& text) {
            AppNotificationOverlay::show(owner, text, {.isError = true});
        };
        // The refusals run from here down to the platform check, before any progress or request,
        // and each leaves the sheet open. They read the providers afresh rather than rely on what
        // the tapped row showed.
        if (current && !current->manageable) {
            refuse(t.billingMobileManageElsewhere());
            co_return;
        }
        // An id without a readable count becomes 0 and is then judged by the offer check like any
        // other count.
        const qint64 wanted = phoneRentalCountOf(planId).value_or(0);
        const qint64 currentCount = currentCountOf(current);
        if (restricted(subs.value)) {
            refuse(PlanChangePolicy::phoneRentalExplanation(
                       PlanChangePolicy::restrictionFor(*subs.value, kRental), t)
                       .value_or(t.prepaidPhoneRentalChangeUnavailable()));
            co_return;
        }
        const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
        if (!phoneRentalCountOffered(c->read(serviceAvailabilityProvider),
                                     numbers.value ? &*numbers.value : nullptr, currentCount, wanted)) {
            refuse(t.prepaidPhoneRentalUnavailable());
            co_return;
        }
        if (c->read(planChangePlatformProvider) != PlanChangePlatform::web) {
            refuse(t.profileMobileSubscriptionsUnsupported());
            co_return;
        }
        BlockingProgress progress(owner);
        std::exception_ptr failure;
        std::optional<Json> answer;
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            // One address fills both address arguments, so either way back from the checkout leads
            // to the same profile tab.
            const QString back = stripeReturnUrl(QStringLiteral("/profile?tab=1"));
            auto asking = api->purchaseStripeSubscription(QStringLiteral("monthly"), back, planId, back);
            answer = co_await asking;
        } catch (...) {
            // The failure is stored and handled later, so that success and failure share the guard
            // test and the closing of the progress.
            failure = std::current_exception();
        }
        // The screen may have gone during the request; past this point owner is used again.
        if (!guard) {
            co_return;
        }
        progress.close();
        if (failure) {
            if (isPhoneRentalUnavailable(failure)) {
                // The mark is set before the refused callback runs, so a caller that rebuilds
                // there already sees phoneRentalRefused() return true. The two providers are then
                // invalidated so that later checks don't rest on the data that allowed this
                // attempt.
                refusalHolder(owner)->setProperty(kRefused, true);
                if (refused) {
                    refused();
                }
                c->invalidate(walletServiceAvailabilityProvider);
                c->invalidate(registeredNumbersProvider);
                closeSheet();
                refuse(t.prepaidPhoneRentalUnavailable());
            } else if (const auto refusal = checkoutRefusalMessage(failure, t)) {
                showPlanOutcome(owner, refusal);
                // An already paid checkout means the plan data on screen is out of date, so it is
                // refreshed and the sheet closes. Other refusals leave the sheet open for another
                // choice.
                if (isCheckoutAlreadyPaid(failure)) {
                    if (refreshPlanData) {
                        refreshPlanData();
                    }
                    closeSheet();
                }
            } else {
                showApiErrorNotification(owner, failure, {.prefix = t.profilePhoneRentalErrorPrefix()});
            }
            co_return;
        }
        auto following = followCheckoutAnswer(*c, owner, *answer, t.profilePhoneRentalUpdatedToast());
        // A false result means the checkout was not completed, so the sheet stays as it is. The
        // guard is tested again because this wait can also outlast the screen.
        if (!co_await following || !guard) {
            co_return;
        }
        // Reached only after a completed checkout: the plan data is refreshed first, then the
        // sheet closes over it.
        if (refreshPlanData) {
            refreshPlanData();
        }
        closeSheet();
    });
}

} // namespace velquin
