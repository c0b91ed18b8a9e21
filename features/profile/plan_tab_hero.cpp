// The plan tab's credits hero.

#include "features/profile/plan_tab.h"

#include "core/constants/icon_glyphs.h"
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
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_notices.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_sheet.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/provider_switch_sheet.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/credit_sheets.h"
#include "features/profile/introductory_plan_header.h"
#include "features/profile/plan_tab_rules.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

// Compared after twice kSpace16 has been added, so 480 is the width that must remain once that
// much is taken off the tab.
constexpr int kHeroOneRowWidth = 480;

} // namespace

// Builds the card with the credit balance, the button for the usage rates and the one for buying
// credits. The figures are computed afresh from the subscriptions on each call, so the value must
// be loaded first. The layout depends on the tab's width at the time of the call.
QWidget* PlanTab::creditsHero() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const plan_tab::CreditsFigures f = plan_tab::CreditsFigures::of(*subscriptions_.value);
    ProviderContainer* c = container();
    // Buying needs both a container and the web platform. A missing container therefore disables
    // it, unlike in tileDecisionFor, where it falls back to the web rules.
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
    // With a wallet the large figure stands alone. Otherwise a second line explains it: a top-up
    // of 0 gives the remaining credits against the monthly limit, while a top-up of 250 gives the
    // remaining credits and those 250.
    if (!f.hasWallet) {
        const QString line = f.topUp < 1 ? t.profileCreditsRemaining(f.remaining, f.monthlyLimit)
                                         : t.profileCreditsRemainingWithTopUp(f.remaining, f.topUp);
        auto* second = wrapped(line, text.bodySmall, &AppColors::textSecondary);
        second->setObjectName(QStringLiteral("billing.credits.remaining"));
        figures->layout()->addWidget(second);
    }
    // The figures take the spare width, which pushes the buttons to the end of the row.
    fr->addWidget(figures, 1);
    auto* rates = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("billing.credits.rates"),
                                       icon_glyphs::helpCircleOutline);
    // This button has an icon and no label, so the tooltip and the accessible name are what tell a
    // user its purpose.
    rates->setToolTip(t.profileCreditUsageRatesTitle());
    rates->setAccessibleName(t.profileCreditUsageRatesTitle());
    connect(rates, &QPushButton::clicked, this, [this] { showCreditRatesSheet(this); });
    fr->addWidget(rates, 0, Qt::AlignVCenter);
    auto* buy = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("billing.credits.buy"),
                                     icon_glyphs::plus);
    buy->setLabel(t.profileBuyCredits());
    // Where buying is not possible the button stays visible but disabled, and the note added below
    // the row gives the explanation.
    buy->setEnabled(canPurchase);
    // Through the one-sheet guard: a "buy credits" link that arrives while this
    // sheet shows must not stack a second one.
    connect(buy, &QPushButton::clicked, this,
            [this] { detach(openCreditPurchase(), QStringLiteral("Credit purchase sheet")); });
    // Added before the buy button is placed, so that in the narrow layout the button lands beneath
    // the figures. The button has no parent until one of the two branches below puts it in a
    // layout.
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

} // namespace velquin
