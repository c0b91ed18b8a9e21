#include "features/phone/secondary_call_action_row.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// row, start, width of each button.
using Places = std::vector<std::tuple<int, int, int>>;

Places placesOf(const std::vector<ActionPlace>& placed) {
    Places out;
    for (const ActionPlace& p : placed)
        out.emplace_back(p.row, p.start, p.width);
    return out;
}

TEST(SecondaryCallActionRowTest, ButtonsShareARowByTheirNeedsAndWrapWhenTheyDoNotFit) {
    const struct Case {
        const char* name;
        std::vector<int> needs;
        int width;
        Places expected;
    } cases[] = {
        // Every need fits a third: equal thirds, the last taking the rounding.
        {"equal thirds", {80, 90, 100}, 332, {{0, 0, 105}, {0, 113, 105}, {0, 226, 106}}},
        // One need is wider than a third: each its need and a third of the rest.
        {"by needs", {62, 97, 130}, 332, {{0, 0, 71}, {0, 79, 106}, {0, 193, 139}}},
        // The third does not fit beside the others: a row of its own, full
        // width, and the first two share theirs equally again.
        {"wraps", {94, 132, 187}, 332, {{0, 0, 162}, {0, 170, 162}, {1, 0, 332}}},
        // Exactly the width with the spacing: still one row.
        {"exact", {100, 100, 116}, 332, {{0, 0, 100}, {0, 108, 100}, {0, 216, 116}}},
        // Each alone; one wider than the whole width keeps the width.
        {"one a row", {200, 200, 400}, 332, {{0, 0, 332}, {1, 0, 332}, {2, 0, 332}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placesOf(placeActions(c.needs, c.width, 8)), c.expected);
    }
}

// A button asking for a width, as a push button asks for its label's.
class Asking : public QWidget {
public:
    explicit Asking(int width) : width_(width) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return {width_, 48}; }

private:
    int width_;
};

// Laid out in a widget: rows stack with the spacing, the height the layout
// answers holds them all, and a right-to-left row starts at the right.
TEST(SecondaryCallActionRowTest, TheLayoutStacksItsRowsAndMirrorsThem) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        QWidget host;
        host.setLayoutDirection(direction);
        auto* layout = new ActionRowLayout(8, &host);
        std::vector<QWidget*> buttons;
        for (const int width : {94, 132, 187}) {
            buttons.push_back(new Asking(width));
            layout->addWidget(buttons.back());
        }
        EXPECT_EQ(layout->heightForWidth(1000), 48);
        ASSERT_EQ(layout->heightForWidth(332), 48 + 8 + 48);
        layout->setGeometry(QRect(0, 0, 332, 104));
        const bool rtl = direction == Qt::RightToLeft;
        EXPECT_EQ(buttons[0]->geometry(), QRect(rtl ? 170 : 0, 0, 162, 48));
        EXPECT_EQ(buttons[1]->geometry(), QRect(rtl ? 0 : 170, 0, 162, 48));
        EXPECT_EQ(buttons[2]->geometry(), QRect(0, 56, 332, 48));
    }
}

} // namespace
} // namespace velquin
