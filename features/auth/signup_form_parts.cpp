#include "features/auth/signup_form_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/role_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>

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
    label_->setFont(text.bodyMedium.font());
    label_->setText(
        QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3; font-weight:%4\">%5</span>")
            .arg(colors.textSecondary.name(), prompt_.toHtmlEscaped(), colors.accent.name())
            .arg(text.labelLarge.font().weight())
            .arg(link_.toHtmlEscaped()));
}

QWidget* makeAuthOrRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(DesignTokens::kSpace12);
    auto rule = [row] {
        auto* r = new QFrame(row);
        r->setFrameShape(QFrame::NoFrame);
        r->setFixedHeight(DesignTokens::kHairline);
        r->setAutoFillBackground(true);
        r->setBackgroundRole(QPalette::Mid);
        return r;
    };
    line->addWidget(rule(), 1, Qt::AlignVCenter);
    auto* label = new RoleLabel(text, &AppTextTheme::bodySmall, &AppColors::textTertiary, row);
    label->setObjectName(QStringLiteral("auth.or"));
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addWidget(rule(), 1, Qt::AlignVCenter);
    return row;
}

QLabel* makeAuthHeading(const QString& text, bool centred, QWidget* parent) {
    auto* label = new RoleLabel(text, &AppTextTheme::headlineMedium, &AppColors::textPrimary, parent);
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeading);
    label->setAccessibleName(text);
    setAccessibleRole(label, QAccessible::Heading);
    return label;
}

QLabel* makeAuthBody(const QString& text, QWidget* parent) {
    auto* label = new RoleLabel(text, &AppTextTheme::bodyLarge, &AppColors::textSecondary, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading);
    return label;
}

void installEscapeBack(QWidget* screen, std::function<void()> back) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, screen, std::move(back));
}

AutofillField::Options oneTimeCodeOptions(const QString& label, const QString& identifier,
                                          std::function<void()> onSubmitted) {
    AutofillField::Options options;
    options.contentType = NativeTextContentType::oneTimeCode;
    options.label = label;
    options.prefixIcon = icon_glyphs::dialpad;
    options.onSubmitted = std::move(onSubmitted);
    options.textInputAction = TextInputAction::done;
    options.identifier = identifier;
    return options;
}

} // namespace velquin
