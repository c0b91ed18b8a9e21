#include "core/theme/directional_runs.h"

#include "core/theme/shaped_text.h"
#include "core/theme/text_direction.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velquin {

namespace {

constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;

bool isIsolateStart(char16_t c) {
    return c == kLri || c == kRli || c == kFsi;
}

bool holdsDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

bool holdsLetter(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

void push(std::vector<DirectionalRun>& runs, const QString& text, Qt::LayoutDirection direction,
          bool isolated) {
    if (text.isEmpty()) {
        return;
    }
    runs.push_back({text, direction, isolated, holdsDigit(text)});
}

// An unmarked stretch: names of the other script come out as runs of their
// own, from their first letter to their last (digits and signs after the
// last letter stay with the paragraph).
void splitForeign(std::vector<DirectionalRun>& runs, const QString& text, Qt::LayoutDirection paragraph) {
    const Qt::LayoutDirection foreign = paragraph == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    qsizetype from = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (strongDirection(text[i]) != foreign) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype last = i;
        for (qsizetype j = i + 1; j < text.size(); ++j) {
            const std::optional<Qt::LayoutDirection> d = strongDirection(text[j]);
            if (d == paragraph) {
                break;
            }
            if (d == foreign) {
                last = j;
            }
        }
        push(runs, text.mid(from, start - from), paragraph, false);
        push(runs, text.mid(start, last - start + 1), foreign, true);
        from = last + 1;
        i = from;
    }
    push(runs, text.mid(from), paragraph, false);
}

QString marked(const DirectionalRun& run) {
    if (!run.isolated) {
        return run.text;
    }
    return QChar(run.direction == Qt::RightToLeft ? kRli : kLri) + run.text + QChar(kPdi);
}

} // namespace

std::optional<Qt::LayoutDirection> strongDirection(QChar c) {
    switch (c.direction()) {
    case QChar::DirL:
        return Qt::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return Qt::RightToLeft;
    default:
        return std::nullopt;
    }
}

std::vector<DirectionalRun> directionalRuns(const QString& text, Qt::LayoutDirection paragraph) {
    std::vector<DirectionalRun> runs;
    qsizetype outer = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (!isIsolateStart(c)) {
            ++i;
            continue;
        }
        splitForeign(runs, text.mid(outer, i - outer), paragraph);
        int depth = 1;
        qsizetype j = i + 1;
        for (; j < text.size() && depth > 0; ++j) {
            const char16_t d = text[j].unicode();
            if (isIsolateStart(d)) {
                ++depth;
            } else if (d == kPdi) {
                --depth;
            }
        }
        // Without its closing mark the isolate runs to the end.
        const qsizetype end = depth == 0 ? j - 1 : text.size();
        const QString content = text.mid(i + 1, end - i - 1);
        Qt::LayoutDirection direction = c == kLri ? Qt::LeftToRight : Qt::RightToLeft;
        if (c == kFsi) {
            direction = textDirectionIn(content, Qt::LeftToRight);
            for (QChar ch : content) {
                if (const auto strong = strongDirection(ch)) {
                    direction = *strong;
                    break;
                }
            }
        }
        push(runs, content, direction, true);
        i = depth == 0 ? j : text.size();
        outer = i;
    }
    splitForeign(runs, text.mid(outer), paragraph);
    return runs;
}

bool needsDirectionalRuns(const QString& text, Qt::LayoutDirection paragraph) {
    // Most texts hold neither a mark nor a letter of the other direction.
    bool candidate = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= kLri && u <= kPdi) || (strongDirection(c) && strongDirection(c) != paragraph)) {
            candidate = true;
            break;
        }
    }
    if (!candidate) {
        return false;
    }
    const std::vector<DirectionalRun> runs = directionalRuns(text, paragraph);
    return runs.size() > 1 || (runs.size() == 1 && runs.front().direction != paragraph);
}

namespace {

constexpr char16_t kEllipsis = 0x2026;

// What may stand between two digit groups of one number.
bool joinsDigits(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case 0x00A0: // no-break space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
    case u'-':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2013: // en dash
    case u'.':
    case u',':
    case u'/':
    case u':':
    case u'(':
    case u')':
    case 0x066B: // Arabic decimal separator
    case 0x066C: // Arabic thousands separator
        return true;
    default:
        return false;
    }
}

