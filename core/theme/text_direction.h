#pragma once

// Texts in a mirrored layout: where a text sits follows the layout, the order
// it reads in follows the text. A phone number, an amount, an e-mail address
// or an English summary keeps reading left to right in the Arabic layout
// ("+1 555-010-0123", not "1 555-010-0123+"; "Ada Lovela…", not "…Ada
// Lovela"), and an Arabic name reads right to left in the English one.
//
// Every kit text that paints itself (labels, list rows, chips, badges, field
// labels) goes through these.

#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

namespace velquin {

// The direction a text reads in inside a layout: the layout's own when the
// text holds a letter of that direction, else the direction of its first
// letter; a text without letters (a number, an amount, a time) reads left to
// right. Letters inside an isolate (U+2066…U+2069) do not count: an isolated
// number or name leaves the text around it its own direction.
Qt::LayoutDirection textDirectionIn(const QString& text, Qt::LayoutDirection layout);

// The text between a first-strong isolate and its end mark (U+2068…U+2069):
// a name of either script joined to other text keeps its own direction.
// An empty text stays empty.
QString isolated(const QString& text);

// The text without its direction marks and isolates (U+200E, U+200F,
// U+061C, U+202A…U+202E, U+2066…U+2069): what a reader says, where a mark
// is only in the way (a name or description of an accessible node).
QString withoutFormattingMarks(const QString& text);

// The alignment spelt out for a layout: leading and trailing (and a left or
// right that is not absolute) become the sides they mean there, marked
// absolute so that no painter mirrors them again.
Qt::Alignment alignmentIn(Qt::Alignment alignment, Qt::LayoutDirection layout);
// drawText's flags (alignment and text flags) with the alignment so spelt out.
int textFlagsIn(int flags, Qt::LayoutDirection layout);

// p->drawText(box, flags, text) as a layout of that direction places it,
// with the text in its own direction. The painter's direction is kept.
void drawTextIn(QPainter* p, const QRectF& box, int flags, const QString& text, Qt::LayoutDirection layout);
// The same for a shortened text, in the direction of the whole
// (textDirectionIn of the full text): cutting it never turns it round.
void drawTextIn(QPainter* p, const QRectF& box, int flags, const QString& text, Qt::LayoutDirection layout,
                Qt::LayoutDirection textDirection);

} // namespace velquin
