/*
 * Drives PaintedSwitch inside a KitWindow with simulated clicks and keys, then checks its value,
 * its thumb position and its painted pixels. Tests that compare pixels turn animations off first,
 * so that no picture catches the thumb in mid-slide. ringPainted finds the focus ring by comparing
 * the switch with and without the focus, and takes the focus away in doing so.
 */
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
    // The switch is off at this point, so a click that got through would turn it on and fail the
    // check below.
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
        // Set before setChecked, because the slide's duration is read at the moment the value
        // changes.
        kit.changeMedia([reduced](MediaData& m) { m.disableAnimations = reduced; });
        sw->setChecked(true);
        if (reduced) {
            EXPECT_EQ(sw->thumbPosition(), 1.0);
        } else {
            // No events have been processed since setChecked, so the slide cannot have finished
            // yet. The wait below runs the event loop that moves it on, for up to 2000 ms.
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
        // Twenty pixels left of the middle. The point has to lie on the track's fill, clear of the
        // thumb, both off and on, or the colours compared below would be the thumb's.
        const QPoint trackInside(sw->width() / 2 - 20, sw->height() / 2);
        const QImage off = kit.shot(sw);
        EXPECT_LE(colorDistance(off.pixelColor(trackInside), kit.colors().surfaceSunken), 6);
        sw->setChecked(true);
        const QImage on = kit.shot(sw);
        EXPECT_LE(colorDistance(on.pixelColor(trackInside), kit.colors().tint), 6);
    }
}

// The ring as painted: the switch grabbed as it stands against itself
// without the keyboard.
bool ringPainted(KitWindow& kit, PaintedSwitch* sw) {
    // The focused picture must come first, as clearFocus() cannot be undone here. Any differing
    // pixel counts as a ring, so callers check hasFocus() beforehand: without the focus both
    // pictures would be alike.
    const QImage focused = kit.shot(sw);
    sw->clearFocus();
    const QImage plain = kit.shot(sw);
    return focused != plain;
}

TEST(PaintedSwitchTest, TheRingStaysWhenTheKeyboardChangesTheSwitch) {
    KitWindow kit;
    kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
    // A row's switch toggled by Space: the screen rebuilds the row and hands
    // the keyboard to the new row's switch.
    auto* first = new PaintedSwitch(&kit.window);
    first->move(10, 10);
    PaintedSwitch* now = first;
    QObject::connect(first, &PaintedSwitch::toggled, &kit.window, [&](bool on) {
        auto* next = new PaintedSwitch(&kit.window);
        // Nothing is connected to the new switch, so setting its value does not run this handler
        // again.
        next->setChecked(on);
        next->move(10, 10);
        next->show();
        next->setFocus(Qt::OtherFocusReason);
        // The old switch is still in the middle of its own key handling when toggled arrives, so
        // it must outlive this handler.
        first->deleteLater();
        now = next;
    });
    // An active window, where the keyboard is.
    kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
    kit.show();
    kit.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&kit.window));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_NE(now, first);
    ASSERT_TRUE(now->hasFocus());
    EXPECT_TRUE(now->isChecked());
    EXPECT_TRUE(ringPainted(kit, now)) << "no ring on the rebuilt row's switch";

    // Clicked, no ring; the next key on it shows where the keyboard is.
    auto* clicked = new PaintedSwitch(&kit.window);
    clicked->move(10, 80);
    clicked->show();
    QTest::mouseClick(clicked, Qt::LeftButton);
    ASSERT_TRUE(clicked->hasFocus());
    EXPECT_FALSE(ringPainted(kit, clicked)) << "a ring after a click";
    // ringPainted took the focus away. Giving it back with the mouse reason leaves the ring off,
    // so the ring checked below can come only from the Space key.
    clicked->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(clicked, Qt::Key_Space);
    ASSERT_TRUE(clicked->hasFocus());
    EXPECT_TRUE(ringPainted(kit, clicked)) << "no ring after Space";
}
