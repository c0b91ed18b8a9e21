/*
 * Turns one introductory price into a finished column of labels. The billing period selects the
 * wording of the badge and of both amounts, and together with the plan id it forms the object
 * names. Nothing is watched or kept, so a caller has to build a new header when the price or the
 * language changes.
 */
#include "features/profile/introductory_plan_header.h"

#include "core/i18n/billing_formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

QWidget* introductoryPlanHeader(const QString& planName, const StripeIntroPrice& price, const QString& tag,
                                const AppLocalizations& t, QWidget* context) {
    const AppTextTheme& text = billing_blocks::textTheme(context);
    // A cadence other than yearly is treated as monthly, in the texts as well as in the object
    // names.
    const bool yearly = price.targetCadence == BillingCadence::yearly;
    const QString cadence = yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
    const QString id = price.targetPlanId.toLower();
    // Words an amount in minor units, shown as US dollars, as a yearly or monthly rate. The offer
    // and the list price both pass through here, so they can't end up with different periods.
    auto rate = [&](qint64 minor) {
        const QString amount = formatMinorAmount(minor, QStringLiteral("USD"), tag);
        return yearly ? t.stripeFirstYearRate(amount) : t.stripeFirstMonthRate(amount);
    };
    QWidget* header = billing_blocks::column(DesignTokens::kSpace4);
    // The badge goes below the name when both do not fit one line: in a
    // narrow card neither is shortened.
    auto* top = new QWidget;
    auto* flow = new FlowLayout(top, DesignTokens::kSpace8, DesignTokens::kSpace4);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* name = new ElidedLabel(planName, text.titleLarge, &AppColors::textPrimary);
    name->setObjectName(BillingIds::planCard(id, cadence));
    name->setHeading(true);
    name->setMaxLines(0);
    flow->addWidget(name);
    flow->addWidget(
        new AppStatusBadge({.label = yearly ? t.stripeFirstYearSaving() : t.stripeFirstMonthSaving(),
                            .color = &AppColors::success}));
    header->layout()->addWidget(top);
    auto* offer = new ElidedLabel(rate(price.offerAmountMinor), text.headlineSmall, &AppColors::textPrimary);
    offer->setObjectName(BillingIds::planPrice(id, cadence));
    offer->setMaxLines(0);
    header->layout()->addWidget(offer);
    auto* then = new ElidedLabel(t.stripeFirstThenAmount(rate(price.listAmountMinor)), text.bodySmall,
                                 &AppColors::textSecondary);
    then->setMaxLines(0);
    then->setObjectName(QStringLiteral("billing.intro.then.") + BillingIds::part(id));
    header->layout()->addWidget(then);
    // No parent is set here, so the caller has to put the header into a layout or delete it.
    return header;
}

} // namespace velquin