// Left out before an ellipsis that stands in a number's place: the space
// and the separator before the number.
bool trailsWords(QChar c) {
    if (c.isSpace() || c.category() == QChar::Punctuation_Dash || c.category() == QChar::Punctuation_Open ||
        c.category() == QChar::Punctuation_Connector) {
        return true;
    }
    switch (c.unicode()) {
    case u',':
    case u';':
    case u':':
    case 0x00B7: // middle dot
    case 0x060C: // Arabic comma
    case 0x061B: // Arabic semicolon
        return true;
    default:
        return false;
    }
}

QString withEllipsis(QString kept) {
    while (!kept.isEmpty() && trailsWords(kept.back())) {
        kept.chop(1);
    }
    return kept + QChar(kEllipsis);
}

// Text cut at a character to width with an ellipsis, as Qt cuts it, but
// never inside a number: a cut that would keep some of a number's digits
// keeps what stands before the number instead.
QString cutAtCharacter(const QString& text, const QFontMetricsF& metrics, qreal width,
                       const std::vector<TextSpan>& numbers) {
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    if (cut == text || !cut.endsWith(QChar(kEllipsis)) || !text.startsWith(cut.chopped(1))) {
        return cut;
    }
    qsizetype kept = cut.size() - 1;
    for (const TextSpan& n : numbers) {
        if (n.start < kept && kept < n.end) {
            kept = n.start;
        }
    }
    return kept == cut.size() - 1 ? cut : withEllipsis(text.left(kept));
}

} // namespace

std::vector<TextSpan> numberSpans(const QString& text) {
    std::vector<TextSpan> spans;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isDigit()) {
            ++i;
            continue;
        }
        qsizetype start = i;
        while (start > 0 && (text[start - 1] == u'+' || text[start - 1] == u'(')) {
            --start;
        }
        qsizetype end = i + 1;
        qsizetype j = i + 1;
        while (j < text.size()) {
            if (text[j].isDigit()) {
                end = ++j;
                continue;
            }
            // A few joining marks, then a digit: the same number goes on.
            qsizetype k = j;
            while (k < text.size() && k - j < 3 && joinsDigits(text[k])) {
                ++k;
            }
            if (k == j || k >= text.size() || !text[k].isDigit()) {
                break;
            }
            j = k;
        }
        // A bracket opened inside the number closes with it.
        if (end < text.size() && text[end] == u')' &&
            text.mid(start, end - start).count(u'(') > text.mid(start, end - start).count(u')')) {
            ++end;
        }
        spans.push_back({start, end});
        i = end;
    }
    return spans;
}

QString cutKeepingNumbers(const QString& text, const QFontMetricsF& metrics, qreal width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const std::vector<TextSpan> numbers = numberSpans(text);
    // A number at the text's end stays; the text before it gives way.
    if (!numbers.empty() && numbers.back().start > 0) {
        const TextSpan& last = numbers.back();
        const bool atEnd =
            std::all_of(text.begin() + last.end, text.end(), [](QChar c) { return !c.isLetterOrNumber(); });
        qsizetype wordsEnd = last.start;
        while (wordsEnd > 0 && text[wordsEnd - 1].isSpace()) {
            --wordsEnd;
        }
        if (atEnd && wordsEnd > 0) {
            const QString tail = text.mid(wordsEnd);
            const qreal room = width - metrics.horizontalAdvance(tail);
            if (room >= metrics.horizontalAdvance(QChar(kEllipsis))) {
                const QString words = text.left(wordsEnd);
                const std::vector<TextSpan> before(numbers.begin(), numbers.end() - 1);
                const QString cut = cutAtCharacter(words, metrics, room, before);
                if (!cut.isEmpty() && metrics.horizontalAdvance(cut + tail) <= width) {
                    return cut + tail;
                }
            }
        }
    }
    return cutAtCharacter(text, metrics, width, numbers);
}

QString elideText(const QString& text, const QFontMetricsF& metrics, qreal width,
                  Qt::LayoutDirection paragraph) {
    if (needsDirectionalRuns(text, paragraph)) {
        return elideKeepingValues(text, metrics, width, paragraph);
    }
    return cutKeepingNumbers(text, metrics, width);
}

