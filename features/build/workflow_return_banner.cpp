/*
 * Shows the workflow remembered for the signed-in user as a tappable card beside a close button.
 * Each profile value goes to follow(), which holds one subscription to that user's memory, and
 * what the subscription delivers goes through present(), which sets the texts and the visibility.
 * Both buttons end by clearing the memory through its notifier; the cleared state comes back over
 * the same subscription and hides the banner, so neither button hides it itself.
 */
#include "features/build/workflow_return_banner.h"

#include "core/constants/icon_glyphs.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/build/workflow_setup_return.h"
#include "features/onboarding/first_run_rules.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace velquin {

WorkflowReturnBanner::WorkflowReturnBanner(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("workflow.returnBanner"));
    // Hidden until present() receives a capability, so an empty card does not appear while the
    // profile and the memory are still being read.
    setVisible(false);
}

void WorkflowReturnBanner::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                            DesignTokens::kSpace8);
    row->setSpacing(DesignTokens::kSpace8);
    auto* face = new QWidget;
    auto* faceRow = new QHBoxLayout(face);
    faceRow->setContentsMargins(0, 0, 0, 0);
    faceRow->setSpacing(DesignTokens::kSpace8);
    // This stretch and the one after the label share the spare width, which keeps arrow and label
    // centred in the card.
    faceRow->addStretch(1);
    arrow_ = new KitGlyph(icon_glyphs::arrowRight, DesignTokens::kIconMedium,
                          [](const AppColors& c) { return c.tint; });
    // Forward is the reading direction.
    arrow_->setMirroredGlyph(icon_glyphs::arrowLeft);
    faceRow->addWidget(arrow_, 0, Qt::AlignVCenter);
    label_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.labelLarge, &AppColors::textPrimary);
    label_->setMaxLines(2);
    faceRow->addWidget(label_, 0, Qt::AlignVCenter);
    faceRow->addStretch(1);
    AppCardParams params;
    params.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16,
                              DesignTokens::kSpace8);
    params.radius = DesignTokens::kInkRadius;
    params.color = [](const AppColors&) { return QColor(Qt::transparent); };
    params.outline = [](const AppColors& c) { return c.borderStrong; };
    params.onTap = [this] { continueSetup(); };
    continue_ = new AppCard(face, params, this);
    continue_->setObjectName(QStringLiteral("workflow.returnBanner.continue"));
    continue_->setMinimumHeight(DesignTokens::kMinTapTarget);
    continue_->setCursor(Qt::PointingHandCursor);
    continue_->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(continue_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("workflow.returnBanner.close"));
    close_->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
    close_->setIconSize(QSize(DesignTokens::kIconLarge, DesignTokens::kIconLarge));
    close_->setAutoRaise(true);
    close_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    connect(close_, &QToolButton::clicked, this, [this] { dismiss(); });
    row->addWidget(close_);
    // Runs only now because it writes to label_, continue_ and close_. Nothing is remembered yet,
    // so the label starts empty.
    applyTexts();

    watch(profileProvider, [this](const AsyncValue<BasicProfile>& profile) {
        // A profile without a value is followed as an empty user id, which hides the banner.
        follow(profile.value ? profile.value->userId : QString());
    });
}

void WorkflowReturnBanner::follow(const QString& userId) {
    // A repeated profile value for the same user keeps the open subscription. With the same id but
    // a closed one the method goes on, so a user who was first seen without a container can still
    // be followed later.
    if (userId == userId_ && (memory_.isOpen() || userId.isEmpty())) {
        return;
    }
    userId_ = userId;
    // Closed before a new one is opened, so changes to the previous user's memory no longer reach
    // present().
    memory_.close();
    ProviderContainer* c = container();
    if (userId.isEmpty() || !c) {
        present(std::nullopt);
        return;
    }
    memory_ = c->watch(workflowSetupReturnProvider(userId), this,
                       [this](const std::optional<VelquinCapability>& capability) { present(capability); });
}

void WorkflowReturnBanner::present(std::optional<VelquinCapability> capability) {
    // Stored first, because applyTexts() builds the label from it; the banner becomes visible
    // last, with its text already right.
    remembered_ = capability;
    applyTexts();
    setVisible(capability.has_value());
}

void WorkflowReturnBanner::applyTexts() {
    // The widgets do not exist until build() has made them, and a language change before that has
    // nothing to write to.
    if (!continue_) {
        return;
    }
    const AppLocalizations c = l10n();
    const QString label =
        remembered_ ? c.workflowContinueSetup(firstRunCapabilityName(c, *remembered_)) : QString();
    label_->setText(label);
    continue_->setAccessibleName(label);
    close_->setToolTip(c.commonClose());
    close_->setAccessibleName(c.commonClose());
}

void WorkflowReturnBanner::continueSetup() {
    ProviderContainer* c = container();
    if (!remembered_ || !c || userId_.isEmpty()) {
        return;
    }
    // A copy, so the steps below keep working on one capability even if one of them leads to
    // present() and changes remembered_.
    const VelquinCapability capability = *remembered_;
    // Readiness last: its own re-read then stands for the plan's too.
    c->invalidate(subscriptionsProvider);
    c->invalidate(registeredNumbersProvider);
    c->invalidate(workflowReadinessProvider);
    // Back to the page that opened the step when it asked for that (a
    // receptionist's editor), else the workspace.
    if (!returnToWorkflowSetupOpener(capability)) {
        // For calling this gives "/build/calling". The memory is cleared only after this choice,
        // since the capability decides where to go.
        AppRouter::instance().go(QStringLiteral("/build/") + velquin_capability::wireId(capability));
    }
    // Not awaited: the state clears at once, the removal follows.
    detach(workflowSetupReturnProvider(userId_).notifier(*c)->clear(),
           QStringLiteral("Workflow setup return"));
}

// Only forgets: no navigation and no new reads. It does not need a remembered capability, so
// calling it twice merely clears again.
void WorkflowReturnBanner::dismiss() {
    ProviderContainer* c = container();
    if (!c || userId_.isEmpty()) {
        return;
    }
    detach(workflowSetupReturnProvider(userId_).notifier(*c)->clear(),
           QStringLiteral("Workflow setup return"));
}

void WorkflowReturnBanner::retranslate() {
    // The sentence is built from the capability on each call, so a new language needs no other
    // state than remembered_.
    applyTexts();
}

} // namespace velquin
