#pragma once

// Qt's layouts apply their left and right margins as they stand under a
// right-to-left direction too: a row with more room at its start than at
// its end (a title row before its close button) keeps that room at its
// start only when its margins follow the direction.

#include <QMargins>
#include <Qt>

class QLabel;
class QLayout;
class QWidget;

namespace velquin {

// Gives the layout margins as start, top, end, bottom, and turns them again
// whenever its widget's direction changes (a row built before it was placed
// in a right-to-left window included). Calling it again replaces them.
void setReadingMargins(QLayout* layout, const QMargins& logical);

// A label whose text may be selected lays it out in the text's own
// direction, so a leading alignment of Latin text (an address) stays at the
// left in a right-to-left window: this keeps the label's leading or
// trailing alignment on the side its widget's direction gives, as a plain
// label's is.
void setReadingAlignment(QLabel* label, Qt::Alignment logical);

// A row of digits (a code's boxes) reads left to right in every language:
// the widget keeps that direction in a mirrored window and says so by the
// property named here, which a check of mirroring reads as a choice.
inline constexpr char kDigitsLeftToRight[] = "velquinDigitsLeftToRight";
void setDigitsLeftToRight(QWidget* widget);

} // namespace velquin
