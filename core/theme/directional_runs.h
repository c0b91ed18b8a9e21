#pragma once

// A line of text as runs of one direction each, painted one by one: an
// isolated number or name (U+2066…U+2069), and a name in the other script
// (a Latin name in an Arabic row), reads in its own direction wherever it
// stands in the line. Qt's own bidi does not keep an isolate that has text
// after it ("⁦+1 415-555-0100⁩ · …" came out "0100-555-415 1+"), so the kit
// does not leave isolates to it: every kit text goes through here.
//
// Shortening keeps what the reader needs whole: a run that holds a digit (a
// number, a time, a duration) is never cut while a run of words can give
// way ("Charles Wh… · 6:36 م", not "Charles Wheatstone · 6:3…"); words are
// cut at any character, a number never to some of its digits.

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPainter;

namespace velquin {

// A character's own direction: left to right, right to left, or none (digits,
// punctuation, spaces).
std::optional<Qt::LayoutDirection> strongDirection(QChar c);

class ShapedLine;

struct DirectionalRun {
    QString text; // without the isolate marks around it
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool isolated = false;   // marked, or a name of the other script
    bool holdsValue = false; // holds a digit
};

// The runs of text in reading order, in a paragraph of that direction
// (textDirectionIn of the whole text).
std::vector<DirectionalRun> directionalRuns(const QString& text, Qt::LayoutDirection paragraph);
// Whether text needs painting run by run (it has more than one run, or one
// of another direction than the paragraph).
bool needsDirectionalRuns(const QString& text, Qt::LayoutDirection paragraph);

// The text cut to width with an ellipsis, the runs that hold a value kept
// whole while a run of words can give way; the text itself when it fits. A
// run that was cut comes back isolated, so its ellipsis stays at its end.
// Each run of words is cut as cutKeepingNumbers cuts it; with only values
// left to give way, the last ones go whole.
QString elideKeepingValues(const QString& text, const QFontMetricsF& metrics, qreal width,
                           Qt::LayoutDirection paragraph);

// Where the numbers of text stand, as [start, end) in it: from a digit (a
// "+" or "(" just before it included) to the last digit of its group, the
// spaces, dashes, dots, commas, slashes, colons and brackets between digit
// groups included ("+1 415 555 0100", "(030) 1234-56", "6:36", "1.250,50").
struct TextSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};
std::vector<TextSpan> numberSpans(const QString& text);

// Text of one direction cut to width with an ellipsis at the last character
// that fits, as QFontMetricsF::elidedText cuts it, except that a number is
// never cut to some of its digits: the cut backs off to before the number
// (the space and separator before it left out). A text that ends in a
// number (a phone number in a title) keeps it whole while the text before
// it gives way ("Call to… +1 415 555 0100"); when not even "… number" fits,
// the number goes whole. The text itself when it fits.
QString cutKeepingNumbers(const QString& text, const QFontMetricsF& metrics, qreal width);

// The kit's shortening of one line: elideKeepingValues for a text of
// several directions in the paragraph, else cutKeepingNumbers.
QString elideText(const QString& text, const QFontMetricsF& metrics, qreal width,
                  Qt::LayoutDirection paragraph);

// One line painted run by run, shaped once.
class DirectionalLine {
public:
    DirectionalLine(const QString& text, const QFont& font, Qt::LayoutDirection paragraph);
    ~DirectionalLine();
    DirectionalLine(const DirectionalLine&) = delete;
    DirectionalLine& operator=(const DirectionalLine&) = delete;

    // As ShapedLine::draw: alignment absolute, the line's runs placed from
    // the paragraph's start side.
    void draw(QPainter* p, const QRectF& box, Qt::Alignment alignment) const;
    qreal advance() const { return advance_; }

private:
    struct Placed {
        std::unique_ptr<ShapedLine> line;
        qreal x = 0; // from the line's left
    };
    std::vector<Placed> runs_;
    qreal advance_ = 0;
};

// p->drawText(box, flags, text) with the text painted run by run (one line,
// no wrapping), placed by absolute alignment flags; the painter's font.
void drawDirectionalText(QPainter* p, const QRectF& box, int flags, const QString& text,
                         Qt::LayoutDirection paragraph);

} // namespace velquin
