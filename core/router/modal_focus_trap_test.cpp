#include "core/router/modal_focus_trap.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A surface that fills a part of itself once its read comes in (a filter's
// chips): Tab and Backtab go round it as it reads now, not in the order its
// controls joined the window.
TEST(ModalFocusTrapTest, TabFollowsTheSurfaceAsItReadsAfterItAddsControlsLate) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* content = new QWidget;
    outer->addWidget(content);
    auto* column = new QVBoxLayout(content);
    auto* top = new QLineEdit;
    auto* later = new QWidget;
    auto* bottom = new QLineEdit;
    column->addWidget(top);
    column->addWidget(later);
    column->addWidget(bottom);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* trap = new ModalFocusTrap(content, true, [] {});
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), top);

    auto* row = new QHBoxLayout(later);
    auto* chip = new QLineEdit;
    row->addWidget(chip);
    QApplication::processEvents();
    QTest::keyClick(top, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chip);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bottom);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), chip);
    delete trap;
}

} // namespace
} // namespace velquin
