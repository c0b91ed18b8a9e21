/*
 * Builds a page with one button for each plan and cadence that can start a change, and runs the
 * change when a button is pressed. build() lays out an empty button area above an outcome line and
 * starts load(), which reads the options of both groups and adds the buttons. A press runs open(),
 * which shows the plan change sheet, follows it with the provider switch sheet when the result
 * asks for one, and writes the final message to the outcome line. The work runs as tasks of the
 * page, and each wait is followed by a guard check before the page is touched again.
 */
#include "features/billing/plan_change_test_page.h"

#include "core/api/api_client.h"
#include "core/i18n/formats.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/plan_change_sheet.h"
#include "features/billing/plan_tiles.h"
#include "features/billing/provider_switch_sheet.h"

#include <QSet>
#include <QVBoxLayout>

namespace velquin {

PlanChangeTestPage::PlanChangeTestPage(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("billing.plan_change_page"));
}

void PlanChangeTestPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                               DesignTokens::kSpace24);
    column->setSpacing(DesignTokens::kSpace12);
    // The buttons get a layout of their own, because they arrive after the outcome label has been
    // added and must still appear above it.
    options_ = new QVBoxLayout();
    options_->setSpacing(DesignTokens::kSpace8);
    column->addLayout(options_);
    outcome_ = new RoleLabel(QString(), &AppTextTheme::bodyLarge, &AppColors::textPrimary);
    outcome_->setObjectName(QStringLiteral("billing.plan_change_page.outcome"));
    outcome_->setWordWrap(true);
    column->addWidget(outcome_);
    column->addStretch(1);
    tasks().start([this](TaskScope::Guard) { return load(); });
}

QCoro::Task<void> PlanChangeTestPage::load() {
    TaskScope::Guard guard = tasks().guard();
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    const std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    const AppLocalizations catalogue = l10n();
    for (const QString& group : {QStringLiteral("bundle"), QStringLiteral("phone_rental")}) {
        // A failed read leaves this empty: the group then gets no buttons and the loop goes on
        // with the next one.
        std::optional<ChangeOptions> options;
        try {
            auto read = api->getChangeOptions(group, guard.token());
            options = co_await read;
        } catch (...) {
        }
        // Tested before the options, on success and failure alike, because the page may have gone
        // during the wait and nothing of it may be used then.
        if (!guard) {
            co_return;
        }
        if (!options) {
            continue;
        }
        const PlanChangePlatform platform = c->read(planChangePlatformProvider);
        const AsyncValue<SubscriptionsData>& subscriptions = c->read(subscriptionsProvider);
        // Null while the subscriptions have no value.
        const ProfileSubscription* subscription =
            subscriptions.value ? subscriptions.value->subscription(group) : nullptr;
        const PlanTileCurrent current = PlanTileCurrent::of(&*options, subscription);
        QSet<QString> seen;
        for (const ChangeOption& option : options->options) {
            const QString planId = option.target.planId.value_or(QString());
            const BillingCadence cadence = option.target.cadence.value_or(BillingCadence::monthly);
            // A plan can be listed more than once, for example for two providers. Ids are compared
            // in lower case and a missing cadence counts as monthly, so "Pro" without a cadence
            // and "pro" monthly share one key and get one button.
            const QString key = planId.toLower() + QLatin1Char('/') + wireName(cadence);
            if (seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            // The decision weighs all options of the group, not just the one at hand, so skipping
            // later duplicates loses nothing.
            const PlanTileDecision decision =
                PlanTiles::fromOptions(*options, cadence, current, planId, platform);
            // This check also guarantees that the decision carries an option, which open()
            // dereferences without asking.
            if (!decision.startsChange()) {
                continue;
            }
            auto* button = new AuthActionButton(
                AuthActionButton::Kind::outlined,
                BillingIds::planButton(planId, wireName(cadence), PlanCardAction::upgrade));
            button->setLabel(planDisplayName(catalogue, planId));
            // Group and decision are captured by value, since the loop's variables are gone by the
            // time of a click.
            connect(button, &QPushButton::clicked, this, [this, group, decision] {
                tasks().start([this, group, decision](TaskScope::Guard) { return open(group, decision); });
            });
            options_->addWidget(button);
        }
    }
}

QCoro::Task<void> PlanChangeTestPage::open(QString group, PlanTileDecision decision) {
    TaskScope::Guard guard = tasks().guard();
    const AppLocalizations catalogue = l10n();
    // Requires a decision whose startsChange() was true; without an option this access would be
    // undefined.
    const ChangeOption option = *decision.option;
    PlanChangeSheetArgs args;
    args.group = group;
    args.decision = decision;
    args.planName = planDisplayName(catalogue, option.target.planId);
    args.currentPlanName = planDisplayName(catalogue, std::nullopt);
    // Only phone rental plans have their number count derived from the plan id; for the other
    // group the field stays empty.
    args.targetNumberSlots = group == QLatin1String("phone_rental")
                                 ? phoneRentalCountOf(option.target.planId.value_or(QString()))
                                 : std::nullopt;
    auto shown = showPlanChangeSheet(this, std::move(args));
    std::optional<PlanChangeFlowResult> result = co_await shown;
    // The guard comes first, as the page may be gone; an empty result means that the user closed
    // the sheet, and the old outcome text stays.
    if (!guard || !result) {
        co_return;
    }
    if (const auto* needs = std::get_if<PlanChangeNeedsSwitch>(&*result)) {
        ProviderSwitchArgs switching;
        switching.group = group;
        // needs points into result, so what it holds is taken over here, before the second sheet's
        // result replaces it.
        switching.required = needs->result;
        switching.cadence = option.target.cadence;
        switching.planName = planDisplayName(catalogue, option.target.planId);
        auto switchShown = showProviderSwitchSheet(this, std::move(switching));
        result = co_await switchShown;
        if (!guard || !result) {
            co_return;
        }
    }
    // Reached by both routes, with the result of the last sheet shown. A result of another kind,
    // or one without a message, leaves the text as it was.
    if (const auto* done = std::get_if<PlanChangeFinished>(&*result); done && done->message) {
        outcome_->setText(done->message->text);
    }
}

void registerPlanChangeTestPage() {
    bindRouteBuilder(QStringLiteral("/settings/plan-change"),
                     [](const RouteState&) -> QWidget* { return new PlanChangeTestPage(); });
}

} // namespace velquin
