/*
 * Picks the direction a text reads in and draws it that way, while the side of the box it lies on
 * still follows the layout. The shorter drawTextIn works out the direction from the text; the
 * longer one takes it from the caller.
 */
#include "core/widgets/text_direction.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace velquin {

namespace {

bool isIsolateStart(char32_t c) {
    return c == 0x2066 || c == 0x2067 || c == 0x2068;
}

} // namespace

// One strong letter of the layout's direction outside isolates decides for the layout; failing
// that, the first strong letter decides, and without one the text reads left to right. So "$49.00"
// is left to right even in a right-to-left layout.
Qt::LayoutDirection textDirectionIn(const QString& text, Qt::LayoutDirection layout) {
    const bool rtlLayout = layout == Qt::RightToLeft;
    bool sawLayouts = false;
    std::optional<Qt::LayoutDirection> first;
    int isolated = 0;
    for (const char32_t c : text.toUcs4()) {
        if (isIsolateStart(c)) {
            ++isolated;
            continue;
        }
        if (c == 0x2069) {
            // A stray closing mark must not take the depth below zero, or the next isolate's
            // content would be counted.
            isolated = std::max(0, isolated - 1);
            continue;
        }
        if (isolated > 0) {
            continue;
        }
        Qt::LayoutDirection found;
        switch (QChar::direction(c)) {
        case QChar::DirL:
            found = Qt::LeftToRight;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            found = Qt::RightToLeft;
            break;
        default:
            continue;
        }
        if ((found == Qt::RightToLeft) == rtlLayout) {
            sawLayouts = true;
            break;
        }
        if (!first) {
            first = found;
        }
    }
    if (sawLayouts) {
        return rtlLayout ? Qt::RightToLeft : Qt::LeftToRight;
    }
    return first.value_or(Qt::LeftToRight);
}

Qt::Alignment alignmentIn(Qt::Alignment alignment, Qt::LayoutDirection layout) {
    // The side is settled here; without the absolute flag the painter would mirror it again for
    // right-to-left text.
    return QStyle::visualAlignment(layout, alignment) | Qt::AlignAbsolute;
}

void drawTextIn(QPainter* p, const QRectF& box, Qt::Alignment alignment, const QString& text,
                Qt::LayoutDirection layout) {
    drawTextIn(p, box, alignment, text, layout, textDirectionIn(text, layout));
}

void drawTextIn(QPainter* p, const QRectF& box, Qt::Alignment alignment, const QString& text,
                Qt::LayoutDirection layout, Qt::LayoutDirection textDirection) {
    const Qt::LayoutDirection kept = p->layoutDirection();
    p->setLayoutDirection(textDirection);
    // The painter carries the text's direction, but the alignment comes from the layout's.
    p->drawText(box, static_cast<int>(alignmentIn(alignment, layout)), text);
    p->setLayoutDirection(kept);
}

} // namespace velquin
