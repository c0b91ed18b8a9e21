/*
 * Arranges buttons in rows that wrap when the width runs out and stretches each row to fill that
 * width. The placement is worked out on plain numbers, first splitting the buttons into rows and
 * then sharing out each row's width. The layout feeds it the size hints of its non-empty items and
 * uses one routine both to measure the height and to set the geometry, so the two agree.
 */
#include "features/phone/secondary_call_action_row.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace velquin {

namespace {

// The widths of one row's buttons, filling width exactly.
void shareRow(const std::vector<int>& needs, std::vector<ActionPlace>& places, size_t first, size_t end,
              int width, int spacing) {
    const int n = static_cast<int>(end - first);
    // What is left for the buttons once the gaps between them are taken off.
    const int room = std::max(0, width - (n - 1) * spacing);
    int sum = 0;
    int widest = 0;
    for (size_t i = first; i < end; ++i) {
        sum += needs[i];
        widest = std::max(widest, needs[i]);
    }
    // Equal widths are used only if the widest button fits in its share. Needs of 80, 100 and 60
    // in 320 with spacing 10 leave 300, so each gets 100. Needs of 150 and 60 in 260 leave 250,
    // too little for twice 150, so the spare 40 is split and they get 170 and 80.
    const bool equal = widest * n <= room;
    const int spare = equal ? room : std::max(0, room - sum);
    int start = 0;
    for (size_t i = first; i < end; ++i) {
        const int k = static_cast<int>(i - first);
        // The rounding's last pixels go to the row's last button.
        int w = (equal ? 0 : needs[i]) + spare / n + (k == n - 1 ? spare % n : 0);
        // Matters when a lone button needs more than the row has: a need of 200 in a width of 150
        // is cut to 150.
        if (n == 1)
            w = width;
        places[i].start = start;
        places[i].width = w;
        start += w + spacing;
    }
}

} // namespace

std::vector<ActionPlace> placeActions(const std::vector<int>& needs, int width, int spacing) {
    std::vector<ActionPlace> places(needs.size());
    size_t first = 0;
    int row = 0;
    while (first < needs.size()) {
        // A row takes its first button unconditionally, so one that is too wide still gets a place
        // and the outer loop moves forward. With needs of 100, 100 and 100, width 220 and spacing
        // 10, two buttons use 210 and the third starts a new row.
        size_t end = first + 1;
        int used = needs[first];
        while (end < needs.size() && used + spacing + needs[end] <= width) {
            used += spacing + needs[end];
            ++end;
        }
        for (size_t i = first; i < end; ++i)
            places[i].row = row;
        shareRow(needs, places, first, end, width, spacing);
        first = end;
        ++row;
    }
    return places;
}

ActionRowLayout::ActionRowLayout(int spacing, QWidget* parent) : ItemListLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// A trial run that moves nothing. The rectangle's height can be zero because only its width
// affects the result.
int ActionRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ActionRowLayout::minimumSize() const {
    // As narrow as the widest button: the others wrap.
    QSize size;
    for (const QLayoutItem* item : items()) {
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ActionRowLayout::sizeHint() const {
    // Everything on one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    // Gaps lie only between shown buttons; the lower bound keeps the width from going negative
    // when there are none.
    width += std::max(0, shown - 1) * spacing_;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void ActionRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height needed, margins included, or 0 when nothing is shown. Items are moved only if
// apply is set.
int ActionRowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    std::vector<QLayoutItem*> shown;
    std::vector<int> needs;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty())
            continue;
        shown.push_back(item);
        needs.push_back(item->sizeHint().width());
    }
    if (shown.empty())
        return 0;
    const std::vector<ActionPlace> places = placeActions(needs, area.width(), spacing_);
    // Rows are numbered upwards in item order, so the last place holds the highest row.
    const int rows = places.back().row + 1;
    std::vector<int> heights(rows, 0);
    for (size_t i = 0; i < shown.size(); ++i)
        heights[places[i].row] = std::max(heights[places[i].row], shown[i]->sizeHint().height());
    if (apply) {
        const Qt::LayoutDirection direction =
            parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
        for (size_t i = 0; i < shown.size(); ++i) {
            int top = area.top();
            for (int r = 0; r < places[i].row; ++r)
                top += heights[r] + spacing_;
            const QRect box(area.left() + places[i].start, top, places[i].width, heights[places[i].row]);
            // Places are counted from the left; in a right-to-left parent this mirrors them within
            // the area, so a box at 0 of width 100 in an area of 300 moves to 200.
            shown[i]->setGeometry(QStyle::visualRect(direction, area, box));
        }
    }
    const int height = std::accumulate(heights.begin(), heights.end(), 0) + (rows - 1) * spacing_;
    return height + m.top() + m.bottom();
}

} // namespace velquin
