#pragma once

#include <QAccessible>

class QWidget;

namespace velquin {

// Gives a plain container the accessible role it stands for (a dialog, an
// alert, a heading) without a class of its own per role. Call it before the
// widget is first seen by assistive technology.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Keeps everything below the widget away from assistive technology: the
// widget reads as one node without children (a loading placeholder laying
// out hidden texts and controls). With busy, the node says it is loading.
// Call it before the widget is first seen by assistive technology.
void hideChildrenFromAccessibility(QWidget* widget, bool busy = false);

// Announces the widget's accessible name at once (live region).
void announceAlert(QWidget* widget);

} // namespace velquin
