/*
 * Walks one panel through opening and closing by pointer and keyboard, checking after the steps
 * that the flag, the body, the accessible state and the signal agree. The steps build on each
 * other, so their order matters to the final signal count.
 */
#include "core/widgets/expansion_panel.h"

#include "core/widgets/kit_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using kit_testing::KitWindow;

TEST(ExpansionPanelTest, TheHeaderOpensAndClosesTheBodyAndSaysSo) {
    KitWindow kit;
    auto* column = new QVBoxLayout(&kit.window);
    auto* body = new QLabel(QStringLiteral("+49 30 123"));
    ExpansionPanelParams params;
    params.title = QStringLiteral("Other countries (2)");
    auto* panel = new ExpansionPanel(body, params);
    column->addWidget(panel);
    column->addStretch(1);
    // With animations off the chevron is expected at its end value right after the click, so the
    // test needs no waiting.
    kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
    kit.show();
    QSignalSpy changes(panel, &ExpansionPanel::expandedChanged);

    EXPECT_FALSE(panel->isExpanded());
    EXPECT_FALSE(body->isVisible());
    // A hidden body box adds nothing to the layout's size hint, so this is the height of the
    // header alone and must grow on opening.
    const int closedHeight = panel->sizeHint().height();
    QAccessibleInterface* header = kit_testing::accessibleOf(panel->header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Other countries (2)"));
    EXPECT_TRUE(header->state().collapsed);

    QTest::mouseClick(panel->header(), Qt::LeftButton);
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_TRUE(body->isVisible());
    EXPECT_GT(panel->sizeHint().height(), closedHeight);
    EXPECT_TRUE(header->state().expanded);
    EXPECT_DOUBLE_EQ(panel->turn(), 1.0) << "no motion in a test window";

    // The keyboard toggles it as the pointer does.
    panel->header()->setFocus();
    QTest::keyClick(panel->header(), Qt::Key_Space);
    EXPECT_FALSE(panel->isExpanded());
    QTest::keyClick(panel->header(), Qt::Key_Return);
    EXPECT_TRUE(panel->isExpanded());
    // Setting the state it already has says nothing.
    panel->setExpanded(true);
    // Three changes: the click opens, Space closes, Return opens again. The setExpanded(true) call
    // adds none, so the last signal still carries true.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.last().at(0).toBool(), true);
}

} // namespace
} // namespace velquin
