/*
 * Runs coroutines on a hand-moved clock, so a wait ends only when a test advances the time or
 * cancels the token, and the result can be checked on the next line without an event loop. The
 * fixture collects the dev log lines, which is how a failure that escapes a coroutine becomes
 * visible. Where a coroutine resumes while its owner is being torn down, it reports into shared
 * state that outlives the owner. The cases go from a normal end through disposal and owner
 * destruction to logged failures, then to work detached from a scope.
 */
#include "core/utils/task_scope.h"

#include "core/logging/dev_log.h"
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class TaskScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines.push_back(e.line); });
    }
    // The writer captures this, so it must be removed before logLines is destroyed with the
    // fixture.
    void TearDown() override { setLocalDevLogWriter({}); }

    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }

    ManualClock clock;
    // Declared after clock, so the override is undone before the clock it refers to is destroyed.
    ScopedClockOverride useClock{clock};
    std::vector<QString> logLines;
};

// What a waiting coroutine saw when it resumed.
struct Resumed {
    bool guard;
    bool waitCompleted;
    bool operator==(const Resumed&) const = default;
};

TEST_F(TaskScopeTest, WorkRunsToItsEndWithItsCallableKeptAlive) {
    TaskScope scope;
    QString seen;
    const QString label = QStringLiteral("kept across the wait");
    // The lambda is a temporary, and its coroutine reaches label through the closure, not through
    // a copy in its own frame. Only the copy that the scope keeps makes the read after the wait
    // valid.
    scope.start([label, &seen](TaskScope::Guard guard) -> QCoro::Task<void> {
        co_await delay(100, guard.token());
        if (guard) {
            seen = label; // a capture, read after the suspension
        }
    });
    // The work has already run up to its delay inside start, so it counts as running before the
    // clock moves.
    EXPECT_EQ(scope.running(), 1);
    clock.advance(100);
    EXPECT_EQ(seen, label);
    EXPECT_EQ(scope.running(), 0);
    EXPECT_TRUE(scope.isActive());
}

TEST_F(TaskScopeTest, DisposingCancelsEveryCoroutineBeforeItResumesAndRefusesNewWork) {
    auto seen = std::make_shared<std::vector<Resumed>>();
    TaskScope scope;
    auto wait = [seen](TaskScope::Guard guard) -> QCoro::Task<void> {
        const bool completed = co_await delay(10000, guard.token());
        seen->push_back({static_cast<bool>(guard), completed});
    };
    // Passing the named lambda copies it, so the two coroutines have separate closures but append
    // to the same vector.
    scope.start(wait);
    scope.start(wait);
    EXPECT_EQ(scope.running(), 2);

    scope.dispose();
    EXPECT_EQ(*seen, (std::vector<Resumed>{{false, false}, {false, false}}))
        << "both waits ended at once, and each saw its guard already false";
    EXPECT_EQ(scope.running(), 0);
    EXPECT_TRUE(scope.token()->isCancelled());

    bool started = false;
    scope.start([&started](TaskScope::Guard) -> QCoro::Task<void> {
        started = true;
        co_return;
    });
    EXPECT_FALSE(started) << "a disposed scope starts nothing";
    // The clock never moved: the two 10000 ms timers are gone because cancelling removed them, not
    // because they fired.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(TaskScopeTest, AnOwnerDestroyedMidWaitIsNeverTouchedAgain) {
    struct Owner {
        int value = 0;
        TaskScope tasks; // last member: destroyed first, while the rest still stands
        void load(std::shared_ptr<std::vector<Resumed>> seen) {
            tasks.start([this, seen](TaskScope::Guard guard) -> QCoro::Task<void> {
                const bool completed = co_await delay(5000, guard.token());
                seen->push_back({static_cast<bool>(guard), completed});
                // The coroutine resumes from inside the destruction of tasks. Without this return,
                // the line below would write to an owner that is going away.
                if (!guard) {
                    co_return;
                }
                value = 1;
            });
        }
    };
    auto seen = std::make_shared<std::vector<Resumed>>();
    auto owner = std::make_unique<Owner>();
    owner->load(seen);
    owner.reset();
    EXPECT_EQ(*seen, (std::vector<Resumed>{{false, false}}));
    clock.advance(10000); // nothing left to fire into the freed owner
    EXPECT_EQ(seen->size(), 1u);
}

TEST_F(TaskScopeTest, EscapedFailuresAreLoggedButTheScopesOwnCancellationIsNot) {
    TaskScope scope(QStringLiteral("jobs screen"));
    scope.start([](TaskScope::Guard) -> QCoro::Task<void> {
        // No token here, so only the clock can end this wait; the scope is still active when the
        // throw comes, and the failure is logged under its name.
        co_await delay(10);
        throw std::runtime_error("boom");
    });
    clock.advance(10);
    EXPECT_TRUE(logged(QStringLiteral("Scoped task failed"))) << logLines.size();
    EXPECT_TRUE(logged(QStringLiteral("jobs screen")));

    // Drops the lines of the first failure, so the empty check below speaks for the cancelled one
    // alone.
    logLines.clear();
    scope.start([](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (!co_await delay(1000, guard.token())) {
            throw std::runtime_error("cancelled");
        }
    });
    scope.dispose();
    EXPECT_TRUE(logLines.empty());
}

// Sets the flag before the optional throw, so it shows that the wait was passed in the failing
// case too. The pointer is taken by value because the coroutine frame must hold it across the
// wait.
QCoro::Task<int> finishLater(std::shared_ptr<bool> finished, bool fail) {
    co_await delay(50);
    *finished = true;
    if (fail) {
        throw std::runtime_error("late failure");
    }
    co_return 1;
}

TEST_F(TaskScopeTest, DetachedWorkRunsToItsEndAndReportsAFailure) {
    auto finished = std::make_shared<bool>(false);
    detach(finishLater(finished, false), QStringLiteral("quiet"));
    auto failed = std::make_shared<bool>(false);
    detach(finishLater(failed, true), QStringLiteral("last write"));
    clock.advance(50);
    EXPECT_TRUE(*finished);
    EXPECT_TRUE(*failed);
    EXPECT_TRUE(logged(QStringLiteral("Detached task failed")));
    EXPECT_TRUE(logged(QStringLiteral("last write")));
    EXPECT_FALSE(logged(QStringLiteral("quiet")));
}

} // namespace
} // namespace velquin
