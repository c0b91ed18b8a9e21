/*
 * Draws the profile's plan page from provider values and redraws it whenever one of them changes.
 * build() opens the subscriptions; their callbacks store what render() reads, and render() throws
 * the old content away and builds a new widget tree from those fields. Two further watches, for
 * change options and introductory prices, open and close as the subscription, the user and the
 * route change. A refresh only invalidates providers, so new answers come back through the same
 * callbacks. The rest carries over what a redraw would lose: the campaign card, the keyboard focus
 * and the pull-to-refresh of the enclosing scroll area.
 */
#include "features/profile/plan_tab.h"
#include "features/profile/plan_tab_parts.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/stripe_switch_campaign.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/introductory_plan_header.h"
#include "features/profile/phone_rental_sheet.h"
#include "features/profile/plan_tab_rules.h"
#include "features/profile/profile_screen.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velquin {

namespace {

using plan_tab_parts::kCadenceSwitchWidth;

using billing_blocks::column;

const QString kTag = QStringLiteral("Profile");
constexpr int kMaxContentWidth = 1100;

// A function-local static is built on first use, so a check can be registered from another file's
// start-up code without depending on initialisation order.
NumberNeedsSlotCheck& numberNeedsSlot() {
    static NumberNeedsSlotCheck check;
    return check;
}

// Change options are asked for only with plan-change API 2 or later and a paid bundle. The id is
// compared in lower case, so "Free" counts as free, and an empty id counts as no plan.
bool watchesOptions(const SubscriptionsData& data) {
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    return data.planChangeApi >= 2 && bundle && !bundle->planId.isEmpty() &&
           bundle->planId.toLower() != QLatin1String("free");
}

} // namespace

void setNumberNeedsSlotCheck(NumberNeedsSlotCheck check) {
    numberNeedsSlot() = std::move(check);
}

QCoro::Task<bool> numberStillNeedsSlot(QWidget* page, QString purchaseId, QString generation) {
    // Copied into the coroutine frame: if another check is registered during the await, the
    // callable that started this one, with its captures, still lives until the answer is in.
    const NumberNeedsSlotCheck check = numberNeedsSlot();
    if (!check) {
        co_return true;
    }
    auto asking = check(page, std::move(purchaseId), std::move(generation));
    co_return co_await asking;
}

// The builder ignores its widget argument and creates the tab without a parent, so the caller has
// to place it in a layout.
void PlanTab::install() {
    setProfilePlanBuilder([](QWidget*, bool placeholder) -> QWidget* { return new PlanTab(placeholder); });
}

PlanTab::PlanTab(bool placeholder, QWidget* parent) : ScreenBase(parent), placeholder_(placeholder) {
    setObjectName(QStringLiteral("billing.plan_tab"));
    // A click on the tab's ground keeps F5 here; Tab passes it for its controls.
    setFocusPolicy(Qt::ClickFocus);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

// The spinner is created on the scroll area, not on the tab, so it is deleted here explicitly. If
// it has already gone, the QPointer is null and the delete does nothing.
PlanTab::~PlanTab() {
    delete pull_.data();
}

void PlanTab::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    attachPullToRefresh();
}

// Looks upwards for the nearest scroll area and attaches once; pull_ marks that as done. Without a
// scroll area it leaves pull_ empty, so the next show or redraw tries again. A placeholder tab
// never attaches.
void PlanTab::attachPullToRefresh() {
    if (pull_ || placeholder_) {
        return;
    }
    QWidget* up = parentWidget();
    while (up && !qobject_cast<QScrollArea*>(up)) {
        up = up->parentWidget();
    }
    scroll_ = qobject_cast<QScrollArea*>(up);
    if (!scroll_) {
        return;
    }
    // The callback is held by the spinner, so it reaches the tab through a QPointer. The tab is
    // used only before the co_await; it may be destroyed while the answer is pending.
    QPointer<PlanTab> self(this);
    pull_ = new PullToRefresh(
        [self]() -> QCoro::Task<void> {
            ProviderContainer* c = self ? self->container() : nullptr;
            if (!c) {
                co_return;
            }
            self->refreshPlanData();
            // The redrawn tab shows a failure; the spinner only waits for the answer.
            try {
                auto reading = subscriptionsProvider.future(*c);
                co_await reading;
            } catch (...) {
            }
        },
        scroll_);
    scroll_->viewport()->installEventFilter(this);
}

