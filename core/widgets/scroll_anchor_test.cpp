// A column of plain blocks in a scroll area: blocks that change height above
// the view leave the block first in view where it stood; the reader's own
// scrolling and dragging are never undone.
#include "core/widgets/scroll_anchor.h"

#include "tools/testing/test_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

constexpr int kBlocks = 40;
constexpr int kBlockHeight = 100;

class ScrollAnchorTest : public ::testing::Test {
protected:
    void SetUp() override {
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(300, 400);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int i = 0; i < kBlocks; ++i) {
            auto* block = new QWidget;
            block->setFixedHeight(kBlockHeight);
            layout->addWidget(block);
            blocks.push_back(block);
        }
        area->setWidget(column);
        anchor = new ScrollAnchor(area.get());
        area->show();
        settle();
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
    int yOf(int block) const { return blocks[size_t(block)]->mapTo(area->viewport(), QPoint(0, 0)).y(); }
    // Until the value and the range stop changing over several turns.
    void settle() {
        int same = 0;
        std::pair<int, int> last{-1, -1};
        ASSERT_TRUE(waitUntil([&] {
            QApplication::sendPostedEvents();
            const std::pair<int, int> now{bar()->value(), bar()->maximum()};
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        }));
    }

    std::unique_ptr<QScrollArea> area;
    std::vector<QWidget*> blocks;
    ScrollAnchor* anchor = nullptr;
};

// One row per change: where the view stands, which block changes by how
// much, and how far the offset must follow.
TEST_F(ScrollAnchorTest, BlocksChangingAboveTheViewLeaveWhatIsInViewStill) {
    struct Case {
        const char* name;
        int from; // -1: the end
        int block;
        int by;
        int follows;
        bool firstStays = true;
    };
    const Case cases[] = {
        {"a block above grows", 1050, 3, 37, 37},
        {"a block above shrinks", 1050, 3, -60, -60},
        {"the block first in view grows at its end", 1050, 10, 45, 0},
        {"a block below the view grows", 1050, 20, 80, 0},
        // The range follows the content a pass later than the block moves.
        {"at the end, a block above grows", -1, 5, 120, 120},
        {"at the end, the last block grows: the end stays in view", -1, kBlocks - 1, 50, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QWidget* b : blocks)
            b->setFixedHeight(kBlockHeight);
        bar()->setValue(0);
        ASSERT_NO_FATAL_FAILURE(settle());
        bar()->setValue(c.from < 0 ? bar()->maximum() : c.from);
        ASSERT_NO_FATAL_FAILURE(settle());
        const int value = bar()->value();
        const int first = value / kBlockHeight;
        const int before = yOf(first);
        blocks[size_t(c.block)]->setFixedHeight(kBlockHeight + c.by);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(bar()->value(), value + c.follows);
        if (c.firstStays) {
            EXPECT_EQ(yOf(first), before);
        }
    }
}

// The reader scrolls while a change is still being laid out: the view ends
// where the reader put it, with the change above it held.
TEST_F(ScrollAnchorTest, TheReadersScrollDuringAChangeIsKept) {
    bar()->setValue(1050);
    ASSERT_NO_FATAL_FAILURE(settle());
    blocks[2]->setFixedHeight(kBlockHeight + 50);
    // Before the column has placed its blocks again.
    bar()->setValue(2030);
    const int before = yOf(20);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(yOf(20), before);
    EXPECT_EQ(bar()->value(), 2030 + 50);
    // Scrolled again once all is still: nothing moves it from there.
    bar()->setValue(700);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(bar()->value(), 700);
    EXPECT_EQ(anchor->correction(), 50);
}

// While the reader drags the bar, the offset is the reader's.
TEST_F(ScrollAnchorTest, ADraggedBarIsLeftAlone) {
    bar()->setValue(1050);
    ASSERT_NO_FATAL_FAILURE(settle());
    bar()->setSliderDown(true);
    blocks[3]->setFixedHeight(kBlockHeight + 40);
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(bar()->value(), 1050);
    bar()->setSliderDown(false);
    EXPECT_EQ(anchor->correction(), 0);
}

// Blocks drawn inside one widget, the first at an estimated height until it
// is given its real one.
class EstimatedBlocks : public QWidget, public ScrollAnchorSource {
public:
    EstimatedBlocks() { setFixedHeight(300); }
    void settleFirst(int height) {
        first_ = height;
        settled_ = true;
        setFixedHeight(first_ + 200);
    }
    std::vector<ScrollAnchorBlock> anchorBlocks(int, int) const override {
        return {{QStringLiteral("a"), 0, first_, settled_},
                {QStringLiteral("b"), first_, first_ + 100, true},
                {QStringLiteral("c"), first_ + 100, first_ + 200, true}};
    }
    std::optional<int> anchorBlockTop(const QString& key) const override {
        if (key == QLatin1String("a"))
            return 0;
        return key == QLatin1String("b") ? first_ : first_ + 100;
    }

private:
    int first_ = 100;
    bool settled_ = false;
};

// A widget's own blocks hold the view as widgets do; at the very top the
// view stays at the top, though the first block in view at its real height
// moves down.
TEST(ScrollAnchorSourceTest, BlocksOfAWidgetHoldTheViewExceptAtTheTop) {
    for (const int from : {0, 150}) {
        SCOPED_TRACE(from);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(300, 400);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* source = new EstimatedBlocks;
        layout->addWidget(source);
        for (int i = 0; i < 10; ++i) {
            auto* block = new QWidget;
            block->setFixedHeight(kBlockHeight);
            layout->addWidget(block);
        }
        area.setWidget(column);
        ScrollAnchor anchor(&area);
        area.show();
        QScrollBar* bar = area.verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
        bar->setValue(from);
        QApplication::processEvents();
        source->settleFirst(160);
        // The content grew by 60; the view is the area less the style's frame.
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() == 1300 + 60 - area.viewport()->height(); }));
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        EXPECT_EQ(bar->value(), from == 0 ? 0 : from + 60);
    }
}

} // namespace
} // namespace velquin
