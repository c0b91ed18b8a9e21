#pragma once

#include <QWidget>

namespace velquin {

// Plain Qt widgets that show text (labels, buttons, editors, combo boxes,
// tab bars, spin boxes) take the window's text scale: the app style hands
// each one it polishes to this. At scale 1 nothing is touched; at another
// scale the widget's own font is enlarged, and restored once the scale is 1
// again. A widget with a font set by its code, before or later, is left to
// that code.
void followWindowTextScale(QWidget* widget);

// Whether the widget is one that followWindowTextScale takes.
bool showsPlainText(const QWidget* widget);

} // namespace velquin
