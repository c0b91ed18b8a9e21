/*
 * Turns the owner's parameters into a column of widgets and runs the one action they call for.
 * Parameters come in through the constructor or setParams, render works out the content from them
 * and compares it with the last layout, and makeBody lays out a new column only when something
 * differs or the rebuild is forced. The button and the folded sections are replaced with the
 * column, so a pointer taken from an accessor is good only until the next layout.
 */
#include "features/build/workflow_next_step.h"

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/build/workflow_step_parts.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

ElidedLabel* paragraph(const QString& text, const AppTextStyle& style, AppColorRole role, const char* name) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

WorkflowNextStep::WorkflowNextStep(WorkflowNextStepParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("workflow.nextStep"));
}

// Before build there is no layout to fill, so the parameters are only stored and the first render
// picks them up.
void WorkflowNextStep::setParams(WorkflowNextStepParams params) {
    params_ = std::move(params);
    if (isBuilt()) {
        render(false);
    }
}

void WorkflowNextStep::build() {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    // root_ has to exist by now, because render adds the body to it.
    render(true);
}

void WorkflowNextStep::retranslate() {
    if (root_) {
        // Forced, because makeBody also takes texts straight from l10n(), such as the section
        // titles and the country note, and comparing the content would not notice a change in
        // those.
        render(true);
    }
}

void WorkflowNextStep::render(bool force) {
    const WorkflowStepContent next =
        workflowStepContent(l10n(), params_.capability, params_.stage, params_.readiness, params_.failed);
    // inSheet is not part of the content, yet it decides the title, the frame and the order of the
    // parts, so it is compared separately. When setParams changes only busy from false to true,
    // both comparisons hold, the button is disabled and builds_ stays as it was.
    const bool same = rendered_ && next == content_ && shownInSheet_ == params_.inSheet;
    content_ = next;
    if (same && !force) {
        // Only the busy flag can differ; the callbacks are read when pressed.
        if (button_) {
            button_->setEnabled(!params_.busy);
        }
        return;
    }
    rendered_ = true;
    shownInSheet_ = params_.inSheet;
    ++builds_;
    if (body_) {
        // deleteLater leaves the old body in place until the event loop runs, so it is hidden
        // first to keep it from showing beside the new one. Deleting it at once would be wrong: a
        // press can reach this point through onReady and setParams while the old button is still
        // emitting clicked.
        body_->hide();
        body_->deleteLater();
    }
    body_ = makeBody();
    root_->addWidget(body_);
}

