#include "features/profile/plan_tab.h"

#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/api/plan_change_error.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/phone_rental_offer.h"
#include "features/billing/plan_change_sheet.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/provider_switch_sheet.h"
#include "features/billing/stripe_return_url.h"
#include "features/billing/stripe_switch_campaign.h"
#include "features/jobs/widgets/prepaid_notice.h"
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
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

const QString kTag = QStringLiteral("Profile");
constexpr int kMaxContentWidth = 1100;
constexpr int kCadenceSwitchWidth = 480;
constexpr int kHeroOneRowWidth = 480;

NumberNeedsSlotCheck& numberNeedsSlot() {
    static NumberNeedsSlotCheck check;
    return check;
}

QString cadenceName(bool yearly) {
    return yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
}

bool watchesOptions(const SubscriptionsData& data) {
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    return data.planChangeApi >= 2 && bundle && !bundle->planId.isEmpty() &&
           bundle->planId.toLower() != QLatin1String("free");
}

// A rounded, outlined box: an icon at the start and the content beside it.
class BannerBox : public QWidget {
public:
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
        const AppColors& c = AppColors::of(this);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

bool readFailed(const std::optional<AsyncValue<ChangeOptions>>& value) {
    return value && value->hasError() && !value->reloading && !value->value;
}

} // namespace

void setNumberNeedsSlotCheck(NumberNeedsSlotCheck check) {
    numberNeedsSlot() = std::move(check);
}

QCoro::Task<bool> numberStillNeedsSlot(QWidget* page, QString purchaseId, QString generation) {
    const NumberNeedsSlotCheck check = numberNeedsSlot();
    if (!check) {
        co_return true;
    }
    auto asking = check(page, std::move(purchaseId), std::move(generation));
    co_return co_await asking;
}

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

PlanTab::~PlanTab() {
    delete pull_.data();
}

void PlanTab::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    attachPullToRefresh();
}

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

bool PlanTab::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && pull_ && watched == scroll_->viewport() && event->type() == QEvent::Wheel &&
        scroll_->verticalScrollBar()->value() == scroll_->verticalScrollBar()->minimum() &&
        pull_->pull(static_cast<QWheelEvent*>(event))) {
        return true;
    }
    return ScreenBase::eventFilter(watched, event);
}

