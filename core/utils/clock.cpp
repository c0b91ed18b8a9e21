#include "core/utils/clock.h"

#include "core/utils/cancel_token.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <unordered_map>

namespace velquin {

namespace {
Clock* g_override = nullptr;
}

Clock& Clock::instance() {
    if (g_override) {
        return *g_override;
    }
    static SystemClock system;
    return system;
}

void Clock::setInstance(Clock* clock) {
    g_override = clock;
}

namespace {

// Every timer scheduled on a thread rides on one Qt timer of that thread,
// armed for the earliest due time. Qt keeps a thread's timers in a list that
// each start and stop walks, and a QTimer for each schedule cost an object, a
// connection and a deferred delete: with hundreds of requests in flight, each
// with its own time-outs restarted on every chunk, that walk was most of the cost.
class TimerWheel final {
public:
    TimerWheel() {
        elapsed_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fireDue(); });
    }
    TimerWheel(const TimerWheel&) = delete;
    TimerWheel& operator=(const TimerWheel&) = delete;

    // The calling thread's wheel, made with its first timer and gone with the thread.
    static TimerWheel& ofThisThread() {
        thread_local std::unique_ptr<TimerWheel> wheel;
        if (!wheel) {
            wheel = std::make_unique<TimerWheel>();
        }
        return *wheel;
    }

    void add(Clock::TimerId id, qint64 ms, std::function<void()> fn) {
        const qint64 due = elapsed_.nsecsElapsed() + std::max<qint64>(0, ms) * kNsPerMs;
        byDue_.emplace(std::make_pair(due, id), std::move(fn));
        dueOf_.emplace(id, due);
        arm();
    }

    void remove(Clock::TimerId id) {
        const auto found = dueOf_.find(id);
        if (found == dueOf_.end()) {
            return;
        }
        byDue_.erase(std::make_pair(found->second, id));
        dueOf_.erase(found);
        // A later due time leaves the Qt timer early; it then re-arms.
        if (byDue_.empty()) {
            timer_.stop();
            armedFor_.reset();
        }
    }

private:
    // One at a time, the Qt timer re-armed before each: a callback may
    // schedule, cancel or run a nested event loop that must see the rest fire.
    void fireDue() {
        armedFor_.reset();
        while (!byDue_.empty() && byDue_.begin()->first.first <= elapsed_.nsecsElapsed()) {
            auto first = byDue_.begin();
            std::function<void()> fn = std::move(first->second);
            dueOf_.erase(first->first.second);
            byDue_.erase(first);
            arm();
            fn();
        }
        arm();
    }

    void arm() {
        if (byDue_.empty()) {
            return;
        }
        const qint64 due = byDue_.begin()->first.first;
        if (armedFor_ && *armedFor_ <= due && timer_.isActive()) {
            return;
        }
        armedFor_ = due;
        // Rounded up: the Qt timer never fires before the due time.
        const qint64 leftNs = std::max<qint64>(0, due - elapsed_.nsecsElapsed());
        timer_.start(static_cast<int>(std::min<qint64>((leftNs + kNsPerMs - 1) / kNsPerMs, INT_MAX)));
    }

    static constexpr qint64 kNsPerMs = 1000000;

    // Due times in nanoseconds on the wheel's own monotonic clock.
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::optional<qint64> armedFor_;
    std::map<std::pair<qint64, Clock::TimerId>, std::function<void()>> byDue_;
    std::unordered_map<Clock::TimerId, qint64> dueOf_;
};

} // namespace

struct SystemClock::Impl {
    QElapsedTimer elapsed;
    std::atomic<TimerId> nextId = 1;
};

SystemClock::SystemClock() : d(std::make_unique<Impl>()) {
    d->elapsed.start();
}

SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::elapsedMs() const {
    return d->elapsed.elapsed();
}

Clock::TimerId SystemClock::schedule(qint64 ms, std::function<void()> fn) {
    const TimerId id = d->nextId++;
    TimerWheel::ofThisThread().add(id, ms, std::move(fn));
    return id;
}

// A timer is cancelled on the thread it was scheduled on.
void SystemClock::cancel(TimerId id) {
    TimerWheel::ofThisThread().remove(id);
}

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) {}

ManualClock::~ManualClock() {
    *alive_ = false;
}

QDateTime ManualClock::now() const {
    return start_.addMSecs(elapsed_);
}

