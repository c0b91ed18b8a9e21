/*
 * Checks the remembered tab bar sizes against in-memory preferences: what a restore accepts or
 * rejects, what the height estimate returns, and which changes are written back.
 */
#include "core/widgets/glass/native_glass.h"

#include "core/storage/preferences.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velquin;

namespace {
struct NativeGlassTest : ::testing::Test {
    // The bar is a singleton that outlives each test, so sizes left by one test would otherwise
    // show up in the next.
    void SetUp() override { NativeGlassTabBar::instance().resetForTests(); }
    void TearDown() override { NativeGlassTabBar::instance().resetForTests(); }
    NativeGlassTabBar& bar = NativeGlassTabBar::instance();
};
} // namespace

TEST_F(NativeGlassTest, RestoresOnlyPositiveWidthsAndAWholeHeightPair) {
    InMemoryPreferences prefs;
    // The keys have the form labelsKey produces, escaped once more as JSON object keys. The
    // negative width and the text are dropped, which leaves one entry.
    prefs.setValue(native_glass::kOwnWidthsKey,
                   QStringLiteral(R"({"[\"A\",\"B\"]": 212.5, "[\"C\"]": -4, "[\"D\"]": "wide"})"));
    prefs.setValue(native_glass::kHeightKey, 83.0);
    prefs.setValue(native_glass::kInsetKey, 34.0);
    QSignalSpy changed(&bar, &NativeGlassTabBar::ownWidthsChanged);
    bar.restoreReportedHeight(prefs);
    EXPECT_EQ(bar.ownWidths().size(), 1);
    EXPECT_EQ(bar.ownWidthOf({QStringLiteral("A"), QStringLiteral("B")}), 212.5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(bar.reported(GlassTabBarPlacement::bottom), std::make_pair(qreal(83), qreal(34)));
    EXPECT_EQ(bar.estimatedHeight(GlassTabBarPlacement::bottom, 34), 83)
        << "the reported height for that inset";
    // No pair is known for inset 20, so the result is 20 + 49 = 69.
    EXPECT_EQ(bar.estimatedHeight(GlassTabBarPlacement::bottom, 20), 69) << "another inset: the estimate";

    InMemoryPreferences broken;
    broken.setValue(native_glass::kOwnWidthsKey, QStringLiteral("{not json"));
    broken.setValue(native_glass::kHeightKey, 0.0);
    // Without this reset the sizes restored above would remain and the broken store would not be
    // read.
    bar.resetForTests();
    bar.restoreReportedHeight(broken);
    EXPECT_TRUE(bar.ownWidths().isEmpty());
    EXPECT_FALSE(bar.reported(GlassTabBarPlacement::bottom));
}

TEST_F(NativeGlassTest, EstimatesAndRemembersSizes) {
    // 0 + 49 + 13 for the inline placement.
    EXPECT_EQ(bar.estimatedHeight(GlassTabBarPlacement::inline_, 0), 62);
    EXPECT_EQ(bar.estimatedHeight(GlassTabBarPlacement::bottom, 21), 70);
    InMemoryPreferences prefs;
    const QStringList labels{QStringLiteral("Recents"), QStringLiteral("Messages")};
    bar.keepOwnWidth(labels, 180, &prefs);
    // With the key removed, a write by the next call would put it back and be seen.
    prefs.remove(native_glass::kOwnWidthsKey);
    bar.keepOwnWidth(labels, 180.3, &prefs);
    EXPECT_FALSE(prefs.contains(native_glass::kOwnWidthsKey)) << "within half a pixel nothing is written";
    bar.keepOwnWidth(labels, 190, &prefs);
    EXPECT_TRUE(prefs.contains(native_glass::kOwnWidthsKey));
    bar.keepReportedHeight(GlassTabBarPlacement::inline_, 60, 0, &prefs);
    EXPECT_FALSE(prefs.contains(native_glass::kHeightKey)) << "only the bottom bar's height is stored";
    EXPECT_EQ(native_glass::channelName(native_glass::kTabBarViewType, 7),
              QStringLiteral("velquin/native_tab_bar_7"));
}
