#pragma once

// A pop-up window with rounded corners is drawn over transparent pixels,
// which only a compositor blends with what lies below; without one (a bare
// X window manager) they show black. Such a pop-up is then drawn opaque and
// cut to its shape instead.

#include <QString>

#include <optional>

class QPainterPath;
class QWidget;

namespace velquin {

// Whether windows on that platform show their transparent pixels as
// transparent: always where the system composites every window, on X11
// only while a compositing manager holds its selection.
bool platformBlendsTranslucentWindows(const QString& platformName, bool compositorRuns);

// The question above for the running program (asks the X server on X11).
bool translucentPopupsBlend();
// Tests give the answer (nullopt: ask again).
void overrideTranslucentPopupsBlend(std::optional<bool> answer);

// Before popup is first shown: translucent where that blends, else opaque
// with its window cut to shape (the shape in popup's coordinates).
void shapeTranslucentPopup(QWidget* popup, bool blends);
void cutPopupToShape(QWidget* popup, const QPainterPath& shape, bool blends);

} // namespace velquin
