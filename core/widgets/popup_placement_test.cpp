#include "core/widgets/popup_placement.h"

#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

// Under the button, its start edge on the button's, turned round (or kept
// inside) where the window ends; mirrored in a right-to-left window.
TEST(PopupPlacementTest, APopupUnderAButtonStaysInsideItsBounds) {
    struct Case {
        const char* name;
        QRect anchor;
        QSize size;
        bool rtl;
        QRect expected;
    };
    const QRect bounds(0, 0, 1024, 768);
    const Case cases[] = {
        {"room toward the end", {100, 40, 40, 40}, {200, 150}, false, {100, 80, 200, 150}},
        {"at the window's right edge it turns", {980, 40, 40, 40}, {200, 150}, false, {820, 80, 200, 150}},
        {"right to left runs toward the left", {500, 40, 40, 40}, {200, 150}, true, {340, 80, 200, 150}},
        {"right to left at the left edge turns", {4, 40, 40, 40}, {200, 150}, true, {4, 80, 200, 150}},
        {"no room below: above the button", {100, 700, 40, 40}, {200, 150}, false, {100, 550, 200, 150}},
        {"wider than the button's turn: kept inside",
         {900, 40, 40, 40},
         {1000, 150},
         false,
         {0, 80, 1000, 150}},
        {"wider than the bounds keeps its start", {100, 40, 40, 40}, {1100, 150}, false, {0, 80, 1100, 150}},
        {"wider than the bounds, right to left", {100, 40, 40, 40}, {1100, 150}, true, {-76, 80, 1100, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popupUnder(c.anchor, c.size, bounds, c.rtl), c.expected);
    }
}

// Every menu opens inside the window it opens from: the kit's menus under
// their button, and a menu any caller pops up at a point near the window's
// end edge (the style's menu rules move it in before it shows).
TEST(PopupPlacementTest, MenusOpenInsideTheWindowInBothDirections) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = dir == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        for (const bool byHelper : {true, false}) {
            SCOPED_TRACE(byHelper ? "under its button" : "popped up at a point");
            KitWindow kit(Brightness::light, dir, 600);
            kit.window.move(0, 0);
            auto* more = new QPushButton(QStringLiteral("More"), &kit.window);
            more->setGeometry(rtl ? 4 : 600 - 44, 40, 40, 40);
            kit.show();
            const QList<GlassMenuItem> items = {
                {QStringLiteral("edit"), QStringLiteral("Edit the categories of this page")},
                {QStringLiteral("export"), QStringLiteral("Export everything shown here")}};
            QMenu* menu = buildMaterialMenu(items, more);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->setMinimumWidth(200);
            const QRect button(more->mapToGlobal(QPoint(0, 0)), more->size());
            if (byHelper) {
                popupMenuUnder(menu, more);
            } else {
                menu->popup(more->mapToGlobal(rtl ? QPoint(more->width(), more->height())
                                                  : QPoint(0, more->height())));
            }
            QApplication::processEvents();
            ASSERT_TRUE(menu->isVisible());
            const QRect window(kit.window.mapToGlobal(QPoint(0, 0)), kit.window.size());
            EXPECT_TRUE(window.contains(menu->geometry()))
                << "menu " << menu->geometry().x() << "," << menu->geometry().width() << " in window "
                << window.width();
            EXPECT_GE(menu->geometry().top(), button.bottom());
            if (byHelper) {
                // Its edge on the button's edge at the window's side.
                if (rtl)
                    EXPECT_EQ(menu->geometry().left(), button.left());
                else
                    EXPECT_EQ(menu->geometry().right(), button.right());
            }
            menu->close();
            QApplication::processEvents();
        }
    }
}
