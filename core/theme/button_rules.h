#pragma once

// Rules every button of the program follows, whoever built it; the style
// hands each button it polishes to them.
// - Return and Enter press a focused button, as Space does, on any page
//   (Qt's push buttons only take them inside a dialog). A check box, radio
//   button or switch keeps Return for its row or form.
// - A focused button that is disabled while its request runs keeps the
//   keyboard: Qt would hand the focus to the next control of the window,
//   so the focus waits on the button's parent instead and comes back to the
//   button when it is enabled again (the request failed and the form is
//   still there), unless the user moved it meanwhile.

class QAbstractButton;

namespace velquin {

// Any number of times per button.
void followButtonRules(QAbstractButton* button);

} // namespace velquin
