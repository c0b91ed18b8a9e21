/*
 * Checks the clocks and what is built on them, with virtual time where possible and real time
 * where the Qt timer itself is under test. The ManualClock tests move time by hand and look at
 * exact results right after advance. delay and ClockTimer take their time from the process clock,
 * so those tests install an override before they start a wait or a timer. The SystemClock tests
 * need a turning event loop, and since their callbacks capture locals by reference, a timer still
 * pending at the end has to be cancelled.
 */
#include "core/utils/clock.h"

#include "core/utils/cancel_token.h"
#include "tools/testing/test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

TEST(ManualClock, AdvanceFiresDueTimersInOrder) {
    ManualClock clock;
    std::vector<int> fired;
    clock.schedule(300, [&] { fired.push_back(3); });
    clock.schedule(100, [&] { fired.push_back(1); });
    const auto cancelled = clock.schedule(200, [&] { fired.push_back(2); });
    clock.cancel(cancelled);
    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    // 99 + 201 brings the clock to exactly 300, so this also pins that a timer whose due time is
    // just reached counts as due.
    clock.advance(201);
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
    EXPECT_EQ(clock.elapsedMs(), 300);
}

TEST(ManualClock, AutoAdvanceStopsAtItsHorizon) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    clock.setAutoAdvance(true, 5000);
    bool shortFired = false;
    bool longFired = false;
    clock.schedule(1000, [&] { shortFired = true; });
    clock.schedule(30000, [&] { longFired = true; });
    ASSERT_TRUE(waitUntil([&] { return shortFired; }));
    // One more round of events gives the 30000 timer a chance to fire wrongly; without it the next
    // check could pass merely because nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(longFired) << "a timer beyond the horizon waits for an explicit advance";
    // Firing the short timer left the virtual time at 1000, so 29000 more reaches the due time of
    // 30000 exactly.
    clock.advance(29000);
    EXPECT_TRUE(longFired);
}

TEST(Delay, EndsOnTheClockOrEarlyOnCancel) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    std::optional<bool> completed;
    // The lambda needs a name: a coroutine lambda's captures live in the closure object, which
    // must still exist when the coroutine resumes after its wait.
    auto wait = [&]() -> QCoro::Task<void> { completed = co_await delay(500); };
    auto task = wait();
    clock.advance(499);
    EXPECT_FALSE(completed.has_value());
    clock.advance(1);
    EXPECT_EQ(completed, true);

    auto token = CancelToken::create();
    std::optional<bool> cancelled;
    auto waitCancellable = [&]() -> QCoro::Task<void> { cancelled = co_await delay(500, token); };
    auto second = waitCancellable();
    // No event loop runs between the cancel and the check, so the waiting coroutine has to resume
    // inside cancel() itself.
    token->cancel();
    EXPECT_EQ(cancelled, false);
    EXPECT_EQ(clock.pendingTimers(), 0) << "a cancelled wait leaves no timer behind";
}

// The real clock: timers on one thread share one Qt timer, so order, cancels,
// re-entry and nested loops are its own work.
TEST(SystemClock, FiresInDueOrderNeverAtOnceAndNotOnceCancelled) {
    SystemClock clock;
    std::vector<int> fired;
    clock.schedule(30, [&] { fired.push_back(30); });
    const Clock::TimerId cancelled = clock.schedule(10, [&] { fired.push_back(-1); });
    clock.schedule(0, [&] { fired.push_back(0); });
    clock.schedule(20, [&] { fired.push_back(20); });
    // Same due time: the order they were scheduled in.
    clock.schedule(20, [&] { fired.push_back(21); });
    clock.cancel(cancelled);
    // A repeated cancel of an id that is already gone must change nothing for the four timers
    // left.
    clock.cancel(cancelled);
    // Even the timer of 0 ms has not run, because control has not yet returned to the event loop.
    EXPECT_TRUE(fired.empty());
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 4; }));
    EXPECT_GE(since.elapsed(), 30);
    EXPECT_EQ(fired, (std::vector<int>{0, 20, 21, 30}));
}

