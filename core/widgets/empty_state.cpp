/*
 * Builds a top-aligned column of a title, an optional message and an optional row of buttons, all
 * in the constructor. A button needs both its label and its handler; when neither action is
 * complete, the row, the gap above it and the media watch are left out. When the row exists,
 * scaleButtons runs once at the end of its setup and again whenever the watch calls back.
 */
#include "core/widgets/empty_state.h"

#include "core/theme/app_icon.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/media_watch.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

EmptyState::EmptyState(EmptyStateParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(params_.padding);
    column->setSpacing(0);
    // The column takes the whole width: its texts wrap at the width they are measured at.
    column->setAlignment(Qt::AlignTop);
    const AppTextTheme& text = AppTheme::lightTheme().text;

    title_ = new ElidedLabel(params_.title, text.titleMedium, &AppColors::textPrimary, this);
    title_->setMaxLines(0);
    title_->setHeading(true);
    column->addWidget(title_);

    if (params_.message) {
        column->addSpacing(DesignTokens::kSpace4);
        message_ = new ElidedLabel(*params_.message, text.bodyMedium, &AppColors::textSecondary, this);
        message_->setMaxLines(0);
        column->addWidget(message_);
    }

    // Calling an empty std::function throws, so a label without a handler makes no button. The two
    // actions are judged apart: a primary label alone beside a complete secondary action gives a
    // row holding just the secondary button.
    const bool hasPrimary = params_.actionLabel && params_.onAction;
    const bool hasSecondary = params_.secondaryLabel && params_.onSecondary;
    if (hasPrimary || hasSecondary) {
        column->addSpacing(DesignTokens::kSpace16);
        actions_ = new QWidget(this);
        auto* flow = new FlowLayout(actions_, DesignTokens::kSpace8, DesignTokens::kSpace8);
        if (hasPrimary) {
            primary_ = new QPushButton(*params_.actionLabel, actions_);
            primary_->setProperty("variant", params_.outlinedAction ? QStringLiteral("outlined") : QString());
            if (params_.actionIcon) {
                primary_->setIcon(appIcon(*params_.actionIcon,
                                          params_.outlinedAction ? &AppColors::tint : &AppColors::onTint));
                primary_->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
            }
            // The lambda keeps its own copy of the handler and does not read params_ at click
            // time. With this as the context, the connection ends with the widget.
            const std::function<void()> action = params_.onAction;
            connect(primary_, &QPushButton::clicked, this, [action] { action(); });
            flow->addWidget(primary_);
        }
        if (hasSecondary) {
            secondary_ = new QPushButton(*params_.secondaryLabel, actions_);
            secondary_->setProperty("variant", QStringLiteral("text"));
            const std::function<void()> secondary = params_.onSecondary;
            connect(secondary_, &QPushButton::clicked, this, [secondary] { secondary(); });
            flow->addWidget(secondary_);
        }
        column->addWidget(actions_);
        // The buttons' text follows the window's text scale like the rest.
        media_ = new MediaWatch(this, [this] { scaleButtons(); });
        // Sets the first fonts. It reads media_ and both button pointers, so it has to follow
        // their assignment.
        scaleButtons();
    }
    column->addStretch();
}

void EmptyState::scaleButtons() {
    const QFont font = scaledFont(AppTheme::lightTheme().text.labelLarge, media_->media().textScale);
    for (QPushButton* button : {primary_.data(), secondary_.data()}) {
        // Null when that action was incomplete; QPointer also turns null if the button is deleted
        // elsewhere.
        if (button) {
            button->setFont(font);
        }
    }
}

} // namespace velquin
