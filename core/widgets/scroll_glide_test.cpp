/*
 * Checks the alignment arithmetic on plain numbers, then the reveal value and the glides on a
 * shown scroll area. The fixture fixes the viewport at 400 px, and the expected reveal values are
 * worked out from that height. The glide test passes one running pointer through its three calls
 * in order, so each starts from the state the last one left.
 */
#include "core/widgets/scroll_glide.h"

#include "tools/testing/test_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ScrollGlideTest, AlignBelowHeaderLeavesATenthOfTheRoomUnderTheHeader) {
    struct Case {
        qreal viewport;
        qreal inset;
        qreal expected;
    };
    // In the second row 700 px lie below the header, so the target belongs 100 + 70 px down: 170 /
    // 800 = 0.2125.
    for (const Case& c : std::vector<Case>{{800, 0, 0.1},
                                           {800, 100, (100 + 700 * 0.1) / 800},
                                           {100, 100, 0.1}, // no room below the header
                                           {50, 100, 0.1},
                                           {0, 0, 0.1}}) { // not laid out yet
        EXPECT_DOUBLE_EQ(alignBelowHeader(c.viewport, c.inset), c.expected) << c.viewport << " " << c.inset;
    }
}

// A 40 px target 1000 px down a 2040 px column, seen through a 400 px viewport.
class RevealTest : public ::testing::Test {
protected:
    QScrollArea area;
    QWidget* target = nullptr;

    void SetUp() override {
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addSpacing(1000);
        target = new QWidget;
        target->setFixedHeight(40);
        l->addWidget(target);
        l->addSpacing(1000);
        // A frame or a horizontal scroll bar would take pixels from the 400 the tests count on.
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(column);
        area.resize(300, 400);
        area.show();
        QApplication::processEvents();
        ASSERT_EQ(area.viewport()->height(), 400);
    }
};

TEST_F(RevealTest, TheTargetLandsAtItsAlignmentWithinTheBarsRange) {
    struct Case {
        qreal alignment;
        int expected;
    };
    // The free room is 400 - 40 = 360 px, and its share comes off 1000: 0.1 gives 964. The bar
    // ends at 2040 - 400 = 1640, so no row is clamped.
    for (const Case& c : std::vector<Case>{{0, 1000}, {0.1, 1000 - 36}, {0.5, 1000 - 180}, {1, 1000 - 360}})
        EXPECT_EQ(revealValue(&area, target, c.alignment), c.expected) << c.alignment;
    // Near the start the value cannot go below the top.
    target->parentWidget()->layout()->itemAt(0)->spacerItem()->changeSize(0, 20);
    // A spacer changed in place does not tell its layout, which could keep the old positions
    // without this.
    target->parentWidget()->layout()->invalidate();
    target->parentWidget()->layout()->activate();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(target->y(), 20);
    // 20 - 36 is -16, held at the bar's minimum.
    EXPECT_EQ(revealValue(&area, target, 0.1), 0);
    QWidget stranger;
    EXPECT_EQ(revealValue(&area, &stranger, 0.1), area.verticalScrollBar()->value()) << "not in the area";
}

TEST_F(RevealTest, GlideMovesOverTimeAndJumpsWithoutADuration) {
    QPointer<QVariantAnimation> running;
    QScrollBar* bar = area.verticalScrollBar();
    glideTo(
        bar, [] { return 964; }, 0, running);
    EXPECT_EQ(bar->value(), 964) << "no motion: at once";
    EXPECT_FALSE(running);

    glideTo(
        bar, [] { return 100; }, 220, running);
    EXPECT_EQ(bar->value(), 964) << "a glide starts where the bar is";
    ASSERT_TRUE(running);
    EXPECT_EQ(running->easingCurve().type(), QEasingCurve::OutCubic);
    // A second glide replaces the first; a value past the end stops at the end.
    glideTo(
        bar, [] { return 99999; }, 220, running);
    EXPECT_TRUE(testing::waitUntil([&] { return bar->value() == bar->maximum(); }, 10000));
    // The animation deletes itself once stopped, which clears the QPointer; that deletion waits
    // for the event loop.
    EXPECT_TRUE(testing::waitUntil([&] { return !running; }, 10000));
}

} // namespace
} // namespace velquin
