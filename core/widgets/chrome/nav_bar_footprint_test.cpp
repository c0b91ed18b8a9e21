/*
 * Checks the island's height arithmetic, its column choice and the way the design token picks
 * between estimate and published value, then the fill and corner shape of the glass container. The
 * footprint test installs process-wide hooks and has to clear them at its end. The glass tests
 * compare colours, first as computed and then as rendered pixels.
 */
#include "core/widgets/chrome/nav_bar_footprint.h"

#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/kit_test_support.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// With a 16 px label a row is 16 + 44 = 60, so two rows give 2 * 60 + 10 = 130, and the 24 of gaps
// makes 154. A 2 px label would give 46 and is raised to 50.
TEST(IslandFootprintTest, ContentHeightCountsRowsWithAMinimumRowHeight) {
    struct Case {
        int columns;
        qreal labelHeight;
        qreal content;
        qreal footprint;
    } cases[] = {
        {4, 16, 70, 94},   // one row: 60 + 10
        {2, 16, 130, 154}, // two rows
        {1, 16, 250, 274}, // four rows
        {4, 2, 60, 84},    // a tiny label still gets a row of 50
    };
    for (const Case& c : cases) {
        const IslandRows rows{c.columns, c.labelHeight};
        EXPECT_EQ(IslandFootprint::contentHeight(rows), c.content) << c.columns << "/" << c.labelHeight;
        EXPECT_EQ(IslandFootprint::footprint(rows), c.footprint);
    }
}

TEST(IslandFootprintTest, TheTokenAnswersTheEstimateOutsideTheScaffoldAndTheScopeInside) {
    KitWindow w(Brightness::light, Qt::LeftToRight, 390);
    QWidget child(&w.window);
    // A fixed answer of two columns and 16 px makes the expected 154 independent of the fonts
    // installed.
    IslandFootprint::setLayoutSource([](const QWidget*, const QStringList& labels, qreal) {
        EXPECT_EQ(labels.size(), 4);
        return IslandRows{2, 16};
    });
    IslandFootprint::registerWithDesignTokens();
    EXPECT_EQ(DesignTokens::islandFootprint(&child), 154);

    int rebuilds = 0;
    NavBarFootprintScope::publish(&w.window, NavBarFootprint{90});
    // Reading also subscribes: the callback counts later publishes that change the value.
    EXPECT_EQ(navBarFootprintOf(&child, [&] { ++rebuilds; }), 90);
    EXPECT_EQ(DesignTokens::islandFootprint(&child), 90);
    NavBarFootprintScope::publish(&w.window, NavBarFootprint{90});
    EXPECT_EQ(rebuilds, 0) << "the same value rebuilds nothing";
    NavBarFootprintScope::publish(&w.window, NavBarFootprint{100});
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(DesignTokens::islandFootprint(&child), 100);
    // Both hooks outlive the window, so leaving them set would leak this layout into later tests.
    IslandFootprint::setLayoutSource({});
    DesignTokens::setIslandFootprintResolver({});
}

TEST(IslandFootprintTest, MeasuredLabelsTakeFewerColumnsWhenTheWindowIsNarrow) {
    KitWindow w;
    const QStringList labels{QStringLiteral("Build"), QStringLiteral("Activity"), QStringLiteral("Phone"),
                             QStringLiteral("You")};
    EXPECT_EQ(IslandFootprint::measure(&w.window, labels, 366).columns, 4);
    EXPECT_EQ(IslandFootprint::measure(&w.window, labels, 230).columns, 2);
    // The padding of two labels alone is 64 px, so at 60 px no pair fits, whatever the font.
    EXPECT_EQ(IslandFootprint::measure(&w.window, labels, 60).columns, 1);
}

TEST(AppGlassContainerTest, FlatAndFrostedFillsFollowTheTintAndSurface) {
    const AppColors& c = AppColors::light();
    AppGlassContainerParams flat;
    EXPECT_EQ(AppGlassContainer::fillFor(flat, c), c.surface) << "no tint: the opaque surface";
    flat.tint = QColor(255, 0, 0);
    const QColor red = AppGlassContainer::fillFor(flat, c);
    // rgb() leaves alpha out, so colour and opacity are checked apart. The 0.005 tolerance covers
    // 8-bit rounding, where one step is about 0.004.
    EXPECT_EQ(red.rgb(), QColor(255, 0, 0).rgb());
    EXPECT_NEAR(red.alphaF(), 0.08, 0.005);
    AppGlassContainerParams frosted;
    frosted.frosted = true;
    const QColor glass = AppGlassContainer::fillFor(frosted, c);
    EXPECT_EQ(glass.rgb(), c.surface.rgb());
    EXPECT_NEAR(glass.alphaF(), 0.74, 0.005);
}

TEST(AppGlassContainerTest, FillsInsideTheCornerShape) {
    KitWindow w(Brightness::dark, Qt::LeftToRight, 200);
    AppGlassContainerParams params;
    params.radius = 20;
    auto* glass = new AppGlassContainer(params, &w.window);
    glass->setGeometry(10, 10, 120, 80);
    w.show();
    const QImage shot = w.shot(glass);
    EXPECT_LT(colorDistance(shot.pixelColor(60, 40), w.colors().surface), 6);
    // Pixel (1, 1) lies about 26.9 px from the corner's centre at (20, 20), outside the radius of
    // 20, while (60, 40) above is the middle of the box.
    EXPECT_LT(colorDistance(shot.pixelColor(1, 1), w.colors().background), 6) << "the corner is cut";
}

} // namespace
