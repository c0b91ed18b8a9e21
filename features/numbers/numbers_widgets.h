#pragma once

// Small pieces the number screens share.

#include <QString>

class QLayout;
class QWidget;
class QPushButton;

namespace velquin::numbers_ui {

// A button of the app style's variant ("filled", "outlined", "text") at least a tap target high.
QPushButton* button(const QString& text, const char* variant, const QString& name);

// Takes every item out of the layout; its widgets are hidden and deleted later.
void clearLayout(QLayout* layout);

// Tab follows the layouts from top to bottom, whatever order the widgets were made in.
void chainTabOrder(QLayout* layout);

} // namespace velquin::numbers_ui
