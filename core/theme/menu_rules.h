#pragma once

// A menu opened from the keyboard (Enter or Space on its button) starts on
// an entry, painted as current at once, so the first Down or Enter acts on
// what the user sees; opened with the pointer it starts on none, as the
// platform's menus do. The style hands every menu it polishes to this rule.

class QMenu;

namespace velquin {

// Any number of times per menu.
void followMenuRules(QMenu* menu);

} // namespace velquin
