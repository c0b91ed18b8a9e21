/*
 * Solves a damped spring in closed form and moves a value along it on a clock timer. The
 * simulation chooses one of three formulas when built and then answers position and speed for any
 * time. The animator holds at most one simulation and evaluates it at the elapsed time, so a late
 * frame lands further along instead of slowing the motion. A run that comes to rest reports the
 * exact target and then settled; stop() and setValue() end a run without settled.
 */
#include "core/widgets/chrome/spring.h"

#include "core/utils/clock.h"

#include <cmath>
#include <numbers>

namespace velquin {

SpringDescription SpringDescription::withDuration(qreal durationSeconds, qreal bounce) {
    SpringDescription s;
    s.mass = 1;
    // For 0.5 s and no bounce the stiffness is about 157.9 and the damping about 25.13; damping
    // squared equals four times the stiffness, which is critical damping. The duration must not be
    // 0, as both lines divide by it.
    s.stiffness = 4 * std::numbers::pi * std::numbers::pi / (durationSeconds * durationSeconds);
    s.damping = 4 * std::numbers::pi * (1 - bounce) / durationSeconds;
    return s;
}

const SpringDescription& SpringDescription::standard() {
    static const SpringDescription spring = withDuration(0.5, 0);
    return spring;
}

SpringSimulation::SpringSimulation(const SpringDescription& s, qreal start, qreal target, qreal velocity)
    : target_(target), d0_(start - target), v0_(velocity) {
    const qreal cmk = s.damping * s.damping - 4 * s.mass * s.stiffness;
    // Within rounding of zero the spring is critically damped.
    if (std::abs(cmk) < 1e-6 * s.damping * s.damping + 1e-9) {
        kind_ = Kind::critical;
        r1_ = -s.damping / (2 * s.mass);
        c1_ = d0_;
        // Chosen so that the speed at time 0, r1 * c1 + c2, equals the start velocity.
        c2_ = v0_ - r1_ * d0_;
    } else if (cmk > 0) {
        kind_ = Kind::over;
        r1_ = (-s.damping - std::sqrt(cmk)) / (2 * s.mass);
        r2_ = (-s.damping + std::sqrt(cmk)) / (2 * s.mass);
        // Solves c1 + c2 = d0 and r1 * c1 + r2 * c2 = v0. Nearly equal roots would make the
        // divisor tiny; the critical branch takes those.
        c2_ = (v0_ - r1_ * d0_) / (r2_ - r1_);
        c1_ = d0_ - c2_;
    } else {
        kind_ = Kind::under;
        w_ = std::sqrt(4 * s.mass * s.stiffness - s.damping * s.damping) / (2 * s.mass);
        r1_ = -s.damping / (2 * s.mass);
        c1_ = d0_;
        c2_ = (v0_ - r1_ * d0_) / w_;
    }
}

qreal SpringSimulation::x(qreal t) const {
    switch (kind_) {
    case Kind::critical:
        return target_ + (c1_ + c2_ * t) * std::exp(r1_ * t);
    case Kind::over:
        return target_ + c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case Kind::under:
        return target_ + std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
    }
    return target_;
}

qreal SpringSimulation::dx(qreal t) const {
    switch (kind_) {
    case Kind::critical: {
        const qreal e = std::exp(r1_ * t);
        return r1_ * (c1_ + c2_ * t) * e + c2_ * e;
    }
    case Kind::over:
        return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case Kind::under: {
        const qreal e = std::exp(r1_ * t);
        return e * (c1_ * (r1_ * std::cos(w_ * t) - w_ * std::sin(w_ * t)) +
                    c2_ * (r1_ * std::sin(w_ * t) + w_ * std::cos(w_ * t)));
    }
    }
    return 0;
}

bool SpringSimulation::isDone(qreal t) const {
    // Both tests are needed: a bouncing spring passes the target at speed, and stands still for a
    // moment at its furthest point.
    return std::abs(x(t) - target_) < kDistanceTolerance && std::abs(dx(t)) < kVelocityTolerance;
}

SpringAnimator::SpringAnimator(QObject* parent) : QObject(parent), timer_(new ClockTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &ClockTimer::timeout, this, &SpringAnimator::tick);
}

void SpringAnimator::setValue(qreal value) {
    stop();
    if (value == value_) {
        return;
    }
    value_ = value;
    Q_EMIT valueChanged(value_);
}

void SpringAnimator::stop() {
    sim_.reset();
    timer_->stop();
}

bool SpringAnimator::isRunning() const {
    return sim_.has_value();
}

void SpringAnimator::animateTo(qreal target, qreal velocity, const SpringDescription& spring) {
    // Starts from the current value, so a new target in mid-run causes no jump. The speed of the
    // old run is not carried over; the caller passes it.
    sim_.emplace(spring, value_, target, velocity);
    startMs_ = Clock::instance().elapsedMs();
    if (sim_->isDone(0)) {
        tick();
        return;
    }
    timer_->start(kFrameMs);
}

void SpringAnimator::tick() {
    // A timeout left from a replaced run can arrive after the new one has settled, and ends here.
    if (!sim_) {
        return;
    }
    const qreal t = static_cast<qreal>(Clock::instance().elapsedMs() - startMs_) / 1000.0;
    const bool done = sim_->isDone(t);
    const qreal next = done ? sim_->target() : sim_->x(t);
    if (done) {
        // The state and timer are settled before any signal, so a slot that calls stop() is not
        // undone by a later restart.
        sim_.reset();
    } else {
        timer_->start(kFrameMs);
    }
    if (next != value_) {
        value_ = next;
        Q_EMIT valueChanged(value_);
    }
    if (done) {
        Q_EMIT settled();
    }
}

} // namespace velquin