// Takes a wheel event only when the page is scrolled to its very top and pull() accepts it.
// Everything else goes on to normal scrolling.
bool PlanTab::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && pull_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel &&
        scroll_->verticalScrollBar()->value() == scroll_->verticalScrollBar()->minimum() &&
        pull_->pull(static_cast<QWheelEvent*>(event))) {
        return true;
    }
    return ScreenBase::eventFilter(watched, event);
}

void PlanTab::build() {
    // Has to come before the subscriptions: render() returns while this is false, so cached values
    // delivered during the calls below would not be drawn.
    watching_ = true;
    // The call returns the current class and reports later ones. Only crossing the compact
    // boundary redraws here; a change between two wider classes is left to resizeEvent(), which
    // compares column counts.
    compact_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
                   const bool compact = next == WindowSizeClass::compact;
                   if (compact != compact_) {
                       compact_ = compact;
                       render();
                   }
               }) == WindowSizeClass::compact;
    watch(subscriptionsProvider, [this](const AsyncValue<SubscriptionsData>& value) {
        subscriptions_ = value;
        // Logged once per tab, and only when there is nothing to show: an error that still carries
        // an earlier value stays out of the log.
        if (value.hasError() && !value.value && !subscriptionsLogged_) {
            subscriptionsLogged_ = true;
            devError(QStringLiteral("Could not load subscriptions"), kTag);
        }
        // Both read subscriptions_, so they run after it is stored, and before render(), so that
        // the redraw sees their opened or cleared state.
        watchOptions();
        watchIntroPrices();
        render();
    });
    watch(bundlesProvider, [this](const AsyncValue<std::vector<Bundle>>& value) {
        bundles_ = value;
        if (value.hasError() && !value.value && !catalogueLogged_) {
            catalogueLogged_ = true;
            // The log entry lists the subscription groups joined by commas, such as
            // "bundle,phone_rental", or an empty string while no subscriptions are known.
            QString groups;
            if (subscriptions_.value) {
                for (const auto& [group, sub] : subscriptions_.value->subscriptions) {
                    groups += (groups.isEmpty() ? QString() : QStringLiteral(",")) + group;
                }
            }
            devError(
                QStringLiteral("Could not load plan catalogue"), kTag, std::nullopt,
                {{QStringLiteral("model"), subscriptions_.value ? subscriptions_.value->model : QString()},
                 {QStringLiteral("groups"), groups}});
        }
        render();
    });
    // The value itself is not kept; its arrival only triggers a redraw.
    watch(plansProvider, [this](const AsyncValue<Json>&) { render(); });
    // Redraws only when the user id changes, not on other profile edits. A profile without a value
    // counts as an empty id, which closes the introductory price watch.
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
        const QString id = value.value ? value.value->userId : QString();
        if (id != userId_) {
            userId_ = id;
            watchIntroPrices();
            render();
        }
    });
    // A refused number plan hides the card until the service reports numbers available again.
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability&) { render(); });
}

// Introductory prices are watched only for a known user whose subscriptions have loaded without a
// paid bundle, and not in restore mode. When any of these stops holding, the watch is closed and
// the prices are dropped, so introFor() finds none.
void PlanTab::watchIntroPrices() {
    ProviderContainer* c = container();
    const bool paid = subscriptions_.value && [&] {
        const auto bundle = subscriptions_.value->entitled(QStringLiteral("bundle"));
        return bundle && !bundle->isFreePlan();
    }();
    const bool wanted = c && !userId_.isEmpty() && subscriptions_.value && !paid && !restoreTarget();
    if (!wanted) {
        introWatch_.close();
        introUser_.clear();
        introPrices_.clear();
        return;
    }
    // This runs on every subscription update, so an open watch for the same user is kept instead
    // of being opened again.
    if (introWatch_.isOpen() && introUser_ == userId_) {
        return;
    }
    introUser_ = userId_;
    introWatch_ = c->watch(stripeFirstPricesProvider(userId_), this,
                           [this](const AsyncValue<std::vector<StripeIntroPrice>>& value) {
                               introPrices_ = value.value.value_or(std::vector<StripeIntroPrice>{});
                               render();
                           });
}

