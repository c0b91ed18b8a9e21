#pragma once

// Where the paragraphs of a multi-line editor start in a mirrored layout.

#include <Qt>

class QPlainTextEdit;

namespace velquin {

// Every paragraph starts at the side the editor's layout starts from and
// reads in the direction of its first letter (digits alone: left to right),
// so typed numbers and Latin text keep their order in a right-to-left field
// and the caret of an empty one stands where its placeholder does. A phone
// field reads left to right throughout.
void applyPlainTextDirection(QPlainTextEdit* editor, bool phone = false);

// applyPlainTextDirection now and again whenever the editor's direction changes.
void followPlainTextDirection(QPlainTextEdit* editor);

} // namespace velquin
