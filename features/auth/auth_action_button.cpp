#include "features/auth/auth_action_button.h"

#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/push_button_hint.h"

#include <QEvent>

#include <algorithm>

namespace velquin {

namespace {

QString variantName(AuthActionButton::Kind kind) {
    switch (kind) {
    case AuthActionButton::Kind::outlined:
        return QStringLiteral("outlined");
    case AuthActionButton::Kind::text:
        return QStringLiteral("text");
    case AuthActionButton::Kind::filled:
        break;
    }
    return QStringLiteral("filled");
}

} // namespace

AuthActionButton::AuthActionButton(Kind kind, const QString& identifier, std::optional<char16_t> glyph,
                                   QWidget* parent)
    : QPushButton(parent), glyph_(glyph) {
    setObjectName(identifier);
    setProperty("variant", variantName(kind));
    setAutoDefault(false);
    setMinimumHeight(SignInTokens::fieldHeight - DesignTokens::kSpace8);
    setIconSize(QSize(kIconSize, kIconSize));
    spinner_ = new AuthButtonSpinner(kind == Kind::text ? kTextSpinnerSize : kIconSize, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    apply();
}

void AuthActionButton::setLabel(const QString& label) {
    if (label_ != label) {
        label_ = label;
        updateGeometry();
    }
    apply();
}

void AuthActionButton::setGlyph(std::optional<char16_t> glyph) {
    if (glyph_ != glyph) {
        glyph_ = glyph;
        updateGeometry();
    }
    apply();
}

void AuthActionButton::setBusy(bool busy) {
    if (busy_ == busy) {
        return;
    }
    busy_ = busy;
    apply();
}

int AuthActionButton::textWidth(const QString& text) const {
    // Measured as the button measures its own text.
    return fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

QString AuthActionButton::fittedLabel() const {
    // Shortened with an ellipsis only when the button's own width cannot
    // hold the whole label (a long language at a large text scale); the
    // accessible name and the tool tip keep it whole.
    const int missing = sizeHint().width() - width();
    if (missing <= 0 || label_.isEmpty()) {
        return label_;
    }
    return fontMetrics().elidedText(label_, Qt::ElideRight, std::max(0, textWidth(label_) - missing));
}

QSize AuthActionButton::sizeHint() const {
    // It asks for the whole label, busy or not; the ellipsis is for a button
    // given less. The glyph's room counts while the spinner stands in for it.
    return pushButtonHintFor(this, label_, glyph_.has_value());
}

QSize AuthActionButton::minimumSizeHint() const {
    // A layout may give it less than the whole label: the label then shortens.
    QSize hint = sizeHint();
    hint.setWidth(std::min(hint.width(), minimumHeight() * 2));
    return hint;
}

void AuthActionButton::showLabel() {
    const QString shown = busy_ && !glyph_ ? QString() : fittedLabel();
    if (text() != shown) {
        setText(shown);
    }
    // The whole label as a tip while it is shortened; a tip the screen set
    // itself stays.
    const QString tip = shown != label_ && !shown.isEmpty() ? label_ : QString();
    if (toolTip() == ownTip_ || toolTip().isEmpty()) {
        setToolTip(tip);
        ownTip_ = tip;
    }
}

void AuthActionButton::apply() {
    setAccessibleName(label_);
    // With a glyph the spinner stands in for it and the label stays.
    showLabel();
    setIcon(glyph_ && !busy_ ? appIcon(*glyph_) : QIcon());
    spinner_->setVisible(busy_);
    placeSpinner();
}

void AuthActionButton::placeSpinner() {
    const QSize box = spinner_->sizeHint();
    if (!glyph_) {
        spinner_->move((width() - box.width()) / 2, (height() - box.height()) / 2);
        return;
    }
    // Where the glyph stood: just before the centred label.
    const int textWidth = fontMetrics().horizontalAdvance(label_);
    const int used = box.width() + DesignTokens::kSpace8 + textWidth;
    const int start = std::max(DesignTokens::kSpace8, (width() - used) / 2);
    const int x = layoutDirection() == Qt::RightToLeft ? width() - start - box.width() : start;
    spinner_->move(x, (height() - box.height()) / 2);
}

void AuthActionButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    showLabel();
    placeSpinner();
}

void AuthActionButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        showLabel();
        placeSpinner();
    } else if (event->type() == QEvent::PaletteChange && glyph_ && !busy_) {
        setIcon(appIcon(*glyph_));
    }
}

} // namespace velquin
