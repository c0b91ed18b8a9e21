/*
 * Wraps items into rows with a single routine, arrange, that both measures and places.
 * heightForWidth runs it without touching the items and setGeometry runs it to move them, so the
 * height promised and the height used follow the same rules. Positions are worked out from the
 * left and mirrored only when an item is placed.
 */
#include "core/widgets/flow_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace velquin {

QMargins visualMargins(const QMargins& logical, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft) {
        return logical;
    }
    // Start 16 and end 8 become left 8 and right 16; top and bottom stay.
    return {logical.right(), logical.top(), logical.left(), logical.bottom()};
}

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::setSpacings(int horizontal, int vertical) {
    hSpacing_ = horizontal;
    vSpacing_ = vertical;
    invalidate();
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem* item : items()) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // Everything on one row.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // The gaps lie between visible items: three of width 100 with spacing 8 give 316. The max
    // keeps an empty layout from counting minus one gap.
    width += std::max(0, visible - 1) * hSpacing_;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;

    struct Placed {
        QLayoutItem* item;
        QSize size;
        int x;
    };
    std::vector<Placed> row;
    int y = area.top();
    int rowHeight = 0;
    int x = area.left();

    // Items wait in row until it is complete, because centring needs the final row height: an item
    // 20 high in a row of 40 sits 10 down.
    auto flush = [&] {
        if (apply) {
            for (const Placed& p : row) {
                // Centred across the row.
                const QRect box(p.x, y + (rowHeight - p.size.height()) / 2, p.size.width(), p.size.height());
                p.item->setGeometry(QStyle::visualRect(direction, area, box));
            }
        }
        row.clear();
    };

    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) {
            continue;
        }
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is cut to its width, even below its own minimum. The height
        // is asked for afterwards, since a narrower item may need to be taller.
        size.setWidth(std::min(size.width(), std::max(area.width(), 0)));
        if (item->hasHeightForWidth()) {
            size.setHeight(item->heightForWidth(size.width()));
        }
        // The first item of a row is taken whatever its width, so no row stays empty. At width
        // 250, items 100 wide with spacing 8 start at 0 and 108; the third would end at 316 and
        // wraps. An exact fit stays on the row.
        if (!row.empty() && x + size.width() > area.left() + area.width()) {
            // Must run before y and rowHeight change, as it captures both by reference.
            flush();
            y += rowHeight + vSpacing_;
            x = area.left();
            rowHeight = 0;
        }
        row.push_back({item, size, x});
        x += size.width() + hSpacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The loop closes a row only when another item follows, so the last one is placed here.
    flush();
    // y already includes the top margin and the rect's offset; taking off rect.top() leaves a pure
    // height. Without visible items that is the two vertical margins.
    return y + rowHeight - rect.top() + m.bottom();
}

} // namespace velquin