void PlanTab::build() {
    watching_ = true;
    compact_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
                   const bool compact = next == WindowSizeClass::compact;
                   if (compact != compact_) {
                       compact_ = compact;
                       render();
                   }
               }) == WindowSizeClass::compact;
    watch(subscriptionsProvider, [this](const AsyncValue<SubscriptionsData>& value) {
        subscriptions_ = value;
        if (value.hasError() && !value.value && !subscriptionsLogged_) {
            subscriptionsLogged_ = true;
            devError(QStringLiteral("Could not load subscriptions"), kTag);
        }
        watchOptions();
        watchIntroPrices();
        render();
    });
    watch(bundlesProvider, [this](const AsyncValue<std::vector<Bundle>>& value) {
        bundles_ = value;
        if (value.hasError() && !value.value && !catalogueLogged_) {
            catalogueLogged_ = true;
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
    watch(plansProvider, [this](const AsyncValue<Json>&) { render(); });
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

std::optional<StripeIntroPrice> PlanTab::introFor(const Bundle& plan) const {
    const BillingCadence cadence = yearlyView() ? BillingCadence::yearly : BillingCadence::monthly;
    for (const StripeIntroPrice& price : introPrices_) {
        if (price.targetCadence == cadence && price.targetPlanId.toLower() == plan.id.toLower()) {
            return price;
        }
    }
    return std::nullopt;
}

void PlanTab::openPhoneRentalSheet(std::optional<PhoneRentalRecovery> recovery) {
    PhoneRentalSheetHooks hooks;
    QPointer<PlanTab> self(this);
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
    hooks.slotCheckRunning = [self] {
        ProviderContainer* c = self ? self->container() : nullptr;
        return c && c->read(restoringPurchaseIdProvider).has_value();
    };
    showPhoneRentalSheet(this, std::move(recovery), std::move(hooks));
}

void PlanTab::openPhoneRentalRestore(QWidget* context, const PhoneRentalRecovery& recovery) {
    QWidget* page = context;
    while (page && !qobject_cast<ScreenBase*>(page)) {
        page = page->parentWidget();
    }
    if (!page) {
        return;
    }
    const QString name = QStringLiteral("billing.plan_actions");
    auto* actions = page->findChild<PlanTab*>(name, Qt::FindDirectChildrenOnly);
    if (!actions) {
        actions = new PlanTab(true);
        actions->setObjectName(name);
        actions->hide();
        actions->setParent(page);
        actions->ensureBuilt();
    }
    actions->openPhoneRentalSheet(recovery);
}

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
        std::erase_if(plans, [lines](const Bundle& b) { return b.didLineLimit <= lines; });
    }
    return plans;
}

void PlanTab::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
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

void PlanTab::render() {
    // Cached values arrive while build() subscribes: those draw too.
    if (!watching_) {
        return;
    }
    if (campaign_) {
        campaign_->hide();
        campaign_->setParent(this);
    }
    if (shown_) {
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
        auto notice = [v](QWidget* card) {
            if (card) {
                v->addWidget(card);
                v->addSpacing(DesignTokens::kSpace12);
            }
        };
        notice(accountReviewNotice(data.accountReviewRequired, t, this));
        const auto bundle = data.entitled(QStringLiteral("bundle"));
        if (bundle) {
            const ProfileSubscription sub = *bundle;
            notice(changeInProgressNotice(
                sub.changeInProgress, platform, [this](QUrl url) { openChangeInvoice(url); },
                [this, sub] { resumeProviderSwitch(QStringLiteral("bundle"), sub); }, t, this));
            if (!plan_tab::stripeBannerShowsPendingChange(sub)) {
                notice(pendingChangeCard(
                    sub, platform, false, [this, sub] { undoPendingChange(QStringLiteral("bundle"), sub); },
                    busy_, t, this));
            }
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
}

QWidget* PlanTab::creditsHero() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const plan_tab::CreditsFigures f = plan_tab::CreditsFigures::of(*subscriptions_.value);
    ProviderContainer* c = container();
    const bool canPurchase = c && c->read(planChangePlatformProvider) == PlanChangePlatform::web;

    QWidget* body = column(DesignTokens::kSpace8);
    auto* figureRow = new QWidget;
    auto* fr = new QHBoxLayout(figureRow);
    fr->setContentsMargins(0, 0, 0, 0);
    fr->setSpacing(DesignTokens::kSpace8);
    QWidget* figures = column(DesignTokens::kSpace2);
    auto* figure =
        new ElidedLabel(formatCredits(this, f.available), text.headlineMedium, &AppColors::textPrimary);
    figure->setObjectName(QStringLiteral("billing.credits.available"));
    figures->layout()->addWidget(figure);
    if (!f.hasWallet) {
        const QString line = f.topUp < 1 ? t.profileCreditsRemaining(f.remaining, f.monthlyLimit)
                                         : t.profileCreditsRemainingWithTopUp(f.remaining, f.topUp);
        auto* second = wrapped(line, text.bodySmall, &AppColors::textSecondary);
        second->setObjectName(QStringLiteral("billing.credits.remaining"));
        figures->layout()->addWidget(second);
    }
    fr->addWidget(figures, 1);
    auto* rates = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("billing.credits.rates"),
                                       icon_glyphs::helpCircleOutline);
    rates->setToolTip(t.profileCreditUsageRatesTitle());
    rates->setAccessibleName(t.profileCreditUsageRatesTitle());
    connect(rates, &QPushButton::clicked, this, [this] { showCreditRatesSheet(this); });
    fr->addWidget(rates, 0, Qt::AlignVCenter);
    auto* buy = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.credits.buy"),
                                     icon_glyphs::plus);
    buy->setLabel(t.profileBuyCredits());
    buy->setEnabled(canPurchase);
    // Through the one-sheet guard: a "buy credits" link that arrives while this
    // sheet shows must not stack a second one.
    connect(buy, &QPushButton::clicked, this,
            [this] { detach(openCreditPurchase(), QStringLiteral("Credit purchase sheet")); });
    body->layout()->addWidget(figureRow);
    // Below 480 px the buy button takes a line of its own.
    if (width() >= kHeroOneRowWidth + 2 * DesignTokens::kSpace16) {
        fr->addWidget(buy, 0, Qt::AlignVCenter);
    } else {
        body->layout()->addWidget(buy);
    }
    if (!canPurchase) {
        body->layout()->addWidget(
            wrapped(t.profileMobileIAPUnsupported(), text.bodySmall, &AppColors::textSecondary));
    }
    auto* hero = new AppCard(body);
    hero->setObjectName(QStringLiteral("billing.credits"));
    return hero;
}

