#pragma once

// The second call's banner buttons: each as wide as its whole label on one
// line with the style's inner space, sharing a row while they fit and
// wrapping to the next row when they do not.

#include "core/widgets/item_list_layout.h"

#include <vector>

namespace velquin {

struct ActionPlace {
    int row = 0;
    // From the row's start edge (the left in left-to-right text).
    int start = 0;
    int width = 0;
};

// Buttons go on a row in order while their needs and the spacing between
// them fit the width. A row gives its buttons equal widths when each need
// fits that share, else each its need plus an equal part of what is left.
// A button wider than the whole width alone takes the whole width.
std::vector<ActionPlace> placeActions(const std::vector<int>& needs, int width, int spacing);

class ActionRowLayout : public ItemListLayout {
public:
    explicit ActionRowLayout(int spacing, QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the shown items in rect (when apply) and answers the height used.
    int arrange(const QRect& rect, bool apply) const;

    int spacing_;
};

} // namespace velquin
