/*
 * Draws an on/off switch and moves its thumb. A change of the value, by setChecked or by a click
 * or Space, ends in slideTo, which starts the animation or jumps straight to the end. The
 * animation writes position_ (0 off, 1 on) and paintEvent places and sizes the thumb from it,
 * while the colours come from isChecked(). The focus, key and mouse handlers keep focusVisible_,
 * which paintEvent reads together with hasFocus() to decide on the ring.
 */
#include "core/widgets/painted_switch.h"

#include "core/widgets/focus_mark.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/media_watch.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velquin {

PaintedSwitch::PaintedSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_ = new QVariantAnimation(this);
    slide_->setEasingCurve(DesignTokens::kMotionEasing);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toReal();
        update();
    });
    // Reduced motion may be turned on in mid-slide. stop() leaves the thumb between the ends, so
    // position_ is then set to the end that matches the value.
    media_ = new MediaWatch(this, [this] {
        if (media_->media().disableAnimations && slide_->state() == QAbstractAnimation::Running) {
            slide_->stop();
            position_ = isChecked() ? 1 : 0;
        }
        update();
    });
}

void PaintedSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    slideTo(isChecked());
}

// The base call flips the value and emits toggled, so isChecked() below is already the new one.
// The switch is still used after the toggled handlers have run: a handler that removes it must use
// deleteLater().
void PaintedSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slideTo(isChecked());
}

QSize PaintedSwitch::sizeHint() const {
    // Room around the track for the hover halo and the focus ring.
    return {
        std::max(DesignTokens::kSwitchTrackWidth + 2 * DesignTokens::kSpace4, DesignTokens::kMinTapTarget),
        DesignTokens::kMinTapTarget};
}

void PaintedSwitch::slideTo(bool on) {
    const qreal target = on ? 1 : 0;
    // At rest on the target there is nothing to do. A running slide is not skipped, since it may
    // be heading for the other end.
    if (position_ == target && slide_->state() != QAbstractAnimation::Running) {
        return;
    }
    slide_->stop();
    const int duration = DesignTokens::motionDuration(this);
    // With no motion wanted, or nobody to see it, the thumb jumps. A switch set before it is shown
    // therefore appears already in place.
    if (duration <= 0 || !isVisible()) {
        position_ = target;
        update();
        return;
    }
    slide_->setDuration(duration);
    // Starts from where the thumb is now: switched off at 0.4 on its way to 1, it turns back from
    // 0.4 to 0 without a jump.
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

// The whole widget takes the press, the room around the track included, so the tap target is as
// large as sizeHint() makes it.
bool PaintedSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void PaintedSwitch::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason r = event->reason();
    // As on the kit's other controls, focus handed back by a rebuild (the
    // row changed by its own switch) shows the ring too.
    focusVisible_ = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason ||
                    (r == Qt::OtherFocusReason && keyboardInUse());
    QAbstractButton::focusInEvent(event);
}

void PaintedSwitch::keyPressEvent(QKeyEvent* event) {
    // Whoever uses the keyboard on the switch sees where it is.
    if (!focusVisible_) {
        focusVisible_ = true;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

void PaintedSwitch::mousePressEvent(QMouseEvent* event) {
    // A click on a switch that already has the focus brings no focusInEvent, so a ring left from
    // the keyboard has to be cleared here.
    focusVisible_ = false;
    QAbstractButton::mousePressEvent(event);
}

void PaintedSwitch::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    const bool enabled = isEnabled();
    const bool contrast = media_->media().highContrast;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF track(QPointF((width() - DesignTokens::kSwitchTrackWidth) / 2.0,
                               (height() - DesignTokens::kSwitchTrackHeight) / 2.0),
                       QSizeF(DesignTokens::kSwitchTrackWidth, DesignTokens::kSwitchTrackHeight));
    const qreal radius = track.height() / 2;
    // Mirrored under a right-to-left direction: "on" is toward the end.
    const qreal t = layoutDirection() == Qt::RightToLeft ? 1 - position_ : position_;
    const bool on = isChecked();

    QColor trackFill = on ? c.tint : c.surfaceSunken;
    QColor outline = on ? c.tint : (contrast ? c.textPrimary : c.borderStrong);
    QColor thumb = on ? c.onTint : (contrast ? c.textPrimary : c.textSecondary);
    if (!enabled) {
        trackFill = on ? c.textDisabled : c.surfaceSunken;
        outline = c.textDisabled;
        thumb = on ? c.surface : c.textDisabled;
    }
    constexpr qreal stroke = DesignTokens::kSpace2;
    // The pen is centred on its path, so the path is drawn in by half a stroke, radius included,
    // to keep the outline within the track.
    p.setPen(QPen(outline, stroke));
    p.setBrush(trackFill);
    p.drawRoundedRect(track.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), radius - stroke / 2,
                      radius - stroke / 2);

    // Size follows position_ and place follows t. Fully on under right-to-left, position_ is 1 and
    // t is 0: the thumb has its full "on" size at the left end.
    const qreal diameter = DesignTokens::kSwitchThumbOff +
                           (DesignTokens::kSwitchThumbOn - DesignTokens::kSwitchThumbOff) * position_;
    const qreal startX = track.left() + radius;
    const qreal endX = track.right() - radius;
    const QPointF centre(startX + (endX - startX) * t, track.center().y());
    // Painted before the thumb so that it lies beneath it. At either end it reaches kSpace4 past
    // the track, the room sizeHint() adds on both sides.
    if (enabled && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(InteractiveSurface::stateFill(c, true, isDown()));
        p.drawEllipse(centre, radius + DesignTokens::kSpace4, radius + DesignTokens::kSpace4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(centre, diameter / 2, diameter / 2);

    // focusVisible_ is not cleared when the focus leaves, so hasFocus() must be asked as well.
    if (focusVisible_ && hasFocus()) {
        QPainterPath ring;
        constexpr int gap = DesignTokens::kSpace3;
        ring.addRoundedRect(track.adjusted(-gap, -gap, gap, gap), radius + gap, radius + gap);
        InteractiveSurface::paintFocusRing(&p, ring, c, contrast);
    }
}

} // namespace velquin
