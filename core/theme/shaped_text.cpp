/*
 * Lays out one line in the constructor and later draws it into whatever box it is given. The
 * constructor records the line's advance and its ascent plus descent; draw() needs only these, the
 * box and the alignment to find the line's origin. A layout without a line draws nothing.
 */
#include "core/theme/shaped_text.h"

#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace velquin {

ShapedLine::ShapedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction)
    : layout_(text, font), direction_(direction) {
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    // The line starts at its own origin in either direction; draw() places it.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout_.setTextOption(option);
    // Without the cache QTextLayout drops most of its shaping at endLayout() and would have to do
    // it again when drawn.
    layout_.setCacheEnabled(true);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        advance_ = line.horizontalAdvance();
        height_ = line.ascent() + line.descent();
    }
    layout_.endLayout();
}

void ShapedLine::draw(QPainter* p, const QRectF& box, Qt::Alignment alignment) const {
    if (layout_.lineCount() == 0) {
        return;
    }
    // Left and right mean leading and trailing unless marked absolute, so they change places for a
    // right-to-left line.
    if (direction_ == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute)) {
        if (alignment & Qt::AlignLeft) {
            alignment = (alignment & ~Qt::AlignLeft) | Qt::AlignRight;
        } else if (alignment & Qt::AlignRight) {
            alignment = (alignment & ~Qt::AlignRight) | Qt::AlignLeft;
        }
    }
    qreal x = 0;
    qreal y = 0;
    if (alignment & Qt::AlignRight) {
        // An advance of 60 in a box 100 wide starts at 40; an advance of 130 starts at -30, out of
        // the box on the left, and is clipped below.
        x = box.width() - advance_;
    } else if (alignment & Qt::AlignHCenter) {
        x = (box.width() - advance_) / 2;
    }
    if (alignment & Qt::AlignBottom) {
        y = box.height() - height_;
    } else if (alignment & Qt::AlignVCenter) {
        y = (box.height() - height_) / 2;
    }
    const QPointF at(box.x() + x, box.y() + y);
    // drawText clips to the box only a text that reaches out of it.
    const bool clip = !box.contains(QRectF(at, QSizeF(advance_, height_)));
    if (clip) {
        p->save();
        p->setClipRect(box, Qt::IntersectClip);
    }
    layout_.draw(p, at);
    if (clip) {
        p->restore();
    }
}

} // namespace velquin
