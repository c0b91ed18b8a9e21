/*
 * Checks the rows a flow layout forms, by exact rectangles, and that hidden items leave no trace
 * in its sizes.
 */
#include "core/widgets/flow_layout.h"

#include "core/widgets/kit_test_support.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {
QWidget* box(QWidget* parent, int w, int h) {
    auto* widget = new QWidget(parent);
    // Fixing the size sets minimum and maximum alike, so the layout works with exactly w by h
    // although a plain widget has no size hint of its own.
    widget->setFixedSize(w, h);
    return widget;
}
} // namespace

TEST(FlowLayoutTest, WrapsCentresAcrossRowsAndMirrors) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        int width;
        QRect first, second, third;
        int height;
    };
    // Items 100x40, 100x20, 100x40 with spacing 8 both ways.
    const Case cases[] = {
        {"one row", Qt::LeftToRight, 400, {0, 0, 100, 40}, {108, 10, 100, 20}, {216, 0, 100, 40}, 40},
        {"wraps the third", Qt::LeftToRight, 250, {0, 0, 100, 40}, {108, 10, 100, 20}, {0, 48, 100, 40}, 88},
        {"right to left", Qt::RightToLeft, 250, {150, 0, 100, 40}, {42, 10, 100, 20}, {150, 48, 100, 40}, 88},
        {"one per row", Qt::LeftToRight, 150, {0, 0, 100, 40}, {0, 48, 100, 20}, {0, 76, 100, 40}, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit(Brightness::light, c.direction);
        auto* host = new QWidget(&kit.window);
        auto* flow = new FlowLayout(host, 8, 8);
        QWidget* a = box(host, 100, 40);
        QWidget* b = box(host, 100, 20);
        QWidget* d = box(host, 100, 40);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->addWidget(d);
        // Measured before the host has its size, so it tests the answer for a given width apart
        // from the placement.
        EXPECT_EQ(flow->heightForWidth(c.width), c.height);
        host->setGeometry(0, 0, c.width, c.height);
        kit.show();
        EXPECT_EQ(a->geometry(), c.first);
        EXPECT_EQ(b->geometry(), c.second);
        EXPECT_EQ(d->geometry(), c.third);
    }
}

TEST(FlowLayoutTest, HiddenItemsTakeNoPlace) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 8);
    QWidget* a = box(&host, 100, 40);
    QWidget* b = box(&host, 100, 40);
    flow->addWidget(a);
    flow->addWidget(b);
    // The host is not shown, yet a still counts; only the explicit hide takes b out.
    b->hide();
    EXPECT_EQ(flow->sizeHint(), QSize(100, 40));
    // Item a is wider than 50 but stays on the first row. If b counted, a second row would make
    // this 88.
    EXPECT_EQ(flow->heightForWidth(50), 40);
}
