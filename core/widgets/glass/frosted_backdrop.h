#pragma once

// Qt Widgets has no backdrop filter, so a frosted surface makes its own: it
// renders what lies beneath it (the widgets painted before it, from the
// window down), downscales that, blurs it with a few box passes close to a
// Gaussian, and keeps the result until the scene below moves. Scrolls,
// resizes and moves ask for a fresh copy; copies are throttled so a fast
// scroll costs at most one grab per throttle interval.

#include <QBrush>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

namespace velquin {

class ClockTimer;

// Blurs an image with three box passes per axis whose widths approximate a
// Gaussian of sigma (in the image's pixels). Edges repeat their last pixel.
QImage boxBlurred(const QImage& source, qreal sigma);

// What lies beneath widget inside area (widget coordinates): every widget the
// window paints before it, clipped to the area. A null image when there is
// nothing to render from (hidden, empty area).
QImage renderBeneath(const QWidget* widget, const QRect& area);

class FrostedBackdrop : public QObject {
    Q_OBJECT
public:
    // Downscale of the grabbed area before the blur.
    static constexpr int kDownscale = 4;
    // At most one grab in this many milliseconds while the scene moves.
    static constexpr int kThrottleMs = 32;

    // Follows the surface: its resizes, moves and the scrolls of the window.
    FrostedBackdrop(QWidget* surface, qreal sigma);
    ~FrostedBackdrop() override;

    // The blurred backdrop covering the surface's rectangle, or null when none
    // could be made (the surface then paints its opaque form).
    const QImage& image() const { return image_; }
    bool isValid() const { return !image_.isNull(); }
    // Draws the cached blur over the rectangle (surface coordinates).
    void paint(QPainter* painter, const QRectF& rect) const;
    // The blur as a brush in surface coordinates, to fill a shape with (no
    // clip path, which costs more than the fill).
    QBrush brush() const;

    // Asks for a fresh copy: now when none was made within the throttle
    // interval, else once the interval ends.
    void requestRefresh();
    // Grabs and blurs at once, whatever the throttle says.
    void refreshNow();
    // An inactive backdrop drops its copy and grabs nothing (the opaque form
    // is drawn instead).
    void setActive(bool active);
    bool isActive() const { return active_; }
    // Copies made so far (for tests and the benchmark).
    int refreshCount() const { return refreshes_; }

    // Replaces how the scene is rendered (tests: a grab that fails).
    using Grabber = std::function<QImage(const QWidget* surface, const QRect& area)>;
    static void setGrabberForTests(Grabber grabber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchScrolls();

    QWidget* surface_;
    qreal sigma_;
    QImage image_;
    // The part of the surface's area the blurred image covers, in surface
    // coordinates (the grab reaches beyond the surface so edges blur in).
    QRect covered_;
    ClockTimer* throttle_;
    bool pending_ = false;
    int refreshes_ = 0;
    bool grabbing_ = false;
    bool active_ = true;
};

} // namespace velquin
