/*
 * Paints row texts from shaped lines held in a hash map, with measured advances in a second map.
 * draw() and drawWrapped() resolve the text's own direction, get the lines from linesFor(), which
 * shapes them on a miss, and place them by the row's direction. advance() fills the other map,
 * which lets a later cut skip its own measuring. Both maps count towards one capacity and are
 * emptied together.
 */
#include "core/widgets/row_text_cache.h"

#include "core/theme/directional_runs.h"
#include "core/theme/shaped_text.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QStringList>

#include <functional>

namespace velquin {

// A row's line: shaped in one piece, or run by run when it holds a number,
// a time or a name that reads in its own direction.
struct RowPaintedLine {
    // Exactly one of plain and runs is set here, and draw() relies on that when it tests only
    // runs.
    RowPaintedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
        if (needsDirectionalRuns(text, direction)) {
            runs = std::make_unique<DirectionalLine>(text, font, direction);
        } else {
            plain = std::make_unique<ShapedLine>(text, font, direction);
        }
    }
    void draw(QPainter* p, const QRectF& box, Qt::Alignment alignment) const {
        if (runs) {
            runs->draw(p, box, alignment);
        } else {
            plain->draw(p, box, alignment);
        }
    }
    std::unique_ptr<ShapedLine> plain;
    std::unique_ptr<DirectionalLine> runs;
};

namespace {

// Cut to width as the kit's texts are: at a character, a value kept whole.
QString elidedIn(const QString& text, const QFontMetricsF& metrics, int width,
                 Qt::LayoutDirection direction) {
    return elideText(text, metrics, width, direction);
}

} // namespace

QStringList wrapTextLines(const QString& text, const QFont& font, int width, int lines,
                          Qt::LayoutDirection direction) {
    QStringList out;
    if (text.isEmpty() || width <= 0) {
        return out;
    }
    const QFontMetrics fm(font);
    if (lines <= 1 || fm.horizontalAdvance(text) <= width) {
        out << elidedIn(text, QFontMetricsF(font), width, direction);
        return out;
    }
    int start = 0;
    // At most lines - 1 lines are wrapped, and whatever follows the last of them becomes one final
    // cut line. For lines = 3 that is up to two wrapped lines plus the rest; if nothing but spaces
    // is left, no line is added.
    for (const WrappedTextLine& line : wrapTextLines(text, font, width, direction, lines - 1)) {
        out << text.mid(line.start, line.length).trimmed();
        start = line.start + line.length;
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty()) {
        out << elidedIn(rest, QFontMetricsF(font), width, direction);
    }
    return out;
}

std::size_t RowTextCache::KeyHash::operator()(const Key& k) const noexcept {
    std::size_t h = qHash(k.text);
    h ^= std::hash<int>{}(k.slot * 131 + k.lines * 7 + (k.rtl ? 1 : 0)) + 0x9e3779b9 + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(k.width) + 0x9e3779b9 + (h << 6) + (h >> 2);
    return h;
}

RowTextCache::RowTextCache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

// Defined here because the header only declares RowPaintedLine, and destroying the unique_ptrs
// needs the complete type.
RowTextCache::~RowTextCache() = default;

void RowTextCache::clear() {
    lines_.clear();
    advances_.clear();
}

// Must run before an insertion, never after it, or the new entry would be dropped too. With
// capacity 6, the seventh entry finds size() at 6, empties both maps and stands alone. References
// returned earlier by linesFor() die with the clear.
void RowTextCache::makeRoom() {
    if (size() >= capacity_) {
        clear();
    }
}

const RowTextCache::Lines& RowTextCache::linesFor(Key key, const QFont& font) {
    if (const auto found = lines_.find(key); found != lines_.end()) {
        return found->second;
    }
    const Qt::LayoutDirection direction = key.rtl ? Qt::RightToLeft : Qt::LeftToRight;
    const QStringList texts = key.lines == 0
                                  ? QStringList{fittedText(key.slot, font, key.text, key.width, direction)}
                                  : wrapTextLines(key.text, font, key.width, key.lines, direction);
    // Comes after the texts are made, since fittedText() reads advances_, which this may empty.
    makeRoom();
    Lines lines;
    for (const QString& text : texts) {
        lines.push_back(std::make_unique<RowPaintedLine>(text, font, direction));
    }
    // The reference outlives later insertions, as unordered_map keeps its elements in place when
    // it rehashes, but not a clear.
    return lines_.emplace(std::move(key), std::move(lines)).first->second;
}

// What elidedText gives: a text whose advance, measured already for the
// row's layout, is within the width is the text itself, without shaping it
// again (Qt compares the same advance; a U+009C marks variants it picks from).
QString RowTextCache::fittedText(int slot, const QFont& font, const QString& text, int width,
                                 Qt::LayoutDirection direction) const {
    if (const auto found = advances_.find(Key{text, slot, 0, 0, false});
        found != advances_.end() && found->second <= width && !text.contains(QChar(0x9C))) {
        return text;
    }
    return elidedIn(text, QFontMetricsF(font), width, direction);
}

void RowTextCache::draw(QPainter* p, const QRect& box, Qt::Alignment alignment, int slot, const QFont& font,
                        const QString& text, int width, Qt::LayoutDirection direction) {
    if (text.isEmpty()) {
        return;
    }
    const bool rtl = textDirectionIn(text, direction) == Qt::RightToLeft;
    const Lines& lines = linesFor(Key{text, slot, width, 0, rtl}, font);
    if (lines.empty()) {
        return;
    }
    // Box and alignment are not part of the key, so one shaped line serves any position.
    lines.front()->draw(p, box, alignmentIn(alignment, direction));
}

void RowTextCache::drawWrapped(QPainter* p, const QRect& box, int lineHeight, int slot, const QFont& font,
                               const QString& text, int lines, Qt::LayoutDirection direction) {
    if (text.isEmpty() || box.width() <= 0) {
        return;
    }
    const bool rtl = textDirectionIn(text, direction) == Qt::RightToLeft;
    // At least 1, because 0 in the key selects the single cut line instead of wrapping.
    const Lines& laid = linesFor(Key{text, slot, box.width(), std::max(1, lines), rtl}, font);
    const Qt::Alignment leading = alignmentIn(Qt::AlignLeading, direction) | Qt::AlignVCenter;
    int top = box.top();
    for (const auto& line : laid) {
        line->draw(p, QRect(box.left(), top, box.width(), lineHeight), leading);
        // With a box top of 6 and a lineHeight of 19, lines start at 6, 25, 44; the box's height
        // is not consulted.
        top += lineHeight;
    }
}

qreal RowTextCache::advance(int slot, const QFont& font, const QString& text) {
    // An advance depends on neither width nor direction here, so those fields keep fixed values
    // and each text has one entry per slot.
    Key key{text, slot, 0, 0, false};
    if (const auto found = advances_.find(key); found != advances_.end()) {
        return found->second;
    }
    makeRoom();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    advances_.emplace(std::move(key), advance);
    return advance;
}

} // namespace velquin
