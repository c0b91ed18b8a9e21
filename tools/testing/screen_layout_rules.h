#pragma once

// How the page's parts stand together: controls that overlap or lie
// outside the window, texts cut by their box, a container or a neighbour,
// rows spread over spare height, the inner space of sheets and cards.

#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QString>

#include <vector>

class QWidget;

namespace velquin::testing {

// Rule 3: no two controls overlap, none lies outside the window, no text
// or control is cut by its container.
std::vector<Finding> layoutRules(QWidget* window, const QWidget* layer);
// Texts that do not fit the box they are drawn in, or are clipped by a
// parent (scrolled content aside), as "<class> '<text>'" with the reason.
QStringList cutTexts(QWidget* window);

// The texts and controls of a sheet, dialog sheet or padded card keep at
// least inset of its inner space on both sides.
std::vector<Finding> insetRules(QWidget* window, const QWidget* layer, int inset);

} // namespace velquin::testing
