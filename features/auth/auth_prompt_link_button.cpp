#include "features/auth/auth_prompt_link_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace velquin {

AuthPromptLinkButton::AuthPromptLinkButton(const QString& identifier, QWidget* parent)
    : QPushButton(parent), label_(new QLabel(this)) {
    setProperty("variant", QStringLiteral("text"));
    setObjectName(identifier);
    setAutoDefault(false);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setTextFormat(Qt::RichText);
    label_->setAlignment(Qt::AlignCenter);
    followTextScale(label_, AppTheme::lightTheme().text.bodyMedium);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
    layout->addWidget(label_);
}

void AuthPromptLinkButton::setTexts(const QString& prompt, const QString& link) {
    prompt_ = prompt;
    link_ = link;
    setAccessibleName(prompt + link);
    refresh();
}

QSize AuthPromptLinkButton::sizeHint() const {
    const QSize text = label_->sizeHint();
    return QSize(text.width() + 2 * DesignTokens::kSpace16, std::max(text.height(), 48));
}

void AuthPromptLinkButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        refresh();
    }
}

void AuthPromptLinkButton::refresh() {
    const AppColors& colors = AppColors::of(this);
    const AppTextTheme& text = AppTheme::of(this) ? AppTheme::of(this)->text : AppTheme::lightTheme().text;
    label_->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3; font-weight:%4\">%5</span>")
            .arg(colors.textSecondary.name(), prompt_.toHtmlEscaped(), colors.accent.name())
            .arg(text.labelLarge.font().weight())
            .arg(link_.toHtmlEscaped()));
}

} // namespace velquin
