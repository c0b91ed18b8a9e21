/*
 * Finds the direction a text reads in and draws it so that its place follows the layout and its
 * letters follow the text. drawTextIn() works out the text's direction unless it is given one,
 * sets it on the painter for the drawing and then restores the painter's own. The alignment is
 * made absolute for the layout first, so the borrowed direction cannot mirror the text's place in
 * the box.
 */
#include "core/theme/text_direction.h"

#include "core/theme/directional_runs.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <optional>

namespace velquin {

namespace {

// The left-to-right, right-to-left and first-strong isolates; U+2069 closes each of them.
bool isIsolateStart(char32_t c) {
    return c == 0x2066 || c == 0x2067 || c == 0x2068;
}

} // namespace

// A letter of the layout's direction ends the scan; failing that, the first letter found decides.
// With Latin letters before Arabic ones, a right-to-left layout notes left-to-right first, then
// returns right-to-left at the first Arabic letter.
Qt::LayoutDirection textDirectionIn(const QString& text, Qt::LayoutDirection layout) {
    const bool rtlLayout = layout == Qt::RightToLeft;
    std::optional<Qt::LayoutDirection> first;
    int isolated = 0;
    // Read in place: lists ask this of every text on every paint.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A character beyond U+FFFF takes two code units: they are joined so that its direction is
        // looked up whole, and the second is skipped.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isIsolateStart(c)) {
            ++isolated;
            continue;
        }
        if (c == 0x2069) {
            // Held at zero, since a stray end mark would otherwise cancel the next isolate start
            // and let the isolated letters count.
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
            // Digits, spaces and punctuation settle nothing, so "+1 555" runs to the end and gets
            // the default.
            continue;
        }
        if ((found == Qt::RightToLeft) == rtlLayout) {
            return found; // a letter of the layout's own direction
        }
        if (!first) {
            first = found;
        }
    }
    return first.value_or(Qt::LeftToRight);
}

QString isolated(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return QChar(0x2068) + text + QChar(0x2069);
}

QString withoutFormattingMarks(const QString& text) {
    const auto mark = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    };
    // A text without marks is returned as it is, sharing its data; removeIf() below would make a
    // copy of its own.
    if (std::none_of(text.cbegin(), text.cend(), mark)) {
        return text;
    }
    QString out = text;
    out.removeIf(mark);
    return out;
}

Qt::Alignment alignmentIn(Qt::Alignment alignment, Qt::LayoutDirection layout) {
    // visualAlignment() leaves an alignment already marked absolute alone, so spelling one out
    // twice changes nothing.
    return QStyle::visualAlignment(layout, alignment) | Qt::AlignAbsolute;
}

int textFlagsIn(int flags, Qt::LayoutDirection layout) {
    const int horizontal = Qt::AlignHorizontal_Mask | Qt::AlignAbsolute;
    // Vertical alignment and text flags pass through untouched: trailing with AlignVCenter in a
    // right-to-left layout becomes absolute left with AlignVCenter.
    return (flags & ~horizontal) | static_cast<int>(alignmentIn(Qt::Alignment(flags & horizontal), layout));
}

void drawTextIn(QPainter* p, const QRectF& box, int flags, const QString& text, Qt::LayoutDirection layout) {
    drawTextIn(p, box, flags, text, layout, textDirectionIn(text, layout));
}

void drawTextIn(QPainter* p, const QRectF& box, int flags, const QString& text, Qt::LayoutDirection layout,
                Qt::LayoutDirection textDirection) {
    const Qt::LayoutDirection kept = p->layoutDirection();
    p->setLayoutDirection(textDirection);
    // One line with an isolated number or a name of the other script: run by run.
    if (!(flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) && !text.contains(QChar::LineFeed) &&
        needsDirectionalRuns(text, textDirection)) {
        drawDirectionalText(p, box, textFlagsIn(flags, layout), text, textDirection);
    } else {
        p->drawText(box, textFlagsIn(flags, layout), text);
    }
    p->setLayoutDirection(kept);
}

} // namespace velquin
