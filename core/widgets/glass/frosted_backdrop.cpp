/*
 * Keeps a blurred picture of what lies beneath a surface widget, ready to be painted behind its
 * content. Showing, moving or resizing the surface, or scrolling another area of its window, asks
 * for a refresh, and a single-shot timer spaces these out. A refresh renders the widgets stacked
 * below the surface, blurs the result and stores it with covered_, the rectangle in the surface's
 * coordinates that it stands for. Painting only stretches that stored image and never renders the
 * scene. Nothing is refreshed while the backdrop is inactive.
 */
#include "core/widgets/glass/frosted_backdrop.h"

#include "core/utils/clock.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velquin {

namespace {

// One grabber shared by all backdrops; while it is empty, refreshNow renders the real widgets.
FrostedBackdrop::Grabber& grabberOverride() {
    static FrostedBackdrop::Grabber grabber;
    return grabber;
}

// Widths of three box passes whose sum of variances matches sigma squared
// (the usual successive-box approximation of a Gaussian).
std::vector<int> boxesFor(qreal sigma) {
    // Widths are kept odd so that each box has a middle pixel. For sigma 5 the ideal width is the
    // root of 101, about 10.05; 10 is even, so lower is 9 and upper 11. The count comes to 1.5,
    // rounded to 2, which gives 9, 9 and 11.
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m =
        (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i) {
        sizes.push_back(std::max(1, i < lowerCount ? lower : upper));
    }
    return sizes;
}

// One box pass along rows (horizontal) or columns, from src into dst; the
// window's ends repeat the edge pixel.
void boxPass(const QImage& src, QImage& dst, int radius, bool horizontal) {
    // Keeps a running sum per channel, so the cost does not grow with the radius. Both images must
    // have the same size and 32-bit pixels, and must be distinct: pixels already written would
    // otherwise be read again as they leave the window.
    const int w = src.width();
    const int h = src.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    const auto* in = reinterpret_cast<const QRgb*>(src.constBits());
    auto* out = reinterpret_cast<QRgb*>(dst.bits());
    const qsizetype stride = src.bytesPerLine() / 4;
    const qsizetype outStride = dst.bytesPerLine() / 4;
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) {
            // With radius 2 the window around pixel 0 reads pixels 0, 0, 0, 1 and 2.
            i = std::clamp(i, 0, length - 1);
            return horizontal ? in[line * stride + i] : in[i * stride + line];
        };
        int a = 0;
        int r = 0;
        int g = 0;
        int b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = at(i);
            a += qAlpha(p);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            // The channels are premultiplied, so they can be averaged independently. Dividing all
            // four sums by the same number and rounding down keeps each colour at or below its
            // alpha, as the format requires.
            const QRgb value = qRgba(r / window, g / window, b / window, a / window);
            if (horizontal) {
                out[line * outStride + i] = value;
            } else {
                out[i * outStride + line] = value;
            }
            // Moves the window to pixel i + 1. With radius 2 and i at 5 it covers 3 to 7, so 3
            // leaves and 8 enters.
            const QRgb leaving = at(i - radius);
            const QRgb entering = at(i + radius + 1);
            a += qAlpha(entering) - qAlpha(leaving);
            r += qRed(entering) - qRed(leaving);
            g += qGreen(entering) - qGreen(leaving);
            b += qBlue(entering) - qBlue(leaving);
        }
    }
}

