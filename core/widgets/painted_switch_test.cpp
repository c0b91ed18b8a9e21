#include "core/widgets/painted_switch.h"

#include "core/widgets/kit_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

TEST(PaintedSwitchTest, TogglesByClickAndSpaceAndNotWhileDisabled) {
    KitWindow kit;
    auto* sw = new PaintedSwitch(&kit.window);
    sw->move(10, 10);
    kit.show();
    EXPECT_GE(sw->width(), 48);
    EXPECT_GE(sw->height(), 48);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(sw->isChecked());
    sw->setFocus();
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_FALSE(sw->isChecked());
    sw->setEnabled(false);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(sw->isChecked());

    QAccessibleInterface* node = accessibleOf(sw);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->state().checkable);
}

TEST(PaintedSwitchTest, ThumbSlidesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        KitWindow kit;
        auto* sw = new PaintedSwitch(&kit.window);
        kit.show();
        kit.changeMedia([reduced](MediaData& m) { m.disableAnimations = reduced; });
        sw->setChecked(true);
        if (reduced) {
            EXPECT_EQ(sw->thumbPosition(), 1.0);
        } else {
            EXPECT_LT(sw->thumbPosition(), 1.0);
            EXPECT_TRUE(QTest::qWaitFor([sw] { return sw->thumbPosition() == 1.0; }, 2000));
        }
    }
}

TEST(PaintedSwitchTest, TrackTakesTheTintWhenOnInBothThemes) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b);
        auto* sw = new PaintedSwitch(&kit.window);
        kit.show();
        kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
        const QPoint trackInside(sw->width() / 2 - 20, sw->height() / 2);
        const QImage off = kit.shot(sw);
        EXPECT_LE(colorDistance(off.pixelColor(trackInside), kit.colors().surfaceSunken), 6);
        sw->setChecked(true);
        const QImage on = kit.shot(sw);
        EXPECT_LE(colorDistance(on.pixelColor(trackInside), kit.colors().tint), 6);
    }
}
