#pragma once

// A page's controls are never under a floating button. A page marks the
// rows at its bottom that hold controls (a composer, a form's last row);
// the host of a floating button places it clear of every marked row shown
// in it, stepping up above them while they are there.

#include <QRect>

#include <functional>

class QWidget;

namespace velquin {

// Marks a row a floating button must not cover, for as long as it lives.
void keepClearOfFloatingButton(QWidget* row);

// The place of a floating button that would stand at wanted in host: moved
// up above every marked row shown in host that it would cover, gap between
// them; wanted when none is in its way.
QRect floatingButtonPlace(const QWidget* host, QRect wanted, int gap = 12);

// Calls placeAgain (once a turn) whenever a marked row inside host shows,
// hides, moves or changes its size; for as long as host lives.
void followFloatingButtonClearance(QWidget* host, std::function<void()> placeAgain);

} // namespace velquin
