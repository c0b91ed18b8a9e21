// A control the keyboard reaches while it lies half under a bar laid over the
// page's scroll area comes into view whole, ring and all, above the bar.

#include "core/widgets/app_slider.h"
#include "core/widgets/keyboard_into_view.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/screen_rules.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

constexpr int kBarHeight = 96;
// How far round a control the screen check reads its ring.
constexpr int kRingMargin = 4;

// A page as the compact screens build it: the scroll fills the page and the
// bar stands over its bottom, raised above it.
class BarPage : public QWidget {
public:
    BarPage(QWidget* content, const AppColors& colors) {
        scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        bar = new QWidget(this);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, colors.surfaceRaised);
        bar->setPalette(p);
        bar->raise();
    }
    QScrollArea* scroll;
    QWidget* bar;

protected:
    void resizeEvent(QResizeEvent*) override {
        scroll->setGeometry(rect());
        bar->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
    }
};

struct Page {
    QLineEdit* above;
    AppSlider* slider;
    QPushButton* below;
    BarPage* page;
};

// The slider lies half under the bar; the field above and the button below
// are in view.
Page buildPage(KitWindow& kit) {
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(16, 16, 16, 16);
    auto* above = new QLineEdit;
    rows->addWidget(above);
    auto* slider = new AppSlider;
    slider->setRange(0, 100, 10);
    slider->setValue(40);
    rows->addSpacing(600 - kBarHeight - 16 - above->sizeHint().height() - 6 -
                     slider->sizeHint().height() / 2);
    rows->addWidget(slider);
    rows->addSpacing(400);
    auto* below = new QPushButton(QStringLiteral("More"));
    rows->addWidget(below);
    auto* page = new BarPage(content, kit.colors());
    auto* column = new QVBoxLayout(&kit.window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    return {above, slider, below, page};
}

struct Way {
    const char* name;
    std::function<void(const Page&)> reach;
};

const Way kWays[] = {
    {"Tab from the field above",
     [](const Page& p) {
         p.above->setFocus(Qt::TabFocusReason);
         QTest::keyClick(p.above, Qt::Key_Tab);
     }},
    {"Backtab from the button below",
     [](const Page& p) {
         p.below->setFocus(Qt::TabFocusReason);
         QTest::keyClick(p.below, Qt::Key_Backtab, Qt::ShiftModifier);
     }},
    {"focus set as the Tab key does", [](const Page& p) { p.slider->setFocus(Qt::TabFocusReason); }},
};

} // namespace

TEST(KeyboardIntoViewTest, AControlReachedUnderTheBottomBarComesWholeAboveIt) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        KitWindow kit;
        const Page p = buildPage(kit);
        const QRect start(p.slider->mapTo(p.page, QPoint()), p.slider->size());
        ASSERT_LT(start.top(), p.page->bar->y());
        ASSERT_GT(start.bottom(), p.page->bar->y()) << "half under the bar to begin with";
        const QImage unfocused = kit.window.grab().toImage();
        way.reach(p);
        QApplication::processEvents();
        ASSERT_TRUE(p.slider->hasFocus());
        const QRect shown = QRect(p.slider->mapTo(p.page, QPoint()), p.slider->size())
                                .adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin);
        EXPECT_GE(shown.top(), 0);
        EXPECT_LE(shown.bottom(), p.page->bar->y() - 1) << "above the bar";
        const velquin::testing::RingMeasure ring =
            velquin::testing::measureRing(&kit.window, p.slider, unfocused);
        EXPECT_GE(ring.contrast, velquin::testing::kMinRingContrast)
            << "sides " << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/"
            << ring.sides[3];
    }
}

// A click takes the control where it lies.
TEST(KeyboardIntoViewTest, AClickLeavesThePageWhereItIs) {
    KitWindow kit;
    const Page p = buildPage(kit);
    const int before = p.page->scroll->verticalScrollBar()->value();
    p.slider->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(p.page->scroll->verticalScrollBar()->value(), before);
}
