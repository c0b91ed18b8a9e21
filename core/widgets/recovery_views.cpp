#include "core/widgets/recovery_views.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/error_sentence.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {
AppLocalizations catalogueFor(const QWidget* w) {
    try {
        return AppLocalizations::of(w);
    } catch (const std::logic_error&) {
        return lookupAppLocalizations(AppLocale{});
    }
}

void paint(QLabel* label, const AppTextStyle& style, const QColor& color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

RecoveryErrorView::RecoveryErrorView(std::exception_ptr error, std::function<void()> retry,
                                     std::optional<QString> errorTitle,
                                     std::optional<QString> fallbackMessage, QMargins padding,
                                     QWidget* parent)
    : QWidget(parent), error_(std::move(error)), onRetry_(std::move(retry)), title_(std::move(errorTitle)),
      fallback_(std::move(fallbackMessage)) {
    setObjectName(QStringLiteral("recovery.error"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    if (title_) {
        titleLabel_ = new QLabel(*title_, this);
        titleLabel_->setWordWrap(true);
        column->addWidget(titleLabel_);
        column->addSpacing(4);
    }
    messageLabel_ = new QLabel(this);
    messageLabel_->setWordWrap(true);
    column->addWidget(messageLabel_);
    column->addSpacing(8);
    retry_ = new QPushButton(this);
    retry_->setProperty("variant", QStringLiteral("text"));
    retry_->setIcon(appIcon(icon_glyphs::refresh, &AppColors::tint));
    retry_->setIconSize(QSize(20, 20));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setObjectName(QStringLiteral("recovery.retry"));
    column->addWidget(retry_, 0, Qt::AlignLeading);
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (onRetry_)
            onRetry_();
    });
    restyle();
    reword();
}

QString RecoveryErrorView::message() const {
    return messageLabel_->text();
}

void RecoveryErrorView::restyle() {
    const AppThemeData* theme = AppTheme::of(this);
    const AppThemeData& t = theme ? *theme : AppTheme::lightTheme();
    const AppColors& c = AppColors::of(this);
    if (titleLabel_)
        paint(titleLabel_, t.text.titleSmall, c.textPrimary);
    // Under a title the sentence steps back.
    paint(messageLabel_, t.text.bodyMedium, titleLabel_ ? c.textSecondary : c.textPrimary);
}

void RecoveryErrorView::reword() {
    const AppLocalizations l10n = catalogueFor(this);
    messageLabel_->setText(publicErrorSentence(error_, l10n, fallback_));
    retry_->setText(l10n.commonRetry());
    setAccessibleName(titleLabel_ ? titleLabel_->text() + QStringLiteral(". ") + message() : message());
}

void RecoveryErrorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A live region: read out the moment it appears.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void RecoveryErrorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
    else if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange)
        reword();
}

RecoverableContent::RecoverableContent(QWidget* child, std::function<void()> retry,
                                       std::optional<QString> errorTitle, bool keepContent, QWidget* parent)
    : QWidget(parent), child_(child), retry_(std::move(retry)), title_(std::move(errorTitle)),
      keep_(keepContent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child_)
        column->addWidget(child_, 1);
}

void RecoverableContent::setError(std::exception_ptr error) {
    if (errorView_) {
        delete errorView_;
        errorView_ = nullptr;
    }
    if (error) {
        errorView_ = new RecoveryErrorView(std::move(error), retry_, title_, std::nullopt,
                                           QMargins(16, 16, 16, 16), this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, errorView_);
    }
    if (child_)
        child_->setVisible(!errorView_ || keep_);
}

QWidget* recoveryOverKeptData(RecoveryErrorView* error, QWidget* data, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    error->setParent(column);
    layout->addWidget(error);
    if (data)
        layout->addWidget(data, 1);
    return column;
}

} // namespace velquin