QString elideKeepingValues(const QString& text, const QFontMetricsF& metrics, qreal width,
                           Qt::LayoutDirection paragraph) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    std::vector<DirectionalRun> runs = directionalRuns(text, paragraph);
    if (runs.size() <= 1) {
        return cutKeepingNumbers(runs.empty() ? text : runs.front().text, metrics, width);
    }
    std::vector<qreal> advances;
    qreal total = 0;
    for (const DirectionalRun& r : runs) {
        advances.push_back(metrics.horizontalAdvance(r.text));
        total += advances.back();
    }
    const qreal ellipsis = metrics.horizontalAdvance(QChar(kEllipsis));
    // Words give way, widest first; a run with a value stays whole.
    for (;;) {
        if (total <= width) {
            break;
        }
        int widest = -1;
        for (int k = 0; k < static_cast<int>(runs.size()); ++k) {
            const DirectionalRun& r = runs[static_cast<size_t>(k)];
            if (!r.holdsValue && holdsLetter(r.text) && advances[static_cast<size_t>(k)] > ellipsis &&
                (widest < 0 || advances[static_cast<size_t>(k)] > advances[static_cast<size_t>(widest)])) {
                widest = k;
            }
        }
        if (widest < 0) {
            // Only values are left to give way: the last runs go whole, an
            // ellipsis in their place; none is cut to some of its digits.
            for (size_t keep = runs.size() - 1; keep > 0; --keep) {
                QString out;
                for (size_t k = 0; k < keep; ++k) {
                    out += marked(runs[k]);
                }
                if (!runs[keep - 1].text.endsWith(QChar(kEllipsis))) {
                    out = withEllipsis(out);
                }
                if (metrics.horizontalAdvance(out) <= width) {
                    return out;
                }
            }
            return QString(QChar(kEllipsis));
        }
        DirectionalRun& r = runs[static_cast<size_t>(widest)];
        const qreal room = std::max(ellipsis, width - (total - advances[static_cast<size_t>(widest)]));
        QString cut = cutKeepingNumbers(r.text, metrics, room);
        if (cut.isEmpty()) {
            cut = QString(QChar(kEllipsis));
        }
        total += metrics.horizontalAdvance(cut) - advances[static_cast<size_t>(widest)];
        advances[static_cast<size_t>(widest)] = metrics.horizontalAdvance(cut);
        r.text = cut;
        // A cut run keeps its ellipsis at its own end.
        r.isolated = true;
    }
    QString out;
    for (const DirectionalRun& r : runs) {
        out += marked(r);
    }
    return out;
}

DirectionalLine::DirectionalLine(const QString& text, const QFont& font, Qt::LayoutDirection paragraph) {
    std::vector<DirectionalRun> runs = directionalRuns(text, paragraph);
    // Reading order from the paragraph's start side.
    if (paragraph == Qt::RightToLeft) {
        std::reverse(runs.begin(), runs.end());
    }
    // Each run starts on a whole pixel, so its glyphs come out as they do
    // when it is drawn alone.
    qreal x = 0;
    for (const DirectionalRun& r : runs) {
        auto line = std::make_unique<ShapedLine>(r.text, font, r.direction);
        const qreal advance = line->advance();
        runs_.push_back({std::move(line), x});
        x = std::round(x + advance);
    }
    advance_ = x;
}

DirectionalLine::~DirectionalLine() = default;

void DirectionalLine::draw(QPainter* p, const QRectF& box, Qt::Alignment alignment) const {
    qreal left = box.left();
    if (alignment & Qt::AlignRight) {
        left = box.right() - advance_;
    } else if (alignment & Qt::AlignHCenter) {
        left = box.left() + (box.width() - advance_) / 2;
    }
    left = std::round(left);
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    const bool clip = advance_ > box.width();
    if (clip) {
        p->save();
        p->setClipRect(box, Qt::IntersectClip);
    }
    for (const Placed& r : runs_) {
        r.line->draw(p, QRectF(left + r.x, box.top(), r.line->advance(), box.height()),
                     Qt::AlignLeft | Qt::AlignAbsolute | vertical);
    }
    if (clip) {
        p->restore();
    }
}

void drawDirectionalText(QPainter* p, const QRectF& box, int flags, const QString& text,
                         Qt::LayoutDirection paragraph) {
    DirectionalLine(text, p->font(), paragraph).draw(p, box, Qt::Alignment(flags));
}

} // namespace velquin
