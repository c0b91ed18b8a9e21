#pragma once

// Lays its items out in rows from the start edge, wrapping to a new row when
// the next item does not fit; items of a row are centred across it. Mirrors
// under a right-to-left direction.

#include "core/widgets/item_list_layout.h"

#include <QMargins>

namespace velquin {

// Margins given as start, top, end, bottom, turned into the left and right
// that Qt's layouts apply as they stand under either direction.
QMargins visualMargins(const QMargins& logical, Qt::LayoutDirection direction);

class FlowLayout : public ItemListLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 0, int verticalSpacing = 0);

    int horizontalSpacing() const { return hSpacing_; }
    int verticalSpacing() const { return vSpacing_; }
    void setSpacings(int horizontal, int vertical);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (when apply) and returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    int hSpacing_;
    int vSpacing_;
};

} // namespace velquin
