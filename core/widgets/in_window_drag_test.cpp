/*
 * Drives a drag controller with synthesized mouse and key events inside one window, using a
 * hand-advanced clock in place of waiting out the hold. One target takes a payload that has ids,
 * the other refuses everything, and both record into the same drop list, so a drop on the wrong
 * one would show. The tests press on the source, advance the clock, then move and release, and
 * compare the recorded drops, hover changes and end results.
 */
#include "core/widgets/in_window_drag.h"

#include "core/utils/clock.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class InWindowDragTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Members are built in declaration order, so the override is in place before the controller
    // exists.
    ScopedClockOverride useClock{clock};
    QWidget window;
    QWidget* source = new QWidget(&window);
    QWidget* child = new QWidget(source);
    QWidget* target = new QWidget(&window);
    QWidget* other = new QWidget(&window);
    // Declared after the window, so it is destroyed before the window it points to.
    InWindowDragController drag{&window};
    std::vector<DragPayload> drops;
    std::vector<bool> hovers;
    std::vector<bool> ended;

    void SetUp() override {
        window.resize(400, 300);
        source->setGeometry(10, 10, 100, 40);
        child->setGeometry(0, 0, 50, 40);
        target->setGeometry(200, 10, 150, 100);
        other->setGeometry(200, 150, 150, 100);
        drag.addSource(source, {.payload = [] { return DragPayload{.ids = {QStringLiteral("a1")}}; }});
        drag.addTarget(target, {.accepts = [](const DragPayload& p) { return !p.ids.isEmpty(); },
                                .onDrop = [this](const DragPayload& p) { drops.push_back(p); },
                                .onHover = [this](bool over) { hovers.push_back(over); }});
        drag.addTarget(other, {.accepts = [](const DragPayload&) { return false; },
                               .onDrop = [this](const DragPayload& p) { drops.push_back(p); }});
        QObject::connect(&drag, &InWindowDragController::dragEnded, [this](bool d) { ended.push_back(d); });
        window.show();
    }

    // Events go to the widget that was pressed, even with the pointer over a target, as Qt's mouse
    // grab delivers them. A move has no button of its own; the held one appears only in the
    // buttons mask.
    void moveTo(QWidget* receiver, QPoint inWindow) {
        const QPoint global = window.mapToGlobal(inWindow);
        QMouseEvent move(QEvent::MouseMove, receiver->mapFromGlobal(QPointF(global)), QPointF(global),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
    }
    void release(QWidget* receiver, QPoint inWindow) {
        QTest::mouseRelease(receiver, Qt::LeftButton, Qt::NoModifier, receiver->mapFrom(&window, inWindow));
    }
};

TEST_F(InWindowDragTest, AHoldDragsToATargetThatAccepts) {
    QTest::mousePress(child, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The hold is 500 ms: at 499 nothing has started, and one more starts the drag.
    clock.advance(499);
    EXPECT_FALSE(drag.isDragging());
    clock.advance(1);
    ASSERT_TRUE(drag.isDragging());
    ASSERT_TRUE(drag.overlay());
    EXPECT_EQ(drag.overlay()->parentWidget(), &window);

    // Over the target that refuses: nothing hovered.
    moveTo(child, QPoint(250, 200));
    EXPECT_EQ(drag.hoveredTarget(), nullptr);
    moveTo(child, QPoint(250, 50));
    EXPECT_EQ(drag.hoveredTarget(), target);
    EXPECT_EQ(hovers, std::vector<bool>{true});
    // The image follows, anchored where the source was grabbed.
    EXPECT_EQ(drag.overlay()->pos(), QPoint(250 - 5, 50 - 5));
    release(child, QPoint(250, 50));
    EXPECT_FALSE(drag.isDragging());
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].ids, QStringList{QStringLiteral("a1")});
    EXPECT_EQ(hovers, (std::vector<bool>{true, false}));
    EXPECT_EQ(ended, std::vector<bool>{true});
    EXPECT_FALSE(drag.overlay());
}

TEST_F(InWindowDragTest, EscapeOrAReleaseElsewhereCancels) {
    // x 60 lies past the child's 50 pixel width, so the source itself takes this press.
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    clock.advance(500);
    moveTo(source, QPoint(250, 50));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(drag.isDragging());
    EXPECT_TRUE(drops.empty());

    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    clock.advance(500);
    // Inside the 400 x 300 window but beyond both targets, which end at x 350 and y 250.
    moveTo(source, QPoint(380, 290));
    release(source, QPoint(380, 290));
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(ended, (std::vector<bool>{false, false}));
}

TEST_F(InWindowDragTest, MovingOrLettingGoBeforeTheHoldIsNoDrag) {
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    // The press was at (70, 15) in the window, so this moves 50 pixels right, past the source's
    // edge at 110.
    moveTo(source, QPoint(120, 15));
    clock.advance(600);
    EXPECT_FALSE(drag.isDragging());

    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
    clock.advance(600);
    EXPECT_FALSE(drag.isDragging());
}

} // namespace
} // namespace velquin
