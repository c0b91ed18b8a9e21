#pragma once

// Where a pop-up opens: inside the window it opens from (within the screen),
// or inside the screen when the window is too small for it. A pop-up under a
// button starts at the button's start edge and runs toward its end, turned
// round where the window ends; in a right-to-left window it mirrors.

#include <QRect>

class QMenu;
class QWidget;

namespace velquin {

// The window of opener in global coordinates, cut to its screen's
// available area; the screen's area where the window is off it.
QRect popupBounds(const QWidget* opener);

// rect moved the least to lie inside bounds; a pop-up larger than bounds
// keeps its start (top, and left or right by direction) inside them.
QRect keptInside(const QRect& rect, const QRect& bounds, bool rightToLeft = false);

// A pop-up of size under anchor (both global): its start edge on the
// anchor's, else its end edge on the anchor's where the first would leave
// bounds, else kept inside; above the anchor where there is no room below.
QRect popupUnder(const QRect& anchor, const QSize& size, const QRect& bounds, bool rightToLeft);

// The place of a pop-up of size opened from opener: inside its window when
// it fits there, else inside the screen.
QRect popupPlaceFor(const QWidget* opener, const QRect& wanted);

// Opens menu under anchor, placed as above.
void popupMenuUnder(QMenu* menu, QWidget* anchor);

} // namespace velquin
