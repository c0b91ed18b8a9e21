/*
 * Keeps layout items in an owned list and invalidates the layout whenever one is added or taken.
 */
#include "core/widgets/item_list_layout.h"

namespace velquin {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {}

ItemListLayout::~ItemListLayout() {
    // Each item leaves the list before it is deleted, and takeAt's null on an empty list ends the
    // loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

} // namespace velquin
