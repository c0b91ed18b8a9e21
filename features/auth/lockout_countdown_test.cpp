/*
 * Checks the countdown and the rule for starting a password sign-in. A manual clock stands in for
 * the process clock, so seconds pass only through advance() and the tests need no real waiting.
 */
#include "features/auth/lockout_countdown.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(LockoutCountdownTest, ANSecondLockShowsNAtOnceAndClearsOnTheNthTick) {
    ManualClock clock;
    // In force before the countdown is made, so that its timer runs on the manual clock.
    ScopedClockOverride use(clock);
    LockoutCountdown countdown;
    QList<int> seen;
    QObject::connect(&countdown, &LockoutCountdown::changed, [&](int s) { seen << s; });
    countdown.start(3);
    EXPECT_EQ(countdown.remaining(), 3);
    clock.advance(2000);
    EXPECT_EQ(countdown.remaining(), 1);
    EXPECT_TRUE(countdown.active());
    clock.advance(1000);
    EXPECT_FALSE(countdown.active());
    // Five more seconds must add nothing to the list, since the timer stopped at 0.
    clock.advance(5000);
    EXPECT_EQ(seen, QList<int>({3, 2, 1, 0}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(LockoutCountdownTest, ANewLockRestartsTheCountdown) {
    ManualClock clock;
    ScopedClockOverride use(clock);
    LockoutCountdown countdown;
    countdown.start(60);
    // 30.5 seconds hold 30 whole ticks, so 60 goes down to 30 with the next tick half a second
    // away.
    clock.advance(30500);
    EXPECT_EQ(countdown.remaining(), 30);
    countdown.start(60);
    EXPECT_EQ(countdown.remaining(), 60);
    // 59 ticks after the restart leave 1 of the new 60 seconds; the time spent on the first lock
    // does not count.
    clock.advance(59000);
    EXPECT_EQ(countdown.remaining(), 1);
    clock.advance(1000);
    EXPECT_EQ(countdown.remaining(), 0);
}

TEST(LockoutCountdownTest, PasswordSignInNeedsBothFieldsAndNoLock) {
    const struct {
        bool busy;
        int lockout;
        const char* email;
        const char* password;
        bool allowed;
    } cases[] = {
        {false, 0, "me@example.com", "pw", true},
        {false, 0, "   ", "pw", false},           // an e-mail of spaces is empty
        {false, 0, "me@example.com", "  ", true}, // a password of spaces is not
        {false, 0, "me@example.com", "", false},
        {true, 0, "me@example.com", "pw", false},
        {false, 12, "me@example.com", "pw", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(passwordSignInAllowed(c.busy, c.lockout, QString::fromLatin1(c.email),
                                        QString::fromLatin1(c.password)),
                  c.allowed)
            << c.email << "/" << c.password;
    }
}

} // namespace
} // namespace velquin