// Paints node and, in stacking order, what it holds below target; true once
// target was reached (everything after it lies above the surface).
bool paintBelow(QPainter& painter, const QWidget* node, const QWidget* target, const QRect& area,
                const QPoint& nodeInRoot) {
    // The area is given in the root's coordinates and moved into the node's own here. A node
    // outside it is skipped unless it holds the target, because the walk must still reach the
    // target to know where to stop.
    const QRect clip = area.translated(-nodeInRoot).intersected(node->rect());
    if (clip.isEmpty() && !node->isAncestorOf(target)) {
        return false;
    }
    if (!clip.isEmpty()) {
        // Only the window paints its background regardless; a widget on the
        // way down paints its own only when it fills it itself.
        const QWidget::RenderFlags flags =
            node->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
        // Rendered without DrawChildren, as the children follow one by one below. The offset is
        // relative to the image, whose origin is the area's corner: with the area at x 100 and the
        // node at 40, the clip starts at 60 and lands at 0.
        const_cast<QWidget*>(node)->render(&painter, nodeInRoot + clip.topLeft() - area.topLeft(),
                                           QRegion(clip), flags);
    }
    // Children are listed from bottom to top, so stopping at the target leaves out it and all that
    // covers it.
    for (QObject* object : node->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible()) {
            continue;
        }
        const QPoint childInRoot = nodeInRoot + child->pos();
        if (child == target) {
            return true;
        }
        if (child->isAncestorOf(target)) {
            paintBelow(painter, child, target, area, childInRoot);
            // True whatever the inner call found: siblings after this child lie above the branch
            // that holds the target.
            return true;
        }
        const QRect childClip = area.translated(-childInRoot).intersected(child->rect());
        if (childClip.isEmpty()) {
            continue;
        }
        // This child lies wholly below the target, so its whole subtree can be drawn in one call.
        child->render(&painter, childInRoot + childClip.topLeft() - area.topLeft(), QRegion(childClip),
                      QWidget::DrawChildren);
    }
    return false;
}

} // namespace

QImage boxBlurred(const QImage& source, qreal sigma) {
    if (source.isNull()) {
        return {};
    }
    QImage a = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0) {
        return a;
    }
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    // Each width runs along the rows into b and back along the columns into a, so the result
    // always ends in a. Width 9 means radius 4; width 1 means radius 0 and changes nothing.
    for (const int size : boxesFor(sigma)) {
        const int radius = (size - 1) / 2;
        boxPass(a, b, radius, true);
        boxPass(b, a, radius, false);
    }
    return a;
}

QImage renderBeneath(const QWidget* widget, const QRect& area) {
    if (!widget || area.isEmpty() || !widget->isVisible()) {
        return {};
    }
    const QWidget* root = widget->window();
    // The area is given in the widget's coordinates and may reach past the window; the pixels out
    // there stay transparent.
    const QRect inRoot(widget->mapTo(root, area.topLeft()), area.size());
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!painter.isActive()) {
        return {};
    }
    paintBelow(painter, root, widget, inRoot, QPoint(0, 0));
    return image;
}

// The surface must not be null: it is the parent that owns this object and is dereferenced here to
// install the filter.
FrostedBackdrop::FrostedBackdrop(QWidget* surface, qreal sigma)
    : QObject(surface), surface_(surface), sigma_(sigma), throttle_(new ClockTimer(this)) {
    throttle_->setSingleShot(true);
    throttle_->setInterval(kThrottleMs);
    connect(throttle_, &ClockTimer::timeout, this, [this] {
        // Restarted only when a request came in meanwhile. After a quiet interval the timer stays
        // stopped, and the next request is served at once.
        if (pending_) {
            pending_ = false;
            refreshNow();
            throttle_->start();
        }
    });
    surface->installEventFilter(this);
}

FrostedBackdrop::~FrostedBackdrop() = default;

void FrostedBackdrop::setGrabberForTests(Grabber grabber) {
    grabberOverride() = std::move(grabber);
}

void FrostedBackdrop::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (!active) {
        image_ = QImage();
        pending_ = false;
        throttle_->stop();
        // Repaints the surface without the image just dropped. Turning on while hidden does
        // nothing yet, as the Show event asks for the refresh.
        surface_->update();
    } else if (surface_->isVisible()) {
        requestRefresh();
    }
}

void FrostedBackdrop::requestRefresh() {
    if (!active_) {
        return;
    }
    // The first request refreshes at once and those during the interval merge into one. Five
    // scroll steps within an interval cost two refreshes, the last of which shows the final
    // position.
    if (throttle_->isActive()) {
        pending_ = true;
        return;
    }
    refreshNow();
    throttle_->start();
}

