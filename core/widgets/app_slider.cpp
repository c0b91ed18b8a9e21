/*
 * Draws a horizontal slider and turns mouse positions into values, in place of QSlider's own
 * painting and left-button handling. Painting and hit testing both start from track(), so the
 * thumb's centre and the point valueAt reads agree, in mirrored layouts too. Presses and drags run
 * through valueAt into setValue, while keys stay with QSlider and use the steps set here. The
 * constructor registers an accessible interface that reports valueText() as the value.
 */
#include "core/widgets/app_slider.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

constexpr qreal kThumb = 20;

class SliderAccessible : public QAccessibleWidget {
public:
    explicit SliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const AppSlider*>(widget())->valueText();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks with the class name from the meta-object, namespace included, so this string must follow
// any rename of the class. Null leaves other objects to other factories.
QAccessibleInterface* sliderFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velquin::AppSlider") && object && object->isWidgetType())
        return new SliderAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

AppSlider::AppSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // A function-local static runs its initializer once per process, so many sliders still
    // register one factory.
    static const bool installed = [] {
        installAccessibleFactory(sliderFactory);
        return true;
    }();
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setPageStep(singleStep());
    setTracking(true);
}

// Hides QSlider's two-argument setRange. A step below 1 counts as 1, and the page step equals the
// single step, so Page Up moves no further than an arrow key.
void AppSlider::setRange(int minimum, int maximum, int step) {
    QSlider::setRange(minimum, maximum);
    setSingleStep(std::max(1, step));
    setPageStep(std::max(1, step));
}

QString AppSlider::valueText() const {
    return valueText_ ? valueText_(value()) : QString::number(value());
}

QRectF AppSlider::track() const {
    // The thumb stays clear of the focus ring round the slider's box.
    const qreal inset = kThumb / 2 + DesignTokens::kSpace8;
    return QRectF(inset, height() / 2.0 - kSliderTrack / 2, std::max<qreal>(0, width() - 2 * inset),
                  kSliderTrack);
}

// Snaps by steps counted from the minimum, not from zero. With a range of 0 to 10 and step 4, a
// raw 9 gives 2 steps and so 8; a raw 10 gives 2.5, rounds to 3 steps and 12, and the last clamp
// brings it back to 10.
int AppSlider::valueAt(int x) const {
    const QRectF t = track();
    if (t.width() <= 0 || maximum() <= minimum())
        return minimum();
    qreal f = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    if (isRightToLeft())
        f = 1 - f;
    const qreal raw = minimum() + f * (maximum() - minimum());
    const int step = std::max(1, singleStep());
    const int snapped = minimum() + int(std::lround((raw - minimum()) / step)) * step;
    return std::clamp(snapped, minimum(), maximum());
}

void AppSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QSlider::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // The value jumps straight to the pressed point, and a drag then continues from there through
    // mouseMoveEvent.
    setValue(valueAt(int(event->position().x())));
    event->accept();
}

void AppSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QSlider::mouseMoveEvent(event);
    setValue(valueAt(int(event->position().x())));
    event->accept();
}

void paintSliderTrack(QPainter* p, const QWidget* slider, const QRectF& track, qreal at, qreal thumb,
                      const QColor& played) {
    const qreal radius = track.height() / 2;
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::of(slider).border);
    p->drawRoundedRect(track, radius, radius);
    p->setBrush(played);
    p->drawRoundedRect(slider->isRightToLeft() ? QRectF(QPointF(at, track.top()), track.bottomRight())
                                               : QRectF(track.topLeft(), QPointF(at, track.bottom())),
                       radius, radius);
    p->drawEllipse(QRectF(at - thumb / 2, track.center().y() - thumb / 2, thumb, thumb));
}

void AppSlider::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    // An empty range would divide by zero, so the thumb rests at the start side. Otherwise value 4
    // in 0 to 10 on a track 100 wide gives an offset of 40, measured from the right edge when
    // mirrored.
    const qreal span = maximum() > minimum() ? qreal(value() - minimum()) / (maximum() - minimum()) : 0;
    const qreal offset = t.width() * span;
    const qreal cx = isRightToLeft() ? t.right() - offset : t.left() + offset;
    paintSliderTrack(&p, this, t, cx, kThumb, isEnabled() ? colors.accent : colors.textSecondary);
    // The keyboard's ring goes round the whole slider, as round any control.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        InteractiveSurface::paintFocusRing(&p, ring, colors, false);
    }
}

} // namespace velquin
