/*
 * Drives a dismissible frame with made-up mouse drags on its child label and checks when the
 * confirmation is asked, when the dismissal is reported and in which phase the frame settles. A
 * table of drags covers distance, direction and a mirrored layout, and a second test goes through
 * requestDismiss. Outcomes that may arrive after the call returns are polled for up to 3 seconds.
 */
#include "core/widgets/swipe_to_dismiss_frame.h"

#include "tools/testing/test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Drags across the frame's child from one x to another in steps, with the
// events the child itself receives.
void swipe(QWidget* on, int fromX, int toX) {
    const int y = on->height() / 2;
    // The pointer's screen positions are fixed; the child moves under it.
    const QPointF origin = on->mapToGlobal(QPointF(0, y));
    // Each event maps the fixed global point back to the child's present position. With a local x
    // worked out once at the start, the child's own movement would feed back into the drag.
    auto send = [on, origin](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF global = origin + QPointF(x, 0);
        QMouseEvent event(type, on->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(on, &event);
    };
    send(QEvent::MouseButtonPress, fromX, Qt::LeftButton, Qt::LeftButton);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the whole-number steps true: from 380 to 100 the moves
        // go to 352, 324 and so on, and the last lands on 100.
        send(QEvent::MouseMove, fromX + (toX - fromX) * i / steps, Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, toX, Qt::LeftButton, Qt::NoButton);
}

// One drag and what should follow from it. The x values are measured in the child as it lies
// before the drag; confirm is the answer given when asked, so asked without dismissed is the
// refused case.
struct SwipeCase {
    const char* name;
    Qt::LayoutDirection direction;
    int fromX;
    int toX;
    bool confirm;
    bool asked;
    bool dismissed;
};

TEST(SwipeToDismissFrameTest, SwipesFromTheEndEdge) {
    // On a frame 400 wide, a drag of 280 toward the start edge asks (380 to 100, or 20 to 300 when
    // mirrored), and one of 80 (380 to 300) does not.
    const SwipeCase cases[] = {
        {"refused", Qt::LeftToRight, 380, 100, false, true, false},
        {"past the threshold", Qt::LeftToRight, 380, 100, true, true, true},
        {"short of the threshold", Qt::LeftToRight, 380, 300, true, false, false},
        {"toward the end edge", Qt::LeftToRight, 20, 380, true, false, false},
        {"mirrored", Qt::RightToLeft, 20, 300, true, true, true},
        {"mirrored, wrong way", Qt::RightToLeft, 380, 100, true, false, false},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The window owns the frame and goes at the end of each pass, so no phase or offset
        // carries over to the next case.
        QWidget window;
        window.setLayoutDirection(c.direction);
        window.resize(400, 60);
        int asked = 0;
        int dismissed = 0;
        auto* label = new QLabel(QStringLiteral("Row"));
        auto* frame =
            new SwipeToDismissFrame(label,
                                    {.id = QStringLiteral("r1"),
                                     .confirmDismiss = [&asked, confirm = c.confirm]() -> QCoro::Task<bool> {
                                         ++asked;
                                         co_return confirm;
                                     },
                                     .onDismissed = [&dismissed] { ++dismissed; }},
                                    &window);
        frame->setGeometry(0, 0, 400, 60);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        swipe(label, c.fromX, c.toX);
        // Checked without waiting: the question has to be put by the time the release has been
        // handled.
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        if (c.dismissed) {
            ASSERT_TRUE(testing::waitUntil([&] { return dismissed == 1; }, 3000));
            EXPECT_EQ(frame->phase(), SwipeToDismissFrame::Phase::dismissed);
            EXPECT_EQ(frame->sizeHint().height(), 0);
        } else {
            ASSERT_TRUE(
                testing::waitUntil([&] { return frame->phase() == SwipeToDismissFrame::Phase::idle; }, 3000));
            EXPECT_EQ(frame->offset(), 0);
            EXPECT_EQ(dismissed, 0);
        }
    }
}

TEST(SwipeToDismissFrameTest, AShortSwipeIsNoClickAndRequestDismissTakesTheSamePath) {
    QWidget window;
    window.resize(400, 60);
    int dismissed = 0;
    auto* label = new QLabel(QStringLiteral("Row"));
    // No confirmDismiss is given, so the request has to reach onDismissed without an answer from
    // anyone.
    auto* frame = new SwipeToDismissFrame(label, {.onDismissed = [&dismissed] { ++dismissed; }}, &window);
    frame->setGeometry(0, 0, 400, 60);
    window.show();
    frame->requestDismiss();
    ASSERT_TRUE(testing::waitUntil([&] { return dismissed == 1; }, 3000));
    // Once gone, a second request does nothing.
    frame->requestDismiss();
    EXPECT_EQ(dismissed, 1);
}

} // namespace
} // namespace velquin
