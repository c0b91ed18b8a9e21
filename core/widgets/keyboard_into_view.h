#pragma once

#include <Qt>

class QWidget;

namespace velquin {

// When the keyboard (Tab, Backtab, a shortcut) brought the focus to w, every
// scroll area it lies in scrolls it into view with room for its ring, as a
// text field does on any focus. A click leaves the scroll where it is.
void keyboardFocusIntoView(QWidget* w, Qt::FocusReason reason);

} // namespace velquin
