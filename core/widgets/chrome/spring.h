#pragma once

// A damped spring moving a value to a target, and an animator that runs it
// on the process clock (so tests step it with the manual clock).

#include <QObject>

#include <functional>
#include <optional>

namespace velquin {

class ClockTimer;

struct SpringDescription {
    qreal mass = 1;
    qreal stiffness = 0;
    qreal damping = 0;

    // The spring given by a nominal duration (seconds) and a bounce (0: none,
    // critically damped): stiffness 4 pi^2 / duration^2, damping
    // 2 sqrt(stiffness) for no bounce.
    static SpringDescription withDuration(qreal durationSeconds, qreal bounce = 0);
    // The tray's spring: 0.5 s, no bounce.
    static const SpringDescription& standard();
};

// Position and velocity over time from a start value and velocity towards a
// target (units per second).
class SpringSimulation {
public:
    static constexpr qreal kDistanceTolerance = 1e-3;
    static constexpr qreal kVelocityTolerance = 1e-3;

    SpringSimulation(const SpringDescription& spring, qreal start, qreal target, qreal velocity);

    qreal x(qreal seconds) const;
    qreal dx(qreal seconds) const;
    // At rest within the tolerances.
    bool isDone(qreal seconds) const;
    qreal target() const { return target_; }

private:
    qreal target_;
    qreal d0_;
    qreal v0_;
    qreal r1_ = 0;
    qreal r2_ = 0;
    // Critically damped: x = target + (c1 + c2 t) e^(r t); over- and under-
    // damped use their own closed forms.
    enum class Kind { critical, over, under } kind_;
    qreal c1_ = 0;
    qreal c2_ = 0;
    qreal w_ = 0;
};

// Runs a value along a spring, one step per frame on the process clock, and
// ends exactly on the target.
class SpringAnimator : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    explicit SpringAnimator(QObject* parent = nullptr);

    qreal value() const { return value_; }
    // Sets the value at once and stops a running spring.
    void setValue(qreal value);
    void stop();
    bool isRunning() const;
    void animateTo(qreal target, qreal velocity,
                   const SpringDescription& spring = SpringDescription::standard());

Q_SIGNALS:
    void valueChanged(qreal value);
    void settled();

private:
    void tick();
    qreal value_ = 0;
    std::optional<SpringSimulation> sim_;
    qint64 startMs_ = 0;
    ClockTimer* timer_;
};

} // namespace velquin