std::optional<PlanTileDecision> PlanTab::tileDecisionFor(const Bundle& plan) const {
    const SubscriptionsData& data = *subscriptions_.value;
    ProviderContainer* c = container();
    const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
    const bool yearly = yearlyView();
    const BillingCadence cadence = yearly ? BillingCadence::yearly : BillingCadence::monthly;
    const ChangeOptions* options = options_ && options_->value ? &*options_->value : nullptr;
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    const PlanTileCurrent current = PlanTileCurrent::of(options, bundle ? &*bundle : nullptr);
    const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
        data, bundles_.value.value_or(std::vector<Bundle>{}), QDateTime::currentDateTime());
    const QString id = plan.id.toLower();
    std::optional<PlanTileDecision> decision;
    if (options) {
        decision = PlanTiles::fromOptions(*options, cadence, current, id, platform);
    } else {
        const bool currentCard =
            id == account.currentPlanId &&
            (plan.monthlyPrice == 0 || (account.billingPeriod == QLatin1String("yearly")) == yearly);
        decision = PlanTiles::fallbackOverride(current, currentCard, id, platform);
    }
    if (bundle && bundle->overlappingPlans.size() >= 2) {
        const std::optional<OverlappingPlan> shown =
            bundle->highestCoveringPlan([](const OverlappingPlan&) { return true; });
        decision = PlanTiles::whileOverlapping(decision, cadence, bundle->overlappingPlans.front(), id,
                                               platform, shown);
    }
    return decision;
}

