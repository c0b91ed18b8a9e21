/*
 * Sends mouse events to the viewport of a shown list and checks the swipe from press to dismissal.
 * A table of drags covers both layout directions, both answers, a drag that is too short, one the
 * wrong way and a row that may not be swiped. For each case the test counts questions, dismissals
 * and clicks, and checks that the swipe comes to rest.
 */
#include "features/dashboard/list_row_swipe.h"

#include "tools/testing/test_support.h"

#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Drags across a viewport row from one x to another with the events the viewport receives.
void dragRow(QWidget* viewport, const QRect& row, int fromX, int toX) {
    // y stays at the row's centre, so the drag has no vertical part and only the horizontal rules
    // decide.
    auto send = [viewport, y = row.center().y()](QEvent::Type type, int x, Qt::MouseButton button,
                                                 Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, fromX, Qt::LeftButton, Qt::LeftButton);
    // From 380 to 100 each step is 28 pixels, so the first move already passes the slop of 8; the
    // tenth lands exactly on toX.
    for (int i = 1; i <= 10; ++i)
        send(QEvent::MouseMove, fromX + (toX - fromX) * i / 10, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, toX, Qt::LeftButton, Qt::NoButton);
}

TEST(ListRowSwipeTest, OnlyASwipeFromTheEndEdgePastTheThresholdAsksAndDismisses) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        int row;
        int fromX, toX;
        bool confirm;
        bool asked, dismissed;
        // Only a row the swipe leaves to the list is clicked by a sideways drag.
        int clicks;
    };
    // The viewport is at most 400 wide, which puts the threshold at 160 or a little less: 380 to
    // 100 travels 280 and asks, 380 to 300 travels 80 and slides back.
    const Case cases[] = {
        {"past the threshold", Qt::LeftToRight, 0, 380, 100, true, true, true, 0},
        {"refused", Qt::LeftToRight, 0, 380, 100, false, true, false, 0},
        {"short of the threshold", Qt::LeftToRight, 0, 380, 300, true, false, false, 0},
        {"toward the end edge", Qt::LeftToRight, 0, 20, 380, true, false, false, 0},
        {"a row that is not swipeable", Qt::LeftToRight, 1, 380, 100, true, false, false, 1},
        {"mirrored", Qt::RightToLeft, 0, 20, 300, true, true, true, 0},
        {"mirrored, wrong way", Qt::RightToLeft, 0, 380, 100, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QListView view;
        view.setLayoutDirection(c.direction);
        QStringListModel model({QStringLiteral("job"), QStringLiteral("note")});
        view.setModel(&model);
        view.resize(400, 200);
        int asked = 0, clicked = 0;
        std::vector<int> dismissed;
        QObject::connect(&view, &QListView::clicked, [&clicked] { ++clicked; });
        // A child of the view, which deletes it at the end of each case.
        auto* swipe = new ListRowSwipe(
            &view, {.swipeable = [](const QModelIndex& i) { return i.row() == 0; },
                    .confirm = [&asked, answer = c.confirm](QPersistentModelIndex) -> QCoro::Task<bool> {
                        ++asked;
                        co_return answer;
                    },
                    .dismissed = [&dismissed](QPersistentModelIndex i) { dismissed.push_back(i.row()); },
                    .slideMs = 10});
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QRect rect = view.visualRect(model.index(c.row));
        dragRow(view.viewport(), rect, c.fromX, c.toX);
        // Checked without waiting: the confirm callback is expected to have run by the time the
        // release has been delivered.
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        if (c.dismissed) {
            ASSERT_TRUE(testing::waitUntil([&] { return dismissed.size() == 1; }, 3000));
        }
        // Slides back and out both end in reset(), so waiting for rest also gives an unwanted
        // dismissal the time to show up below.
        ASSERT_TRUE(testing::waitUntil([&] { return !swipe->isSwiping(); }, 3000));
        EXPECT_EQ(dismissed, c.dismissed ? std::vector<int>{0} : std::vector<int>{});
        // The model keeps its row after a dismissal here, so this shows that the offset itself was
        // cleared.
        EXPECT_EQ(swipe->offsetOf(model.index(0)), 0);
        EXPECT_EQ(clicked, c.clicks);
    }
}

} // namespace
} // namespace velquin
