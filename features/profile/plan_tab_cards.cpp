// The plan tab's plans section and its plan cards.

#include "features/profile/plan_tab.h"
#include "features/profile/plan_tab_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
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
#include "features/billing/stripe_switch_campaign.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/introductory_plan_header.h"
#include "features/profile/phone_rental_sheet.h"
#include "features/profile/plan_tab_rules.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

using plan_tab_parts::cadenceName;
using plan_tab_parts::kCadenceSwitchWidth;

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

// True for a read that ended in an error with nothing to fall back on. An options read that was
// never started, one being retried, and one that failed but still holds an earlier value all give
// false, so the error view in plansSection does not replace figures that can still be shown.
bool readFailed(const std::optional<AsyncValue<ChangeOptions>>& value) {
    return value && value->hasError() && !value->reloading && !value->value;
}

} // namespace

// Works out what the button on one plan's card should offer, for the cadence on view. Loaded
// change options decide first. Without them the card falls back to comparing the plan with the
// account, and two or more overlapping plans then adjust either answer. An empty result is
// meaningful: planCard then takes its button from the catalogue rules instead. The subscriptions
// value must be loaded before this is called, as it is dereferenced unchecked.
std::optional<PlanTileDecision> PlanTab::tileDecisionFor(const Bundle& plan) const {
    const SubscriptionsData& data = *subscriptions_.value;
    ProviderContainer* c = container();
    // Without a container there is no provider to ask, so the web rules apply.
    const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
    const bool yearly = yearlyView();
    const BillingCadence cadence = yearly ? BillingCadence::yearly : BillingCadence::monthly;
    // Points into options_ rather than copying it, so it must not be kept past this call. It is
    // null while the options are loading or after they failed without a value.
    const ChangeOptions* options = options_ && options_->value ? &*options_->value : nullptr;
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    const PlanTileCurrent current = PlanTileCurrent::of(options, bundle ? &*bundle : nullptr);
    const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
        data, bundles_.value.value_or(std::vector<Bundle>{}), Clock::instance().now());
    // Ids are compared and handed on in lower case, so a catalogue id written with capitals still
    // meets its match in the account or the options.
    const QString id = plan.id.toLower();
    std::optional<PlanTileDecision> decision;
    if (options) {
        decision = PlanTiles::fromOptions(*options, cadence, current, id, platform);
    } else {
        // A priced plan is the current one only in the cadence it is billed in: a yearly
        // subscriber who looks at monthly prices gets true == false, so the monthly card of the
        // same plan does not count as current. A plan with a monthly price of 0 skips the cadence
        // test and is current in both views.
        const bool currentCard =
            id == account.currentPlanId &&
            (plan.monthlyPrice == 0 || (account.billingPeriod == QLatin1String("yearly")) == yearly);
        decision = PlanTiles::fallbackOverride(current, currentCard, id, platform);
    }
    // One overlapping plan changes nothing here; the adjustment starts at two. The size test also
    // guarantees that front() below has an element to return.
    if (bundle && bundle->overlappingPlans.size() >= 2) {
        // The predicate accepts every overlapping plan, so highestCoveringPlan chooses among them
        // all. shownOverlappingPlan makes its choice with the same predicate, and the two should
        // stay alike.
        const std::optional<OverlappingPlan> shown =
            bundle->highestCoveringPlan([](const OverlappingPlan&) { return true; });
        // Takes the decision made so far as input, so this step has to come after both branches
        // above.
        decision = PlanTiles::whileOverlapping(decision, cadence, bundle->overlappingPlans.front(), id,
                                               platform, shown);
    }
    return decision;
}

