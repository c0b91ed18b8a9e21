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

QString elideKeepingValues(const QString& text, const QFontMetricsF& metrics, qreal width,
                           Qt::LayoutDirection paragraph) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    std::vector<DirectionalRun> runs = directionalRuns(text, paragraph);
    if (runs.size() <= 1) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    std::vector<qreal> advances;
    qreal total = 0;
    for (const DirectionalRun& r : runs) {
        advances.push_back(metrics.horizontalAdvance(r.text));
        total += advances.back();
    }
    const qreal ellipsis = metrics.horizontalAdvance(QChar(0x2026));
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
            // Only values are left to cut: the whole text is cut at its end.
            return metrics.elidedText(text, Qt::ElideRight, width);
        }
        DirectionalRun& r = runs[static_cast<size_t>(widest)];
        const qreal room = std::max(ellipsis, width - (total - advances[static_cast<size_t>(widest)]));
        QString cut = metrics.elidedText(r.text, Qt::ElideRight, room);
        if (cut.isEmpty()) {
            cut = QString(QChar(0x2026));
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
