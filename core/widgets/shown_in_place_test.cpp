#include "core/widgets/shown_in_place.h"

#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;

// A block built parentless and shown or hidden before a layout takes it
// never becomes a window: the field the user types in keeps the keyboard,
// and once placed the block is shown as it was last asked.
TEST(ShownInPlaceTest, AnUnplacedWidgetNeverShowsAsAWindowAndIsShownAsAskedOncePlaced) {
    const struct {
        const char* name;
        std::vector<bool> asked;
    } cases[] = {
        {"shown", {true}},
        {"hidden", {false}},
        {"hidden, then shown", {false, true}},
        {"shown, then hidden", {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        column->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(velquin::testing::waitUntil([&] { return window.isActiveWindow(); }));
        field->setFocus();

        auto* block = new QWidget;
        for (const bool shown : c.asked) {
            setShownInPlace(block, shown);
            QApplication::processEvents();
            EXPECT_FALSE(block->isVisible());
            EXPECT_EQ(QApplication::activeWindow(), &window);
            EXPECT_TRUE(field->hasFocus());
        }
        column->addWidget(block);
        QApplication::processEvents();
        EXPECT_EQ(block->isVisible(), c.asked.back());
        EXPECT_FALSE(block->isWindow());

        // Placed, it shows and hides as setVisible does.
        setShownInPlace(block, !c.asked.back());
        EXPECT_EQ(block->isVisible(), !c.asked.back());
    }
}