// Builds the section from the top down and returns early as soon as there is nothing more to draw.
// A failed catalogue ends it with a retry view, whereas failed change options only add a retry
// view and the cards still follow. Next come the loading skeleton, the empty catalogue, and
// finally the cadence switch, the notes and the cards. The result is a new widget without a
// parent, which the caller has to place. The subscriptions value must be loaded.
QWidget* PlanTab::plansSection() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    ProviderContainer* c = container();
    const SubscriptionsData& data = *subscriptions_.value;
    QWidget* section = column(DesignTokens::kSpace12);
    auto* v = static_cast<QVBoxLayout*>(section->layout());
    v->addWidget(new AppSectionHeader(t.profilePlanChooseBundle()));
    // A catalogue that failed to refresh but still has its earlier value passes this test, and its
    // plans stay on show.
    if (bundles_.hasError() && !bundles_.value) {
        // Retrying invalidates the provider. The callback holds the container and not the tab.
        v->addWidget(new RecoveryErrorView(bundles_.error, [c] {
            if (c) {
                c->invalidate(bundlesProvider);
            }
        }));
        return section;
    }
    // No return here: the catalogue is enough to draw cards, and tileDecisionFor uses its fallback
    // while the options are missing.
    if (readFailed(options_)) {
        v->addWidget(new RecoveryErrorView(
            options_->error,
            [c] {
                if (c) {
                    c->invalidate(changeOptionsProvider(QStringLiteral("bundle")));
                }
            },
            std::nullopt, &AppLocalizations::planChangeOptionsLoadFailed));
    }
    const std::vector<Bundle> plans = offeredPlans();
    // A missing options_ means no read is under way, so it does not count as loading and cannot
    // hold the section on its skeleton.
    const bool optionsLoading = options_ && !options_->value && !options_->hasError();
    // The catalogue counts as loading only until its first value, so a refresh keeps the cards in
    // place. Pending options hold the cards back too, since their buttons could change once the
    // options arrive, but only if there are plans to draw.
    if ((!bundles_.value && bundles_.isLoading()) || (!plans.empty() && optionsLoading)) {
        QWidget* ghost = column(DesignTokens::kSpace12);
        auto* sv = static_cast<QVBoxLayout*>(ghost->layout());
        auto* skeleton = new ShimmerLoading(ghost);
        sv->addWidget(new SkeletonLine(kCadenceSwitchWidth, 36, 18));
        sv->addWidget(new AppCard(new SkeletonLine(std::nullopt, 120)));
        v->addWidget(skeleton);
        return section;
    }
    // With no plans on offer the section ends after its header, with neither a cadence switch nor
    // the rental card.
    if (plans.empty()) {
        return section;
    }
    const PlanChangeRestriction restriction = PlanChangePolicy::restrictionFor(data);
    const ChangeOptions* options = options_ && options_->value ? &*options_->value : nullptr;
    const auto bundle = data.entitled(QStringLiteral("bundle"));
    const PlanTileCurrent current = PlanTileCurrent::of(options, bundle ? &*bundle : nullptr);
    const PlanChangePlatform platform = c ? c->read(planChangePlatformProvider) : PlanChangePlatform::web;
    // Decides only whether the yearly label may advertise a saving; the yearly side of the switch
    // is there regardless. With options loaded, yearly must be offered to this account, or the
    // account must have no entitled paid plan. Without them, the account must have no plan change
    // restriction.
    const bool yearlyOffered =
        options ? (PlanTiles::yearlyOffered(*options, current, platform) || !data.hasEntitledPaidPlan())
                : restriction == PlanChangeRestriction::none;
    // The label quotes one figure for the whole switch, the largest saving among the offered
    // plans. At 0 the plain yearly label is used, so a saving of nothing is not announced.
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
    // The tax note is shown once above the cards, however many of them carry an introductory
    // price.
    if (std::any_of(plans.begin(), plans.end(),
                    [this](const Bundle& p) { return introFor(p).has_value(); })) {
        auto* tax = wrapped(t.stripeFirstTaxNote(), text.bodySmall, &AppColors::textSecondary);
        tax->setObjectName(QStringLiteral("billing.intro.tax_note"));
        v->addWidget(tax);
    }
    v->addWidget(
        wrapped(t.planRenewalNotice(cadenceName(yearlyView())), text.bodySmall, &AppColors::textSecondary));

    // Shared by the compact list and the grid, which both call it after their plan cards so that
    // the rental card comes last. It adds nothing without a container, because the gate needs one
    // by reference.
    auto rentalCard = [this, c, v] {
        if (c) {
            // The card keeps this callback, so it holds a guarded pointer: if the tab is destroyed
            // first, a late press does nothing.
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
    // The compact layout stacks the cards in one column. They are built with inGrid false, as
    // there is no neighbour whose height they would have to match.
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
    // The arrangement follows from the tab's width at the moment of building, so a new width takes
    // effect when the section is built again. The lower bound of 1 keeps a zero width out of the
    // calculation.
    const auto rows = plan_tab::bundleGridRows(static_cast<int>(plans.size()), std::max(width(), 1));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int col = 0; col < static_cast<int>(rows[r].size()); ++col) {
            const int index = rows[r][col];
            g->setColumnStretch(col, 1);
            // A negative index marks an empty cell. Rows of {0, 1} and {2, -1} would put the third
            // plan in the second row and leave the place beside it open. The stretch is set before
            // this test, so the open column keeps its share of the width.
            if (index >= 0) {
                g->addWidget(planCard(plans[index], tileDecisionFor(plans[index]), true), r, col);
            }
        }
    }
    v->addWidget(grid);
    rentalCard();
    return section;
}

