/*
 * Checks the island's measures at a window width of 400, first from plain numbers and then through
 * a real window. The plain cases cover the insets on both platform styles, the one-row and two-row
 * layouts, and the limits on radius and row height. The last test goes through the widget context,
 * where the text scale is applied before the row height is computed.
 */
#include "core/widgets/chrome/bottom_bar_geometry.h"

#include "core/widgets/kit_test_support.h"

#include <gtest/gtest.h>

using namespace velquin;

TEST(BottomBarGeometryTest, MeasuresTheIslandForTheWindow) {
    struct Case {
        const char* name;
        qreal width;
        QMarginsF insets;
        bool native;
        qreal left, right, gap;
    };
    // The two native cases with an inset fall on either side of the minimum gap: 34 - 13 stays at
    // 21, 20 - 13 is raised to 12.
    for (const Case& c : {Case{"no insets", 400, {}, false, 12, 12, 12},
                          Case{"system insets", 400, QMarginsF(10, 0, 6, 20), false, 22, 18, 32},
                          Case{"native without an inset", 400, {}, true, 21, 21, 12},
                          Case{"native with a home bar", 400, QMarginsF(0, 0, 0, 34), true, 21, 21, 21},
                          Case{"native with a small inset", 400, QMarginsF(0, 0, 0, 20), true, 21, 21, 12}}) {
        SCOPED_TRACE(c.name);
        const BottomBarGeometry g =
            BottomBarGeometry::compute(c.width, c.insets, {30, 40, 30, 20}, 16, 13.2, c.native);
        EXPECT_EQ(g.leftInset, c.left);
        EXPECT_EQ(g.rightInset, c.right);
        EXPECT_EQ(g.bottomGap, c.gap);
        EXPECT_EQ(g.native, c.native);
    }
}

TEST(BottomBarGeometryTest, OneRowOfFourAndTwoColumnsCapTheRadius) {
    const BottomBarGeometry one = BottomBarGeometry::compute(400, {}, {30, 40, 30, 20}, 16, 13.2);
    EXPECT_EQ(one.columns, 4);
    qreal sum = 0;
    for (const qreal w : one.tabWidths) {
        sum += w;
    }
    // The tolerance allows for rounding when fractional widths are added up.
    EXPECT_NEAR(sum, 368, 1e-9) << "the available width, 400 less the insets and 8";
    EXPECT_EQ(one.rowHeight, 49) << "11 at line height 1.2, plus 35, rounded up";
    EXPECT_EQ(one.height(4), 61);
    EXPECT_EQ(one.radius(4), 30.5);

    // Four labels of 150 can't share 368 in one row, so they wrap. Two rows of 49 plus 12 make
    // 110, and half of that, 55, exceeds the radius cap.
    const BottomBarGeometry two = BottomBarGeometry::compute(400, {}, {150, 150, 150, 150}, 16, 13.2);
    EXPECT_EQ(two.columns, 2);
    EXPECT_EQ(two.rows(4), 2);
    EXPECT_EQ(two.height(4), 110);
    EXPECT_EQ(two.radius(4), 38) << "capped";
    // 5 + 35 is only 40, so the minimum applies; the empty label list must also be accepted.
    EXPECT_EQ(BottomBarGeometry::compute(400, {}, {}, 16, 5).rowHeight, 48) << "never under 48";
}

TEST(BottomBarGeometryTest, ReadsTheWindowAndTextScaleFromTheContext) {
    kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 400);
    const QStringList labels{QStringLiteral("Build"), QStringLiteral("Activity"), QStringLiteral("Phone"),
                             QStringLiteral("You")};
    const BottomBarGeometry plain = BottomBarGeometry::of(&kit.window, labels);
    EXPECT_EQ(plain.rowHeight, 49);
    EXPECT_EQ(plain.columns, 4);
    // A geometry is a plain value, so it has to be computed again after the scale changes. Only
    // the text part doubles, the 35 stays.
    kit.changeMedia([](MediaData& m) { m.textScale = 2; });
    const BottomBarGeometry large = BottomBarGeometry::of(&kit.window, labels);
    EXPECT_EQ(large.rowHeight, 62) << "ceil(26.4 + 35)";
}
