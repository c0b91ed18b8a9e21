#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velquin {

// A control the keyboard should come back to, told again by its name when
// the screen has rebuilt it meanwhile (a page built anew, a row replaced).
struct FocusMark {
    QPointer<QWidget> widget;
    QString objectName;
    QString accessibleName;
    QByteArray className;
};
FocusMark markOf(QWidget* control);
// The marked control inside scope, or the one of the same class and names
// that stands there now; null when neither takes the keyboard (or, with
// evenDisabled, would take it once enabled).
QWidget* findMarked(QWidget* scope, const FocusMark& mark, bool evenDisabled = false);
// Whether the control can take the keyboard now (shown, enabled, a Tab stop).
bool takesKeyboard(const QWidget* control);

} // namespace velquin
