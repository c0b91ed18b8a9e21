#pragma once

class QWidget;

namespace velquin {

// setVisible for a widget that may not be placed yet. A widget without a
// parent that is shown becomes a window of its own and takes the keyboard
// from the one the user is in; unplaced, this only hides it, or leaves it to
// be shown by the layout that places it.
void setShownInPlace(QWidget* widget, bool shown);

} // namespace velquin
