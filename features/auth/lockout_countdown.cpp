/*
 * Counts a lock down in whole seconds and emits each value, ending with 0.
 */
#include "features/auth/lockout_countdown.h"

namespace velquin {

LockoutCountdown::LockoutCountdown(QObject* parent) : QObject(parent), timer_(this) {
    timer_.setInterval(1000);
    connect(&timer_, &ClockTimer::timeout, this, &LockoutCountdown::tick);
}

void LockoutCountdown::start(int seconds) {
    // Stopping first gives a new lock a full first second. Zero or a negative value emits 0 and
    // leaves the timer stopped.
    timer_.stop();
    remaining_ = std::max(seconds, 0);
    Q_EMIT changed(remaining_);
    if (remaining_ > 0) {
        timer_.start();
    }
}

void LockoutCountdown::tick() {
    // From 3 the ticks give 2, 1 and 0, and the last one stops the timer.
    if (remaining_ <= 1) {
        timer_.stop();
        remaining_ = 0;
    } else {
        --remaining_;
    }
    Q_EMIT changed(remaining_);
}

bool passwordSignInAllowed(bool busy, int lockoutRemaining, const QString& email, const QString& password) {
    return !busy && lockoutRemaining == 0 && !email.trimmed().isEmpty() && !password.isEmpty();
}

} // namespace velquin
