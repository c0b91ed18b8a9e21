/*
 * Checks the skeletons by building them in a themed window and then counting or measuring the
 * placeholders found under them. The dashboard tests vary the height and compare the number of
 * rows, including a shrink that arrives while new rows are still being shown. The others cover the
 * headings of the actions forms, the width kept for a small leading circle, and the sweep with and
 * without reduced motion. The last one takes a picture of the window and compares pixels with
 * colours mixed from the theme's roles.
 */
#include "core/widgets/screen_skeletons.h"

#include "core/widgets/lists_test_support.h"
#include "core/widgets/shimmer.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace velquin;
using namespace velquin::lists_testing;

namespace {

TEST(DashboardSkeletonTest, RowsFollowTheAvailableHeight) {
    struct Case {
        std::optional<int> height; // none: in a scroll area
        int rows;
    };
    // The heights cover rounding up (500 / 80 = 6.25 gives 7, 1000 / 80 = 12.5 gives 13), the
    // upper limit (3000 / 80 = 37.5 becomes 24) and a height below one row.
    const Case cases[] = {{500, 7}, {1000, 13}, {3000, 24}, {50, 1}, {std::nullopt, 7}};
    for (const Case& c : cases) {
        ThemedWindow shell(Brightness::light, QSize(390, 800));
        DashboardSkeleton* skeleton = nullptr;
        if (c.height) {
            skeleton = new DashboardSkeleton(0, &shell.window);
            skeleton->setGeometry(0, 0, 390, *c.height);
        } else {
            auto* area = new QScrollArea(&shell.window);
            area->setGeometry(shell.window.rect());
            area->setWidgetResizable(true);
            skeleton = new DashboardSkeleton;
            // Moves the skeleton under the area's viewport, which is how it recognises an
            // unbounded height.
            area->setWidget(skeleton);
        }
        shell.window.show();
        settle();
        // The count on the widget is checked as well as the static formula below, so a resize that
        // fails to refill the rows shows up. A printed -1 means the scroll area case.
        EXPECT_EQ(skeleton->rowCount(), c.rows) << (c.height ? *c.height : -1);
        EXPECT_EQ(DashboardSkeleton::rowCountFor(c.height ? std::optional<qreal>(*c.height) : std::nullopt),
                  c.rows);
    }
}

// Rows added to a shown skeleton are shown from the event loop; the layouts
// that showing settles can resize the skeleton to fewer rows. The rows it
// drops then must outlive the showing (it used to free the row being shown).
TEST(DashboardSkeletonTest, ARowDroppedWhileItIsBeingShownOutlivesTheShowing) {
    ThemedWindow shell(Brightness::light, QSize(390, 800));
    auto* host = new QWidget(&shell.window);
    host->setGeometry(0, 0, 390, 800);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* above = new QWidget;
    above->setFixedHeight(100);
    column->addWidget(above);
    auto* skeleton = new DashboardSkeleton;
    column->addWidget(skeleton, 1);
    shell.window.show();
    settle();
    const int settled = skeleton->rowCount();
    // More rows at once, then a taller neighbour whose layout has not run yet.
    skeleton->resize(390, 1600);
    ASSERT_GT(skeleton->rowCount(), settled);
    // Only asks for a new layout. The host's layout runs in settle(), where it takes the skeleton
    // back from 1600 while the added rows are being shown.
    above->setFixedHeight(300);
    settle();
    // Compared with the height the layout really gave, not with a fixed number of rows.
    EXPECT_EQ(skeleton->rowCount(), DashboardSkeleton::rowCountFor(skeleton->height()));
}

TEST(ActionsScreenSkeletonTest, TheSearchFormHasNoHeadersAndStartsLower) {
    ThemedWindow shell;
    struct Case {
        ActionsSkeletonLayout layout;
        int top;
        int bars; // two per row, one per header
    };
    // With an inset of 20, search starts at 20 + 8 = 28. Its 5 rows of two bars make 10, and the
    // other forms add one heading to each of their 2 cards, making 12.
    const Case cases[] = {{ActionsSkeletonLayout::search, 28, 10},
                          {ActionsSkeletonLayout::sections, 20, 12},
                          {ActionsSkeletonLayout::timeline, 20, 12}};
    for (const Case& c : cases) {
        // Destroyed at the end of each round, before the window that is its parent, so the counts
        // of one form do not mix with the next.
        auto skeleton = std::make_unique<ActionsScreenSkeleton>(c.layout, 20, &shell.window);
        EXPECT_EQ(skeleton->child()->layout()->contentsMargins().top(), c.top);
        EXPECT_EQ(skeleton->findChildren<PlaceholderLine*>().size(), c.bars);
        EXPECT_EQ(skeleton->findChildren<SkeletonCircle*>().size(), 5) << "cards of 3 and 2 rows";
    }
}

TEST(GroupedRowsSkeletonTest, ASmallLeadingCircleStillReservesTwentyEight) {
    ThemedWindow shell;
    GroupedRowsSkeletonSpec spec;
    spec.groupRowCounts = {3};
    spec.leadingDiameter = 24;
    spec.trailingSize = 48;
    // Fits the small circle: 16 + 28 + 16 = 60.
    spec.dividerIndent = 60;
    spec.useSkeletonContainer = true;
    auto* skeleton = new GroupedRowsSkeleton(spec, &shell.window);
    skeleton->setGeometry(shell.window.rect());
    shell.window.show();
    settle();
    const auto circles = skeleton->findChildren<SkeletonCircle*>();
    // Stops the test on a wrong count, since first() must not be called on an empty list.
    ASSERT_EQ(circles.size(), 3);
    // The circle's parent is its leading box, widened to max(24, 28) = 28 while the circle itself
    // stays 24.
    EXPECT_EQ(circles.first()->parentWidget()->width(), 28);
    EXPECT_EQ(circles.first()->width(), 24);
    EXPECT_EQ(skeleton->findChildren<SkeletonContainer*>().size(), 1);
}

// The parameter says whether motion is reduced.
class SkeletonMotionTest : public ::testing::TestWithParam<bool> {};

TEST_P(SkeletonMotionTest, EverySkeletonRunsOneSweepUnlessMotionIsReduced) {
    const bool reduced = GetParam();
    // Declared before the window, so the setting is in force when the skeletons are made and ends
    // after they are gone. It stays empty when motion is allowed.
    std::optional<ScopedAppearance> still;
    if (reduced)
        still.emplace(reducedMotion());
    ThemedWindow shell(Brightness::light, QSize(390, 900));
    std::vector<ShimmerLoading*> skeletons{
        new ActionsScreenSkeleton(ActionsSkeletonLayout::timeline, 0, &shell.window),
        new DashboardSkeleton(0, &shell.window),
        new GroupedRowsSkeleton({{2, 4}, true, 8, 40, 0, 72, QMargins(16, 0, 16, 16), false}, &shell.window),
        new ListRowSkeleton(5, true, {}, 24, 60, &shell.window),
    };
    for (ShimmerLoading* s : skeletons)
        s->setGeometry(shell.window.rect());
    shell.window.show();
    settle();
    for (ShimmerLoading* s : skeletons) {
        EXPECT_EQ(s->isAnimating(), !reduced) << s->metaObject()->className();
        // The search goes through all descendants, so an animation owned by a single bar or circle
        // would raise the count. One is expected with reduced motion too, just not running.
        EXPECT_EQ(s->findChildren<QVariantAnimation*>().size(), 1) << s->metaObject()->className();
    }
}

INSTANTIATE_TEST_SUITE_P(Motion, SkeletonMotionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "reduced" : "allowed"; });

class ListRowSkeletonLookTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(ListRowSkeletonLookTest, CardAndShapesDrawInTheRolesOfTheTheme) {
    // Without a moving sweep the shapes keep their still colour, which the pixel checks compare
    // with.
    ScopedAppearance still(reducedMotion());
    ThemedWindow shell(GetParam());
    auto* skeleton = new ListRowSkeleton(5, true, {}, 24, 60, &shell.window);
    skeleton->setGeometry(0, 0, 390, 400);
    shell.window.show();
    const QImage image = shell.shot();
    const AppColors& c = shell.colors();
    // The bottom right corner lies in the stretch below the card, so it gives the bare background
    // the expected colours are mixed over.
    const QColor ground = image.pixelColor(389, 399);
    const QColor card = over(withOpacity(c.onAccent, 0.05), ground);
    const SkeletonCircle* circle = skeleton->findChildren<SkeletonCircle*>().first();
    // Mapped to the window, because the picture is taken of the window.
    const QPoint centre = circle->mapTo(&shell.window, circle->rect().center());
    EXPECT_LE(distance(image.pixelColor(centre), over(skeletonColors(c).still, card)), 8);
    // Card fill between the circle and the title bar.
    EXPECT_LE(distance(image.pixelColor(centre + QPoint(15, 0)), card), 8);
    // The card's 1-pixel border at its top edge.
    EXPECT_LE(inkNear(image, QRect(100, 0, 1, 2), over(c.selectedFill, card)), 20);
}

INSTANTIATE_TEST_SUITE_P(Themes, ListRowSkeletonLookTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

} // namespace
