/*
 * Builds a page whose widgets join the window out of reading order and checks the Tab order before
 * and after blocks are declared. The fixture shows and activates the window; a test declares its
 * blocks with setTabBlocks and reads the order with stops(). The tests never apply the blocks
 * themselves, so the order has to come from the key watch that setTabBlocks sets up.
 */
#include "core/widgets/tab_order.h"

#include "core/widgets/kit_test_support.h"
#include "tools/testing/accessible_tree.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// One word is both the text and the object name, so orders compare as readable lists. With a null
// parent the button belongs to no window until a layout adopts it.
QPushButton* button(const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A page as the screens make one: its list first, then the header laid
// over it, outside it a control made before both.
class TabOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* column = new QVBoxLayout(&kit.window);
        outside = button("outside", &kit.window);
        column->addWidget(outside);
        page = new QWidget(&kit.window);
        column->addWidget(page);
        auto* pageColumn = new QVBoxLayout(page);
        body = new QWidget(page);
        new QHBoxLayout(body);
        for (const char* name : {"row1", "row2"})
            body->layout()->addWidget(button(name, body));
        header = new QWidget(page);
        new QHBoxLayout(header);
        for (const char* name : {"tab1", "tab2"})
            header->layout()->addWidget(button(name, header));
        // The layout takes the header first although the body was made first, so the chain (row1,
        // row2, tab1, tab2) and the reading order (tab1, tab2, row1, row2) differ.
        pageColumn->addWidget(header);
        pageColumn->addWidget(body);
        kit.show();
        // setFocus takes effect only in an active window, and stops() begins with one.
        QApplication::setActiveWindow(&kit.window);
    }
    // The stops from the control outside on, until the focus is back there.
    QStringList stops(bool backwards = false) {
        // Starting from the same control makes the walks comparable wherever the last one left the
        // focus; it also puts "outside" last in the expected lists.
        outside->setFocus(Qt::OtherFocusReason);
        QStringList names;
        for (const velquin::testing::AccessibleNode& node :
             velquin::testing::tabStops(&kit.window, 20, backwards))
            names << node.name;
        return names;
    }

    KitWindow kit{Brightness::light, Qt::LeftToRight, 600};
    QPushButton* outside = nullptr;
    QWidget* page = nullptr;
    QWidget* header = nullptr;
    QWidget* body = nullptr;
};

TEST_F(TabOrderTest, TabFollowsTheBlocksAndWhatJoinsThemLater) {
    ASSERT_EQ(stops(), (QStringList{"row1", "row2", "tab1", "tab2", "outside"})) << "Qt's order: as made";

    setTabBlocks(page, [this] { return QList<QWidget*>{header, body}; });
    EXPECT_EQ(stops(), (QStringList{"tab1", "tab2", "row1", "row2", "outside"}));

    // A row that joins the list later is read with it, not after everything.
    auto* late = button("row3", nullptr);
    // The layout makes body the parent, and the button joins at the end of the window's chain. The
    // next Tab finds it there as a descendant of body and threads it behind row2.
    body->layout()->addWidget(late);
    late->show();
    // It belongs to no block, so ordering never moves it; the rows are moved ahead of it instead.
    auto* after = button("after", &kit.window);
    kit.window.layout()->addWidget(after);
    after->show();
    EXPECT_EQ(stops(), (QStringList{"tab1", "tab2", "row1", "row2", "row3", "after", "outside"}))
        << "the block keeps its place; the rest of the window keeps its order";

    // Backwards the same way round.
    EXPECT_EQ(stops(true), (QStringList{"after", "row3", "row2", "row1", "tab2", "tab1", "outside"}));
}

TEST_F(TabOrderTest, InnerBlocksAreOrderedBeforeTheOuterOnes) {
    // The list's own two groups, made end first.
    auto* inner = new QWidget(body);
    auto* innerRow = new QHBoxLayout(inner);
    auto* second = new QWidget(inner);
    new QHBoxLayout(second);
    second->layout()->addWidget(button("b", second));
    auto* first = new QWidget(inner);
    new QHBoxLayout(first);
    first->layout()->addWidget(button("a", first));
    innerRow->addWidget(first);
    innerRow->addWidget(second);
    body->layout()->addWidget(inner);
    inner->show();
    // inner lies two levels below page, so its blocks are applied first and a is threaded before
    // b. The page then collects body's stops in that present order: row1, row2, a, b.
    setTabBlocks(inner, [first, second] { return QList<QWidget*>{first, second}; });
    setTabBlocks(page, [this] { return QList<QWidget*>{header, body}; });
    EXPECT_EQ(stops(), (QStringList{"tab1", "tab2", "row1", "row2", "a", "b", "outside"}));
}

} // namespace
