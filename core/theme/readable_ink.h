#pragma once

// Ink that reads on its ground: a tone's words on its soft fill, a muted
// line on a selected row.

#include <QColor>

namespace velquin {

// The ink as painted on ground, moved toward strongest only as far as it
// takes to read at 4.5:1 there (all of the way when even that falls short).
QColor readableInkOn(const QColor& ink, const QColor& ground, const QColor& strongest);

} // namespace velquin
