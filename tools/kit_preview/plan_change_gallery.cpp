// The plan change sheets' bodies: the numbers to keep, and the provider
// switch at its first and last step.

#include "tools/kit_preview/gallery.h"

#include "core/i18n/formats.h"
#include "features/billing/number_keep_sheet.h"
#include "features/billing/provider_switch_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// The flag is the state of the precondition, not of the renewal: the kind is storeAutoRenewOff, so
// true means that renewal is already off. The list holds this one entry, so the flag alone tells
// the two switch sheets apart.
ChangePreconditionRequired storeRenewalOn(bool satisfied) {
    ChangePrecondition p;
    p.kind = PreconditionKind::storeAutoRenewOff;
    p.provider = BillingProvider::apple;
    p.satisfied = satisfied;
    return ChangePreconditionRequired{QStringLiteral("at1"), {p}};
}

void buildPlanChange(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* row = new QVBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    // One candidate has no label and one is not a North American number. There are three of them
    // against the 2 handed to the sheet.
    const std::vector<NumberKeepCandidate> numbers{
        {QStringLiteral("n1"), QStringLiteral("+14155550100"), QStringLiteral("Office")},
        {QStringLiteral("n2"), QStringLiteral("+14155550101"), QString()},
        {QStringLiteral("n3"), QStringLiteral("+442071838750"), QStringLiteral("London")},
    };
    row->addWidget(new NumberKeepSheet(numbers, 2, l10n));
    // The unmet precondition comes first, then the met one. The arguments are built anew in each
    // turn because the sheet takes them by move.
    for (const bool renewalOff : {false, true}) {
        ProviderSwitchArgs args;
        args.required = storeRenewalOn(renewalOff);
        args.cadence = BillingCadence::yearly;
        args.listPrice = QStringLiteral("$200.00");
        args.planName = QStringLiteral("Pro");
        row->addWidget(new ProviderSwitchSheet(std::move(args), l10n, localeTagOf(page)));
    }
}

} // namespace

// const gives it internal linkage, even outside the unnamed namespace.
const SectionRegistration planChange{QStringLiteral("plan_change"), buildPlanChange};

} // namespace velquin::kit_preview
