/*
 * Checks the tab island from its layout rule to the widgets around it. The first test feeds plain
 * numbers to the rule, so its results depend on no font; the second measures real labels and
 * therefore compares only columns and relative heights. The others place bars in a test window and
 * look at taps, the switch between row and stack, and covering a bar.
 */
#include "core/widgets/glass/glass_tab_bar.h"

#include "core/widgets/kit_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
// The ids become the tabs' object names, which is how the tests below find a single tab.
QList<GlassTabItem> destinations() {
    return {{QStringLiteral("Build"), 0xF570, QStringLiteral("nav.build")},
            {QStringLiteral("Activity"), 0xF328, QStringLiteral("nav.activity")},
            {QStringLiteral("Phone"), 0xF3F2, QStringLiteral("nav.phone")},
            {QStringLiteral("You"), 0xF004, QStringLiteral("nav.you")}};
}
} // namespace

// Each width loses the outer padding of 10 first, so 380 leaves 370 and four shares of 92.5. Of
// 300, 290 remains: four labels of 90 exceed the share of 72.5 and their sum of 360 exceeds the
// row, but each fits a half of 145.
TEST(GlassIslandTabsTest, LayoutForSharesWrapsOrStretchesByTheLabels) {
    struct Case {
        const char* name;
        QList<qreal> widths;
        qreal available;
        int columns;
        QList<qreal> tabWidths;
    };
    const QList<Case> cases = {
        {"all fit their share", {40, 40, 40, 40}, 380, 4, {92.5, 92.5, 92.5, 92.5}},
        {"one too wide for a half: one per row", {100, 20, 20}, 200, 1, {190, 190, 190}},
        {"one row, the rest shared out", {100, 20, 20}, 230, 3, {108, 56, 56}},
        {"two rows of two", {90, 90, 90, 90}, 300, 2, {145, 145, 145, 145}},
        {"two columns, an odd one on its own row", {90, 90, 90}, 250, 2, {120, 120, 120}},
        {"too narrow still lays out in 48", {30, 30}, 40, 1, {48, 48}},
        {"a single wide label", {300}, 200, 1, {190}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IslandLayout layout = GlassIslandTabs::layoutFor(c.widths, 16, c.available);
        EXPECT_EQ(layout.columns, c.columns);
        ASSERT_EQ(layout.tabWidths.size(), c.tabWidths.size());
        for (qsizetype i = 0; i < c.tabWidths.size(); ++i) {
            EXPECT_NEAR(layout.tabWidths[i], c.tabWidths[i], 1e-9) << i;
        }
        EXPECT_EQ(layout.labelHeight, 16);
    }
    // Three tabs in two columns round up to (3 + 1) / 2 = 2 rows.
    EXPECT_EQ(GlassIslandTabs::layoutFor({90, 90, 90}, 16, 250).rows(3), 2);
    EXPECT_EQ(GlassIslandTabs::neededWidth(QList<qreal>{20, 50, 10}), 212);
}

TEST(GlassIslandTabsTest, LargerTextWrapsTheSameLabels) {
    KitWindow kit;
    const QStringList labels{QStringLiteral("Build"), QStringLiteral("Activity"), QStringLiteral("Phone"),
                             QStringLiteral("You")};
    const IslandLayout plain = GlassIslandTabs::layoutFor(&kit.window, labels, 300);
    // Width and labels stay the same, so any difference between the two layouts comes from the
    // text scale.
    kit.changeMedia([](MediaData& m) { m.textScale = 2.5; });
    const IslandLayout large = GlassIslandTabs::layoutFor(&kit.window, labels, 300);
    EXPECT_EQ(plain.columns, 4);
    EXPECT_LT(large.columns, 4);
    EXPECT_GT(large.labelHeight, plain.labelHeight);
}

TEST(GlassIslandTabsTest, TabsAreSelectableButtonsThatReportEveryTap) {
    KitWindow kit;
    // Without animations no running fade can affect what is checked after a click.
    kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
    QList<int> taps;
    auto* bar = new GlassTabBar(
        destinations(), 1, [&](int i) { taps.push_back(i); }, QMargins(16, 0, 16, 8), &kit.window);
    bar->setGeometry(0, 0, 390, bar->heightForWidth(390));
    kit.show();
    auto* activity = kit.window.findChild<GlassIslandTab*>(QStringLiteral("nav.activity"));
    ASSERT_NE(activity, nullptr);
    EXPECT_TRUE(activity->isSelected());
    EXPECT_EQ(accessibleOf(activity)->text(QAccessible::Name), QStringLiteral("Activity"));
    EXPECT_TRUE(accessibleOf(activity)->state().selected);
    QTest::mouseClick(activity, Qt::LeftButton);
    QTest::mouseClick(kit.window.findChild<GlassIslandTab*>(QStringLiteral("nav.you")), Qt::LeftButton);
    // Index 1 was already selected, and its tap arrives like that of index 3.
    EXPECT_EQ(taps, (QList<int>{1, 3})) << "the selected tab reports its tap too";
    EXPECT_EQ(bar->island()->geometry().left(), 16);
    // The side padding of 16 is taken off twice: 390 - 32 = 358.
    EXPECT_EQ(bar->island()->width(), 358);
    EXPECT_GE(activity->height(), 50);
}

TEST(GlassTabHeaderTest, SideBySideWhenBothFitElseStacked) {
    KitWindow kit(Brightness::light, Qt::LeftToRight, 1280);
    auto* leading = new QWidget;
    // A plain QWidget has no size hint, so this minimum is what gives the leading widget its
    // height.
    leading->setMinimumHeight(40);
    auto* bar = new GlassTabBar(destinations(), 0, [](int) {});
    auto* header = new GlassTabHeader(leading, 220, bar, &kit.window);
    const qreal needed = *bar->neededWidth();
    header->setGeometry(0, 0, 1000, header->heightForWidth(1000));
    kit.show();
    EXPECT_TRUE(header->isRow());
    EXPECT_NEAR(bar->width(), std::ceil(needed), 1);
    // QRect::right() is x + width - 1, hence 999 for a header 1000 wide.
    EXPECT_EQ(bar->geometry().right(), 999) << "the tabs at the end";
    // Just below the sum of both widths, the widest whole-pixel region where the row must give way
    // to the stack.
    const int narrow = static_cast<int>(220 + needed) - 1;
    header->setGeometry(0, 0, narrow, header->heightForWidth(narrow));
    QApplication::processEvents();
    EXPECT_FALSE(header->isRow());
    EXPECT_EQ(bar->width(), narrow);
    EXPECT_GE(bar->y(), leading->height()) << "the tabs below the header";
}

TEST(GlassTabSlotTest, ACoverHidesTheBarWithoutLosingIt) {
    KitWindow kit;
    GlassTabBar* made = nullptr;
    auto* slot = new GlassTabSlot(
        [&](std::function<void(const QRectF&)>) {
            made = new GlassTabBar(destinations(), 2, [](int) {});
            return made;
        },
        QMargins(16, 0, 16, 8), &kit.window);
    // The slot takes its height from the bar, so the bar has to exist before this call; the
    // constructor runs the builder at once.
    slot->setGeometry(0, 0, 390, slot->heightForWidth(390));
    kit.show();
    ASSERT_EQ(slot->tabBar(), made);
    EXPECT_TRUE(made->isVisible());
    slot->setChild(new QWidget);
    EXPECT_FALSE(made->isVisible());
    ASSERT_NE(slot->capsule(), nullptr);
    // The padding of 16 on both sides leaves 358 of 390, and only the bottom 8 reduces the height.
    EXPECT_EQ(slot->capsule()->geometry(), QRect(16, 0, 358, slot->height() - 8));
    slot->setChild(nullptr);
    EXPECT_TRUE(made->isVisible());
    // The index survives because covering hides the bar instead of building a new one.
    EXPECT_EQ(made->island()->selectedIndex(), 2) << "the same bar, its state kept";
}
