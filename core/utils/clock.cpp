#include "core/utils/clock.h"

#include "core/utils/cancel_token.h"

#include <QElapsedTimer>
#include <QTimer>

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

struct SystemClock::Impl {
    QElapsedTimer elapsed;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QPointer<QTimer>> timers;
};

SystemClock::SystemClock() : d(std::make_unique<Impl>()) {
    d->elapsed.start();
}

SystemClock::~SystemClock() {
    for (auto& [id, timer] : d->timers) {
        delete timer.data();
    }
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::elapsedMs() const {
    return d->elapsed.elapsed();
}

Clock::TimerId SystemClock::schedule(qint64 ms, std::function<void()> fn) {
    const TimerId id = d->nextId++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)]() {
        d->timers.erase(id);
        timer->deleteLater();
        fn();
    });
    d->timers.emplace(id, timer);
    timer->start(static_cast<int>(std::max<qint64>(0, ms)));
    return id;
}

void SystemClock::cancel(TimerId id) {
    auto it = d->timers.find(id);
    if (it == d->timers.end()) {
        return;
    }
    if (it->second) {
        it->second->stop();
        it->second->deleteLater();
    }
    d->timers.erase(it);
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
