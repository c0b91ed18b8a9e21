#pragma once

// Return and Enter press a focused button, as Space does, on any page (Qt's
// push buttons only take them inside a dialog); the style hands every button
// it polishes to this rule, whoever built it. A check box, radio button or
// switch keeps Return for its row or form.

class QAbstractButton;

namespace velquin {

// Any number of times per button.
void followButtonRules(QAbstractButton* button);

} // namespace velquin
