/*
 * Builds three small text widgets around an ElidedLabel, each laid out without margins. Heading
 * and body show the text their caller passes in, so the caller has to set it again when the
 * language changes, while the "or" row follows the localization scope by itself. Colours are
 * handed to the labels as pointers to AppColors members, not as fixed values.
 */
#include "features/auth/auth_text_blocks.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velquin {

namespace {

// A one-pixel line in the divider colour of the theme it is drawn in.
class DividerRule : public QWidget {
public:
    explicit DividerRule(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Looked up at every paint, so a repaint after a theme change already shows the new
        // colour.
        painter.fillRect(rect(), AppColors::of(this).border);
    }
};

// The constructor installs the column as the owner's layout, and a widget takes only one, so call
// this once per owner.
QVBoxLayout* bareColumn(QWidget* owner) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

AuthHeading::AuthHeading(const QString& text, bool centered, QWidget* parent) : QWidget(parent) {
    label_ = new ElidedLabel(text, AppTheme::lightTheme().text.headlineMedium, &AppColors::textPrimary, this);
    label_->setMaxLines(0);
    label_->setHeading(true);
    label_->setAlignment((centered ? Qt::AlignHCenter : Qt::AlignLeading) | Qt::AlignVCenter);
    bareColumn(this)->addWidget(label_);
}

void AuthHeading::setText(const QString& text) {
    label_->setText(text);
}

AuthBody::AuthBody(const QString& text, QWidget* parent) : QWidget(parent) {
    label_ = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textSecondary, this);
    label_->setMaxLines(0);
    bareColumn(this)->addWidget(label_);
}

void AuthBody::setText(const QString& text) {
    label_->setText(text);
}

AuthOrDivider::AuthOrDivider(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace16);
    label_ =
        new ElidedLabel(QString(), AppTheme::lightTheme().text.labelMedium, &AppColors::textTertiary, this);
    // At a fixed width the label keeps its size hint, and the two rules, both with stretch 1,
    // split what is left evenly.
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(new DividerRule(this), 1, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(new DividerRule(this), 1, Qt::AlignVCenter);
    followLocalizationScope(this, [this] { label_->setText(localizationsOrEnglish(this).commonOr()); });
}

} // namespace velquin
