/*
 * Exercises both anchor paths: the corner square across directions and sizes, and a control that
 * is visible, cut off, out of view or hidden.
 */
#include "core/desktop/app_share.h"

#include "core/adaptive/media_data.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(AppShareTest, TopEndCornerByDirectionAndSize) {
    const struct {
        QSize window;
        Qt::LayoutDirection direction;
        QRect expected;
    } cases[] = {
        {{390, 800}, Qt::LeftToRight, QRect(390 - 48, 4, 48, 48)},
        {{390, 800}, Qt::RightToLeft, QRect(0, 4, 48, 48)},
        {{300, 40}, Qt::LeftToRight, QRect(0, 0, 1, 1)},
        {{47, 300}, Qt::LeftToRight, QRect(0, 0, 1, 1)},
        {{48, 48}, Qt::LeftToRight, QRect(0, 0, 48, 48)},
    };
    // The 48 by 48 window is the smallest that holds the square; there the 4 pixel top offset is
    // clamped to 0. One pixel less in width gives the unit rectangle.
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.window);
        window.setLayoutDirection(c.direction);
        EXPECT_EQ(AppShare::topEndOrigin(&window), c.expected)
            << c.window.width() << "x" << c.window.height();
    }
    EXPECT_EQ(AppShare::topEndOrigin(nullptr), QRect(0, 0, 1, 1));
}

TEST(AppShareTest, ControlOnScreenAnchorsAtItselfOtherwiseAtTheCorner) {
    QWidget window;
    window.resize(400, 300);
    auto* button = new QWidget(&window);
    button->setGeometry(10, 20, 30, 40);
    window.show();
    EXPECT_EQ(AppShare::originOf(button), QRect(10, 20, 30, 40));
    button->setGeometry(380, 290, 40, 40); // partly off screen: cut to the screen
    // 400 - 380 leaves 20 of the width, 300 - 290 leaves 10 of the height.
    EXPECT_EQ(AppShare::originOf(button), QRect(380, 290, 20, 10));
    button->setGeometry(10, 900, 30, 40); // scrolled away
    // y 900 lies below the 300 pixel window, so the intersection is empty.
    EXPECT_EQ(AppShare::originOf(button), QRect(400 - 48, 4, 48, 48));
    button->hide();
    EXPECT_EQ(AppShare::originOf(button), QRect(400 - 48, 4, 48, 48));
}

} // namespace
} // namespace velquin