// The cadence must match as well as the plan id, which is compared without regard to case. With
// the yearly view on, a monthly offer for the same plan is skipped and the result is empty.
std::optional<StripeIntroPrice> PlanTab::introFor(const Bundle& plan) const {
    const BillingCadence cadence = yearlyView() ? BillingCadence::yearly : BillingCadence::monthly;
    for (const StripeIntroPrice& price : introPrices_) {
        if (price.targetCadence == cadence && price.targetPlanId.toLower() == plan.id.toLower()) {
            return price;
        }
    }
    return std::nullopt;
}

// options_ has three states: empty when options do not apply, loading once the watch is opened,
// then whatever the provider last reported. An open watch is left alone, since later answers
// arrive through it.
void PlanTab::watchOptions() {
    ProviderContainer* c = container();
    const bool wanted = c && subscriptions_.value && watchesOptions(*subscriptions_.value);
    if (!wanted) {
        optionsWatch_.close();
        options_.reset();
        return;
    }
    if (optionsWatch_.isOpen()) {
        return;
    }
    // Set before the watch is opened; the other way round, an answer delivered during the call
    // would be overwritten with loading.
    options_ = AsyncValue<ChangeOptions>::loading();
    optionsWatch_ = c->watch(changeOptionsProvider(QStringLiteral("bundle")), this,
                             [this](const AsyncValue<ChangeOptions>& value) {
                                 options_ = value;
                                 render();
                             });
}

void PlanTab::refreshPlanData(bool refreshNumbers) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    if (refreshNumbers) {
        c->invalidate(registeredNumbersProvider);
    }
    c->invalidate(subscriptionsProvider);
    c->invalidate(bundlesProvider);
    c->invalidate(creditRatesProvider);
    c->invalidate(creditPacksProvider);
}

// Restore mode is read from the current route on each call and never stored, so it ends when the
// route changes. The purchase id must be 1 to 128 letters, digits, "_" or "-"; the generation only
// has to be non-empty. An id like "a b" gives the normal tab.
std::optional<PlanTab::Restore> PlanTab::restoreTarget() const {
    const ScaffoldLocation route = ScaffoldLocation::parse(AppRouter::instance().currentLocation());
    const auto id = route.queryValue(QStringLiteral("restore_purchase_id"));
    const auto generation = route.queryValue(QStringLiteral("restore_generation"));
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (!id || !valid.match(*id).hasMatch() || !generation || generation->isEmpty()) {
        return std::nullopt;
    }
    return Restore{*id, *generation};
}

std::vector<Bundle> PlanTab::offeredPlans() const {
    std::vector<Bundle> plans = bundles_.value.value_or(std::vector<Bundle>{});
    if (restoreTarget() && subscriptions_.value) {
        const auto bundle = subscriptions_.value->entitled(QStringLiteral("bundle"));
        const qint64 lines = bundle ? bundle->didLineLimit : 0;
        // Restoring needs more lines than the user has. With a limit of 2, plans with 1 or 2 lines
        // are removed and one with 5 stays; without a bundle the limit is 0, which removes only
        // plans that have no lines.
        std::erase_if(plans, [lines](const Bundle& b) { return b.didLineLimit <= lines; });
    }
    return plans;
}

void PlanTab::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // Dragging the window edge sends many resize events, so the cards are rebuilt only when the
    // number per row changes, and not at all in compact width.
    const int columns = plan_tab::plansPerRow(event->size().width());
    if (columns != columns_ && !compact_) {
        columns_ = columns;
        render();
    }
}

void PlanTab::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        refreshPlanData();
        event->accept();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// The order matters: settle the keyboard focus, rescue the campaign card, hide the old content,
