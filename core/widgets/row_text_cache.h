#pragma once

// The texts of a painted list's rows, shaped once and drawn again from the
// shaped glyphs: a list repaints the same few dozen texts on every frame,
// and shaping them is most of a row's paint. Drawing a cached text gives the
// pixels QPainter::drawText gives for the same box, alignment and text cut
// with an ellipsis to the same width.
//
// A text is kept under a font slot, a small number its owner gives each of
// its fonts; the owner clears the cache when those fonts change (the theme or
// the text scale). Past its capacity the cache starts again empty, so a long
// scroll keeps only what is on screen.
//
// Use:
//   texts_.draw(p, titleBox, Qt::AlignLeft | Qt::AlignVCenter, kTitle, titleFont, row.title,
//               titleBox.width(), option.direction);

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace velquin {

class ShapedLine;
struct RowPaintedLine;

// At most lines lines of text in width, wrapped at word boundaries (anywhere
// in a word longer than the line, never inside a number); the last is cut
// with an ellipsis as elideText cuts it.
QStringList wrapTextLines(const QString& text, const QFont& font, int width, int lines,
                          Qt::LayoutDirection direction);

class RowTextCache {
public:
    explicit RowTextCache(std::size_t capacity = 512);
    ~RowTextCache();
    RowTextCache(const RowTextCache&) = delete;
    RowTextCache& operator=(const RowTextCache&) = delete;

    // As drawTextIn(p, box, alignment, elideText(text, QFontMetricsF(font),
    // width, the text's direction), direction): placed by the row's
    // direction, read in the text's own, cut at a character but never
    // inside a number. The pen is p's, the font is font whatever p's is.
    void draw(QPainter* p, const QRect& box, Qt::Alignment alignment, int slot, const QFont& font,
              const QString& text, int width, Qt::LayoutDirection direction);
    // wrapTextLines(text, font, box.width(), lines, the text's direction),
    // each line drawn in a box of lineHeight under the last, aligned to the
    // row's leading edge.
    void drawWrapped(QPainter* p, const QRect& box, int lineHeight, int slot, const QFont& font,
                     const QString& text, int lines, Qt::LayoutDirection direction);
    // QFontMetricsF(font).horizontalAdvance(text).
    qreal advance(int slot, const QFont& font, const QString& text);

    void clear();
    std::size_t size() const { return lines_.size() + advances_.size(); }

private:
    struct Key {
        QString text;
        int slot = 0;
        int width = 0;
        int lines = 0; // 0: one line cut to width; n: wrapped onto up to n
        bool rtl = false;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };
    using Lines = std::vector<std::unique_ptr<RowPaintedLine>>;

    const Lines& linesFor(Key key, const QFont& font);
    QString fittedText(int slot, const QFont& font, const QString& text, int width,
                       Qt::LayoutDirection direction) const;
    void makeRoom();

    std::size_t capacity_;
    std::unordered_map<Key, Lines, KeyHash> lines_;
    std::unordered_map<Key, qreal, KeyHash> advances_;
};

} // namespace velquin
