#pragma once

// The size a push button asks for when it shows the whole of a label,
// whatever it shows now (an ellipsis, a spinner in place of the label or of
// its icon). A hint taken from the text shown would shrink with it, and a
// layout that sizes the button by its hint would never give the room back.

#include <QSize>
#include <QString>

class QPushButton;

namespace velquin {

// withIcon: room for the button's icon size before the label, as the
// button counts an icon.
QSize pushButtonHintFor(const QPushButton* button, const QString& label, bool withIcon);

} // namespace velquin