QWidget* PlanTab::plansSection() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    ProviderContainer* c = container();
    const SubscriptionsData& data = *subscriptions_.value;
    QWidget* section = column(DesignTokens::kSpace12);
    auto* v = static_cast<QVBoxLayout*>(section->layout());
    v->addWidget(new AppSectionHeader(t.profilePlanChooseBundle()));
    if (bundles_.hasError() && !bundles_.value) {
        v->addWidget(new RecoveryErrorView(bundles_.error, [c] {
            if (c) {
                c->invalidate(bundlesProvider);
            }
        }));
        return section;
    }
    if (readFailed(options_)) {
        v->addWidget(new RecoveryErrorView(
            options_->error,
            [c] {
                if (c) {
                    c->invalidate(changeOptionsProvider(QStringLiteral("bundle")));
                }
            },
            std::nullopt, t.planChangeOptionsLoadFailed()));
    }
    const std::vector<Bundle> plans = offeredPlans();
    const bool optionsLoading = options_ && !options_->value && !options_->hasError();
    if ((!bundles_.value && bundles_.isLoading()) || (!plans.empty() && optionsLoading)) {
        QWidget* ghost = column(DesignTokens::kSpace12);
        auto* sv = static_cast<QVBoxLayout*>(ghost->layout());
        auto* skeleton = new ShimmerLoading(ghost);
        sv->addWidget(new SkeletonLine(kCadenceSwitchWidth, 36, 18));
        sv->addWidget(new AppCard(new SkeletonLine(std::nullopt, 120)));
        v->addWidget(skeleton);
        return section;
    }
    if (plans.empty()) {
        return section;
    }
    const PlanChangeRestriction restriction = PlanChangePolicy::restrictionFor(data);
    const ChangeOptions* options = options_ && options_->value ? &*options_->value : nullptr;
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    const PlanTileCurrent current = PlanTileCurrent::of(options, bundle ? &*bundle : nullptr);
    const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
    const bool yearlyOffered =
        options ? (PlanTiles::yearlyOffered(*options, current, platform) || !data.hasEntitledPaidPlan())
                : restriction == PlanChangeRestriction::none;
    const qint64 saving = plan_tab::largestYearlySaving(plans);
    const QString yearlyLabel =
        saving > 0 && yearlyOffered ? t.profileBillingYearlyWithSavings(saving) : t.profileBillingYearly();
    auto* cadence =
        new AppCapsuleTabs({{t.profileBillingMonthly(), QStringLiteral("billing.cadence.monthly")},
                            {yearlyLabel, QStringLiteral("billing.cadence.yearly")}},
                           yearlyView() ? 1 : 0, [this](int index) {
                               yearly_ = index == 1;
                               // The switch is rebuilt with the tab; redraw once the click is done.
                               QMetaObject::invokeMethod(
                                   this, [this] { render(); }, Qt::QueuedConnection);
                           });
    cadence->setObjectName(QStringLiteral("billing.cadence"));
    cadence->setMaximumWidth(kCadenceSwitchWidth);
    v->addWidget(cadence);
    if (std::any_of(plans.begin(), plans.end(),
                    [this](const Bundle& p) { return introFor(p).has_value(); })) {
        auto* tax = wrapped(t.stripeFirstTaxNote(), text.bodySmall, &AppColors::textSecondary);
        tax->setObjectName(QStringLiteral("billing.intro.tax_note"));
        v->addWidget(tax);
    }
    v->addWidget(
        wrapped(t.planRenewalNotice(cadenceName(yearlyView())), text.bodySmall, &AppColors::textSecondary));

    auto rentalCard = [this, c, v] {
        if (c) {
            QPointer<PlanTab> self(this);
            v->addWidget(new PhoneRentalOfferGate(phoneRentalCard(this,
                                                                  [self] {
                                                                      if (self) {
                                                                          self->openPhoneRentalSheet();
                                                                      }
                                                                  }),
                                                  phoneRentalRefused(this), *c));
        }
    };
    if (compact_) {
        for (const Bundle& plan : plans) {
            v->addWidget(planCard(plan, tileDecisionFor(plan), false));
        }
        rentalCard();
        return section;
    }
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("billing.plan_grid"));
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(plan_tab::kCardGap);
    const auto rows = plan_tab::bundleGridRows(static_cast<int>(plans.size()), std::max(width(), 1));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int col = 0; col < static_cast<int>(rows[r].size()); ++col) {
            const int index = rows[r][col];
            g->setColumnStretch(col, 1);
            if (index >= 0) {
                g->addWidget(planCard(plans[index], tileDecisionFor(plans[index]), true), r, col);
            }
        }
    }
    v->addWidget(grid);
    rentalCard();
    return section;
}

