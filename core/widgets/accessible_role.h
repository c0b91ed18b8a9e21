#pragma once

#include <QAccessible>

class QRect;
class QWidget;

namespace velquin {

// Gives a widget the accessible role it stands for (a dialog, an alert, a
// heading) without a class of its own per role; a label keeps its text as
// its name. Takes the place of any node made for the widget before.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Keeps everything below the widget away from assistive technology: the
// widget reads as one node without children (a loading placeholder laying
// out hidden texts and controls). With busy, the node says it is loading.
void hideChildrenFromAccessibility(QWidget* widget, bool busy = false);

// Whether a part the widget paints (a list row, a bubble) is on screen, as
// its own node reports it: invisible while the widget is hidden, off screen
// too when none of rect (in the widget's coordinates) lies in the part of
// the widget that shows (scrolled away, cut by a scroll area around it).
void setPaintedPartShown(QAccessible::State& state, const QWidget* widget, const QRect& rect);

// Announces the widget's accessible name at once (live region).
void announceAlert(QWidget* widget);

} // namespace velquin
