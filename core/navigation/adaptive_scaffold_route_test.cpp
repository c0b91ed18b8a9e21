/*
 * Checks how a location turns into scaffold state, with no widgets involved. Locations go through
 * ScaffoldRouteState::apply, and the tests then read back the selected destination, the hold and
 * the inputs meant for each screen; afterFrameFor is checked on its own from a parsed location.
 * State builds up between apply calls, so the order of the routes inside a test is part of what it
 * checks.
 */
#include "core/navigation/adaptive_scaffold_route.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// "/buildings" shows that Build is not matched by a bare prefix: it lands on destination 1 with
// view 0, as "/dashboard" does.
TEST(ScaffoldRouteTest, TheLocationSelectsTheDestinationAndTheActivityView) {
    struct Case {
        const char* location;
        int index;
        int activityView; // after this route, from a fresh state
    } cases[] = {
        {"/build", 0, 0},
        {"/build/ai_receptionist", 0, 0},
        {"/dashboard", 1, 0},
        {"/actions", 1, 1},
        {"/calendar", 1, 2},
        {"/phone", 2, 0},
        {"/profile?tab=1", 3, 0},
        {"/buildings", 1, 0},
        {"/dashboard?source=x", 1, 0},
    };
    // A new state for each row, so that no view or visited entry left by an earlier route can
    // satisfy a later one.
    for (const Case& c : cases) {
        ScaffoldRouteState s;
        s.apply(QString::fromLatin1(c.location));
        EXPECT_EQ(s.currentIndex(), c.index) << c.location;
        EXPECT_EQ(s.activityView(), c.activityView) << c.location;
        EXPECT_TRUE(s.visited().count(c.index)) << c.location;
    }
}

TEST(ScaffoldRouteTest, ASubPageOfAnotherDestinationHoldsThePreviousOneForOneFrame) {
    ScaffoldRouteState s;
    // The very first route holds nothing, even with a sub-page query.
    EXPECT_TRUE(s.apply(QStringLiteral("/phone?sms=%2B15550100")));
    EXPECT_FALSE(s.heldIndex());
    EXPECT_EQ(s.displayedIndex(), 2);

    s.apply(QStringLiteral("/build"));
    EXPECT_FALSE(s.heldIndex());
    EXPECT_TRUE(s.apply(QStringLiteral("/phone?sms=%2B15550100")));
    ASSERT_TRUE(s.heldIndex());
    EXPECT_EQ(*s.heldIndex(), 0);
    EXPECT_EQ(s.currentIndex(), 2);
    EXPECT_EQ(s.displayedIndex(), 0) << "Build stays on display for the frame";
    EXPECT_EQ(s.origin().path, QStringLiteral("/build"));
    // Build's inputs come from the held route while the hold lasts: the current index is already
    // 2, yet home is still true.
    EXPECT_TRUE(s.buildInputs().home);
    s.clearHold();
    EXPECT_EQ(s.displayedIndex(), 2);

    // A destination's own first page holds nothing; nor does a sub-page of the shown one.
    s.apply(QStringLiteral("/profile"));
    EXPECT_FALSE(s.heldIndex());
    s.apply(QStringLiteral("/profile?tab=1"));
    EXPECT_FALSE(s.heldIndex());
    s.apply(QStringLiteral("/phone?tab=messages"));
    ASSERT_TRUE(s.heldIndex());
    // The destination left last is held, not the 0 that an earlier hold used.
    EXPECT_EQ(*s.heldIndex(), 3);
}

// Only the last applied text is compared. A different route in between makes an earlier text new
// again, so its after-frame step falls due a second time.
TEST(ScaffoldRouteTest, TheSameRouteTextAgainIsNotNew) {
    ScaffoldRouteState s;
    EXPECT_TRUE(s.apply(QStringLiteral("/profile?buy=credits")));
    EXPECT_FALSE(s.apply(QStringLiteral("/profile?buy=credits"))) << "a rebuild repeats no sub-page step";
    EXPECT_TRUE(s.apply(QStringLiteral("/profile")));
    EXPECT_TRUE(s.apply(QStringLiteral("/profile?buy=credits")));
}

