/*
 * Shows a failure as a sentence with a Retry button, alone, above kept data or in place of the
 * content. RecoveryErrorView keeps the exception and its texts in a form free of language, and
 * restyle() and reword() fill the labels from the theme and catalogue around it.
 * RecoverableContent holds at most one such view, builds a new one for each error and passes its
 * retry callback and title on to it.
 */
#include "core/widgets/recovery_views.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/error_sentence.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
// Changes the text colour alone; the rest of the label's palette is kept.
void paint(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

QPushButton* retryButton(QWidget* parent, const QString& objectName, const std::optional<QString>& label) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    button->setIcon(appIcon(icon_glyphs::refresh, &AppColors::tint));
    button->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    button->setCursor(Qt::PointingHandCursor);
    // A given label stays as it is, while the default word follows the catalogue's language.
    if (label) {
        button->setText(*label);
    } else {
        followCatalogueText(button, &AppLocalizations::commonRetry);
    }
    followTextScale(button, AppTheme::lightTheme().text.labelLarge);
    return button;
}

QString RecoveryText::in(const AppLocalizations& catalogue) const {
    // entry_ points to a member function of the catalogue, so one RecoveryText gives its words in
    // whichever language is passed in; without it the fixed text is returned.
    return entry_ ? (catalogue.*entry_)() : fixed_;
}

RecoveryErrorView::RecoveryErrorView(std::exception_ptr error, std::function<void()> retry,
                                     std::optional<RecoveryText> errorTitle,
                                     std::optional<RecoveryText> fallbackMessage, QMargins padding,
                                     QWidget* parent)
    : QWidget(parent), error_(std::move(error)), onRetry_(std::move(retry)), title_(std::move(errorTitle)),
      fallback_(std::move(fallbackMessage)) {
    setObjectName(QStringLiteral("recovery.error"));
    // The words at the top of the room given. The alignment is the item's,
    // not the layout's: a layout's own alignment caps the height at the
    // size hint, which wraps the words at another width than they get.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    frame->addWidget(body, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(padding);
    column->setSpacing(0);
    const AppTextTheme& type = AppTheme::lightTheme().text; // one scale for both brightnesses
    // The title label exists exactly when title_ has a value, so reword() can test the label alone
    // before using title_.
    if (title_) {
        titleLabel_ = new QLabel(this);
        titleLabel_->setWordWrap(true);
        followTextScale(titleLabel_, type.titleSmall);
        // Adding a label to the column makes it a child of body, whatever parent it was built
        // with.
        column->addWidget(titleLabel_);
        column->addSpacing(4);
    }
    messageLabel_ = new QLabel(this);
    messageLabel_->setWordWrap(true);
    followTextScale(messageLabel_, type.bodyMedium);
    column->addWidget(messageLabel_);
    column->addSpacing(8);
    retry_ = velquin::retryButton(this);
    column->addWidget(retry_, 0, Qt::AlignLeading);
    connect(retry_, &QPushButton::clicked, this, [this] {
        // An empty callback is allowed; the button then does nothing.
        if (onRetry_)
            onRetry_();
    });
    // Often built before it is placed: the colours and words are those of
    // the window it joins.
    followThemeScope(this, [this] { restyle(); });
    // Both handlers write to the labels, so they are registered after the labels are built.
    followLocalizationScope(this, [this] { reword(); });
}

QString RecoveryErrorView::message() const {
    return messageLabel_->text();
}

void RecoveryErrorView::restyle() {
    const AppColors& c = AppColors::of(this);
    if (titleLabel_)
        paint(titleLabel_, c.textPrimary);
    // Under a title the sentence steps back.
    paint(messageLabel_, titleLabel_ ? c.textSecondary : c.textPrimary);
}

void RecoveryErrorView::reword() {
    const AppLocalizations l10n = AppLocalizations::of(this);
    if (titleLabel_)
        titleLabel_->setText(title_->in(l10n));
    // Built from the stored exception each time, so a change of language rewords the whole
    // sentence, fallback included.
    messageLabel_->setText(publicErrorSentence(
        error_, l10n, fallback_ ? std::optional<QString>(fallback_->in(l10n)) : std::nullopt));
    // Reads the labels, so it comes after both texts are set. A title "Tasks" and a message "No
    // connection" are read as "Tasks. No connection".
    setAccessibleName(titleLabel_ ? titleLabel_->text() + QStringLiteral(". ") + message() : message());
}

// The alert goes out on each show, so a view hidden and shown again is announced again.
void RecoveryErrorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A live region: read out the moment it appears.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

RecoverableContent::RecoverableContent(QWidget* child, std::function<void()> retry,
                                       std::optional<RecoveryText> errorTitle, bool keepContent,
                                       QWidget* parent)
    : QWidget(parent), child_(child), retry_(std::move(retry)), title_(std::move(errorTitle)),
      keep_(keepContent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch gives the child the spare height; the error view is inserted without one.
    if (child_)
        column->addWidget(child_, 1);
}

void RecoverableContent::setError(std::exception_ptr error) {
    // Goes with afterRebuild() at the end and must enclose the whole swap: the old view is still
    // in place here, and the new one is already shown there.
    focus_.beforeRebuild();
    if (errorView_) {
        // Often called from the view's own Retry handler.
        retireWidget(errorView_);
        // Cleared at once, so that after a null error the visibility test below finds no view.
        errorView_ = nullptr;
    }
    if (error) {
        // retry_ and title_ are copied, not moved, because the next error needs them again.
        errorView_ = new RecoveryErrorView(std::move(error), retry_, title_, std::nullopt,
                                           QMargins(16, 16, 16, 16), this);
        // Index 0 puts it above the child. The cast holds because the constructor installs a
        // QVBoxLayout.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, errorView_);
        errorView_->show(); // now, not on the layout's next turn: it may take the keyboard
    }
    // Without an error the child shows; with one it shows only if keep_ is set, below the error
    // view.
    if (child_)
        child_->setVisible(!errorView_ || keep_);
    focus_.afterRebuild();
}

// Both widgets become children of the returned column and are deleted with it. error must not be
// null; data may be, and the column then holds the error alone.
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
