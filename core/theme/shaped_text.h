#pragma once

// A line of text shaped once and drawn again from its glyphs, with the
// pixels QPainter::drawText gives for the same box and alignment. For texts
// painted on every frame (list rows, icon glyphs): shaping is most of the
// cost of drawing a short text.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace velquin {

class ShapedLine {
public:
    ShapedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction);
    ShapedLine(const ShapedLine&) = delete;
    ShapedLine& operator=(const ShapedLine&) = delete;

    // As p->drawText(box, alignment, text) with p's layout direction the
    // line's; the pen is p's, the font the line's whatever p's is.
    void draw(QPainter* p, const QRectF& box, Qt::Alignment alignment) const;
    qreal advance() const { return advance_; }

private:
    QTextLayout layout_;
    Qt::LayoutDirection direction_;
    qreal advance_ = 0;
    // Ascent and descent: the height drawText centres, not the line's rounded one.
    qreal height_ = 0;
};

} // namespace velquin