QWidget* PlanTab::planCard(const Bundle& plan, const std::optional<PlanTileDecision>& decision, bool inGrid) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const SubscriptionsData& data = *subscriptions_.value;
    const bool yearly = yearlyView();
    const QString cadence = cadenceName(yearly);
    const QString id = plan.id.toLower();
    const QString tag = localeTagOf(this);
    const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
        data, bundles_.value.value_or(std::vector<Bundle>{}), QDateTime::currentDateTime());
    const std::optional<StripeIntroPrice> intro = introFor(plan);
    const plan_tab::CardButton button =
        decision ? plan_tab::tileButton(*decision, t)
                 : plan_tab::catalogueButton(plan, account, yearly, intro.has_value(), t);

    QWidget* body = column(0);
    auto* v = static_cast<QVBoxLayout*>(body->layout());
    auto* header = new QWidget;
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(0, 0, 0, 0);
    QWidget* nameColumn = column(DesignTokens::kSpace4);
    auto* name =
        new ElidedLabel(plan_tab::localizedBundleName(plan, t), text.titleLarge, &AppColors::textPrimary);
    name->setObjectName(BillingIds::planCard(id, cadence));
    name->setHeading(true);
    // A long name goes on to a second line beside the price, never shortened.
    name->setMaxLines(0);
    nameColumn->layout()->addWidget(name);
    if (button.scheduled) {
        nameColumn->layout()->addWidget(
            new AppStatusBadge({.label = t.billingScheduledChange(), .neutral = true}));
    }
    hh->addWidget(nameColumn, 1, Qt::AlignTop);
    if (plan.monthlyPrice != 0) {
        QWidget* priceColumn = column(DesignTokens::kSpace2);
        const double amount = yearly ? plan.yearlyPrice : plan.monthlyPrice;
        if (amount > 0) {
            auto* price =
                new ElidedLabel(plan_tab::formatUsd(amount, tag), text.titleLarge, &AppColors::textPrimary);
            price->setObjectName(BillingIds::planPrice(id, cadence));
            price->setAlignment(Qt::AlignTrailing);
            priceColumn->layout()->addWidget(price);
        }
        auto* period = new ElidedLabel(yearly ? t.profilePlanYearly() : t.profilePlanMonthly(),
                                       text.bodySmall, &AppColors::textSecondary);
        period->setAlignment(Qt::AlignTrailing);
        priceColumn->layout()->addWidget(period);
        if (yearly && plan.yearlyDiscountPercent > 0) {
            auto* discount = new ElidedLabel(t.profileScreenBundleYearlyDiscount(plan.yearlyDiscountPercent),
                                             text.labelSmall, &AppColors::success);
            discount->setAlignment(Qt::AlignTrailing);
            priceColumn->layout()->addWidget(discount);
        }
        hh->addWidget(priceColumn, 0, Qt::AlignTop);
    }
    if (intro) {
        delete header;
        header = introductoryPlanHeader(plan_tab::localizedBundleName(plan, t), *intro, tag, t, this);
    }
    v->addWidget(header);
    v->addSpacing(DesignTokens::kSpace12);
    v->addWidget(new AppCardDivider(0));
    v->addSpacing(DesignTokens::kSpace12);
    QWidget* features = column(DesignTokens::kSpace8);
    for (const QString& line : plan_tab::planFeatures(plan, yearly, data.billingWallet.has_value(), t)) {
        features->layout()->addWidget(
            new FeatureListItem(icon_glyphs::check, line, [](const AppColors& c) { return c.success; }));
    }
    v->addWidget(features);
    if (inGrid) {
        v->addStretch(1);
    }
    v->addSpacing(DesignTokens::kSpace16);
    const QString buttonId = BillingIds::planButton(id, cadence, button.action);
    if (button.plainText) {
        auto* label = new ElidedLabel(button.label, text.bodyMedium, &AppColors::textSecondary);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(buttonId);
        v->addWidget(label);
    } else {
        auto* press = new AuthActionButton(
            button.filled ? AuthActionButton::Kind::filled : AuthActionButton::Kind::outlined, buttonId);
        press->setLabel(button.label);
        press->setEnabled(button.enabled);
        const Bundle chosen = plan;
        if (decision) {
            const PlanTileDecision d = *decision;
            connect(press, &QPushButton::clicked, this,
                    [this, id, d] { onPlanTileTap(QStringLiteral("bundle"), id, d); });
        } else {
            connect(press, &QPushButton::clicked, this,
                    [this, chosen, intro] { selectBundle(chosen, intro); });
        }
        v->addWidget(press);
    }
    if (button.note) {
        v->addSpacing(DesignTokens::kSpace4);
        auto* note = wrapped(*button.note, text.bodySmall, &AppColors::textSecondary);
        note->setAlignment(Qt::AlignHCenter);
        if (button.reason) {
            note->setObjectName(BillingIds::planReason(id, cadence, *button.reason));
        }
        v->addWidget(note);
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("billing.plan.") + BillingIds::part(id));
    return card;
}

