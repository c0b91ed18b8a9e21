#pragma once

#include "core/widgets/list_row_accessibility.h"

#include <QListView>

namespace velquin {

// A list whose delegate paints its rows straight onto the page: no frame and
// no background of its own, no selection, pixel scrolling, rows laid out
// again whenever the width changes, and read as rows by assistive technology.
inline void setUpPaintedList(QListView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setResizeMode(QListView::Adjust);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    ensureListRowAccessibility(view);
}

} // namespace velquin
