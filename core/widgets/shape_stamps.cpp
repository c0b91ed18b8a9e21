/*
 * Paints ellipses and rounded rectangles through one routine, paint(), which either draws directly
 * or goes through the cache. For the cache it maps the shape to device pixels, builds a key from
 * what affects those pixels, rasterises an image on a miss and draws that image at a whole device
 * pixel. Both routes share drawShape() and brushOf(), so they describe the same geometry and fill.
 */
#include "core/widgets/shape_stamps.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <functional>

namespace velquin {

namespace {

void drawShape(QPainter* p, bool ellipse, const QRectF& r, qreal radius) {
    if (ellipse) {
        p->drawEllipse(r);
    } else {
        p->drawRoundedRect(r, radius, radius);
    }
}

QBrush brushOf(const QColor& fill) {
    return fill.alpha() > 0 ? QBrush(fill) : QBrush(Qt::NoBrush);
}

// A pen a stamp can stand for: none, or a solid, scaled one.
bool plainPen(const QPen& pen) {
    // The key records only width, join, cap and colour, so a dash pattern or gradient would be
    // lost. A cosmetic pen keeps its width under scaling, while the key multiplies it by the
    // scale.
    return pen.style() == Qt::NoPen ||
           (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && !pen.isCosmetic() &&
            pen.widthF() > 0);
}

} // namespace

std::size_t ShapeStamps::KeyHash::operator()(const Key& k) const noexcept {
    std::size_t h = std::hash<int>()(static_cast<int>(k.shape));
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (const qreal v : {k.width, k.height, k.radius, k.penWidth, k.dx, k.dy}) {
        mix(std::hash<qreal>()(v));
    }
    mix(k.scale);
    // The cap sits above the join's byte, so neither overwrites the other: join 1 and cap 2 give
    // 513.
    mix(k.penJoin | (k.penCap << 8));
    mix(std::hash<quint64>()(k.penColor));
    mix(std::hash<quint64>()(k.fill));
    return h;
}

ShapeStamps::ShapeStamps(std::size_t capacity) : capacity_(capacity) {}

void ShapeStamps::ellipse(QPainter* p, const QRectF& r, const QPen& pen, const QColor& fill) {
    paint(p, Shape::ellipse, r, 0, pen, fill);
}

void ShapeStamps::roundedRect(QPainter* p, const QRectF& r, qreal radius, const QPen& pen,
                              const QColor& fill) {
    paint(p, Shape::roundedRect, r, radius, pen, fill);
}

void ShapeStamps::paint(QPainter* p, Shape shape, const QRectF& r, qreal radius, const QPen& pen,
                        const QColor& fill) {
    const bool isEllipse = shape == Shape::ellipse;
    const bool noPen = pen.style() == Qt::NoPen;
    if (r.isEmpty() || (noPen && fill.alpha() == 0)) {
        return;
    }
    const QTransform& t = p->deviceTransform();
    const qreal scale = t.m11();
    // Comparing m22 with m11 rules out uneven scales and flips; a mirrored -1 fails the last scale
    // test too.
    const bool stampable = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster &&
                           p->testRenderHint(QPainter::Antialiasing) && p->opacity() == 1.0 &&
                           p->compositionMode() == QPainter::CompositionMode_SourceOver &&
                           t.type() <= QTransform::TxScale && t.m22() == scale &&
                           (scale == 1 || scale == 2) && plainPen(pen);
    if (!stampable) {
        const QPen oldPen = p->pen();
        const QBrush oldBrush = p->brush();
        p->setPen(pen);
        p->setBrush(brushOf(fill));
        drawShape(p, isEllipse, r, radius);
        p->setPen(oldPen);
        p->setBrush(oldBrush);
        return;
    }

    // The shape in device pixels, and the whole pixel its stamp starts at.
    const QRectF d(t.map(r.topLeft()), r.size() * scale);
    // Half the pen lies outside the shape, plus a pixel for soft edges: a 2.5 pen at scale 2 gives
    // 3 + 1 = 4.
    const int pad = noPen ? 1 : static_cast<int>(std::ceil(pen.widthF() * scale / 2)) + 1;
    const QPoint corner(static_cast<int>(std::floor(d.x())) - pad, static_cast<int>(std::floor(d.y())) - pad);
    Key key;
    key.shape = shape;
    key.width = d.width();
    key.height = d.height();
    key.radius = isEllipse ? 0 : radius * scale;
    // With a pad of 2, a left edge at 10.5 has its corner at 8 and dx 2.5; at 30.5 the corner is
    // 28 and dx again 2.5, so both share a stamp.
    key.dx = d.x() - corner.x();
    key.dy = d.y() - corner.y();
    key.scale = static_cast<quint8>(scale);
    if (!noPen) {
        key.penWidth = pen.widthF() * scale;
        // The added 1 keeps a miter join, whose enum value is 0, apart from no pen.
        key.penJoin = static_cast<quint8>(1 + (pen.joinStyle() >> 6));
        key.penCap = static_cast<quint8>(pen.capStyle() >> 4);
        key.penColor = pen.color().rgba64();
    }
    key.fill = fill.alpha() > 0 ? quint64(fill.rgba64()) : 0;

    auto it = stamps_.find(key);
    if (it == stamps_.end()) {
        // Emptied before the insert, so the new stamp survives; the iterator this invalidates is
        // replaced by emplace().
        if (stamps_.size() >= capacity_) {
            stamps_.clear();
        }
        const QSize size(static_cast<int>(std::ceil(d.right())) + pad - corner.x(),
                         static_cast<int>(std::ceil(d.bottom())) + pad - corner.y());
        QImage stamp(size, QImage::Format_ARGB32_Premultiplied);
        stamp.fill(Qt::transparent);
        {
            // The scope ends this painter before the image is changed and moved.
            QPainter s(&stamp);
            s.setRenderHint(QPainter::Antialiasing);
            // The painter's own mapping, moved by whole pixels onto the stamp.
            s.setTransform(t * QTransform::fromTranslate(-corner.x(), -corner.y()));
            s.setPen(pen);
            s.setBrush(brushOf(fill));
            drawShape(&s, isEllipse, r, radius);
        }
        // Set only after painting: t already contains the scale, and a ratio set earlier would
        // apply it twice.
        stamp.setDevicePixelRatio(scale);
        it = stamps_.emplace(key, std::move(stamp)).first;
    }
    p->drawImage(t.inverted().map(QPointF(corner)), it->second);
}

} // namespace velquin
