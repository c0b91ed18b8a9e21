/*
 * Draws loading placeholders: bars, discs, cards and ghosts of real components that are filled
 * with either a still colour or a moving gradient. ShimmerLoading owns the animation, and sync()
 * starts or stops it from the loading flag, the motion setting and visibility. Shapes hold no
 * clock: when painted through ShimmerBlock they look up their parents for the nearest
 * ShimmerLoading and take its progress, or paint still if there is none or it is stopped. The
 * composite lines place a SkeletonLine by hand and must place it again when size, text scale or
 * direction changes.
 */
#include "core/widgets/shimmer.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
// Multiplies the alpha the colour already has instead of replacing it: 0.5 applied to a
// half-transparent colour leaves a quarter.
QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QColor stillFill(const QWidget* w) {
    return skeletonColors(AppColors::of(w)).still;
}

// The height of one line of text in the style at the text scaling.
qreal lineHeightOf(const AppTextStyle& style, qreal scale) {
    return style.lineHeight() * scale;
}

// A style that names no size stands for text of the default size.
AppTextStyle sized(AppTextStyle style) {
    if (style.size <= 0) {
        style.size = AppTextStyle{}.size;
    }
    return style;
}
} // namespace

// Three quarters of the scaled font size: 16 at a text scale of 1.5 gives 18. A size of zero or
// less counts as 14, which gives 10.5 at scale 1.
qreal placeholderBarHeight(qreal fontSize, qreal textScale) {
    return 0.75 * (fontSize > 0 ? fontSize : 14) * textScale;
}

// Picks the fill made from onAccent only if it can be told from both the background and the
// surface; failing on either one switches the whole set to the theme's skeleton colour.
SkeletonColors skeletonColors(const AppColors& c) {
    const QColor still = withOpacity(c.onAccent, DesignTokens::kSkeletonFillOpacity);
    const bool standsOut = [&] {
        // The fill is translucent, so it is first laid over each ground; the contrast that matters
        // is that of the resulting colour.
        for (const QColor& ground : {c.background, c.surface}) {
            if (contrastRatio(compositeOver(still, ground), ground) < kSkeletonMinContrast) {
                return false;
            }
        }
        return true;
    }();
    if (standsOut) {
        return {still, withOpacity(c.onAccent, DesignTokens::kShimmerEdgeOpacity), c.hoverFill};
    }
    // The highlight is the lighter part of the sweep.
    return {c.skeleton, c.skeleton, withOpacity(c.skeleton, 0.5)};
}

// ---- ShimmerLoading ------------------------------------------------------

