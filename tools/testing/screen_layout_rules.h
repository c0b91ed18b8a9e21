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

// Parts a layout placed side by side, and the rows a list paints, never
// stand over one another: the one drawn later cuts the other's content.
std::vector<Finding> neighbourRules(QWidget* window, const QWidget* layer,
                                    const std::vector<ShownText>& texts);

// No enabled control stands over a text that is not its own (a label, a
// time, a tick beside it).
std::vector<Finding> controlOverTextRules(QWidget* window, const QWidget* layer);

// Each scroll area of the layer, scrolled to its end, shows its last control
// whole and on top, where a user can press it (and is scrolled back).
std::vector<Finding> scrollEndRules(QWidget* window, const QWidget* layer);

// The rows each list of the layer holds out of view, read a page at a time
// from its top (at most maxPages pages, the page in view aside) as the rows
// in view are: a number painted shortened, a row's text reaching into the
// next row. Each list is scrolled back after. A finding shown on several
// pages is given once.
std::vector<Finding> listPageRules(QWidget* window, const QWidget* layer, int maxPages = 12);

} // namespace velquin::testing
