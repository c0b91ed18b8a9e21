/*
 * Adds up wheel travel into a pull, shows it as a growing arc and, at the trigger distance, runs
 * the owner's coroutine while the arc turns. pull() feeds pulled_ and restarts the release timer;
 * trigger() switches to the running state, and the end of the task switches back, clearing the
 * pull and hiding the widget. While running_ is set, further pulls are swallowed and trigger()
 * does nothing.
 */
#include "core/widgets/pull_to_refresh.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace velquin {

namespace {
constexpr int kSpinPeriodMs = 1000;
// A wheel notch counts as this many pixels of pull, so a pull takes two.
constexpr qreal kNotchPull = 20;
// This long without another step counts as letting go.
constexpr int kReleaseMs = 400;
constexpr qreal kStroke = 2.5;
} // namespace

// host must not be null: its events are filtered and its width centres the spinner.
PullToRefresh::PullToRefresh(Refresh refresh, QWidget* host)
    : QWidget(host), refresh_(std::move(refresh)),
      scope_(std::make_unique<TaskScope>(QStringLiteral("Refresh"))), spin_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kDiameter + 8, kDiameter + 8);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    host->installEventFilter(this);
    hide();
    place();
}

// Defined here because the unique_ptr needs the complete TaskScope, which the header only
// declares.
PullToRefresh::~PullToRefresh() = default;

void PullToRefresh::setEdgeOffset(int offset) {
    edgeOffset_ = offset;
    place();
}

void PullToRefresh::place() {
    if (auto* host = parentWidget())
        move((host->width() - width()) / 2, edgeOffset_ + 8);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Only watches: the host still handles its own resize.
    return false;
}

bool PullToRefresh::pull(const QWheelEvent* wheel) {
    if (running_)
        return true;
    // Pixel deltas are taken as they are. Otherwise one notch is 120 units and gives 20, so the
    // second reaches the trigger distance of 40.
    const qreal dy = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                   : wheel->angleDelta().y() / 120.0 * kNotchPull;
    // Not a pull: the step goes back to the caller, and what was pulled so far stays until the
    // timer fires.
    if (dy <= 0)
        return false;
    pulled_ += dy;
    // Each step starts the wait afresh, so it runs from the last one.
    if (releaseTimer_)
        killTimer(releaseTimer_);
    releaseTimer_ = startTimer(kReleaseMs);
    if (pulled_ >= kTriggerDistance) {
        trigger();
    } else {
        show();
        raise();
        update();
    }
    return true;
}

void PullToRefresh::timerEvent(QTimerEvent* event) {
    if (event->timerId() != releaseTimer_)
        return;
    // Qt timers repeat, so this one is stopped at its first firing.
    killTimer(releaseTimer_);
    releaseTimer_ = 0;
    // A pull let go before the trigger distance springs back.
    pulled_ = 0;
    // The timer of the step that triggered can fire during the refresh; the spinner must then
    // stay.
    if (!running_)
        hide();
}

void PullToRefresh::trigger() {
    if (running_ || !refresh_)
        return;
    pulled_ = kTriggerDistance;
    setRunning(true);
    // The task works on copies of the callback and a QPointer, not on this, because the widget may
    // be gone when the await returns.
    const Refresh refresh = refresh_;
    QPointer<PullToRefresh> self(this);
    scope_->start([refresh, self](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            co_await refresh();
        } catch (...) {
            // The owner shows its own failure; the spinner only stops.
        }
        if (guard && self)
            self->setRunning(false);
    });
}

void PullToRefresh::setRunning(bool running) {
    running_ = running;
    if (running) {
        show();
        raise();
        // Under reduced motion the arc stands still.
        const int period = DesignTokens::motionDuration(this, kSpinPeriodMs);
        if (period > 0) {
            spin_->setDuration(period);
            spin_->start();
        }
    } else {
        spin_->stop();
        pulled_ = 0;
        hide();
    }
    update();
}

void PullToRefresh::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4, 4, kDiameter, kDiameter);
    // Elevation 2: a soft shadow under the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(c.shadow);
    p.drawEllipse(circle.translated(0, 1.5));
    p.setBrush(c.surface);
    p.drawEllipse(circle);
    // Half the distance, 20 of 40, draws 135 degrees; a pull beyond it stops at 270.
    const qreal sweep = running_ ? 270 : 270 * std::clamp(progress(), 0.0, 1.0);
    const qreal start = 90 - (running_ ? spin_->currentValue().toReal() : 0);
    p.setPen(QPen(c.tint, kStroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts sixteenths of a degree, anticlockwise when positive. The start at 90 is the
    // top, and the negative span runs clockwise: 270 degrees become -4320.
    p.drawArc(circle.adjusted(10, 10, -10, -10), static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
}

} // namespace velquin