// build the new one, then queue the return of the focus.
void PlanTab::render() {
    // Cached values arrive while build() subscribes: those draw too.
    if (!watching_) {
        return;
    }
    // Parked on the tab while the card that is to get the keyboard back is
    // drawn again, so hiding the old content passes it to no other control.
    // An action's control, disabled while it runs, gets it back by its name
    // once the action has failed.
    std::optional<RebuildFocus::Pass> keepFocus;
    // True while an action runs and for the first redraw after it ends. When busy_ goes from true
    // to false, busyDrawn_ still holds true for that one pass, which is where the focus has to be
    // restored.
    const bool actionDrawn = busy_ || busyDrawn_;
    busyDrawn_ = busy_;
    if (QWidget* focused = window()->focusWidget();
        !keyboardCard_.isEmpty() && shown_ && focused && shown_->isAncestorOf(focused)) {
        focus_.forget();
        setFocus(Qt::OtherFocusReason);
    } else if (keyboardCard_.isEmpty() && actionDrawn) {
        // Remembers where the focused control stood, so that nearestControl() can pick a neighbour
        // if that control is missing once the action is over.
        if (busy_ && focused && isAncestorOf(focused)) {
            actionPlace_ = shownPlace(focused);
        }
        keepFocus.emplace(focus_);
    }
    // Moved back to the tab before the old content is deleted; as a child of that content it would
    // be destroyed with it and lose its state.
    if (campaign_) {
        campaign_->hide();
        campaign_->setParent(this);
    }
    if (shown_) {
        // Deletion is deferred because render() may have been called from a handler of a control
        // inside this very content.
        shown_->hide();
        shown_->deleteLater();
    }
    columns_ = plan_tab::plansPerRow(width());
    // The page may take the tab into its scrolling column after the tab was first shown.
    attachPullToRefresh();
    const AppLocalizations t = l10n();
    QWidget* content = column(0);
    content->setMaximumWidth(kMaxContentWidth);
    auto* v = static_cast<QVBoxLayout*>(content->layout());
    ProviderContainer* c = container();
    // The skeleton stands only while there is neither a value nor an error. A failed refresh that
    // kept its earlier value goes on to the full page below, not to the error view.
    if (placeholder_ || (!subscriptions_.value && !subscriptions_.hasError())) {
        QWidget* ghost = column(DesignTokens::kSpace12);
        auto* sv = static_cast<QVBoxLayout*>(ghost->layout());
        auto* skeleton = new ShimmerLoading(ghost);
        sv->addWidget(new AppCard(new SkeletonLine(160, 28)));
        sv->addWidget(new AppSectionHeader(t.profilePlanChooseBundle()));
        sv->addWidget(new SkeletonLine(kCadenceSwitchWidth, 36, 18));
        for (int i = 0; i < 2; ++i) {
            QWidget* lines = column(DesignTokens::kSpace8);
            for (int w : {140, 200, 170, 120}) {
                lines->layout()->addWidget(new SkeletonLine(w));
            }
            lines->layout()->addWidget(new SkeletonLine(std::nullopt, 40, 20));
            sv->addWidget(new AppCard(lines));
        }
        skeleton->setObjectName(QStringLiteral("billing.plan_tab.loading"));
        v->addWidget(skeleton);
    } else if (!subscriptions_.value) {
        v->addWidget(new RecoveryErrorView(subscriptions_.error, [c] {
            if (c) {
                c->invalidate(subscriptionsProvider);
            }
        }));
    } else {
        const SubscriptionsData& data = *subscriptions_.value;
        // Chosen once, from the first loaded subscriptions, so later refreshes do not flip the
        // switch. The cadence of a shown overlapping plan goes before the bundle's own: a yearly
        // overlapping plan selects yearly even if the bundle is billed monthly.
        if (!yearly_) {
            const auto bundle = data.entitled(QStringLiteral("bundle"));
            if (const auto shown = shownOverlappingPlan(bundle); shown && shown->cadence) {
                yearly_ = *shown->cadence == BillingCadence::yearly;
            } else {
                yearly_ = bundle && bundle->billingPeriod == QLatin1String("yearly");
            }
        }
        v->addWidget(creditsHero());
        v->addSpacing(DesignTokens::kSpace24);
        if (!restoreTarget()) {
            if (!campaign_) {
                // A holder, so the card keeps its own visibility across redraws.
                campaign_ = column(0);
                campaign_->setObjectName(QStringLiteral("billing.switch_offer.holder"));
                campaign_->layout()->addWidget(new StripeSwitchCampaign());
            }
            v->addWidget(campaign_);
            campaign_->show();
        }
        const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
        // The card builders may return null when there is nothing to tell; then the spacing is
        // left out too.
        auto notice = [v](QWidget* card) {
            if (card) {
                v->addWidget(card);
                v->addSpacing(DesignTokens::kSpace12);
            }
        };
        notice(accountReviewNotice(data.accountReviewRequired, t, this));
        const auto bundle = data.entitled(QStringLiteral("bundle"));
        if (bundle) {
            // The callbacks capture this copy, not a reference into subscriptions_, which a
            // refresh can replace before the button is pressed.
            const ProfileSubscription sub = *bundle;
            notice(changeInProgressNotice(
                sub.changeInProgress, platform, [this](QUrl url) { openChangeInvoice(url); },
                [this, sub] { resumeProviderSwitch(QStringLiteral("bundle"), sub); }, t, this));
            // Skipped when the Stripe banner already shows the pending change, so it does not
            // appear twice.
            if (!plan_tab::stripeBannerShowsPendingChange(sub)) {
                notice(pendingChangeCard(
                    sub, platform, false, [this, sub] { undoPendingChange(QStringLiteral("bundle"), sub); },
                    busy_, t, this));
            }
            // Zero or one overlapping plan goes to the continuing-plan card; the list with its
            // cancel actions needs at least two.
            if (sub.overlappingPlans.size() < 2) {
                notice(continuingPlanCard(sub.continuing, t, this));
            } else {
                notice(overlappingPlansNotice(
                    sub.overlappingPlans, false,
                    [this](OverlappingPlan p) { cancelOverlappingPlan(QStringLiteral("bundle"), p); }, busy_,
                    t, this));
            }
        }
        if (const auto rental = data.entitled(QStringLiteral("phone_rental"))) {
            const ProfileSubscription sub = *rental;
            if (!isPendingCancellation(sub)) {
                notice(pendingChangeCard(
                    sub, platform, true,
                    [this, sub] { undoPendingChange(QStringLiteral("phone_rental"), sub); }, busy_, t, this));
            }
            notice(overlappingPlansNotice(
                sub.overlappingPlans, true,
                [this](OverlappingPlan p) { cancelOverlappingPlan(QStringLiteral("phone_rental"), p); },
                busy_, t, this));
        }
        notice(stripeBanner(bundle));
        v->addWidget(plansSection());
        if (bundle && bundle->platform == QLatin1String("stripe")) {
            v->addSpacing(DesignTokens::kSpace16);
            AppListTileParams manage;
            manage.icon = icon_glyphs::creditCard;
            manage.title = t.billingManageBillingTile();
            manage.subtitle = t.billingManageBillingSubtitle();
            manage.showChevron = true;
            manage.onTap = [] { AppRouter::instance().push(QStringLiteral("/settings/billing")); };
            auto* tile = AppCard::group({new AppListTile(manage)}, 0);
            tile->setObjectName(QStringLiteral("billing.manage"));
            v->addWidget(tile);
        }
    }
    // At the top centre, as wide as the tab allows up to the cap, so that its
    // wrapped lines are measured at the width they are drawn in.
    auto* holder = new ConstrainedContent(content, kMaxContentWidth);
    shown_ = holder;
    column_->addWidget(holder);
    // Reached when the action is over but no control of the remembered name exists in the new
    // content. The hand-over is queued, then checks that this content is still the shown one and
    // that the focus still rests on the tab, so a newer redraw or a user's move wins.
    if (keepFocus && !busy_ && !focus_.pendingControl().isEmpty() &&
        holder->findChildren<QWidget*>(focus_.pendingControl()).isEmpty()) {
        // Done with: the control that stands where it stood takes it.
        focus_.forget();
        QMetaObject::invokeMethod(
            this,
            [this, content = QPointer<QWidget>(holder)] {
                if (content && content == shown_ && window()->focusWidget() == this) {
                    if (QWidget* near = nearestControl(content, actionPlace_)) {
                        near->setFocus(handOverFocusReason());
                    }
                }
            },
            Qt::QueuedConnection);
    }
    if (!keyboardCard_.isEmpty()) {
        // The new content shows on a later turn.
        QMetaObject::invokeMethod(this, &PlanTab::giveKeyboardToCard, Qt::QueuedConnection);
    }
}