// Builds one of three arrangements: a ready step in the workspace is an unframed column led by the
// button, a step in a sheet is a column without title or frame, and any other step is a titled
// card. The result has no parent until render adds it to root_.
QWidget* WorkflowNextStep::makeBody() {
    const AppTextTheme& text = textThemeOf(this);
    const bool ready = params_.stage == WorkflowStage::ready;

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Cleared first, since the branch below may create no button and the old one is about to be
    // deleted. The section pointers are reset for the same reason.
    button_ = nullptr;
    if (!(ready && !params_.inSheet && params_.capability == VelquinCapability::meetingRecorder)) {
        button_ = new QPushButton(content_.actionLabel);
        button_->setObjectName(QStringLiteral("workflow.nextStep.action"));
        button_->setProperty("variant", QStringLiteral("filled"));
        // In a dialog an auto-default button would also be pressed by Enter from another field.
        button_->setAutoDefault(false);
        button_->setMinimumHeight(DesignTokens::kMinTapTarget);
        button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (ready) {
            button_->setIcon(appIcon(capabilityIcon(params_.capability), &AppColors::onTint));
            button_->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
        }
        button_->setEnabled(!params_.busy);
        connect(button_, &QPushButton::clicked, this, [this] { activate(); });
    }

    checklist_ = nullptr;
    if (!content_.checklist.empty()) {
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
        rowColumn->setSpacing(0);
        for (const WorkflowChecklistRow& row : content_.checklist) {
            rowColumn->addWidget(new WorkflowChecklistRowView(row.text, row.done));
        }
        checklist_ = new WorkflowExpandableSection(l10n().workflowSetup(), rows);
        checklist_->setObjectName(QStringLiteral("workflow.nextStep.checklist"));
    }

    countries_ = nullptr;
    if (ready && !params_.inSheet) {
        // The workspace's own actions follow; the card gives way to them.
        if (button_) {
            layout->addWidget(button_);
            if (content_.body) {
                layout->addSpacing(DesignTokens::kSpace8);
                layout->addWidget(paragraph(*content_.body, text.bodySmall, &AppColors::textSecondary,
                                            "workflow.nextStep.body"));
            }
        }
        if (checklist_) {
            // Without a button the checklist is the first thing in the column, so it gets no gap
            // above it.
            layout->addSpacing(button_ ? DesignTokens::kSpace8 : 0);
            layout->addWidget(checklist_);
        }
        return column;
    }

    if (!params_.inSheet) {
        auto* title = new ElidedLabel(content_.title, text.titleMedium, &AppColors::textPrimary);
        title->setObjectName(QStringLiteral("workflow.nextStep.title"));
        title->setMaxLines(0);
        title->setHeading(true);
        layout->addWidget(title);
        layout->addSpacing(DesignTokens::kSpace8);
    }
    if (content_.body) {
        layout->addWidget(
            paragraph(*content_.body, text.bodyMedium, &AppColors::textSecondary, "workflow.nextStep.body"));
    }
    if (content_.countries) {
        auto* names = new QWidget;
        auto* namesColumn = new QVBoxLayout(names);
        namesColumn->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8,
                                        DesignTokens::kSpace8);
        namesColumn->setSpacing(DesignTokens::kSpace8);
        namesColumn->addWidget(paragraph(*content_.countries, text.bodyMedium, &AppColors::textPrimary,
                                         "workflow.nextStep.countries"));
        namesColumn->addWidget(paragraph(l10n().workflowNumberCountryNote(), text.bodySmall,
                                         &AppColors::textSecondary, "workflow.nextStep.countryNote"));
        countries_ = new WorkflowExpandableSection(l10n().workflowNumberCountries(), names);
        countries_->setObjectName(QStringLiteral("workflow.nextStep.countriesSection"));
        layout->addSpacing(DesignTokens::kSpace8);
        layout->addWidget(countries_);
    }
    layout->addSpacing(DesignTokens::kSpace16 + DesignTokens::kSpace4);
    // button_ is set here: the one case that creates none is a ready step outside a sheet, and
    // that has returned above.
    layout->addWidget(button_);
    if (checklist_) {
        layout->addSpacing(DesignTokens::kSpace8);
        layout->addWidget(checklist_);
    }
    if (params_.inSheet) {
        return column;
    }
    AppCardParams card;
    card.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                            DesignTokens::kSpace16);
    card.radius = DesignTokens::kCardRadius;
    auto* framed = new AppCard(column, card);
    framed->setObjectName(QStringLiteral("workflow.nextStep.card"));
    return framed;
}

void WorkflowNextStep::activate() {
    // Checked here as well as on the button, because activate is public and can be called without
    // a click.
    if (params_.busy) {
        return;
    }
    switch (content_.action) {
    case WorkflowStepContent::Action::route:
        if (params_.onStep) {
            params_.onStep(content_.route);
            return;
        }
        if (ProviderContainer* c = container()) {
            // The step opens in a task that may still run after this widget is gone or has new
            // parameters. The QPointer turns null in the first case, and the copies of capability
            // and route keep the values of the press in the second.
            QPointer<WorkflowNextStep> self(this);
            const VelquinCapability capability = params_.capability;
            const QString route = content_.route;
            tasks().start([self, c, capability, route](TaskScope::Guard) -> QCoro::Task<void> {
                auto step = openWorkflowStep(self, c, capability, route);
                co_await std::move(step);
            });
        }
        return;
    case WorkflowStepContent::Action::ready:
        if (params_.onReady) {
            params_.onReady();
        }
        return;
    case WorkflowStepContent::Action::retry:
        if (ProviderContainer* c = container()) {
            // This only asks for a new read. The card changes when its owner passes the new result
            // to setParams.
            c->invalidate(workflowReadinessProvider);
        }
        return;
    }
}

} // namespace velquin
