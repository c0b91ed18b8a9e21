/*
 * Lays out a prompt and a link as one line of text with two formats and paints it over the style's
 * own button shape. New texts and theme, font or direction changes go through relayout(), which
 * rebuilds the line and then asks for a new size and a repaint. The size hint reads the line built
 * last, so building has to come first.
 */
#include "features/auth/auth_prompt_link_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace velquin {

AuthPromptLinkButton::AuthPromptLinkButton(const QString& identifier, QWidget* parent) : QPushButton(parent) {
    setProperty("variant", QStringLiteral("text"));
    setObjectName(identifier);
    setAutoDefault(false);
    relayout();
}

void AuthPromptLinkButton::setTexts(const QString& prompt, const QString& link) {
    prompt_ = prompt;
    link_ = link;
    setAccessibleName(prompt + link);
    relayout();
}

// Requests neither a new size nor a repaint, so paintEvent can call it without scheduling another
// paint.
void AuthPromptLinkButton::buildLine() {
    const AppColors& colors = AppColors::of(this);
    // Falls back to the light theme's text styles when no theme is found for the button.
    const AppTextTheme& text = AppTheme::of(this) ? AppTheme::of(this)->text : AppTheme::lightTheme().text;
    layout_.clearLayout();
    layout_.setText(prompt_ + link_);
    layout_.setFont(text.bodyMedium.font());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    QTextCharFormat prompt;
    prompt.setForeground(isEnabled() ? colors.textSecondary : colors.textDisabled);
    QTextCharFormat link;
    link.setForeground(isEnabled() ? colors.accent : colors.textDisabled);
    link.setFontWeight(text.labelLarge.font().weight());
    // The ranges must meet exactly: for "No account? " and "Sign up" they are 12 characters from 0
    // and 7 from 12.
    layout_.setFormats(
        {QTextLayout::FormatRange{0, static_cast<int>(prompt_.size()), prompt},
         QTextLayout::FormatRange{static_cast<int>(prompt_.size()), static_cast<int>(link_.size()), link}});
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
        // One line exactly as wide as its text, whichever edge it reads from.
        line.setLineWidth(1e6);
        // The natural width is known only after a width has been set, so the oversized one above
        // serves to measure the text.
        line.setLineWidth(line.naturalTextWidth());
    }
    layout_.endLayout();
}

void AuthPromptLinkButton::relayout() {
    buildLine();
    updateGeometry();
    update();
}

QSize AuthPromptLinkButton::sizeHint() const {
    const QTextLine line = layout_.lineCount() > 0 ? layout_.lineAt(0) : QTextLine();
    const int width = line.isValid() ? static_cast<int>(std::ceil(line.naturalTextWidth())) : 0;
    const int height = line.isValid() ? static_cast<int>(std::ceil(line.height())) : 0;
    // The text width was rounded up so that no fraction is lost: 150.2 becomes 151 before the
    // padding on both sides. The height never falls below the tap target.
    return QSize(width + 2 * DesignTokens::kSpace16, std::max(height, DesignTokens::kMinTapTarget));
}

void AuthPromptLinkButton::paintEvent(QPaintEvent*) {
    // The button's own hover, press and focus shapes, then the two runs.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws just the shape; the words come from layout_.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    if (layout_.lineCount() == 0) {
        return;
    }
    // In the roles of the theme the button stands in now, which may have
    // reached it after its texts were set.
    buildLine();
    const QTextLine line = layout_.lineAt(0);
    layout_.draw(&painter,
                 QPointF((width() - line.naturalTextWidth()) / 2.0, (height() - line.height()) / 2.0));
}

// Enabling or disabling needs no case here: QWidget repaints on it, and paintEvent rebuilds the
// line in the matching colours.
void AuthPromptLinkButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        relayout();
        break;
    default:
        break;
    }
}

} // namespace velquin
