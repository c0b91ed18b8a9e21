#pragma once

// What the preview's pictures can show about a rendered page: the marked
// states applied, the focus ring of every focused control measured, texts
// cut at a widget's edge and texts that ignore the text scale.

#include "tools/kit_preview/gallery.h"
#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace velquin::kit_preview {

// The ring must stand out from what the control showed without focus.
inline constexpr double kMinRingContrast = testing::kMinRingContrast;

struct RingMeasure {
    QString control;
    // The weakest side's strongest change of colour (1: no ring there).
    double contrast = 1;
    // Top, bottom, left and right.
    double sides[4] = {1, 1, 1, 1};
    bool pending = false;
};

// Puts the hovered and pressed marks into effect.
void applyHoverAndPress(QWidget* window);

// Gives each control marked focused the keyboard in turn (as a Tab would),
// copies its focused look into image (the window's grab without focus) and
// measures the ring on all four sides against that grab.
std::vector<RingMeasure> paintFocusedControls(QWidget* window, QImage& image);

// Texts that do not fit the box they are drawn in, or are clipped by a
// parent (scrolled content aside), as "<class> '<text>'".
QStringList cutTexts(QWidget* window);

// Plain Qt texts drawn smaller than the smallest style at the text scale.
QStringList unscaledTexts(QWidget* window, qreal textScale);

} // namespace velquin::kit_preview