ShimmerLoading::ShimmerLoading(QWidget* child, bool loading, QWidget* parent)
    : QWidget(parent), controller_(new QVariantAnimation(this)), loading_(loading) {
    // The layout has to exist before setChild() runs below, since that adds the child through
    // layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(DesignTokens::kShimmerPeriodMs);
    // Repeats from 0 each period, never reversing.
    controller_->setLoopCount(-1);
    // Updating the area repaints the shapes inside it as well, so they need no connection of their
    // own to the animation.
    connect(controller_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    followMotionSetting();
    if (child)
        setChild(child);
}

// Takes the current setting from what depend() returns and later ones through the callback. It
// does not call sync() itself: the constructor can leave that to showEvent(), while event() has to
// do it.
void ShimmerLoading::followMotionSetting() {
    reducedMotion_ = MediaData::depend(this, [this] {
                         reducedMotion_ = MediaData::of(this).disableAnimations;
                         sync();
                     }).disableAnimations;
}

bool ShimmerLoading::event(QEvent* event) {
    // Moved under another window: follow that window's setting.
    if (event->type() == QEvent::ParentChange) {
        // The flag is read again before sync(), which would otherwise decide by the previous
        // window's setting.
        followMotionSetting();
        sync();
    }
    return QWidget::event(event);
}

// Passing the same child does nothing, which keeps it from being deleted and added again. A
// replaced child lives until control returns to the event loop, and null leaves the area empty.
void ShimmerLoading::setChild(QWidget* child) {
    if (child_ == child)
        return;
    if (child_)
        child_->deleteLater();
    child_ = child;
    if (child_)
        layout()->addWidget(child_);
}

void ShimmerLoading::setLoading(bool loading) {
    if (loading_ == loading)
        return;
    loading_ = loading;
    sync();
    update();
}

bool ShimmerLoading::isAnimating() const {
    return controller_->state() == QAbstractAnimation::Running;
}

qreal ShimmerLoading::value() const {
    return controller_->currentValue().toReal();
}

// The one place that starts or stops the controller. It can be called at any time: if the wanted
// state already holds, it only asks for a repaint.
void ShimmerLoading::sync() {
    // A hidden route or tab, a finished load and reduced motion all stop the
    // ticks; a restart goes on from where the sweep stood.
    const bool run = loading_ && !reducedMotion_ && isVisible();
    if (run && !isAnimating()) {
        // Starting a stopped animation resets its time to zero, so the saved time has to be set
        // after start(); set before, it would be lost.
        controller_->start();
        controller_->setCurrentTime(pausedAt_);
    } else if (!run && isAnimating()) {
        // This is the time within the current period, not the total: stopped 400 ms into the
        // fourth pass, it keeps 400.
        pausedAt_ = controller_->currentLoopTime();
        controller_->stop();
    }
    // After a stop no further tick arrives, so this repaint is what turns the shapes from the
    // sweep to the still colour.
    update();
}

// Qt has already updated isVisible() when show and hide events arrive, so sync() sees the new
// state in both handlers.
void ShimmerLoading::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync();
}

void ShimmerLoading::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    sync();
}

// The search begins at the parent, so an area passed in is never its own scope. Null is returned
// for a null shape, for no area above it and for a stopped area alike; callers paint still in each
// case.
const ShimmerLoading* ShimmerLoading::scopeOf(const QWidget* shape) {
    for (const QWidget* at = shape ? shape->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (const auto* area = qobject_cast<const ShimmerLoading*>(at)) {
            // Only the nearest area counts: a still one draws its shapes still.
            return area->isAnimating() ? area : nullptr;
        }
    }
    return nullptr;
}

// ---- ShimmerBlock ------------------------------------------------------

QColor ShimmerBlock::stillColor(const QWidget* shape) {
    return stillFill(shape);
}

// The centre runs from -0.5 to 1.5 as t goes from 0 to 1. At 0.5 the stops are 0.2, 0.5 and 0.8;
// at 0 they all clamp to 0 and at 1 to 1. The band is therefore outside the shape at both ends,
// and the jump back to 0 does not show.
std::array<qreal, 3> ShimmerBlock::stops(qreal t) {
    const qreal c = 2 * t - 0.5;
    return {std::clamp(c - 0.3, 0.0, 1.0), std::clamp(c, 0.0, 1.0), std::clamp(c + 0.3, 0.0, 1.0)};
}

// The still colour is used only when no running area is found; the sweep takes its colours from
// the shape's own AppColors.
void ShimmerBlock::paint(QPainter& p, const QWidget* shape, const QPainterPath& path, const QColor& still) {
    p.setPen(Qt::NoPen);
    const ShimmerLoading* area = ShimmerLoading::scopeOf(shape);
    if (!area) {
        p.fillPath(path, still);
        return;
    }
    paintSweep(p, AppColors::of(shape), path, area->value(), shape->layoutDirection() == Qt::RightToLeft);
}

