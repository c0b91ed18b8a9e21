#include "core/widgets/scrolled_accessibility.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/accessible_tree.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace velquin;
using namespace velquin::kit_testing;
using namespace velquin::testing;

namespace {

// A page of a scroll area 200 px tall: the first widget on top, a tall
// spacer, the last widget 1000 px down; each kind of widget in turn, built
// parentless and then placed, as screens build them.
class ScrolledAccessibilityTest : public ::testing::TestWithParam<std::function<QWidget*()>> {
protected:
    void SetUp() override {
        area = new QScrollArea(&kit.window);
        area->setGeometry(0, 0, 390, 200);
        area->setWidgetResizable(true);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        first = GetParam()();
        last = GetParam()();
        // Its node is asked for before it has a place (a text set while built).
        ASSERT_NE(QAccessible::queryAccessibleInterface(last), nullptr);
        column->addWidget(first);
        column->addSpacing(1000);
        column->addWidget(last);
        area->setWidget(page);
        kit.show();
    }

    static AccessibleNode read(QWidget* w) {
        return readAccessibleNode(QAccessible::queryAccessibleInterface(w));
    }

    KitWindow kit;
    QScrollArea* area = nullptr;
    QWidget* first = nullptr;
    QWidget* last = nullptr;
};

TEST_P(ScrolledAccessibilityTest, OnlyWhatTheViewportShowsReadsAsShown) {
    EXPECT_TRUE(read(first).reportedShown()) << qPrintable(describeNode(read(first)));
    const AccessibleNode below = read(last);
    EXPECT_FALSE(below.reportedShown()) << qPrintable(describeNode(below));
    EXPECT_FALSE(below.state.invisible) << "scrolled away is not hidden";
    EXPECT_FALSE(below.name.isEmpty()) << "the widget's own node still answers";

    // The tree a reader walks from the window says the same.
    int shown = 0;
    for (const AccessibleNode& node : readAccessibleTree(&kit.window))
        if (node.widget == last)
            EXPECT_FALSE(node.reportedShown()) << qPrintable(describeNode(node));
        else if (node.widget == first)
            shown += node.reportedShown() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

// Read again after a scroll, each node says where it now is. (The change is
// also told to the platform's bridge while a reader listens; the offscreen
// platform has none.)
TEST_P(ScrolledAccessibilityTest, AfterAScrollEachNodeSaysWhereItNowIs) {
    ASSERT_TRUE(read(first).reportedShown());
    ASSERT_FALSE(read(last).reportedShown());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();

    EXPECT_FALSE(read(first).reportedShown()) << qPrintable(describeNode(read(first)));
    EXPECT_TRUE(read(last).reportedShown()) << qPrintable(describeNode(read(last)));
}

TEST_P(ScrolledAccessibilityTest, AWidgetGoneTakesItsNodeAlong) {
    ASSERT_TRUE(read(first).reportedShown());
    ASSERT_FALSE(read(last).reportedShown());
    delete last;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(read(first).reportedShown());
}

// When the application ends the toolkit's cache deletes every node, a
// wrapped one possibly before its wrapper, and asks each for its object.
TEST_P(ScrolledAccessibilityTest, ANodeWhoseWrappedNodeWentFirstStillNamesItsObject) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(first);
    ASSERT_NE(node, nullptr);
    QAccessibleInterface* wrapped = accessibleImplementation(node);
    ASSERT_NE(wrapped, node) << "the kit's node wraps the toolkit's";
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(wrapped));
    EXPECT_EQ(node->object(), first);
    delete first;
    EXPECT_EQ(node->object(), nullptr);
}

// A window's node asks its focus widget's node for its focus child; one
// without the keyboard is its own focus widget and must answer with itself
// instead of asking itself again.
TEST(ScrolledAccessibilityFocusTest, AFocusWidgetWithoutTheKeyboardEndsTheQuestion) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    QAccessibleInterface* windowNode = QAccessible::queryAccessibleInterface(&window);
    EXPECT_EQ(windowNode->focusChild(), QAccessible::queryAccessibleInterface(field));

    // Another window took the keyboard.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_EQ(window.focusWidget(), field);
    ASSERT_FALSE(field->hasFocus());
    EXPECT_EQ(windowNode->focusChild(), QAccessible::queryAccessibleInterface(field));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->focusChild(),
              QAccessible::queryAccessibleInterface(field));
}

// Texts isolated for painting (a number, a name in the other script) are
// read without their marks, whether a widget names itself from its text or
// is named from a formatted one.
TEST(ScrolledAccessibilityNamesTest, NamesCarryNoDirectionMarks) {
    KitWindow kit;
    const QString isolatedNumber = QChar(0x2066) + QStringLiteral("+1 415-555-0111") + QChar(0x2069);
    auto* label = new QLabel(QStringLiteral("Call ") + isolatedNumber, &kit.window);
    auto* button = new QPushButton(QStringLiteral("Text"), &kit.window);
    button->setAccessibleName(QChar(0x2068) + QStringLiteral("Ada") + QChar(0x2069) + QChar(0x200F));
    button->setAccessibleDescription(QStringLiteral("To ") + isolatedNumber);
    auto* elided = new ElidedLabel(isolatedNumber, AppTextStyle{}, &AppColors::textPrimary, &kit.window);
    kit.show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
              QStringLiteral("Call +1 415-555-0111"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), QStringLiteral("Ada"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description),
              QStringLiteral("To +1 415-555-0111"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(elided)->text(QAccessible::Name),
              QStringLiteral("+1 415-555-0111"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScrolledAccessibilityTest,
    ::testing::Values(std::function<QWidget*()>([] { return new QLabel(QStringLiteral("Voicemail")); }),
                      std::function<QWidget*()>([] { return new QPushButton(QStringLiteral("Save")); }),
                      std::function<QWidget*()>([] {
                          auto* field = new QLineEdit;
                          field->setAccessibleName(QStringLiteral("Name"));
                          return field;
                      }),
                      std::function<QWidget*()>([] {
                          return new ElidedLabel(QStringLiteral("Call tasks"), AppTextStyle{},
                                                 &AppColors::textPrimary);
                      })));

} // namespace
