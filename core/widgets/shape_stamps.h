#pragma once

// Anti-aliased discs and rounded rectangles rasterised once and stamped: a
// list paints the same few shapes (an icon's circle, a badge, a chip's
// outline) on every row of every frame, and rasterising each afresh is much
// of a row's paint. A shape is kept by its size, radius, pen, fill and where
// it falls within a device pixel, so a stamp covers the pixels the painter
// would cover with the same coverage; its pixels are rounded once more before
// they are blended, so a stamped pixel may differ from a drawn one by two
// steps of a colour channel.
//
// Stamps are used where the painter maps by a move and a scale of 1 or 2 on a
// raster device, with antialiasing on, full opacity and
// SourceOver; anywhere else the shape is drawn directly. Past its capacity the
// cache starts again empty.
//
// Use:
//   stamps_.ellipse(p, QRectF(leading), Qt::NoPen, fill);
//   stamps_.roundedRect(p, chipRect, chipRect.height() / 2, QPen(border, 1), Qt::transparent);

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRectF>

#include <unordered_map>

class QPainter;

namespace velquin {

class ShapeStamps {
public:
    explicit ShapeStamps(std::size_t capacity = 256);

    // As p->setPen(pen); p->setBrush(fill); p->drawEllipse(r).
    void ellipse(QPainter* p, const QRectF& r, const QPen& pen, const QColor& fill);
    // As p->setPen(pen); p->setBrush(fill); p->drawRoundedRect(r, radius, radius).
    void roundedRect(QPainter* p, const QRectF& r, qreal radius, const QPen& pen, const QColor& fill);

    void clear() { stamps_.clear(); }
    std::size_t size() const { return stamps_.size(); }

private:
    enum class Shape : quint8 { ellipse, roundedRect };
    struct Key {
        Shape shape = Shape::ellipse;
        // In device pixels: the size, the radius, the pen's width, and where
        // the shape's corner falls from its stamp's.
        qreal width = 0;
        qreal height = 0;
        qreal radius = 0;
        qreal penWidth = 0;
        qreal dx = 0;
        qreal dy = 0;
        quint8 scale = 1;
        quint8 penJoin = 0; // 0: no pen
        quint8 penCap = 0;
        quint64 penColor = 0;
        quint64 fill = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };

    void paint(QPainter* p, Shape shape, const QRectF& r, qreal radius, const QPen& pen, const QColor& fill);

    std::size_t capacity_;
    std::unordered_map<Key, QImage, KeyHash> stamps_;
};

} // namespace velquin