// One Qt timer carries the wheel: an earlier timer scheduled after a later
// one re-arms it, rather than waiting for the later one's time.
TEST(SystemClock, AnEarlierTimerScheduledAfterALaterOneFiresOnItsOwnTime) {
    SystemClock clock;
    std::vector<int> fired;
    const Clock::TimerId later = clock.schedule(2000, [&] { fired.push_back(2000); });
    clock.schedule(10, [&] { fired.push_back(10); });
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(waitUntil([&] { return !fired.empty(); }, 5000));
    EXPECT_EQ(fired, std::vector<int>{10});
    // The limit lies far from both 10 and 2000, so a slow machine still passes while a wheel left
    // armed for the later timer fails.
    EXPECT_LT(since.elapsed(), 1000) << "fired with the later timer, not on its own time";
    // The thread's wheel outlives this clock: the later timer must not fire after the test.
    clock.cancel(later);
}

// The first callback cancels the timer due at 10 and then blocks in a nested loop. The timer due
// at 12 has to fire inside that loop and end it, so "during" comes before "first done". The timer
// it schedules 5 ms ahead then fires last.
TEST(SystemClock, ACallbackMayScheduleCancelOrSpinANestedLoop) {
    SystemClock clock;
    QStringList fired;
    Clock::TimerId later = 0;
    QEventLoop* nested = nullptr;
    clock.schedule(5, [&] {
        fired << QStringLiteral("first");
        clock.cancel(later);
        // Waits for a timer scheduled before it: the wheel must go on firing.
        QEventLoop loop;
        nested = &loop;
        // A plain Qt timer, independent of the clock under test, ends the loop if the wheel
        // stalls, so the test fails on order instead of hanging.
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        // Cleared before loop goes out of scope, so that no later callback calls quit() on a
        // destroyed object.
        nested = nullptr;
        fired << QStringLiteral("first done");
    });
    later = clock.schedule(10, [&] { fired << QStringLiteral("cancelled"); });
    clock.schedule(12, [&] {
        fired << QStringLiteral("during");
        clock.schedule(5, [&] { fired << QStringLiteral("from during"); });
        if (nested) {
            nested->quit();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return fired.size() == 4; }));
    EXPECT_EQ(fired, (QStringList{QStringLiteral("first"), QStringLiteral("during"),
                                  QStringLiteral("first done"), QStringLiteral("from during")}));
}

TEST(SystemClock, TimersFireOnTheThreadThatScheduledThem) {
    SystemClock clock;
    QThread worker;
    worker.start();
    std::atomic<QThread*> firedOn = nullptr;
    std::atomic<int> count = 0;
    QObject inWorker;
    inWorker.moveToThread(&worker);
    // inWorker lives in the worker thread, so the call is queued there and both inner schedule()
    // calls run on that thread.
    QMetaObject::invokeMethod(&inWorker, [&] {
        clock.schedule(5, [&] {
            firedOn = QThread::currentThread();
            ++count;
        });
        clock.schedule(1, [&] { ++count; });
    });
    clock.schedule(2, [&] { ++count; });
    // The 5 ms callback stores firedOn before it raises count, so once count is 3 the pointer is
    // set.
    ASSERT_TRUE(waitUntil([&] { return count == 3; }));
    EXPECT_EQ(firedOn.load(), &worker);
    worker.quit();
    worker.wait();
}

TEST(ClockTimer, PeriodicTimerRearmsUntilStopped) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    ClockTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] {
        if (++ticks == 3) {
            timer.stop();
        }
    });
    timer.start(5000);
    // One advance must also fire the timers armed while it runs: ticks come at 5000, 10000 and
    // 15000. Without the stop() from inside the signal, 60000 would leave room for 12.
    clock.advance(60000);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
} // namespace velquin
