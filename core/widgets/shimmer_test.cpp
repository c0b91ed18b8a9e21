/*
 * Exercises the loading skeletons as real widgets in a themed window: when the shared sweep runs,
 * what the shapes paint and how much space they take. The sweep cases read the area's state
 * directly, the look cases compare screenshot pixels with colours taken from the theme or the
 * ground, and the size cases compare rectangles with numbers worked out from the inputs. The
 * gradient stops are plain arithmetic and are checked without a window; the other cases each build
 * their own, which owns the widgets put in it.
 */
#include "core/widgets/shimmer.h"

#include "core/widgets/lists_test_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::lists_testing;

namespace {

TEST(ShimmerLoadingTest, TicksOnlyWhileLoadingShownAndMotionIsAllowed) {
    ThemedWindow shell;
    auto* area = new ShimmerLoading(new SkeletonLine(120.0, 14), true, &shell.window);
    EXPECT_FALSE(area->isAnimating()) << "not on screen yet";
    shell.window.show();
    settle();
    EXPECT_TRUE(area->isAnimating());

    area->hide(); // a hidden tab or route
    EXPECT_FALSE(area->isAnimating());
    area->show();
    EXPECT_TRUE(area->isAnimating());

    // Lets the sweep move off 0 first; with a position of 0 the check that it resumes where it
    // stopped would pass even after a restart.
    QTest::qWait(120);
    area->setLoading(false);
    EXPECT_FALSE(area->isAnimating());
    const qreal stoppedAt = area->value();
    EXPECT_GT(stoppedAt, 0.0);
    area->setLoading(true);
    EXPECT_TRUE(area->isAnimating());
    EXPECT_GE(area->value(), stoppedAt - 1e-9) << "the sweep goes on from where it stood";

    {
        // Reduced motion holds only inside this block. When the scope ends, the same area must
        // start sweeping again without another setLoading call.
        ScopedAppearance still(reducedMotion());
        settle();
        EXPECT_FALSE(area->isAnimating()) << "reduced motion stops the running sweep";
        auto* later = new ShimmerLoading(new SkeletonLine(120.0, 14), true, &shell.window);
        // A child added to a window that is already visible stays hidden until shown, and a hidden
        // area would not sweep whatever the motion setting.
        later->show();
        settle();
        EXPECT_FALSE(later->isAnimating()) << "and starts none";
        EXPECT_EQ(ShimmerLoading::scopeOf(later->child()), nullptr) << "its shapes are drawn still";
    }
    settle();
    EXPECT_TRUE(area->isAnimating());
    EXPECT_EQ(ShimmerLoading::scopeOf(area->child()), area);
}

TEST(ShimmerLoadingTest, OneAnimationForAWholeAreaOfShapes) {
    ThemedWindow shell;
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    // Each row holds a circle and, by default, two text lines, so 90 shapes share the area.
    // findChildren searches all levels, so an animation owned by any single shape would raise the
    // count above 1.
    for (int i = 0; i < 30; ++i)
        column->addWidget(new PlaceholderListRow(new SkeletonCircle(24)));
    auto* area = new ShimmerLoading(rows, true, &shell.window);
    shell.window.show();
    settle();
    EXPECT_EQ(area->findChildren<QVariantAnimation*>().size(), 1);
}

TEST(ShimmerBlockTest, TheHighlightEntersBeforeTheStartAndLeavesPastTheEnd) {
    struct Case {
        qreal t;
        std::array<qreal, 3> stops;
    };
    // The centre is 2t - 0.5 and the outer stops lie 0.3 to each side, then each is clamped. At t
    // = 0.25 the centre is 0, so -0.3, 0, 0.3 becomes 0, 0, 0.3; at t = 0.75 it is 1, so 0.7, 1,
    // 1.3 becomes 0.7, 1, 1. At both ends all three stops coincide, which leaves no highlight
    // inside the shape when the period restarts.
    const Case cases[] = {
        {0.0, {0.0, 0.0, 0.0}},  {0.25, {0.0, 0.0, 0.3}}, {0.5, {0.2, 0.5, 0.8}},
        {0.75, {0.7, 1.0, 1.0}}, {1.0, {1.0, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        const auto s = ShimmerBlock::stops(c.t);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s[i], c.stops[i], 1e-9) << "t " << c.t << " stop " << i;
    }
}

class SkeletonLookTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(SkeletonLookTest, AStillShapeIsOnAccentAtPointEighteen) {
    ThemedWindow shell(GetParam());
    auto* line = new SkeletonLine(120.0, 14, 4, &shell.window);
    line->move(20, 20);
    auto* circle = new SkeletonCircle(24, &shell.window);
    circle->move(20, 60);
    shell.window.show();
    const QImage image = shell.shot();
    const AppColors& c = shell.colors();
    // This pixel lies outside both shapes. The fill is translucent, so the expected colour has to
    // be blended over the ground really drawn.
    const QColor ground = image.pixelColor(5, 5);
    const QColor fill = over(withOpacity(c.onAccent, 0.18), ground);
    // The middle of the bar: 20 + 120 / 2 across and 20 + 14 / 2 down. The circle's centre is
    // likewise 20 + 12 and 60 + 12.
    EXPECT_LE(distance(image.pixelColor(80, 27), fill), 6);
    EXPECT_LE(distance(image.pixelColor(32, 72), fill), 6);
    // About 15 pixels from the centre at (32, 72), outside the radius of 12.
    EXPECT_LE(distance(image.pixelColor(21, 61), ground), 30) << "the circle leaves its corners";
}

TEST_P(SkeletonLookTest, PlaceholderLinesKeepOneTextLineAndFollowTheReadingDirection) {
    ThemedWindow shell(GetParam());
    const AppTextStyle& style = AppTheme::lightTheme().text.titleSmall;
    auto* line = new PlaceholderLine(style, 0.55, &shell.window);
    line->setGeometry(0, 0, 200, line->sizeHint().height());
    EXPECT_EQ(line->height(), static_cast<int>(std::ceil(style.lineHeight())));
    // 0.55 of the 200 available pixels.
    EXPECT_EQ(line->barRect().width(), 110);
    EXPECT_EQ(line->barRect().height(), static_cast<int>(std::round(0.75 * style.size)));
    EXPECT_EQ(line->barRect().left(), 0);
    // The size does not change here, so the bar has to move on the direction change alone.
    line->setLayoutDirection(Qt::RightToLeft);
    // QRect::right() is left + width - 1, so a bar touching the edge of a 200-pixel line ends at
    // 199.
    EXPECT_EQ(line->barRect().right(), 199) << "at the start side in right-to-left";
}

INSTANTIATE_TEST_SUITE_P(Themes, SkeletonLookTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

// The card is drawn once and copied on every sweep: it must still follow a
// theme change and a new size. Its border is black at 8 % in the light
// theme and white at 8 % in the dark one.
TEST(SkeletonContainerTest, ACardDrawnOnceFollowsAThemeChangeAndANewSize) {
    ThemedWindow shell(Brightness::light, QSize(400, 200));
    shell.window.setAutoFillBackground(true);
    auto* card = new SkeletonContainer(new QWidget, {}, {}, 16, std::nullopt, &shell.window);
    card->setGeometry(10, 10, 200, 100);
    shell.window.show();
    // Sums the three channels, 0 to 765, along row 60. That row crosses the card halfway down,
    // clear of its rounded corners, so x = 10 hits the straight left border.
    const auto lightness = [](const QImage& image, int x) {
        const QColor c = image.pixelColor(x, 60);
        return c.red() + c.green() + c.blue();
    };
    // x = 390 stays outside the card at both widths, which end at 209 and 309.
    const auto groundOf = [&](const QImage& image) { return lightness(image, 390); };

    const QImage light = shell.shot();
    EXPECT_LT(lightness(light, 10), groundOf(light) - 20) << "a dark border";

    AppTheme::apply(&shell.window, AppTheme::darkTheme());
    const QImage dark = shell.shot();
    EXPECT_GT(lightness(dark, 10), groundOf(dark) + 20) << "drawn again in the dark theme's colours";

    card->setGeometry(10, 10, 300, 100);
    const QImage wider = shell.shot();
    // Column 209 held the right border at the old width and must now be plain fill, darker than
    // the border at 309.
    EXPECT_GT(lightness(wider, 309), lightness(wider, 209) + 10) << "the border moved to the new edge";
    EXPECT_GT(lightness(wider, 209), groundOf(wider)) << "the card fills its new width";
}

TEST(PendingTextLineTest, ScalesItsBarWithTheTextAndKeepsTheTextsSize) {
    ThemedWindow shell;
    const AppTextStyle& style = AppTheme::lightTheme().text.bodyMedium;
    auto* one = new PendingTextLine(QStringLiteral("Ada Lovelace"), style, 80, &shell.window);
    one->resize(one->sizeHint());
    // Taken before the doubled text scale is published on the window, which holds this line too.
    const QRect at1 = one->barRect();
    EXPECT_EQ(one->accessibleName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(one->sizeHint().height(), static_cast<int>(std::ceil(style.lineHeight())));

    MediaData twice = MediaData::of(&shell.window);
    twice.textScale = 2;
    MediaScope::publish(&shell.window, twice);
    auto* two = new PendingTextLine(QStringLiteral("Ada Lovelace"), style, 80, &shell.window);
    two->resize(two->sizeHint());
    const QRect at2 = two->barRect();
    EXPECT_EQ(at2.width(), 2 * at1.width());
    // Rounding to whole pixels allows a difference of one: a bar of 10.5 rounds to 11, which
    // doubles to 22, while at scale 2 it is 21.
    EXPECT_NEAR(at2.height(), 2 * at1.height(), 1);
    EXPECT_EQ(two->sizeHint().height(), static_cast<int>(std::ceil(2 * style.lineHeight())));
    EXPECT_GE(one->sizeHint().width(), 80);
}

TEST(LayoutGhostTest, TakesExactlyTheSpaceOfTheComponentItStandsFor) {
    ThemedWindow shell(Brightness::light, QSize(600, 200));
    // The label takes all the spare width, so the last widget gets just the width it asks for. Its
    // x then depends on that width, and a ghost that asked for a different one would start
    // elsewhere than the real button.
    auto rowWith = [&](QWidget* last, int y) {
        auto* row = new QWidget(&shell.window);
        row->setGeometry(0, y, 600, 60);
        auto* l = new QHBoxLayout(row);
        l->addWidget(new QLabel(QStringLiteral("Plan"), row), 1);
        l->addWidget(last);
        return row;
    };
    auto* real = new QPushButton(QStringLiteral("Change plan"));
    auto* ghost = new LayoutGhost(new QPushButton(QStringLiteral("Change plan")), std::nullopt, 1, 12);
    rowWith(real, 0);
    rowWith(ghost, 80);
    shell.window.show();
    settle();
    EXPECT_EQ(ghost->size(), real->size());
    EXPECT_EQ(ghost->x(), real->x());
    EXPECT_EQ(ghost->skeletonRect(), ghost->rect()) << "no line height: the button's whole shape";
    EXPECT_TRUE(ghost->findChild<QPushButton*>()->isHidden()) << "never shown or reached";

    auto* text = new LayoutGhost(new QLabel(QStringLiteral("Renews on 5 March")), 11.0, 0.9, 4,
                                 QMargins(0, 2, 0, 2), &shell.window);
    text->resize(200, 30);
    EXPECT_EQ(text->skeletonRect().height(), 11);
    // 0.9 of the 200-pixel width; the padding here is only above and below, so it takes nothing
    // from the width.
    EXPECT_EQ(text->skeletonRect().width(), 180);
}

} // namespace
