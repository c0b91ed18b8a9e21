#pragma once

#include <QRect>

class QWidget;

namespace velquin {

// Where a share sheet is anchored on screen (logical pixels, in the
// window's coordinates).
struct AppShare {
    // The control's rectangle where it is on screen, else topEndOrigin.
    static QRect originOf(const QWidget* control);
    // A 48 by 48 square at the top end corner inside the safe area; the unit
    // rectangle on a screen smaller than that.
    static QRect topEndOrigin(const QWidget* context);
};

} // namespace velquin
