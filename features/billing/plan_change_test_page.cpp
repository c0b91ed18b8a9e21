#include "features/billing/plan_change_test_page.h"

#include "core/api/api_client.h"
#include "core/i18n/formats.h"
#include "core/router/route_table.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/plan_change_sheet.h"

#include <QVBoxLayout>

namespace velquin {

std::optional<PlanTileDecision> decisionForOption(const ChangeOption& option) {
    switch (option.effectiveAction()) {
    case ChangeAction::upgradeNow:
        return PlanTileDecision{PlanTileKind::upgradeNow, option, PreviewMode::now};
    case ChangeAction::schedule:
        return PlanTileDecision{PlanTileKind::switchAtRenewal, option, PreviewMode::atRenewal};
    case ChangeAction::switchProvider:
        return PlanTileDecision{PlanTileKind::switchNow, option, PreviewMode::now};
    case ChangeAction::cancel:
        return PlanTileDecision{PlanTileKind::cancel, option, PreviewMode::atRenewal};
    default:
        return std::nullopt;
    }
}

PlanChangeTestPage::PlanChangeTestPage(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("billing.plan_change_page"));
}

void PlanChangeTestPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                               DesignTokens::kSpace24);
    column->setSpacing(DesignTokens::kSpace12);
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
        std::optional<ChangeOptions> options;
        try {
            auto read = api->getChangeOptions(group, guard.token());
            options = co_await read;
        } catch (...) {
        }
        if (!guard) {
            co_return;
        }
        if (!options) {
            continue;
        }
        for (const ChangeOption& option : options->options) {
            const auto decision = decisionForOption(option);
            if (!decision) {
                continue;
            }
            const QString planId = option.target.planId.value_or(QString());
            const QString cadence =
                option.target.cadence ? wireName(*option.target.cadence) : QStringLiteral("monthly");
            auto* button =
                new AuthActionButton(AuthActionButton::Kind::outlined,
                                     BillingIds::planButton(planId, cadence, PlanCardAction::upgrade));
            button->setLabel(planDisplayName(catalogue, planId));
            connect(button, &QPushButton::clicked, this, [this, group, option] {
                tasks().start([this, group, option](TaskScope::Guard) { return open(group, option); });
            });
            options_->addWidget(button);
        }
    }
}

QCoro::Task<void> PlanChangeTestPage::open(QString group, ChangeOption option) {
    TaskScope::Guard guard = tasks().guard();
    const AppLocalizations catalogue = l10n();
    PlanChangeSheetArgs args;
    args.group = group;
    args.decision = *decisionForOption(option);
    args.planName = planDisplayName(catalogue, option.target.planId);
    args.currentPlanName = planDisplayName(catalogue, std::nullopt);
    args.targetNumberSlots = group == QLatin1String("phone_rental")
                                 ? phoneRentalCountOf(option.target.planId.value_or(QString()))
                                 : std::nullopt;
    auto shown = showPlanChangeSheet(this, std::move(args));
    const std::optional<PlanChangeFlowResult> result = co_await shown;
    if (!guard || !result) {
        co_return;
    }
    if (const auto* done = std::get_if<PlanChangeFinished>(&*result); done && done->message) {
        outcome_->setText(done->message->text);
    }
}

void registerPlanChangeTestPage() {
    bindRouteBuilder(QStringLiteral("/settings/plan-change"),
                     [](const RouteState&) -> QWidget* { return new PlanChangeTestPage(); });
}

} // namespace velquin
