#pragma once

#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QPainterPath;
class QVariantAnimation;

namespace velquin {

// One sweep for a whole loading area: every skeleton shape below it paints
// the same highlight position, so 30 rows run one animation. It runs only
// while loading, visible, and not under the platform's reduced motion;
// otherwise the shapes below are drawn still.
class ShimmerLoading : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerLoading(QWidget* child = nullptr, bool loading = true, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    void setLoading(bool loading);
    bool isLoading() const { return loading_; }
    // Whether the sweep ticks now.
    bool isAnimating() const;
    // The sweep's position, 0 to 1, restarting at 0 each period.
    qreal value() const;

    // The sweeping area a shape paints under, or null when it is drawn still.
    static const ShimmerLoading* scopeOf(const QWidget* shape);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync();
    void followMotionSetting();

    QPointer<QWidget> child_;
    QVariantAnimation* controller_;
    bool loading_ = true;
    bool reducedMotion_ = false;
    int pausedAt_ = 0;
};

// How a shape paints under its area's sweep: the shape's own colour where
// still, else a gradient from the start side to the end side (onAccent at
// 0.08, hoverFill, onAccent at 0.08) centred at 2t - 0.5 of the shape's
// width, following the reading direction.
// The colours of the loading shapes in a theme: onAccent at 0.18 still,
// swept from onAccent at 0.08 through hoverFill; where that still fill
// stands out from the theme's grounds (background and surface) by less than
// 1.3:1, the theme's skeleton role, swept through a lighter skeleton.
struct SkeletonColors {
    QColor still, edge, highlight;
};
SkeletonColors skeletonColors(const AppColors& colors);
// The minimum contrast of a still shape with the grounds it stands on.
inline constexpr double kSkeletonMinContrast = 1.3;

struct ShimmerBlock {
    static void paint(QPainter& painter, const QWidget* shape, const QPainterPath& path, const QColor& still);
    // The still colour of a bar or circle: onAccent at 0.18.
    static QColor stillColor(const QWidget* shape);
    // The three stops for the sweep at t (each clamped to 0..1).
    static std::array<qreal, 3> stops(qreal t);
    // The path filled with the sweep at t, from the reading direction's start.
    static void paintSweep(QPainter& painter, const AppColors& colors, const QPainterPath& path, qreal t,
                           bool rtl);
};

// A grey bar: of the given width (or the available width), height and
// corner radius, in the still skeleton colour when not swept.
class SkeletonLine : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonLine(std::optional<qreal> width = std::nullopt, qreal height = 14,
                          qreal radius = DesignTokens::kSkeletonLineRadius, QWidget* parent = nullptr);

    void setBar(std::optional<qreal> width, qreal height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<qreal> width_;
    qreal height_;
    qreal radius_;
};

class SkeletonCircle : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonCircle(qreal diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal diameter_;
};

// A card-like box around a child (onAccent at 0.05, a 1-pixel selectedFill
// border); it does not shimmer by itself.
class SkeletonContainer : public QWidget {
    Q_OBJECT
public:
    SkeletonContainer(QWidget* child, QMargins padding, QMargins margin = {}, qreal radius = 16,
                      std::optional<int> height = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins margin_;
    qreal radius_;
    // The card as last drawn, with the colours it was drawn in.
    QPixmap card_;
    QColor cardFill_;
    QColor cardBorder_;
};

// The height of a bar standing for text of the font size: 0.75 x the size
// (14 when the style names none) x the text scaling.
qreal placeholderBarHeight(qreal fontSize, qreal textScale);

// One line of text still loading in a style: as high as one real line (an
// invisible one-space text), with a bar at the start, vertically centred.
// The bar is placeholderBarHeight of the style's font size (or the given
// height scaled), and as wide as the width factor of the available width
// (or a given width scaled, or the full width). Hidden from accessibility.
class PlaceholderLine : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        std::optional<qreal> height;      // else 0.75 x the font size
        std::optional<qreal> widthFactor; // of the available width
        std::optional<qreal> width;       // in logical pixels, scaled
    };
    PlaceholderLine(const AppTextStyle& style, Bar bar, QWidget* parent = nullptr);
    PlaceholderLine(const AppTextStyle& style, qreal widthFactor, QWidget* parent = nullptr)
        : PlaceholderLine(style, Bar{std::nullopt, widthFactor, std::nullopt}, parent) {}

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The bar inside the line, in the widget's coordinates.
    QRect barRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    qreal scale() const;

    AppTextStyle style_;
    Bar bar_;
    SkeletonLine* line_;
};

// A short text still being fetched: keeps the size of the real text in its
// style (at least the minimum width scaled), with a sweeping bar over it;
// screen readers read the text.
class PendingTextLine : public QWidget {
    Q_OBJECT
public:
    PendingTextLine(QString text, const AppTextStyle& style, qreal minimumWidth, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRect barRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal scale() const;
    void place();

    QString text_;
    AppTextStyle style_;
    qreal minimumWidth_;
    ShimmerLoading* shimmer_;
    SkeletonLine* line_;
};

// Reserves exactly the space of a real component (a button, a badge, a
// text line) while it loads: the component is laid out but never shown or
// reached, and a skeleton covers it inside the padding; with a line height,
// a bar that high (scaled) and as wide as the width factor instead. It does
// not sweep by itself: place it under a ShimmerLoading.
class LayoutGhost : public QWidget {
    Q_OBJECT
public:
    LayoutGhost(QWidget* child, std::optional<qreal> lineHeight = std::nullopt, qreal widthFactor = 1,
                qreal radius = 4, QMargins padding = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QRect skeletonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
    std::optional<qreal> lineHeight_;
    qreal widthFactor_;
    qreal radius_;
    QMargins padding_;
};

// A list row while its data loads: at least 56 high; the leading component,
// a title line (0.55) and with twoLines a subtitle line (0.35), then the
// trailing component.
class PlaceholderListRow : public QWidget {
    Q_OBJECT
public:
    PlaceholderListRow(QWidget* leading = nullptr, bool twoLines = true, QWidget* trailing = nullptr,
                       QMargins padding = {16, 12, 16, 12}, QWidget* parent = nullptr);
};

} // namespace velquin