QCoro::Task<bool> PlanTab::restoreNeedsSlot() {
    const std::optional<Restore> restore = restoreTarget();
    if (!restore) {
        co_return true;
    }
    auto asking = numberStillNeedsSlot(this, restore->purchaseId, restore->generation);
    co_return co_await asking;
}

void PlanTab::selectBundle(Bundle plan, std::optional<StripeIntroPrice> intro) {
    ProviderContainer* c = container();
    if (!c || !subscriptions_.value) {
        return;
    }
    const bool yearly = yearlyView();
    tasks().start([this, c, plan, yearly, intro](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto checking = restoreNeedsSlot();
        if (!co_await checking || !guard) {
            co_return;
        }
        const SubscriptionsData data = *subscriptions_.value;
        const auto bundle = data.entitled(QStringLiteral("bundle"));
        if (plan.monthlyPrice != 0 && bundle && !bundle->manageable) {
            AppNotificationOverlay::show(this, t.billingMobileManageElsewhere(), {.isError = true});
            co_return;
        }
        if (bundle) {
            const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
                data, bundles_.value.value_or(std::vector<Bundle>{}), QDateTime::currentDateTime());
            if (!PlanChangePolicy::allows(account.restriction, bundle->billingPeriod, account.rank, plan,
                                          cadenceName(yearly))) {
                AppNotificationOverlay::show(this, t.prepaidPlanNotAvailable(), {.isError = true});
                co_return;
            }
        }
        const bool stripe = bundle && bundle->platform == QLatin1String("stripe");
        if (plan.monthlyPrice == 0 && bundle && !stripe) {
            co_return;
        }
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
            if (!co_await asking || !guard) {
                co_return;
            }
        }
        BlockingProgress progress(this);
        std::exception_ptr failure;
        std::optional<Json> answer;
        if (intro) {
            try {
                const std::optional<PlanChangePlatform> surface = c->read(stripeSwitchSurfaceProvider);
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
                if (!userId_.isEmpty()) {
                    c->invalidate(stripeFirstPricesProvider(userId_));
                }
                showPlanOutcome(this,
                                checkoutRefusalMessage(failure, t)
                                    .value_or(OutcomeMessage{t.stripeSwitchFailed(), OutcomeTone::error}));
                if (isCheckoutAlreadyPaid(failure)) {
                    refreshPlanData();
                }
            }
            co_return;
        }
        try {
            std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
            const QString back = stripeReturnUrl(QStringLiteral("/profile?tab=1"));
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
    tasks().start([this, c, group, planId, decision](TaskScope::Guard guard) -> QCoro::Task<void> {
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
            if (amount > 0) {
                listPrice = plan_tab::formatUsd(amount, localeTagOf(this));
            }
        }
        PlanChangeSheetArgs args;
        args.group = group;
        args.decision = decision;
        args.planName = planDisplayName(t, planId);
        args.currentPlanName = planDisplayName(t, sub ? std::optional<QString>(sub->planId) : std::nullopt);
        const ChangeCurrent* current = options && options->current ? &*options->current : nullptr;
        args.currentPlanId = current && current->planId
                                 ? current->planId
                                 : (sub ? std::optional<QString>(sub->planId) : std::nullopt);
        args.currentCadence =
            current && current->cadence
                ? current->cadence
                : (sub ? fromWire<BillingCadence>(Json(sstr(sub->billingPeriod))) : std::nullopt);
        args.periodEnd = current && current->periodEnd
                             ? current->periodEnd
                             : (sub && sub->renewsAt ? sub->renewsAt : (sub ? sub->endsAt : std::nullopt));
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
        auto handling = handlePlanChangeResult(group, std::move(result), args.planName, cadence, listPrice);
        co_await handling;
    });
}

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
        refreshPlanData();
    }
}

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

