#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace velquin {

class CancelToken;

// The one time source of the module. Every delay, back-off, cooldown and
// periodic timer goes through it so tests can replace it with ManualClock.
class Clock {
public:
    using TimerId = quint64;

    virtual ~Clock() = default;

    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds since an arbitrary origin.
    virtual qint64 elapsedMs() const = 0;
    // Runs fn once after ms on the calling thread. Never runs it synchronously.
    virtual TimerId schedule(qint64 ms, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;

    // The process-wide clock: the system clock unless a test installed another.
    static Clock& instance();
    static void setInstance(Clock* clock); // nullptr restores the system clock
};

class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    qint64 elapsedMs() const override;
    TimerId schedule(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A clock that moves only when told to. With auto-advance on, each scheduled
// timer due within the horizon fires on the next event-loop turn with the
// virtual time moved to its due time, so code that waits runs at once while the
// waits stay observable; later timers (time-outs guarding real I/O) wait for
// an explicit advance.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 elapsedMs() const override;
    TimerId schedule(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms, firing every timer that falls due in order.
    void advance(qint64 ms);
    void setAutoAdvance(bool on, qint64 horizonMs = std::numeric_limits<qint64>::max());
    int pendingTimers() const;
    // Delays of every timer scheduled so far, in scheduling order.
    const std::vector<qint64>& scheduledDelays() const { return delays_; }

private:
    void pumpOne();
    void postPump();
    bool nextDueWithinHorizon() const;

    struct Entry {
        qint64 due;
        TimerId id;
        std::function<void()> fn;
    };
    QDateTime start_;
    qint64 elapsed_ = 0;
    TimerId nextId_ = 1;
    std::map<std::pair<qint64, TimerId>, std::function<void()>> timers_;
    std::vector<qint64> delays_;
    bool autoAdvance_ = false;
    qint64 horizonMs_ = std::numeric_limits<qint64>::max();
    bool pumpPosted_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Installs a clock for the life of the guard (tests).
class ScopedClockOverride {
public:
    explicit ScopedClockOverride(Clock& clock) { Clock::setInstance(&clock); }
    ~ScopedClockOverride() { Clock::setInstance(nullptr); }
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;
};

// A restartable timer on the process clock (single shot or periodic).
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { singleShot_ = singleShot; }
    void setInterval(qint64 ms) { interval_ = ms; }
    qint64 interval() const { return interval_; }
    void start();
    void start(qint64 ms);
    void stop();
    bool isActive() const { return id_ != 0; }

Q_SIGNALS:
    void timeout();

private:
    void fire();

    qint64 interval_ = 0;
    bool singleShot_ = false;
    Clock::TimerId id_ = 0;
    Clock* scheduledOn_ = nullptr;
};

// Suspends the calling coroutine for ms on the process clock. With a cancel
// token, a cancellation ends the wait early and returns false.
QCoro::Task<bool> delay(qint64 ms, std::shared_ptr<CancelToken> cancel = nullptr);

} // namespace velquin