// An empty pressed name means there is nothing to hold and leaves any earlier target as it is.
// Otherwise the new target replaces the old one and the five-second limit starts afresh.
void PlanTab::keepKeyboardInCard(const QString& planId, const QString& pressed) {
    if (pressed.isEmpty()) {
        return;
    }
    // The card, not the control of the pressed one's name, gets it back.
    focus_.forget();
    keyboardCard_ = QStringLiteral("billing.plan.") + BillingIds::part(planId);
    keyboardPressed_ = pressed;
    keyboardCardHeld_ = 0;
    // The tab reads the change within moments; a keyboard moved on meanwhile stays where it went.
    delete keyboardCardExpiry_.data();
    auto* expiry = new QTimer(this);
    keyboardCardExpiry_ = expiry;
    expiry->setSingleShot(true);
    connect(expiry, &QTimer::timeout, this, [this, expiry] {
        keyboardCard_.clear();
        keyboardPressed_.clear();
        expiry->deleteLater();
    });
    expiry->start(kKeyboardCardMs);
    QMetaObject::invokeMethod(this, &PlanTab::giveKeyboardToCard, Qt::QueuedConnection);
}

// One attempt to put the focus into the remembered card; while the moment is wrong it schedules
// another in 25 ms. The expiry timer ends these attempts by clearing the name, which makes the
// next one return at once.
void PlanTab::giveKeyboardToCard() {
    if (keyboardCard_.isEmpty() || !shown_) {
        return;
    }
    // Looked for again on a later turn: a dialog after the sheet, the
    // new content still to show, the change still to be read.
    const auto later = [this] {
        QTimer::singleShot(kKeyboardCardRetryMs, this, &PlanTab::giveKeyboardToCard);
    };
    // Still in the sheet or a dialog after it, or taken out of the tab by the user.
    QWidget* focused = window()->focusWidget();
    if (focused && focused->isVisible() && focused != this && !isAncestorOf(focused)) {
        later();
        return;
    }
    AppCard* card = nullptr;
    // Old content can linger until its deferred deletion, so only a visible card of that name
    // counts.
    for (AppCard* c : shown_->findChildren<AppCard*>(keyboardCard_)) {
        card = c->isVisible() ? c : card;
    }
    if (!card) {
        later();
        return;
    }
    // Not drawn again yet: the pressed button still stands in it.
    for (QWidget* w : card->findChildren<QWidget*>(keyboardPressed_)) {
        if (w->isVisible()) {
            later();
            return;
        }
    }
    // The first control that can take the keyboard is chosen. If there is none, as when the card's
    // button is disabled, the card itself takes it.
    QWidget* target = card;
    for (QWidget* w : card->findChildren<QWidget*>()) {
        if (takesKeyboard(w)) {
            target = w;
            break;
        }
    }
    // Focus that is already right is not set again, and when the card is the target, a control
    // inside it that holds the focus keeps it.
    if (window()->focusWidget() != target &&
        !(target == card && card->isAncestorOf(window()->focusWidget()))) {
        target->setFocus(handOverFocusReason());
    }
    // Held a moment, past the window's own hand-back to the sheet's opener.
    if (++keyboardCardHeld_ < kKeyboardCardHeldTries) {
        later();
        return;
    }
    keyboardCard_.clear();
    keyboardPressed_.clear();
    delete keyboardCardExpiry_.data();
}

} // namespace velquin
