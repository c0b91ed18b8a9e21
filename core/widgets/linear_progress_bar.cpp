/*
 * Paints a tinted segment that sweeps over a faint track. A looping animation supplies a fraction
 * from 0 to 1, each new value asks for a repaint, and painting turns the fraction into a position.
 * Show and hide events start and stop the loop, so a hidden bar schedules no repaints.
 */
#include "core/widgets/linear_progress_bar.h"

#include "core/theme/app_colors.h"

#include <QAccessible>
#include <QPainter>
#include <QVariantAnimation>

namespace velquin {

namespace {
constexpr int kSweepMs = 1400;
}

LinearProgressBar::LinearProgressBar(int thickness, QWidget* parent) : QWidget(parent) {
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    sweep_ = new QVariantAnimation(this);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(kSweepMs);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

bool LinearProgressBar::isRunning() const {
    return sweep_->state() == QAbstractAnimation::Running;
}

void LinearProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sweep_->start();
}

void LinearProgressBar::hideEvent(QHideEvent* event) {
    sweep_->stop();
    QWidget::hideEvent(event);
}

void LinearProgressBar::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    QColor track = c.tint;
    track.setAlphaF(0.2);
    p.fillRect(rect(), track);
    // A segment of a third of the width travelling across, mirrored right to left.
    const qreal t = sweep_->currentValue().toReal();
    const qreal w = width() / 3.0;
    // At width 300, w is 100 and x runs from -100 through 100 at t = 0.5 to 300: both ends lie
    // outside the bar, which hides the jump on restart.
    qreal x = -w + t * (width() + w);
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - w;
    p.fillRect(QRectF(x, 0, w, height()), c.tint);
}

} // namespace velquin
