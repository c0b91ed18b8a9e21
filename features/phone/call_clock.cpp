/*
 * Counts whole seconds from a start time. run() starts a one-second timer, and each tick works the
 * count out afresh from the process clock instead of adding one, so a late tick adds no drift; the
 * callback then learns of the new value.
 */
#include "features/phone/call_clock.h"

#include "core/utils/clock.h"

namespace velquin {

CallClock::CallClock(std::function<void()> onTick, QObject* parent)
    : QObject(parent), onTick_(std::move(onTick)), timer_(new ClockTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &ClockTimer::timeout, this, &CallClock::tick);
}

void CallClock::run(const QDateTime& start) {
    if (timer_->isActive()) {
        return;
    }
    start_ = start;
    timer_->start();
    tick();
}

void CallClock::hold() {
    timer_->stop();
}

void CallClock::reset() {
    const bool changed = timer_->isActive() || seconds_ != 0;
    timer_->stop();
    start_.reset();
    seconds_ = 0;
    if (changed && onTick_) {
        onTick_();
    }
}

bool CallClock::isRunning() const {
    return timer_->isActive();
}

void CallClock::tick() {
    if (!start_) {
        return;
    }
    // A start still ahead of the clock counts as 0, not as a negative time.
    seconds_ = std::max<qint64>(0, start_->secsTo(Clock::instance().now()));
    if (onTick_) {
        onTick_();
    }
}

} // namespace velquin
