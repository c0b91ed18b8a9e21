#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace velquin {

// A control the keyboard should come back to, told again by its name when
// the screen has rebuilt it meanwhile (a page built anew, a row replaced),
// or by where it stood when nothing of its name is there any more.
struct FocusMark {
    QPointer<QWidget> widget;
    QString objectName;
    QString accessibleName;
    QByteArray className;
    // Its shown part in its window's coordinates when marked; empty when it
    // was not in a window then.
    QRect place;
};
FocusMark markOf(QWidget* control);
// Whether the widget is of the marked control's class and names.
bool sameNameAs(const QWidget* w, const FocusMark& mark);
// The marked control inside scope, or the one of the same class and names
// that stands there now; null when neither takes the keyboard (or, with
// evenDisabled, would take it once enabled).
QWidget* findMarked(QWidget* scope, const FocusMark& mark, bool evenDisabled = false);
// Of found and the controls inside scope of the mark's class and names that
// take the keyboard (every row's Remove), the one standing nearest where the
// marked control stood; found itself when the mark has no place.
QWidget* nearestNamesake(QWidget* scope, const FocusMark& mark, QWidget* found);
// Whether the control can take the keyboard now (shown, enabled, a Tab stop).
bool takesKeyboard(const QWidget* control);

// The part of a widget its ancestors let show, in its window's coordinates.
QRect shownPlace(const QWidget* w);
// How far a widget's shown part stands from the middle of place (0 over it).
double distanceFrom(const QWidget* w, const QRect& place);
// The control inside scope that takes the keyboard and stands nearest to
// place, once the scope's pending layouts are done: first among the controls
// of the smallest block that now stands at place's middle (the row the
// control stood in), else of the whole scope; of two as near, the first.
// Null when place is empty or nothing in scope takes the keyboard.
QWidget* nearestControl(QWidget* scope, const QRect& place);
// The marked control as findMarked finds it, else the nearest control
// inside scope to where it stood.
QWidget* findMarkedOrNearest(QWidget* scope, const FocusMark& mark);

// A control that opens the page at location (a settings row): a return to
// its page from there by Escape or back comes to it.
void markLeadsTo(QWidget* control, const QString& location);
// The control inside scope that takes the keyboard and opens location; null when none.
QWidget* controlLeadingTo(QWidget* scope, const QString& location);

// Whether the user's last press was a key (or nothing was pressed yet), not
// the mouse or a touch: the kit rings a control handed the keyboard by code
// only then, and the one that has it once a key is used.
bool keyboardInUse();
// The reason to hand the keyboard on with as a view changes under the user:
// one the kit rings when the keyboard is in use, one it does not after a click.
Qt::FocusReason handOverFocusReason();

} // namespace velquin
