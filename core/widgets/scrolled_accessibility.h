#pragma once

#include <QAccessible>

class QWidget;

namespace velquin {

// A widget laid out inside a scroll area but scrolled out of its viewport is
// painted nowhere, yet the toolkit's nodes report it shown. Every widget's
// node is kept honest here: such a widget reads as off screen (visible, not
// showing) and tells a reader when scrolling brings it into view or takes it
// out again.

// Puts the kit's factory above every other, the toolkit's own included; call
// once the application object exists (later calls keep it on top).
void installKitAccessibility();

// Installs a widget's own factory below the kit's, so its nodes too say
// whether they are scrolled away.
void installAccessibleFactory(QAccessible::InterfaceFactory factory);

// Registers a node made outside any factory (in place of
// QAccessible::registerAccessibleInterface), wrapped like the others.
void registerAccessible(QAccessibleInterface* made);

// Names a control by its label where the toolkit's node would name it by
// its value (a combo box on Linux reads its current text as its name); the
// value stays its value.
void nameByLabel(QWidget* control, const QString& label);

// The node a widget's own factory made, under the kit's wrapper.
QAccessibleInterface* accessibleImplementation(QAccessibleInterface* node);

// Whether none of the widget lies inside the viewport of a scroll area
// around it.
bool scrolledOutOfView(const QWidget* widget);

} // namespace velquin
