/*
 * Lays out an optional icon and a label in a row on an interactive surface, both in the foreground
 * of the error colour; the label holds the text, and the accessible name repeats it.
 */
#include "core/widgets/destructive_text_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/role_label.h"

#include <QHBoxLayout>

namespace velquin {

DestructiveTextButton::DestructiveTextButton(const QString& text, std::optional<char16_t> icon,
                                             QWidget* parent)
    : InteractiveSurface(parent) {
    setShapeRadius(DesignTokens::kInkRadius);
    setMinimumHeight(DesignTokens::kMinTapTarget);
    // The size hint is the widest the button gets, so a wide layout does not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace12, 0, DesignTokens::kSpace12, 0);
    row->setSpacing(DesignTokens::kSpace8);
    // The destructive role is a fill; text in that colour takes its foreground.
    if (icon) {
        // The colour is worked out from the enabled state at each call. The glyph is a child of
        // the button, so the captured pointer stays valid for it.
        icon_ = new KitGlyph(
            *icon, DesignTokens::kIconMedium,
            [this](const AppColors& c) { return isEnabled() ? c.errorForeground : c.textDisabled; }, this);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    label_ = new RoleLabel(text, &AppTextTheme::labelLarge, &AppColors::errorForeground, this);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    setAccessibleName(text);
}

void DestructiveTextButton::setText(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
}

QString DestructiveTextButton::text() const {
    return label_->text();
}

} // namespace velquin