ProviderContainer* PlanTab::beginPlanAction() {
    ProviderContainer* c = container();
    if (!c || busy_) {
        return nullptr;
    }
    busy_ = true;
    render();
    return c;
}

void PlanTab::undoPendingChange(QString group, ProfileSubscription subscription, bool forRestore) {
    ProviderContainer* c = container();
    if (!c || busy_ || !pendingChangeUndoable(subscription, c->read(planChangePlatformProvider))) {
        return;
    }
    beginPlanAction();
    tasks().start([this, c, group, subscription, forRestore](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        PlanChangeRunner runner(*c, t, localeTagOf(this));
        const QString name = planDisplayName(t, subscription.planId);
        const bool cancellation =
            isPendingCancellation(subscription) ||
            (forRestore && (subscription.isCancelled() || subscription.autoRenewing == false));
        auto undoing = runner.undo(group, name, cancellation);
        PlanChangeFlowResult result = co_await undoing;
        if (!guard) {
            co_return;
        }
        busy_ = false;
        render();
        auto handling = handlePlanChangeResult(group, std::move(result), name, std::nullopt, std::nullopt);
        co_await handling;
    });
}

QWidget* PlanTab::stripeBanner(const std::optional<ProfileSubscription>& bundle) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const plan_tab::StripeBanner state = plan_tab::stripeBannerOf(bundle ? &*bundle : nullptr);
    if (state == plan_tab::StripeBanner::none) {
        return nullptr;
    }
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
    action->setEnabled(!bannerBusy_);
    const bool resume = state == plan_tab::StripeBanner::cancelled;
    connect(action, &QPushButton::clicked, this, [this, resume] { runBannerAction(resume); });
    v->addWidget(action, 0, Qt::AlignLeading);
    auto* box = new BannerBox(state == plan_tab::StripeBanner::cancelled ? icon_glyphs::alertOutline
                                                                         : icon_glyphs::calendar,
                              content);
    box->setObjectName(QStringLiteral("billing.banner"));
    return box;
}

void PlanTab::runBannerAction(bool resume) {
    ProviderContainer* c = container();
    if (!c || bannerBusy_) {
        return;
    }
    bannerBusy_ = true;
    render();
    tasks().start([this, c, resume](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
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
            refreshPlanData();
        }
        bannerBusy_ = false;
        render();
    });
}

std::optional<OverlappingPlan>
PlanTab::shownOverlappingPlan(const std::optional<ProfileSubscription>& sub) const {
    if (!sub) {
        return std::nullopt;
    }
    return sub->highestCoveringPlan([](const OverlappingPlan&) { return true; });
}

void PlanTab::resumeProviderSwitch(QString group, ProfileSubscription subscription) {
    const std::optional<QString> attempt =
        subscription.changeInProgress ? subscription.changeInProgress->attemptId : std::nullopt;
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
        auto handling =
            handlePlanChangeResult(group, std::move(result), QString(), std::nullopt, std::nullopt);
        co_await handling;
    });
}

void PlanTab::cancelOverlappingPlan(QString group, OverlappingPlan plan) {
    if (!container() || busy_) {
        return;
    }
    tasks().start([this, group, plan](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        const std::optional<Instant> date = plan.renewsAt ? plan.renewsAt : plan.endsAt;
        auto asking =
            showAppConfirmDialog(this, t.billingCancelDialogTitle(),
                                 date ? t.overlapCancelBody(formatBillingDate(*date, localeTagOf(this)))
                                      : t.overlapCancelBodyNoDate(),
                                 t.billingCancelSubscription(), true, t.billingKeepSubscription());
        if (!co_await asking || !guard) {
            co_return;
        }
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
        render();
        refreshPlanData();
    });
}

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
    if (self) {
        creditSheetOpen_ = false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace velquin
