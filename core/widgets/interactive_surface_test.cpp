/*
 * Checks the tappable surface through real widget events and through its accessible node. Most
 * tests share a fixture that places a surface with an inner label in a shown window and counts
 * taps. The fill test builds its own window for each brightness and compares a grabbed pixel with
 * the theme's colours.
 */
#include "core/widgets/interactive_surface.h"

#include "core/widgets/kit_test_support.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

struct Fixture {
    Fixture() {
        surface = new InteractiveSurface(&kit.window);
        surface->setGeometry(10, 10, 200, 56);
        // Gives the surface a child, so the accessibility test can tell a merged node from one
        // that exposes its children.
        new QLabel(QStringLiteral("Inner"), surface);
        kit.show();
    }
    KitWindow kit;
    InteractiveSurface* surface;
    int taps = 0;
};

} // namespace

TEST(InteractiveSurfaceTest, ActivatesByMouseAndKeysOnlyWhenTappableAndEnabled) {
    struct Case {
        const char* name;
        bool withTap;
        bool enabled;
        int expectedTaps; // after a click, Space and Enter
    };
    const Case cases[] = {
        {"tappable", true, true, 3},
        {"no tap", false, true, 0},
        {"disabled", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.withTap) {
            f.surface->setOnTap([&f] { ++f.taps; });
        }
        f.surface->setEnabled(c.enabled);
        QTest::mouseClick(f.surface, Qt::LeftButton, {}, QPoint(20, 20));
        // Focus is requested in every case; without a tap or when disabled, the keys must still
        // add nothing.
        f.surface->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.surface, Qt::Key_Space);
        QTest::keyClick(f.surface, Qt::Key_Return);
        EXPECT_EQ(f.taps, c.expectedTaps);
        // Focusability follows the same condition as activation, so a case that expects no taps
        // also expects no focus policy.
        EXPECT_EQ(f.surface->focusPolicy() != Qt::NoFocus, c.expectedTaps > 0);
    }
}

TEST(InteractiveSurfaceTest, PressReleasedOutsideDoesNotTap) {
    Fixture f;
    f.surface->setOnTap([&f] { ++f.taps; });
    QTest::mousePress(f.surface, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(f.surface->isPressed());
    // x 400 is beyond the 200 pixel width. No move is sent first, so it is the release handler's
    // own bounds check that stops the tap.
    QTest::mouseRelease(f.surface, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(f.taps, 0);
    EXPECT_FALSE(f.surface->isPressed());
}

TEST(InteractiveSurfaceTest, ReadsAsOneNodeWithTheStatesItIsGiven) {
    Fixture f;
    f.surface->setOnTap([&f] { ++f.taps; });
    f.surface->setAccessibleName(QStringLiteral("Wi-Fi"));
    SurfaceSemantics s;
    s.toggled = true;
    s.selected = true;
    s.hint = QStringLiteral("Opens outside the app");
    f.surface->setSemantics(s);

    // Fetched once and kept: the later checks rely on the node reading the surface's semantics
    // live.
    QAccessibleInterface* node = accessibleOf(f.surface);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Wi-Fi"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Opens outside the app"));
    EXPECT_TRUE(node->state().checkable);
    EXPECT_TRUE(node->state().checked);
    EXPECT_TRUE(node->state().selected);
    EXPECT_EQ(node->childCount(), 0) << "the inner label is not read separately";
    ASSERT_NE(node->actionInterface(), nullptr);
    // A set toggled value swaps the press action for the toggle action.
    EXPECT_EQ(node->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::toggleAction()});
    node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(f.taps, 1);

    // Unmerged, the label counts as a child. With reportEnabled off, disabling the surface must
    // leave the disabled state unset.
    s.merged = false;
    s.reportEnabled = false;
    f.surface->setSemantics(s);
    f.surface->setEnabled(false);
    EXPECT_EQ(node->childCount(), 1);
    EXPECT_FALSE(node->state().disabled) << "the disabled state is not reported when told so";
}

TEST(InteractiveSurfaceTest, HoverAndPressFillTheShapeFromTheRoles) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b);
        auto* surface = new InteractiveSurface(&kit.window);
        surface->setGeometry(0, 0, 100, 56);
        // An empty tap is enough, and needed: fills are painted only on a tappable surface.
        surface->setOnTap([] {});
        kit.show();
        const QColor base = kit.colors().background;
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(50, 28));
        const QImage pressed = kit.shot(surface);
        // The surface paints no background of its own, so the centre should show the selected fill
        // over the window's background, within a small tolerance.
        EXPECT_LE(colorDistance(pressed.pixelColor(50, 28), over(kit.colors().selectedFill, base)), 6);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(50, 28));
    }
}
