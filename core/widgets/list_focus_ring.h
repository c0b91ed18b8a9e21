#pragma once

class QAbstractItemView;

namespace velquin {

// The keyboard's ring round a list that takes the Tab key, over its rows and
// its scroll bar, while the Tab key (not a click) gave it the focus. The kit's
// lists get it once they read as rows; a second call does nothing.
void ensureListFocusRing(QAbstractItemView* view);
// For a list whose delegate rings its current row itself: no ring round it.
void dropListFocusRing(QAbstractItemView* view);

} // namespace velquin
