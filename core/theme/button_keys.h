#pragma once

// Return and Enter press a focused button, as Space does, in every window
// (Qt's push buttons only take them inside a dialog). The style hands every
// button it polishes to this rule, so a screen's own buttons follow it.

class QAbstractButton;

namespace velquin {

// Any number of times per button; a check box, radio button or switch keeps Return for
// its row or form (Space still flips it).
void pressOnReturnKey(QAbstractButton* button);

} // namespace velquin
