/*
 * Drives an IslandTray through drags, flings, taps and cancels on a hand-stepped clock, and checks
 * the spring maths beneath it without the tray. The fixture converts openings from 0 to 1 into
 * pixel drags on a 200 px tray, then steps frames until nothing is settling. Upward movement and
 * upward velocity are negative throughout. No real time passes, so the end positions can be
 * compared exactly.
 */
#include "core/widgets/chrome/island_tray.h"

#include "core/utils/clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velquin;

namespace {

struct IslandTrayTest : ::testing::Test {
    // Declaration order matters: the override is in force before the tray is built, and the tray
    // is destroyed before the override and the clock go.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    IslandTray tray;

    IslandTrayTest() { tray.setTrayHeight(200); }

    // Runs the clock frame by frame until the springs rest (at most 3 s).
    void runSprings() {
        // The bound keeps a spring that fails to rest from hanging the test; the caller's next
        // expectation then reports it.
        for (int i = 0; i < 200 && tray.isSettling(); ++i) {
            clock.advance(SpringAnimator::kFrameMs);
        }
    }
    // Drags from the current opening to the given one, slowly.
    void dragTo(qreal open) {
        tray.dragStart();
        // Going from 0 to 0.4 on the 200 px tray is an update of -80, and from 1 to 0.6 it is +80.
        tray.dragUpdate(-(open - tray.open()) * tray.trayHeight());
    }
};

} // namespace

TEST(SpringTest, TheStandardSpringIsCriticallyDampedAndNeverOvershoots) {
    const SpringDescription& s = SpringDescription::standard();
    EXPECT_NEAR(s.stiffness, 157.91, 0.01);
    // Twice the root of the stiffness, about 25.13 here, is the critical damping of a unit mass.
    EXPECT_NEAR(s.damping, 2 * std::sqrt(s.stiffness), 1e-9);
    const SpringSimulation sim(s, 0, 1, 0);
    qreal previous = 0;
    for (qreal t = 0.01; t < 1.5; t += 0.01) {
        const qreal x = sim.x(t);
        EXPECT_GE(x, previous) << t;
        EXPECT_LE(x, 1) << t;
        previous = x;
    }
    EXPECT_GT(sim.x(0.5), 0.95);
    EXPECT_TRUE(sim.isDone(2));
    // A strong push towards the target still arrives without bouncing back.
    const SpringSimulation flung(s, 0.5, 1, 3);
    EXPECT_FALSE(flung.isDone(0.05));
    EXPECT_NEAR(flung.x(3), 1, 1e-3);
}

TEST_F(IslandTrayTest, ReleasedDragsSettleByPositionOrByFling) {
    struct Case {
        const char* name;
        qreal from;      // opening when the drag starts
        qreal to;        // opening when released
        qreal velocity;  // downward, pixels per second
        qreal settledAt; // where the tray comes to rest
    };
    for (const Case& c : {
             Case{"slow release at 0.4 closes", 0, 0.4, 0, 0},
             Case{"slow release at 0.5 opens", 0, 0.5, 0, 1},
             Case{"slow release at 0.6 from open stays open", 1, 0.6, 100, 1},
             Case{"upward fling opens from near closed", 0, 0.1, -301, 1},
             Case{"downward fling closes from near open", 1, 0.9, 301, 0},
             Case{"at 300 it is no fling", 0, 0.3, -300, 0},
             Case{"a fling beats the position", 0, 0.8, 450, 0},
         }) {
        SCOPED_TRACE(c.name);
        // All cases share one tray, so each starts by clearing what the last one left.
        tray.snapShut();
        if (c.from > 0) {
            // Reduced motion makes settle() arrive at once; it is switched off again so that the
            // release under test is animated.
            tray.setReducedMotion(true);
            tray.settle(c.from);
            tray.setReducedMotion(false);
        }
        dragTo(c.to);
        EXPECT_NEAR(tray.open(), c.to, 1e-9);
        EXPECT_FALSE(tray.target().has_value()) << "following the pointer";
        tray.dragEnd(c.velocity);
        EXPECT_EQ(tray.target(), c.settledAt);
        runSprings();
        EXPECT_EQ(tray.open(), c.settledAt) << "ends exactly on the target";
        EXPECT_EQ(tray.isOpen(), c.settledAt > 0);
    }
}

TEST_F(IslandTrayTest, PullingPastTheTrayStretchesLikeRubberAndSpringsBack) {
    dragTo(1);
    // Updates add up: this one counts from the fully open position dragTo(1) reached, so all 116.4
    // px are overshoot.
    tray.dragUpdate(-116.4);
    EXPECT_EQ(tray.open(), 1);
    EXPECT_NEAR(tray.stretch(), 32, 0.05);
    tray.dragUpdate(-10000);
    EXPECT_LT(tray.stretch(), IslandTray::kStretchLimit) << "approaches 64, never reaches it";
    // Picking the stretched tray up again continues from where it is.
    const qreal stretched = tray.stretch();
    tray.dragStart();
    // A zero movement must turn the shown stretch back into the overshoot behind it, some 10116 px
    // here, or the tray would jump when grabbed.
    tray.dragUpdate(0);
    EXPECT_NEAR(tray.stretch(), stretched, 1e-6);
    tray.dragEnd(0);
    runSprings();
    EXPECT_EQ(tray.stretch(), 0);
    EXPECT_EQ(tray.open(), 1);
    EXPECT_NEAR(IslandTray::overshootFor(IslandTray::stretchFor(80)), 80, 1e-9);
}

TEST_F(IslandTrayTest, TapsAndCancelsSettleAndReducedMotionJumps) {
    tray.toggle();
    EXPECT_TRUE(tray.isOpen()) << "open as soon as it heads there";
    clock.advance(SpringAnimator::kFrameMs);
    EXPECT_GT(tray.open(), 0);
    EXPECT_LT(tray.open(), 1);
    // Toggling mid-flight reverses, because isOpen() already answers for the end the tray is
    // heading to.
    tray.toggle();
    EXPECT_EQ(tray.target(), 0);
    runSprings();
    EXPECT_EQ(tray.open(), 0);

    dragTo(0.7);
    tray.dragCancel();
    runSprings();
    EXPECT_EQ(tray.open(), 1) << "a cancelled drag settles to the nearer end";

    tray.setReducedMotion(true);
    tray.close();
    EXPECT_EQ(tray.open(), 0) << "at once";
    EXPECT_FALSE(tray.isSettling());
    tray.toggle();
    EXPECT_EQ(tray.open(), 1);
}