// Lays out one card: name and price, a badge for a scheduled change, the features, then the button
// or its plain text and a note. The tile decision governs both the button's look and its click
// handler. inGrid affects only the spare height above the button.
QWidget* PlanTab::planCard(const Bundle& plan, const std::optional<PlanTileDecision>& decision, bool inGrid) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const SubscriptionsData& data = *subscriptions_.value;
    const bool yearly = yearlyView();
    const QString cadence = cadenceName(yearly);
    const QString id = plan.id.toLower();
    const QString tag = localeTagOf(this);
    const plan_tab::PlanTabAccount account = plan_tab::PlanTabAccount::of(
        data, bundles_.value.value_or(std::vector<Bundle>{}), Clock::instance().now());
    const std::optional<StripeIntroPrice> intro = introFor(plan);
    // The same test on the decision picks the click handler further down. Keep the two in step, or
    // a button would show one offer and act on another.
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
    hh->addWidget(nameColumn, 1, Qt::AlignTop);
    // A plan with a monthly price of 0 gets no price column at all, in the yearly view as well.
    if (plan.monthlyPrice != 0) {
        QWidget* priceColumn = column(DesignTokens::kSpace2);
        const double amount = yearly ? plan.yearlyPrice : plan.monthlyPrice;
        // A priced plan whose amount for this cadence is 0 or less shows the period without a
        // figure, rather than a price of zero.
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
    // An introductory price needs a different header, so the one just built is discarded. The name
    // and price columns are its children and are deleted with it. This must happen before the
    // header joins the card's layout, and nothing after it may use the labels or the layout
    // created above.
    if (intro) {
        delete header;
        header = introductoryPlanHeader(plan_tab::localizedBundleName(plan, t), *intro, tag, t, this);
    }
    v->addWidget(header);
    // Under the name, across the card's width: beside a wide price in a card
    // of a four-card row the name's column is too narrow for it.
    if (button.scheduled) {
        v->addWidget(new AppStatusBadge({.label = t.billingScheduledChange(), .neutral = true}), 0,
                     Qt::AlignLeading);
    }
    v->addSpacing(DesignTokens::kSpace12);
    v->addWidget(new AppCardDivider(0));
    v->addSpacing(DesignTokens::kSpace12);
    QWidget* features = column(DesignTokens::kSpace8);
    for (const QString& line : plan_tab::planFeatures(plan, yearly, data.billingWallet.has_value(), t)) {
        features->layout()->addWidget(
            new FeatureListItem(icon_glyphs::check, line, [](const AppColors& c) { return c.success; }));
    }
    v->addWidget(features);
    // Cards in one grid row share a height. The stretch takes up the difference, so the buttons
    // line up at the bottom even when the feature lists differ in length.
    if (inGrid) {
        v->addStretch(1);
    }
    v->addSpacing(DesignTokens::kSpace16);
    // The action is part of the id, so the same plan's button has another object name once its
    // action changes.
    const QString buttonId = BillingIds::planButton(id, cadence, button.action);
    // When there is nothing to press, a label takes the button's place under the same object name,
    // and no handler is connected.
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
        // The handlers own copies, because the plan and decision passed in belong to the caller
        // and are gone by the time of a click.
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
    // A note can come without a reason. Only a note with a reason gets an object name, which then
    // includes that reason.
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
    // Read out when it holds the keyboard after its change, its button disabled.
    card->setAccessibleName(plan_tab::localizedBundleName(plan, t) + QStringLiteral(", ") + button.label);
    return card;
}

} // namespace velquin
