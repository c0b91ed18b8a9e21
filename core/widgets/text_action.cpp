/*
 * Shows a line of text that acts as a button or link: an elided label in a padded row on an
 * interactive surface, with the underline drawn by hand. The surface takes the input, while the
 * label supplies the text, font and colour that the underline and the size hint are worked out
 * from.
 */
#include "core/widgets/text_action.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velquin {

TextAction::TextAction(const AppTextStyle& style, AppColorRole color, int sidePadding, QAccessible::Role role,
                       QWidget* parent)
    : InteractiveSurface(parent), sidePadding_(sidePadding) {
    setShapeRadius(DesignTokens::kInkRadius);
    SurfaceSemantics semantics;
    semantics.role = role;
    setSemantics(semantics);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding_, 0, sidePadding_, 0);
    label_ = new ElidedLabel(QString(), style, color, this);
    // Just these two roles are exchanged; a label in another role keeps the colour it was built
    // with.
    if (color == &AppColors::tint || color == &AppColors::accent) {
        // The accent as text: the theme's accent-text colour, which reads on
        // the page and its surfaces where the accent itself is too light.
        label_->setColor([](const AppColors& c) { return c.accentText(); });
    }
    label_->setAlignment(Qt::AlignHCenter);
    // Presses on the text pass through to the surface; otherwise the label would be the one to
    // receive them.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label_);
}

// Without an accessible name the shown text is read out, so a later call that leaves it out also
// drops an earlier full name.
void TextAction::setText(const QString& shown, const QString& accessibleName) {
    label_->setText(shown);
    setAccessibleName(accessibleName.isEmpty() ? shown : accessibleName);
    // The size policy is fixed to the hint, which depends on the text: unless told, the layout
    // would keep the old width.
    updateGeometry();
}

QString TextAction::text() const {
    return label_->text();
}

void TextAction::setUnderline(bool underline) {
    underline_ = underline;
    update();
}

void TextAction::paintEvent(QPaintEvent* event) {
    InteractiveSurface::paintEvent(event);
    if (!underline_ || label_->text().isEmpty()) {
        return;
    }
    // The text style carries no decoration: the line is drawn under the shown text.
    const QFontMetricsF fm(scaledFont(label_->textStyle(), textScaleOf(this)));
    const QRectF box(label_->geometry());
    // An elided text is wider than its box, so the line stops at the box: a text of 140 in a box
    // of 100 gets a line of 100.
    const qreal width = std::min<qreal>(fm.horizontalAdvance(label_->text()), box.width());
    // Finds the baseline of text centred in the box. With the centre at 24, ascent 12 and descent
    // 4, the glyphs span 16 to 32 and the baseline is 28.
    const qreal baseline = box.center().y() + (fm.ascent() - fm.descent()) / 2;
    const qreal y = baseline + std::max<qreal>(1, fm.underlinePos());
    QPainter p(this);
    p.setPen(QPen(label_->currentColor(), std::max<qreal>(1, fm.lineWidth())));
    p.drawLine(QPointF(box.center().x() - width / 2, y), QPointF(box.center().x() + width / 2, y));
}

// Padding counts toward the minimum: with a minimum of 48 and padding 8, a text 20 wide gives 48
// and one 60 wide gives 76.
QSize TextAction::sizeHint() const {
    const QSize text = label_->sizeHint();
    return QSize(std::max(DesignTokens::kMinTapTarget, text.width() + 2 * sidePadding_),
                 std::max(DesignTokens::kMinTapTarget, text.height()));
}

} // namespace velquin