// In a compact window tab is clamped to 0..3, so 9 gives 3 and -1 gives 0. In other classes tab=1
// gives sub-index 1 and tab=2 gives 0, while a missing tab leaves the sub-index unset and asks for
// no refresh. An sms number wins over tab=messages.
TEST(ScaffoldRouteTest, AfterFrameStepsFollowTheQueryAndTheSizeClass) {
    using Phone = ScaffoldAfterFrame::Phone;
    struct Case {
        const char* location;
        bool compact;
        Phone phone;
        std::optional<int> phoneSub;
        std::optional<int> profileTab;
        std::optional<int> profileSub;
        bool refreshProfile;
        bool credits;
    } cases[] = {
        {"/phone", false, Phone::showKeypad, {}, {}, {}, false, false},
        {"/phone?tab=messages", false, Phone::showMessages, 2, {}, {}, false, false},
        {"/phone?sms=5550100&tab=messages", false, Phone::openSms, 2, {}, {}, false, false},
        {"/profile?tab=9", true, Phone::none, {}, 3, {}, true, false},
        {"/profile?tab=-1", true, Phone::none, {}, 0, {}, true, false},
        {"/profile?tab=abc", true, Phone::none, {}, 0, {}, true, false},
        {"/profile?tab=1", false, Phone::none, {}, {}, 1, true, false},
        {"/profile?tab=2", false, Phone::none, {}, {}, 0, true, false},
        {"/profile", false, Phone::none, {}, {}, {}, false, false},
        {"/profile?buy=credits", false, Phone::none, {}, {}, {}, false, true},
        {"/build?buy=credits", false, Phone::none, {}, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        const ScaffoldLocation route = ScaffoldLocation::parse(QString::fromLatin1(c.location));
        // afterFrameFor takes the index as given, so the test derives it from the path, which
        // parse has already split from the query.
        const int index = route.path == QLatin1String("/phone")     ? 2
                          : route.path == QLatin1String("/profile") ? 3
                                                                    : 0;
        const ScaffoldAfterFrame step = afterFrameFor(index, route, c.compact);
        EXPECT_EQ(step.phone, c.phone) << c.location;
        EXPECT_EQ(step.phoneSubIndex, c.phoneSub) << c.location;
        EXPECT_EQ(step.profileTab, c.profileTab) << c.location;
        EXPECT_EQ(step.profileSubIndex, c.profileSub) << c.location;
        EXPECT_EQ(step.refreshProfile, c.refreshProfile) << c.location;
        EXPECT_EQ(step.openCreditPurchase, c.credits) << c.location;
    }
    EXPECT_EQ(
        afterFrameFor(2, ScaffoldLocation::parse(QStringLiteral("/phone?sms=%2B15550100")), false).smsNumber,
        QStringLiteral("+15550100"));
}

TEST(ScaffoldRouteTest, ScreensAreToldWhatTheRouteMeansForThem) {
    ScaffoldRouteState s;
    s.apply(QStringLiteral("/build/live_call_notes"));
    EXPECT_EQ(s.buildInputs().capability, VelquinCapability::liveCallNotes);
    EXPECT_TRUE(s.buildInputs().liveCallNotes);
    EXPECT_FALSE(s.buildInputs().home);
    // Live call notes can be asked for by path or by notes=1; only the second still counts as
    // Build's home.
    s.apply(QStringLiteral("/build?notes=1"));
    EXPECT_TRUE(s.buildInputs().liveCallNotes);
    EXPECT_TRUE(s.buildInputs().home);

    s.apply(QStringLiteral("/dashboard?source=first_run"));
    EXPECT_EQ(s.activityInputs(std::nullopt).source, QStringLiteral("first_run"));
    EXPECT_EQ(s.activityInputs(std::nullopt).initialView, 0);
    s.apply(QStringLiteral("/calendar?source=first_run"));
    EXPECT_FALSE(s.activityInputs(std::nullopt).source) << "only the dashboard reads a source";
    EXPECT_EQ(s.activityInputs(std::nullopt).initialView, 2);

    s.apply(QStringLiteral("/profile?tab=2&purchase_id=n7"));
    EXPECT_EQ(s.profileInputs(true).initialTab, 2);
    // Outside compact windows tab=2 opens tab 0, yet the purchase id is still passed on; with
    // tab=1 it is dropped.
    EXPECT_EQ(s.profileInputs(false).initialTab, 0);
    EXPECT_EQ(s.profileInputs(false).highlightedNumber, QStringLiteral("n7"));
    s.apply(QStringLiteral("/profile?tab=1&purchase_id=n7"));
    EXPECT_FALSE(s.profileInputs(true).highlightedNumber);
}

} // namespace