void FrostedBackdrop::refreshNow() {
    // Rendering runs other widgets' paint code, which could ask for a refresh again; the flag
    // stops that from nesting.
    if (grabbing_ || !active_) {
        return;
    }
    grabbing_ = true;
    // The grab reaches two sigmas beyond the surface so its edges blur in
    // what lies next to it, not a hard border.
    const int reach = static_cast<int>(std::ceil(2 * sigma_));
    // For sigma 10 the reach is 20, so a surface of 300 by 60 gives an area of 340 by 100 starting
    // at (-20, -20).
    const QRect area = surface_->rect().adjusted(-reach, -reach, reach, reach);
    QImage scene;
    if (grabberOverride()) {
        scene = grabberOverride()(surface_, area);
    } else if (surface_->isVisible() && !surface_->rect().isEmpty()) {
        // Rendered straight at the reduced size: the blur hides the loss,
        // and every later step works on a sixteenth of the pixels.
        const QWidget* root = surface_->window();
        const QRect inRoot(surface_->mapTo(root, area.topLeft()), area.size());
        // Cut to the window, so that no empty pixels from beyond its edge are blurred into the
        // picture.
        const QRect bounded = inRoot.intersected(root->rect());
        if (!bounded.isEmpty()) {
            // Rounded up so that a partial last pixel is kept and a thin strip never shrinks to 0:
            // at a scale of 4, 101 px become 26.
            const QSize small((bounded.width() + kDownscale - 1) / kDownscale,
                              (bounded.height() + kDownscale - 1) / kDownscale);
            scene = QImage(small, QImage::Format_ARGB32_Premultiplied);
            if (!scene.isNull()) {
                scene.fill(Qt::transparent);
                QPainter painter(&scene);
                if (painter.isActive()) {
                    painter.scale(1.0 / kDownscale, 1.0 / kDownscale);
                    paintBelow(painter, root, surface_, bounded, QPoint(0, 0));
                } else {
                    scene = QImage();
                }
            }
            // Records the part really rendered, which is smaller than the area near a window edge.
            // Painting with the full area would stretch and shift the picture.
            covered_ = QRect(surface_->mapFrom(root, bounded.topLeft()), bounded.size());
        }
        grabbing_ = false;
        ++refreshes_;
        // Sigma shrinks with the image, so the blur has the same strength once stretched back. A
        // null scene clears the old picture.
        image_ = scene.isNull() ? QImage() : boxBlurred(scene, sigma_ / kDownscale);
        surface_->update();
        return;
    }
    // A hidden or empty surface without a grabber also arrives here; its scene is null, so it ends
    // up with no image.
    grabbing_ = false;
    ++refreshes_;
    // A test grabber hands the scene at full size.
    covered_ = area;
    image_ = scene.isNull() ? QImage() : boxBlurred(scene, sigma_);
    surface_->update();
}

void FrostedBackdrop::paint(QPainter* painter, const QRectF& rect) const {
    if (image_.isNull()) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setClipRect(rect, Qt::IntersectClip);
    // The painter has to be in the surface's coordinates, as covered_ is. The reduced image is
    // stretched to that rectangle, and the clip keeps its overhang from showing outside rect.
    painter->drawImage(QRectF(covered_), image_);
    painter->restore();
}

QBrush FrostedBackdrop::brush() const {
    if (image_.isNull()) {
        return {};
    }
    QBrush b(image_);
    QTransform t;
    // A pixel is scaled first and then moved. An image 85 px wide covering 340 px from x -20 gets
    // a scale of 4, so its left edge lands at -20 and its right edge at 320.
    t.translate(covered_.x(), covered_.y());
    t.scale(static_cast<qreal>(covered_.width()) / image_.width(),
            static_cast<qreal>(covered_.height()) / image_.height());
    b.setTransform(t);
    return b;
}

void FrostedBackdrop::watchScrolls() {
    QWidget* root = surface_->window();
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area == surface_ || area->isAncestorOf(surface_)) {
            continue;
        }
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            // UniqueConnection lets this run at every show, move and resize: areas added since are
            // picked up, and known bars are not connected twice.
            connect(bar, &QScrollBar::valueChanged, this, &FrostedBackdrop::requestRefresh,
                    Qt::UniqueConnection);
        }
    }
}

bool FrostedBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_) {
        switch (event->type()) {
        case QEvent::Show:
            watchScrolls();
            requestRefresh();
            break;
        case QEvent::Resize:
        case QEvent::Move:
            // Changes while hidden are skipped, since the next Show refreshes anyway.
            if (surface_->isVisible()) {
                watchScrolls();
                requestRefresh();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velquin
