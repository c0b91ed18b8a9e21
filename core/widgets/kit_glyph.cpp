#include "core/widgets/kit_glyph.h"

#include "core/theme/app_icon.h"

#include <QPainter>

namespace velquin {

KitGlyph::KitGlyph(char16_t glyph, int size, ThemedColor color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), box_(size, size), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void KitGlyph::setGlyph(char16_t glyph) {
    glyph_ = glyph;
    update();
}

void KitGlyph::setMirroredGlyph(char16_t glyph) {
    mirrored_ = glyph;
    update();
}

char16_t KitGlyph::shownGlyph() const {
    return mirrored_ && layoutDirection() == Qt::RightToLeft ? mirrored_ : glyph_;
}

void KitGlyph::setColor(ThemedColor color) {
    color_ = std::move(color);
    update();
}

QColor KitGlyph::currentColor() const {
    const AppColors& c = AppColors::of(this);
    return color_ ? color_(c) : c.textSecondary;
}

void KitGlyph::setBoxSize(QSize box) {
    box_ = box;
    updateGeometry();
    update();
}

void KitGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF glyphBox(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
    paintGlyph(&p, glyphBox, shownGlyph(), currentColor());
}

} // namespace velquin