void ShimmerBlock::paintSweep(QPainter& p, const AppColors& c, const QPainterPath& path, qreal t, bool rtl) {
    // The gradient spans this shape's own box, so shapes of different widths in one area are
    // crossed in the same time, not by one band running over the whole area.
    const QRectF box = path.boundingRect();
    QLinearGradient g(rtl ? box.topRight() : box.topLeft(), rtl ? box.topLeft() : box.topRight());
    const SkeletonColors colors = skeletonColors(c);
    const auto s = stops(t);
    // Setting a colour at a position already used replaces the earlier one, so the order counts:
    // when all three stops clamp to the same place, the edge set last wins and the shape is plain
    // edge colour.
    g.setColorAt(s[0], colors.edge);
    g.setColorAt(s[1], colors.highlight);
    g.setColorAt(s[2], colors.edge);
    p.setPen(Qt::NoPen);
    p.fillPath(path, g);
}

// ---- shapes ------------------------------------------------------------

SkeletonLine::SkeletonLine(std::optional<qreal> width, qreal height, qreal radius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius) {
    setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SkeletonLine::setBar(std::optional<qreal> width, qreal height) {
    width_ = width;
    height_ = height;
    // The policy depends on whether a width is given, so it is set again here; otherwise a bar
    // that loses its width would stay fixed at a hint of 0.
    setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize SkeletonLine::sizeHint() const {
    return {static_cast<int>(std::ceil(width_.value_or(0))), static_cast<int>(std::ceil(height_))};
}

// Fills the whole widget, so the size the layout grants decides the bar, not width_ and height_
// themselves.
void SkeletonLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    ShimmerBlock::paint(p, this, path, stillFill(this));
}

SkeletonCircle::SkeletonCircle(qreal diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Rounded up so the disc is not cut off: a diameter of 20.5 asks for 21 pixels, while the painted
// disc stays 20.5 wide.
QSize SkeletonCircle::sizeHint() const {
    const int d = static_cast<int>(std::ceil(diameter_));
    return {d, d};
}

void SkeletonCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, diameter_, diameter_));
    ShimmerBlock::paint(p, this, path, stillFill(this));
}

SkeletonContainer::SkeletonContainer(QWidget* child, QMargins padding, QMargins margin, qreal radius,
                                     std::optional<int> height, QWidget* parent)
    : QWidget(parent), margin_(margin), radius_(radius) {
    auto* layout = new QVBoxLayout(this);
    // The margin lies outside the card and the padding between the card's edge and the child; the
    // layout needs their sum because the card is painted, not a widget of its own.
    layout->setContentsMargins(padding + margin);
    if (child)
        layout->addWidget(child);
    // The given height is the card's alone: 80 with margins of 8 above and below fixes the widget
    // at 96.
    if (height)
        setFixedHeight(*height + margin.top() + margin.bottom());
}

void SkeletonContainer::paintEvent(QPaintEvent*) {
    // The sweep repaints the whole area on every tick while the card itself
    // never changes: an antialiased card of a page's height costs
    // milliseconds to fill, a copy of it almost nothing.
    const AppColors& c = AppColors::of(this);
    const QColor fill = withOpacity(c.onAccent, DesignTokens::kSkeletonCardOpacity);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // The copy is redrawn when pixel size, ratio or either colour differs. radius_ and margin_ are
    // not compared, so code that changes one of them must also drop card_.
    if (card_.size() != pixels || card_.devicePixelRatio() != dpr || cardFill_ != fill ||
        cardBorder_ != c.selectedFill) {
        card_ = QPixmap(pixels);
        card_.setDevicePixelRatio(dpr);
        // A new pixmap's contents are undefined; clearing it keeps the margin and the rounded
        // corners see-through.
        card_.fill(Qt::transparent);
        QPainter cp(&card_);
        cp.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards puts the middle of the 1 wide border on pixel centres, so at a
        // ratio of 1 its straight edges cover one full pixel row instead of two half ones.
        const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(margin_)).adjusted(0.5, 0.5, -0.5, -0.5);
        cp.setPen(QPen(c.selectedFill, 1));
        cp.setBrush(fill);
        cp.drawRoundedRect(box, radius_, radius_);
        cardFill_ = fill;
        cardBorder_ = c.selectedFill;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, card_);
}

