#include "core/utils/clock.h"

#include "core/utils/cancel_token.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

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
    QCoreApplication::processEvents();
    EXPECT_FALSE(longFired) << "a timer beyond the horizon waits for an explicit advance";
    clock.advance(29000);
    EXPECT_TRUE(longFired);
}

TEST(Delay, EndsOnTheClockOrEarlyOnCancel) {
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    std::optional<bool> completed;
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
    token->cancel();
    EXPECT_EQ(cancelled, false);
    EXPECT_EQ(clock.pendingTimers(), 0) << "a cancelled wait leaves no timer behind";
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
    clock.advance(60000);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.isActive());
}

} // namespace
} // namespace velquin
