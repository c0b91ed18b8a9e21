#include "core/widgets/shape_stamps.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace velquin;

namespace {

struct Shape {
    const char* name;
    bool ellipse;
    QRectF rect;
    qreal radius;
    QPen pen;
    QColor fill;
};

// The ground is opaque and not flat, so a blend that differs shows.
QImage ground(qreal scale) {
    QImage image(QSize(120, 60) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(250 - x % 37, 240 - y % 23, 200 + (x + y) % 50));
        }
    }
    return image;
}

QImage painted(qreal scale, const std::function<void(QPainter&)>& setUp,
               const std::function<void(QPainter&)>& paint) {
    QImage image = ground(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    setUp(p);
    paint(p);
    return image;
}

void drawDirect(QPainter& p, const Shape& s) {
    p.setPen(s.pen);
    p.setBrush(s.fill.alpha() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    if (s.ellipse) {
        p.drawEllipse(s.rect);
    } else {
        p.drawRoundedRect(s.rect, s.radius, s.radius);
    }
}

void drawStamped(QPainter& p, ShapeStamps& stamps, const Shape& s) {
    if (s.ellipse) {
        stamps.ellipse(&p, s.rect, s.pen, s.fill);
    } else {
        stamps.roundedRect(&p, s.rect, s.radius, s.pen, s.fill);
    }
}

// The largest difference of any channel of any pixel.
int largestStep(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most =
                std::max({most, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                          std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return most;
}

const QColor kSoft(40, 110, 220, 36); // a tone's soft fill: mostly see-through
const QColor kSolid(200, 40, 60);

const Shape kShapes[] = {
    {"an icon's circle", true, QRectF(10, 8, 40, 40), 0, Qt::NoPen, kSoft},
    {"a status dot", true, QRectF(70, 20, 8, 8), 0, Qt::NoPen, kSolid},
    {"a filled badge", false, QRectF(12, 10, 64, 20), 10, Qt::NoPen, kSolid},
    {"a soft badge", false, QRectF(30, 30, 51, 22), 11, Qt::NoPen, kSoft},
    {"a chip's outline", false, QRectF(10.5, 12.5, 79, 27), 13.5, QPen(QColor(90, 90, 100), 1),
     Qt::transparent},
    {"an outlined disc", true, QRectF(20.25, 6.75, 30.5, 30.5), 0, QPen(kSolid, 2.5), kSoft},
};

} // namespace

// Stamped shapes cover what the painter covers, placed on whole and on split
// pixels, at a scale of 1 and 2, drawn anew and from the kept stamp.
TEST(ShapeStampsTest, AStampPaintsWhatThePainterPaints) {
    for (const qreal scale : {1.0, 2.0}) {
        for (const QPointF move : {QPointF(0, 0), QPointF(7, 3), QPointF(0.5, 0.25)}) {
            ShapeStamps stamps;
            for (const Shape& shape : kShapes) {
                SCOPED_TRACE(testing::Message() << shape.name << ", scale " << scale << ", moved by "
                                                << move.x() << "," << move.y());
                const auto setUp = [move](QPainter& p) { p.translate(move); };
                const QImage direct = painted(scale, setUp, [&](QPainter& p) { drawDirect(p, shape); });
                for (int pass = 0; pass < 2; ++pass) {
                    const QImage stamped =
                        painted(scale, setUp, [&](QPainter& p) { drawStamped(p, stamps, shape); });
                    // The stamp's own pixels round once more before they are blended.
                    EXPECT_LE(largestStep(direct, stamped), 2) << "pass " << pass;
                }
            }
            // Each shape keeps one stamp for its place within a pixel.
            EXPECT_EQ(stamps.size(), std::size(kShapes));
        }
    }
}

// Where a stamp could not stand for the shape, it is drawn as the painter
// draws it: exactly the same pixels, and nothing kept.
TEST(ShapeStampsTest, AnythingElseIsDrawnDirectly) {
    const struct {
        const char* name;
        std::function<void(QPainter&)> setUp;
    } cases[] = {
        {"turned", [](QPainter& p) { p.rotate(12); }},
        {"scaled by 1.5", [](QPainter& p) { p.scale(1.5, 1.5); }},
        {"half opaque", [](QPainter& p) { p.setOpacity(0.5); }},
        {"another composition",
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
        {"without antialiasing", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }},
    };
    for (const auto& c : cases) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(testing::Message() << shape.name << ", " << c.name);
            ShapeStamps stamps;
            const QImage direct = painted(1, c.setUp, [&](QPainter& p) { drawDirect(p, shape); });
            const QImage stamped = painted(1, c.setUp, [&](QPainter& p) { drawStamped(p, stamps, shape); });
            EXPECT_EQ(direct, stamped);
            EXPECT_EQ(stamps.size(), 0u);
        }
    }
    // A dashed pen is drawn as such.
    ShapeStamps stamps;
    Shape dashed = kShapes[4];
    dashed.pen.setStyle(Qt::DashLine);
    const auto none = [](QPainter&) {};
    EXPECT_EQ(painted(1, none, [&](QPainter& p) { drawDirect(p, dashed); }),
              painted(1, none, [&](QPainter& p) { drawStamped(p, stamps, dashed); }));
    EXPECT_EQ(stamps.size(), 0u);
}

// The painter's pen and brush stay as they were, and a full cache starts again.
TEST(ShapeStampsTest, LeavesThePainterAndBoundsWhatItKeeps) {
    ShapeStamps stamps(3);
    QImage image = ground(1);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::green, 3));
    p.setBrush(Qt::yellow);
    for (int i = 0; i < 3; ++i) {
        stamps.ellipse(&p, QRectF(10, 10, 10 + i, 10), Qt::NoPen, kSolid);
    }
    EXPECT_EQ(stamps.size(), 3u);
    stamps.ellipse(&p, QRectF(10, 10, 20, 10), Qt::NoPen, kSolid);
    EXPECT_EQ(stamps.size(), 1u);
    p.rotate(5);
    stamps.roundedRect(&p, QRectF(10, 10, 20, 10), 5, QPen(Qt::black, 1), kSoft);
    EXPECT_EQ(p.pen(), QPen(Qt::green, 3));
    EXPECT_EQ(p.brush(), QBrush(Qt::yellow));
}