// ---- PlaceholderLine ---------------------------------------------------

PlaceholderLine::PlaceholderLine(const AppTextStyle& style, Bar bar, QWidget* parent)
    : QWidget(parent), style_(sized(style)), bar_(bar), line_(new SkeletonLine(std::nullopt, 0, 4, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hideChildrenFromAccessibility(this);
    // A new text scale changes both the size hint and the bar. The layout may leave the size as it
    // was and send no resize, so the bar is placed here too.
    MediaData::depend(this, [this] {
        updateGeometry();
        place();
    });
    place();
}

qreal PlaceholderLine::scale() const {
    return textScaleOf(this);
}

QSize PlaceholderLine::sizeHint() const {
    const int w = bar_.width ? static_cast<int>(std::ceil(*bar_.width * scale())) : 0;
    // As high as one line of the real text in the style.
    return {w, textLineHeight(style_, scale())};
}

// A fixed width wins over a factor, and with neither the bar fills the line. In a widget 200 wide,
// a factor of 0.55 gives 110, while a fixed 240 is cut to 200.
QRect PlaceholderLine::barRect() const {
    const qreal s = scale();
    const qreal h = bar_.height ? *bar_.height * s : placeholderBarHeight(style_.size, s);
    qreal w = width();
    if (bar_.width)
        w = std::min<qreal>(width(), *bar_.width * s);
    else if (bar_.widthFactor)
        w = width() * *bar_.widthFactor;
    const QRect logical(0, static_cast<int>(std::round((height() - h) / 2)), static_cast<int>(std::round(w)),
                        static_cast<int>(std::round(h)));
    // Computed from the left and then mirrored for right-to-left: a bar at 0 that is 110 wide in a
    // 200 wide widget moves to 90.
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void PlaceholderLine::place() {
    line_->setGeometry(barRect());
}

void PlaceholderLine::resizeEvent(QResizeEvent*) {
    place();
}

bool PlaceholderLine::event(QEvent* event) {
    // A change of direction brings no resize, so the bar has to be moved here.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    return QWidget::event(event);
}

// ---- PendingTextLine ---------------------------------------------------

PendingTextLine::PendingTextLine(QString text, const AppTextStyle& style, qreal minimumWidth, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style), minimumWidth_(minimumWidth),
      shimmer_(new ShimmerLoading(nullptr, true, this)), line_(new SkeletonLine(std::nullopt, 0, 4)) {
    // line_ was created without a parent; adding it to the area's layout gives it one and lets it
    // find the running sweep above it.
    shimmer_->setChild(line_);
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    MediaData::depend(this, [this] {
        updateGeometry();
        place();
    });
    place();
}

qreal PendingTextLine::scale() const {
    return textScaleOf(this);
}

// As wide as the text or the scaled minimum, whichever is larger. The text is measured here but
// not painted by this class's shown painting path; the bar itself takes only the minimum width.
QSize PendingTextLine::sizeHint() const {
    const qreal s = scale();
    QFont font = style_.font();
    // Qt accepts only pixel sizes above zero, hence the lower bound of 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::round(style_.size * s))));
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text_);
    return {static_cast<int>(std::ceil(std::max(textWidth, minimumWidth_ * s))),
            static_cast<int>(std::ceil(lineHeightOf(style_, s)))};
}

QRect PendingTextLine::barRect() const {
    const qreal s = scale();
    // A style without a size counts as 12 here, not the 14 of placeholderBarHeight(), so at scale
    // 1 the bar is 9 high.
    const qreal h = 0.75 * (style_.size > 0 ? style_.size : 12) * s;
    const QRect logical(0, static_cast<int>(std::round((height() - h) / 2)),
                        static_cast<int>(std::round(minimumWidth_ * s)), static_cast<int>(std::round(h)));
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void PendingTextLine::place() {
    const QRect bar = barRect();
    // The bar gets only a height; its width comes from the area, which is set to the same
    // rectangle next.
    line_->setBar(std::nullopt, bar.height());
    shimmer_->setGeometry(bar);
}

void PendingTextLine::resizeEvent(QResizeEvent*) {
    place();
}

bool PendingTextLine::event(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    return QWidget::event(event);
}

// ---- LayoutGhost -------------------------------------------------------

LayoutGhost::LayoutGhost(QWidget* child, std::optional<qreal> lineHeight, qreal widthFactor, qreal radius,
                         QMargins padding, QWidget* parent)
    : QWidget(parent), child_(child), lineHeight_(lineHeight), widthFactor_(widthFactor), radius_(radius),
      padding_(padding) {
    // The real component only lends its size: it is never shown, focused
    // or reached by the pointer.
    child_->setParent(this);
    child_->hide();
    child_->setFocusPolicy(Qt::NoFocus);
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Copied once, so a policy the child takes on later does not reach the ghost.
    setSizePolicy(child_->sizePolicy());
}

// This and the next three methods pass the layout's questions to the hidden child, which must
// therefore not be null and must live as long as the ghost.
QSize LayoutGhost::sizeHint() const {
    return child_->sizeHint();
}

QSize LayoutGhost::minimumSizeHint() const {
    return child_->minimumSizeHint();
}

bool LayoutGhost::hasHeightForWidth() const {
    return child_->hasHeightForWidth();
}

int LayoutGhost::heightForWidth(int width) const {
    return child_->heightForWidth(width);
}

// Without a line height the ghost fills everything inside the padding and widthFactor_ is ignored.
// With 14 and a factor of 0.5, an inside of 200 by 40 starting at 8, 8 gives a bar at 8, 21 that
// is 100 by 14 at scale 1.
QRect LayoutGhost::skeletonRect() const {
    const QRect inside = rect().marginsRemoved(padding_);
    if (!lineHeight_)
        return inside;
    const int h = static_cast<int>(std::round(*lineHeight_ * textScaleOf(this)));
    const QRect logical(inside.left(), inside.top() + (inside.height() - h) / 2,
                        static_cast<int>(std::round(inside.width() * widthFactor_)), h);
    // Mirrored within the full rect(), so the left padding becomes the distance from the right
    // edge.
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

void LayoutGhost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box(skeletonRect());
    // A radius past half the height draws a pill.
    const qreal r = std::min(radius_, std::min(box.width(), box.height()) / 2);
    path.addRoundedRect(box, r, r);
    ShimmerBlock::paint(p, this, path, stillFill(this));
}

// ---- PlaceholderListRow ------------------------------------------------

PlaceholderListRow::PlaceholderListRow(QWidget* leading, bool twoLines, QWidget* trailing, QMargins padding,
                                       QWidget* parent)
    : QWidget(parent) {
    // The theme is looked up from the parent, with the light theme standing in when none is found,
    // and its text styles are read once, here.
    const AppThemeData* theme = AppTheme::of(parent);
    const AppTextTheme& text = (theme ? *theme : AppTheme::lightTheme()).text;
    setMinimumHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    // No automatic spacing, so the explicit gaps are the only ones and a missing leading or
    // trailing widget leaves none behind.
    row->setSpacing(0);
    if (leading) {
        row->addWidget(leading);
        row->addSpacing(16);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Paired with the stretch after the lines, this keeps them centred vertically when the row is
    // taller than they are.
    column->addStretch();
    column->addWidget(new PlaceholderLine(text.titleSmall, 0.55, this));
    if (twoLines) {
        column->addSpacing(2);
        column->addWidget(new PlaceholderLine(text.bodySmall, 0.35, this));
    }
    column->addStretch();
    // The stretch of 1 gives the spare width to the lines, which pushes a trailing widget to the
    // far end.
    row->addLayout(column, 1);
    if (trailing) {
        row->addSpacing(8);
        row->addWidget(trailing);
    }
}

} // namespace velquin
