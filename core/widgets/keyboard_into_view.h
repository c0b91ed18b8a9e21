#pragma once

#include <QRect>
#include <Qt>

class QWidget;

namespace velquin {

// When the keyboard (Tab, Backtab, a shortcut) brought the focus to w, every
// scroll area it lies in scrolls it into view with room for its ring, as a
// text field does on any focus, and above a bar laid over the area's bottom
// (the compact navigation, a floating button). A click leaves the scroll
// where it is.
void keyboardFocusIntoView(QWidget* w, Qt::FocusReason reason);

// The same for a part of w (in its coordinates) whatever the reason: the
// row of a painted list that holds the keyboard.
void partIntoView(QWidget* w, const QRect& part);

// Does that for every widget of the application the keyboard focuses.
// Installed once by the application's style.
void followKeyboardFocusIntoView();

} // namespace velquin
