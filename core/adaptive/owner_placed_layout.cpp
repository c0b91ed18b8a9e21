#include "core/adaptive/owner_placed_layout.h"

#include <algorithm>

namespace velquin {

int preferredHeightAt(const QWidget* child, int width) {
    if (!child) {
        return 0;
    }
    // A height-for-width answer stands on its own: the minimum hint of a
    // wrapping text is measured at a narrower width and would overstate it.
    const int forWidth = child->hasHeightForWidth() ? child->heightForWidth(width) : -1;
    if (forWidth >= 0) {
        return std::max(forWidth, child->minimumHeight());
    }
    return std::max(
        {child->sizeHint().height(), child->minimumSizeHint().height(), child->minimumHeight(), 0});
}

OwnerPlacedLayout::OwnerPlacedLayout(QWidget* owner, Hooks hooks) : QLayout(owner), hooks_(std::move(hooks)) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

void OwnerPlacedLayout::addItem(QLayoutItem* item) {
    delete item; // placement is the owner's; nothing is laid out by item
}

int OwnerPlacedLayout::count() const {
    return 0;
}

QLayoutItem* OwnerPlacedLayout::itemAt(int) const {
    return nullptr;
}

QLayoutItem* OwnerPlacedLayout::takeAt(int) {
    return nullptr;
}

QSize OwnerPlacedLayout::sizeHint() const {
    return hooks_.sizeHint ? hooks_.sizeHint() : QSize(0, 0);
}

QSize OwnerPlacedLayout::minimumSize() const {
    return hooks_.minimumSize ? hooks_.minimumSize() : QSize(0, 0);
}

QSize OwnerPlacedLayout::maximumSize() const {
    return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
}

bool OwnerPlacedLayout::hasHeightForWidth() const {
    return static_cast<bool>(hooks_.heightForWidth);
}

int OwnerPlacedLayout::heightForWidth(int width) const {
    return hooks_.heightForWidth ? hooks_.heightForWidth(width) : -1;
}

Qt::Orientations OwnerPlacedLayout::expandingDirections() const {
    // The owner's size policy alone says whether it takes spare room.
    return {};
}

void OwnerPlacedLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Placing may show or hide panes, which asks for another layout pass;
    // that pass comes from the event loop, not from inside this one.
    if (placing_ || !hooks_.place) {
        return;
    }
    placing_ = true;
    hooks_.place(rect);
    placing_ = false;
}

} // namespace velquin
