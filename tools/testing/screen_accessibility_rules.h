#pragma once

// What a screen reader gets from the accessibility tree: every control
// named, nothing hidden reported as shown, rows with their text.

#include "tools/testing/screen_rules.h"

#include <QImage>
#include <QString>

#include <vector>

class QWidget;

namespace velquin::testing {

class CatalogueTexts;

// Rule 8: every control has a name (in the shown language), a drop-down
// beside its label is named by it rather than by its value, nothing hidden
// or scrolled away reports itself shown, list rows carry their text (a
// spacer is no row) and say each part once.
std::vector<Finding> accessibilityRules(QWidget* window, const QWidget* layer, const QString& tag,
                                        const CatalogueTexts* catalogue);

} // namespace velquin::testing