qint64 ManualClock::elapsedMs() const {
    return elapsed_;
}

Clock::TimerId ManualClock::schedule(qint64 ms, std::function<void()> fn) {
    const TimerId id = nextId_++;
    ms = std::max<qint64>(0, ms);
    delays_.push_back(ms);
    timers_.emplace(std::make_pair(elapsed_ + ms, id), std::move(fn));
    postPump();
    return id;
}

void ManualClock::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            timers_.erase(it);
            return;
        }
    }
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = elapsed_ + std::max<qint64>(0, ms);
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto it = timers_.begin();
        elapsed_ = std::max(elapsed_, it->first.first);
        auto fn = std::move(it->second);
        timers_.erase(it);
        fn();
    }
    elapsed_ = target;
    postPump();
}

void ManualClock::setAutoAdvance(bool on, qint64 horizonMs) {
    autoAdvance_ = on;
    horizonMs_ = horizonMs;
    postPump();
}

bool ManualClock::nextDueWithinHorizon() const {
    return !timers_.empty() && timers_.begin()->first.first - elapsed_ <= horizonMs_;
}

void ManualClock::postPump() {
    if (!autoAdvance_ || pumpPosted_ || !nextDueWithinHorizon()) {
        return;
    }
    pumpPosted_ = true;
    QTimer::singleShot(0, [this, alive = alive_]() {
        if (*alive) {
            pumpOne();
        }
    });
}

int ManualClock::pendingTimers() const {
    return static_cast<int>(timers_.size());
}

void ManualClock::pumpOne() {
    pumpPosted_ = false;
    if (!autoAdvance_ || !nextDueWithinHorizon()) {
        return;
    }
    auto it = timers_.begin();
    elapsed_ = std::max(elapsed_, it->first.first);
    auto fn = std::move(it->second);
    timers_.erase(it);
    postPump();
    fn();
}

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {}

ClockTimer::~ClockTimer() {
    stop();
}

void ClockTimer::start() {
    stop();
    scheduledOn_ = &Clock::instance();
    QPointer<ClockTimer> self(this);
    id_ = scheduledOn_->schedule(interval_, [self]() {
        if (self) {
            self->fire();
        }
    });
}

void ClockTimer::start(qint64 ms) {
    interval_ = ms;
    start();
}

void ClockTimer::stop() {
    if (id_ != 0 && scheduledOn_ == &Clock::instance()) {
        scheduledOn_->cancel(id_);
    }
    id_ = 0;
    scheduledOn_ = nullptr;
}

void ClockTimer::fire() {
    id_ = 0;
    scheduledOn_ = nullptr;
    if (!singleShot_) {
        start();
    }
    Q_EMIT timeout();
}

namespace {

// Awaitable that resumes the coroutine when the clock fires or the token cancels.
struct DelayAwaiter {
    qint64 ms;
    CancelTokenPtr cancel;
    struct State {
        std::coroutine_handle<> handle;
        bool done = false;
        bool cancelled = false;
        Clock::TimerId timer = 0;
        Clock* clock = nullptr;
        QMetaObject::Connection connection;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const noexcept { return cancel && cancel->isCancelled(); }

    void await_suspend(std::coroutine_handle<> h) {
        state->handle = h;
        state->clock = &Clock::instance();
        std::weak_ptr<State> weak = state;
        state->timer = state->clock->schedule(ms, [weak]() {
            auto s = weak.lock();
            if (!s || s->done) {
                return;
            }
            s->done = true;
            QObject::disconnect(s->connection);
            s->handle.resume();
        });
        if (cancel) {
            state->connection =
                QObject::connect(cancel.get(), &CancelToken::cancelled, cancel.get(), [weak]() {
                    auto s = weak.lock();
                    if (!s || s->done) {
                        return;
                    }
                    s->done = true;
                    s->cancelled = true;
                    s->clock->cancel(s->timer);
                    QObject::disconnect(s->connection);
                    s->handle.resume();
                });
        }
    }

    bool await_resume() const noexcept { return !(cancel && (cancel->isCancelled() || state->cancelled)); }
};

} // namespace

QCoro::Task<bool> delay(qint64 ms, CancelTokenPtr cancel) {
    // A named awaiter: GCC 12 destroys a temporary inside a co_await expression twice.
    DelayAwaiter awaiter{ms, std::move(cancel)};
    const bool completed = co_await awaiter;
    co_return completed;
}

} // namespace velquin
