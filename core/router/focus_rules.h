#pragma once

// Where the keyboard goes when the screen changes under it, so a page, a
// sheet or a rebuilt view never drops it on the window's first control.

#include "core/widgets/focus_mark.h"

#include <QWidget>

namespace velquin {

// Where the keyboard starts on a page: its first field to type in, else its
// first control that takes the focus by Tab (in the window's focus chain);
// none when it has neither.
QWidget* firstFocusableControl(QWidget* page);

// A page that replaced another inside a screen (a wizard's step) takes the
// keyboard on its first control once it is laid out, unless the screen
// placed the focus inside it meanwhile.
void focusPageStart(QWidget* page);

// Moves the keyboard to the next (or previous) Tab stop inside scope, going
// round at its ends, for a part of the window that covers the rest (a modal,
// the call view). False when scope has no stop.
bool cycleFocusWithin(QWidget* scope, bool backwards);

// The control a modal opened from: the one the user pressed last when the
// last input was a press of the pointer (a button that takes no focus from
// a click), else the focused widget. Null when neither is in the window.
QWidget* modalOpener(QWidget* window);

// Starts following the presses modalOpener reads; once per program, by the
// modal host.
void followControlPresses();

} // namespace velquin
