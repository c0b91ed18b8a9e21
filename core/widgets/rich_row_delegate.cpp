#include "core/widgets/rich_row_delegate.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/theme/directional_runs.h"
#include "core/theme/readable_ink.h"
#include "core/theme/text_direction.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_pictures.h"
#include "core/widgets/shimmer.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStringList>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

using T = RichRowTokens;

// The unread mark under a row's time.
constexpr int kTrailingDot = 8;

int lineOf(const AppTextStyle& style, qreal scale) {
    return static_cast<int>(std::ceil(style.lineHeight() * scale));
}

int scaled(int logical, qreal scale) {
    return static_cast<int>(std::lround(logical * scale));
}

// A rectangle laid out from the leading edge, mirrored in right to left.
QRect visual(Qt::LayoutDirection direction, const QRect& row, const QRect& logical) {
    if (direction != Qt::RightToLeft) {
        return logical;
    }
    QRect r = logical;
    r.moveLeft(row.left() + row.right() - logical.right());
    return r;
}

struct ToneColors {
    QColor solid, onSolid, soft, onSoft;
};

QColor faded(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

ToneColors toneColors(const AppColors& c, RichRowTone tone) {
    switch (tone) {
    case RichRowTone::tint:
        return {c.tint, c.onTint, c.tintSoft, c.tintForeground};
    case RichRowTone::success:
        return {c.success, c.onSolid, faded(c.success, 0.14), c.successForeground};
    case RichRowTone::warning:
        return {c.warning, c.onSolid, c.warningSoft, c.warningForeground};
    case RichRowTone::error:
        return {c.error, c.onSolid, faded(c.error, 0.12), c.errorForeground};
    case RichRowTone::neutral:
        break;
    }
    return {c.textSecondary, c.surface, c.selectedFill, c.textSecondary};
}

// The paged model behind a view's model, and the index's row in it.
const PagedListModel* pagedSource(QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
        index = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    return qobject_cast<const PagedListModel*>(model);
}

// The exact advance rounded up: a rounded-down one elides the text it measured.
int advanceOf(qreal advance) {
    return static_cast<int>(std::ceil(advance));
}

int badgeWidth(qreal advance, int height) {
    return std::max(height, advanceOf(advance) + 2 * T::kBadgePaddingH);
}

int chipWidth(const RichRowChip& chip, qreal advance, const RichRowMetrics& m) {
    int w = advanceOf(advance) + 2 * T::kChipPaddingH;
    if (chip.glyph) {
        w += m.chipGlyph + DesignTokens::kSpace4;
    }
    return w;
}

// Text cut to width as the row's texts are cut, a value inside it kept whole.
QString cutToWidth(const QString& text, const QFont& font, int width, Qt::LayoutDirection direction) {
    return elideText(text, QFontMetricsF(font), width, direction);
}

bool holdsDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A text that is one number (a caller's, when no name is known), its
// direction marks aside.
bool wholeNumber(const QString& text) {
    const QString plain = withoutFormattingMarks(text);
    return holdsDigit(plain) && std::all_of(plain.begin(), plain.end(), [](QChar c) {
               return c.isDigit() || QStringView(u" +-().\u00A0\u202F").contains(c);
           });
}

// The number without its grouping spaces.
QString packedNumber(const QString& text) {
    return QString(text).remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
}

// The fonts under which the delegate's text cache keeps texts.
enum TextSlot : int { titleSlot = 1, titleEmphasizedSlot, subtitleSlot, trailingSlot, badgeSlot, chipSlot };

// The advance of text: from the cache when there is one.
qreal advanceIn(RowTextCache* texts, TextSlot slot, const QFont& font, const QString& text) {
    return texts ? texts->advance(slot, font, text) : QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

QString richRowAccessibleText(const RichRow& row) {
    if (!row.accessibleText.isEmpty()) {
        return row.accessibleText;
    }
    QStringList parts;
    // Each text once: a row may paint one text in two places (a date as its
    // title and its time).
    const auto add = [&parts](const QString& s) {
        if (!s.isEmpty() && !parts.contains(s)) {
            parts << s;
        }
    };
    add(row.title);
    for (const RichRowBadge& b : row.badges) {
        if (!b.placeholder) {
            add(b.text);
        }
    }
    add(row.meta);
    add(row.subtitle);
    for (const RichRowChip& c : row.chips) {
        add(c.text);
    }
    add(row.trailingText);
    return parts.join(QStringLiteral(", "));
}

RichRowMetrics RichRowMetrics::forScale(const AppTextTheme& text, qreal textScale) {
    const qreal s = textScale > 0 ? textScale : 1.0;
    RichRowMetrics m;
    m.title = scaledFont(text.titleSmall, s);
    AppTextStyle heavy = text.titleSmall;
    heavy.weight = 700;
    m.titleEmphasized = scaledFont(heavy, s);
    m.subtitle = scaledFont(text.bodySmall, s);
    m.trailing = scaledFont(text.bodySmall, s);
    AppTextStyle badge = text.labelSmall;
    badge.weight = 700;
    m.badge = scaledFont(badge, s);
    m.chip = scaledFont(text.labelMedium, s);
    m.titleLine = lineOf(text.titleSmall, s);
    m.subtitleLine = lineOf(text.bodySmall, s);
    m.trailingLine = lineOf(text.bodySmall, s);
    m.badgeHeight = std::max(scaled(T::kBadgeHeight, s), QFontMetrics(m.badge).height());
    m.badgeCut = badgeWidth(QFontMetricsF(m.badge).horizontalAdvance(QChar(0x2026)), m.badgeHeight);
    m.chipHeight = std::max(scaled(T::kChipHeight, s), QFontMetrics(m.chip).height() + 4);
    m.chipGlyph = scaled(T::kChipGlyph, s);
    m.leading = T::kLeadingSize;
    return m;
}

namespace {

// Between the lines of a wrapping chips line.
constexpr int kChipRowGap = DesignTokens::kSpace4;
// The sides of a row with narrow sides.
constexpr int kNarrowSide = DesignTokens::kSpace8;

int sidePadding(const RichRow& row) {
    return row.narrowSides ? kNarrowSide : T::kPaddingH;
}

// What a row's texts take at one width, in logical coordinates: the text
// column, the title's box and lines, and the places of the chips line's
// items (the badges first when they stand under the title).
struct RowPlan {
    int start = 0;
    int end = 0;     // where the title line's texts end, clear of the trailing column
    int fullEnd = 0; // where a line clear of the trailing column ends
    int titleEnd = 0;
    int trailingWidth = 0;
    int titleWidth = 0;
    QString title; // as drawn: a number packed to fit
    int titleLines = 1;
    std::vector<int> besideBadges; // widths of the badges after the title
    struct Place {
        int x = 0; // from start
        int line = 0;
        int width = 0;
        bool badge = false;
        size_t index = 0;
    };
    std::vector<Place> flow;
    int flowLines = 0;
};

// The least of a time that is still drawn beside a number that needs the line.
constexpr int kLeastTrailing = 32;

// A wrapping row with only a chevron at its end has the chevron on its
// title's first line, so the lines under the title take the row's width.
bool chevronOnTitleLine(const RichRow& row) {
    return row.trailing == RichRowTrailing::chevron && row.actions.empty() && richRowFollowsWidth(row);
}

// flowClear: the chips line stands clear of the trailing column (below it
// or above it), so it takes the whole width.
RowPlan planRow(const RichRow& row, int left, int right, const RichRowMetrics& m,
                Qt::LayoutDirection direction, RowTextCache* texts, bool flowClear = false) {
    RowPlan plan;
    int start = left + sidePadding(row);
    int end = right - sidePadding(row);
    plan.fullEnd = end;
    if (row.avatar || row.leadingIcon) {
        start += m.leading + (row.narrowSides ? kNarrowSide : T::kLeadingGap);
    }
    if (row.trailing == RichRowTrailing::chevron) {
        end -= T::kChevron + T::kTrailingGap;
    }
    if (!row.actions.empty()) {
        end -= static_cast<int>(row.actions.size()) * T::kActionTarget + T::kTrailingGap;
    }
    plan.start = start;
    plan.end = end;
    const int textWidth = std::max(0, end - start);
    const int flowWidth = std::max(0, (flowClear || chevronOnTitleLine(row) ? plan.fullEnd : end) - start);
    plan.titleEnd = end;
    if (row.trailing == RichRowTrailing::time && !row.trailingText.isEmpty()) {
        // The time reads whole; the title gives way to it.
        plan.trailingWidth =
            std::min(advanceOf(advanceIn(texts, trailingSlot, m.trailing, row.trailingText)) + 1, textWidth);
        plan.titleEnd -= plan.trailingWidth + T::kTrailingGap;
    }
    int badgesWidth = 0;
    // The least the badges beside the title shrink to: a count whole (cut
    // to some of its digits it would read as another), else its ellipsis.
    int leastBadges = 0;
    if (!row.badgesUnderTitle) {
        for (const RichRowBadge& b : row.badges) {
            plan.besideBadges.push_back(
                badgeWidth(advanceIn(texts, badgeSlot, m.badge, b.text), m.badgeHeight));
            badgesWidth += T::kBadgeGap + plan.besideBadges.back();
            leastBadges +=
                T::kBadgeGap + (wholeNumber(b.text) ? plan.besideBadges.back()
                                                    : std::min(m.badgeCut, plan.besideBadges.back()));
        }
    }
    plan.title = row.title;
    qreal titleAdvance = row.emphasized ? advanceIn(texts, titleEmphasizedSlot, m.titleEmphasized, row.title)
                                        : advanceIn(texts, titleSlot, m.title, row.title);
    // Where both cannot fit: a title that wraps takes more lines and leaves
    // its badges whole (a status reads whole); a one-line title that fits the
    // line alone reads whole and its badges take what is left (a section's
    // name before its count), down to their ellipses, for which the title
    // gives way; else the badges give way down to half the line and
    // shorten: a long status never hides what the row is.
    int line = std::max(0, plan.titleEnd - start);
    const auto roomFor = [&](int lineWidth) {
        const int whole = qRound(titleAdvance) + 1;
        if (whole + badgesWidth <= lineWidth) {
            return whole;
        }
        if (row.titleLines > 1) {
            return std::max(lineWidth - badgesWidth, lineWidth / 3);
        }
        if (whole <= lineWidth) {
            return std::min(whole, std::max(lineWidth - leastBadges, lineWidth / 2));
        }
        return std::max(lineWidth - badgesWidth, lineWidth / 2);
    };
    int titleRoom = roomFor(line);
    // A number is never cut to some of its digits, which would read as
    // another number: its grouping spaces go first, then the time beside it
    // gives way (cut, or gone when too little is left of it).
    if (row.titleLines <= 1 && qRound(titleAdvance) + 1 > titleRoom && wholeNumber(row.title)) {
        plan.title = packedNumber(row.title);
        titleAdvance =
            QFontMetricsF(row.emphasized ? m.titleEmphasized : m.title).horizontalAdvance(plan.title);
        const int need = qRound(titleAdvance) + 1;
        if (need > textWidth - badgesWidth) {
            // Not even the whole line holds it: the ellipsis alone, as a
            // meta line's number has it.
            plan.title = QString(QChar(0x2026));
        } else if (need > titleRoom && plan.trailingWidth > 0) {
            const int left = textWidth - badgesWidth - need - T::kTrailingGap;
            plan.trailingWidth = left >= kLeastTrailing ? std::min(plan.trailingWidth, left) : 0;
            plan.titleEnd = end - (plan.trailingWidth > 0 ? plan.trailingWidth + T::kTrailingGap : 0);
            line = std::max(0, plan.titleEnd - start);
            titleRoom = roomFor(line);
        }
    }
    plan.titleWidth = std::min(qRound(titleAdvance) + 1, titleRoom);
    if (row.titleLines > 1 && qRound(titleAdvance) + 1 > titleRoom && titleRoom > 0) {
        const QFont& font = row.emphasized ? m.titleEmphasized : m.title;
        plan.titleLines =
            std::max<int>(1, static_cast<int>(wrapTextLines(row.title, font, titleRoom, row.titleLines,
                                                            textDirectionIn(row.title, direction))
                                                  .size()));
        plan.titleWidth = titleRoom;
    }

    // The chips line: a badge under the title, then the chips.
    std::vector<RowPlan::Place> items;
    if (row.badgesUnderTitle) {
        for (size_t i = 0; i < row.badges.size(); ++i) {
            const int w = badgeWidth(advanceIn(texts, badgeSlot, m.badge, row.badges[i].text), m.badgeHeight);
            items.push_back({0, 0, w, true, i});
        }
    }
    for (size_t i = 0; i < row.chips.size(); ++i) {
        const int w = chipWidth(row.chips[i], advanceIn(texts, chipSlot, m.chip, row.chips[i].text), m);
        items.push_back({0, 0, w, false, i});
    }
    int x = 0;
    int lineAt = 0;
    for (RowPlan::Place item : items) {
        const int gap = item.badge ? T::kBadgeGap : T::kChipGap;
        if (x > 0 && x + item.width > flowWidth && row.chipsWrap) {
            ++lineAt;
            x = 0;
        }
        if (x + item.width > flowWidth) {
            if (!row.chipsWrap) {
                break; // the chips line never wraps
            }
            item.width = flowWidth; // alone on its line, wider than the whole line: cut
        }
        item.x = x;
        item.line = lineAt;
        plan.flow.push_back(item);
        x += item.width + gap;
    }
    plan.flowLines = items.empty() ? 0 : lineAt + 1;
    return plan;
}

// The height of the texts of a row with its title's and chips' lines.
int textBlockHeight(const RichRow& row, const RichRowMetrics& m, int titleLines, int flowLines) {
    int text = titleLines * m.titleLine;
    if (!row.meta.isEmpty()) {
        text += T::kLineGap + m.trailingLine;
    }
    if (!row.subtitle.isEmpty()) {
        text += T::kLineGap + std::clamp(row.subtitleLines, 1, 2) * m.subtitleLine;
    }
    if (row.pendingLineWidth > 0) {
        text += T::kLineGap + m.subtitleLine;
    }
    if (flowLines > 0) {
        text += T::kChipsGap + flowLines * m.chipHeight + (flowLines - 1) * kChipRowGap;
    }
    return text;
}

int rowHeightFor(const RichRow& row, const RichRowMetrics& m, int text) {
    int content = text;
    if (row.avatar || row.leadingIcon) {
        content = std::max(content, m.leading);
    }
    int height = 2 * T::kPaddingV + content;
    if (!row.actions.empty()) {
        height = std::max(height, T::kActionTarget);
    }
    return std::max(DesignTokens::kMinRowHeight, height);
}

} // namespace

bool richRowFollowsWidth(const RichRow& row) {
    return row.titleLines > 1 || row.chipsWrap;
}

int richRowHeight(const RichRow& row, const RichRowMetrics& m) {
    const bool flow = !row.chips.empty() || (row.badgesUnderTitle && !row.badges.empty());
    return rowHeightFor(row, m, textBlockHeight(row, m, 1, flow ? 1 : 0));
}

int richRowHeight(const RichRow& row, const RichRowMetrics& m, int width, RowTextCache* texts) {
    if (!richRowFollowsWidth(row)) {
        return richRowHeight(row, m);
    }
    const RowPlan plan = planRow(row, 0, width, m, Qt::LeftToRight, texts);
    return rowHeightFor(row, m, textBlockHeight(row, m, plan.titleLines, plan.flowLines));
}

RichRowGeometry layoutRichRow(const RichRow& row, const QRect& rect, Qt::LayoutDirection direction,
                              const RichRowMetrics& m, RowTextCache* texts) {
    RichRowGeometry g;
    const QRect content = rect.adjusted(sidePadding(row), T::kPaddingV, -sidePadding(row), -T::kPaddingV);
    RowPlan plan = planRow(row, rect.left(), rect.right() + 1, m, direction, texts);
    const int start = plan.start;
    const int end = plan.end;
    const auto put = [&](const QRect& logical) { return visual(direction, rect, logical); };
    const int blockHeight = textBlockHeight(row, m, plan.titleLines, plan.flowLines);
    int y = content.top() + std::max(0, (content.height() - blockHeight) / 2);

    if (row.avatar || row.leadingIcon) {
        g.leading =
            put(QRect(content.left(), rect.top() + (rect.height() - m.leading) / 2, m.leading, m.leading));
    }
    // From the end: the chevron, then the actions (their hit areas reach to
    // the row's padding so each keeps 48 by 48).
    // The band the trailing column takes from the top to the bottom: a line
    // across it ends before the column, a line clear of it takes the row's width.
    int from = content.right() + 1;
    int bandTop = rect.bottom() + 1;
    int bandBottom = rect.top();
    if (row.trailing == RichRowTrailing::chevron) {
        const int top = chevronOnTitleLine(row) ? y + (m.titleLine - T::kChevron) / 2
                                                : rect.top() + (rect.height() - T::kChevron) / 2;
        g.trailing = put(QRect(from - T::kChevron, top, T::kChevron, T::kChevron));
        bandTop = std::min(bandTop, top);
        bandBottom = std::max(bandBottom, top + T::kChevron);
        from -= T::kChevron + T::kTrailingGap;
    }
    if (!row.actions.empty()) {
        std::vector<QRect> logical;
        int x = from;
        const int top = rect.top() + (rect.height() - T::kActionTarget) / 2;
        for (size_t i = row.actions.size(); i-- > 0;) {
            x -= T::kActionTarget;
            logical.push_back(QRect(x, top, T::kActionTarget, T::kActionTarget));
        }
        bandTop = std::min(bandTop, top);
        bandBottom = std::max(bandBottom, top + T::kActionTarget);
        std::reverse(logical.begin(), logical.end());
        for (const QRect& r : logical) {
            g.actions.push_back(put(r));
        }
    }
    const auto lineEnd = [&](int top, int height) {
        return top < bandBottom && top + height > bandTop ? end : plan.fullEnd;
    };

    // The title line: title, its badges, the time at the end.
    if (plan.trailingWidth > 0) {
        g.trailing = put(QRect(end - plan.trailingWidth, y, plan.trailingWidth, m.titleLine));
    }
    g.title = put(QRect(start, y, plan.titleWidth, plan.titleLines * m.titleLine));
    g.titleText = plan.title;
    int bx = start + plan.titleWidth;
    for (const int badge : plan.besideBadges) {
        bx += T::kBadgeGap;
        const int w = std::min(badge, std::max(0, plan.titleEnd - bx));
        g.badges.push_back(put(QRect(bx, y + (m.titleLine - m.badgeHeight) / 2, w, m.badgeHeight)));
        bx += w;
    }
    y += (plan.titleLines - 1) * m.titleLine;
    y += m.titleLine;
    if (!row.meta.isEmpty()) {
        y += T::kLineGap;
        const int lineWidth = std::max(0, lineEnd(y, m.trailingLine) - start);
        g.meta = put(QRect(start, y, lineWidth, m.trailingLine));
        const qsizetype at = row.metaCut.isEmpty() ? -1 : row.meta.indexOf(row.metaCut);
        if (at >= 0 && advanceIn(texts, trailingSlot, m.trailing, row.meta) > lineWidth) {
            // Only the cut part gives way; what stands before and after it reads whole.
            const QString before = row.meta.left(at);
            const QString after = row.meta.mid(at + row.metaCut.size());
            const int beforeWidth =
                before.isEmpty() ? 0 : advanceOf(advanceIn(texts, trailingSlot, m.trailing, before));
            const int afterWidth =
                after.isEmpty() ? 0 : advanceOf(advanceIn(texts, trailingSlot, m.trailing, after));
            const int room = std::max(0, lineWidth - beforeWidth - afterWidth);
            // A number (the caller's, when no name is known) is never cut to
            // some of its digits, which would read as another number: its
            // grouping spaces give way first, then it gives its place to the
            // ellipsis alone. A name shortens.
            QString cut;
            if (holdsDigit(row.metaCut)) {
                const QString packed =
                    QString(row.metaCut).remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
                cut = advanceOf(QFontMetricsF(m.trailing).horizontalAdvance(packed)) <= room
                          ? packed
                          : QString(QChar(0x2026));
            } else {
                cut = cutToWidth(row.metaCut, m.trailing, room, direction);
            }
            const int cutWidth = std::min(room, advanceOf(QFontMetricsF(m.trailing).horizontalAdvance(cut)));
            int x = start;
            for (const RichRowGeometry::MetaPiece& piece :
                 {RichRowGeometry::MetaPiece{QRect(x, y, beforeWidth, m.trailingLine), before, false},
                  RichRowGeometry::MetaPiece{QRect(x + beforeWidth, y, cutWidth, m.trailingLine), cut, true},
                  RichRowGeometry::MetaPiece{QRect(x + beforeWidth + cutWidth, y, afterWidth, m.trailingLine),
                                             after, false}}) {
                if (!piece.text.isEmpty() && piece.box.width() > 0) {
                    g.metaPieces.push_back({put(piece.box), piece.text, piece.cut});
                }
            }
        }
        y += m.trailingLine;
    }

    // The dot stands on the line under the time, ending where the time ends.
    const int subtitleHeight = std::clamp(row.subtitleLines, 1, 2) * m.subtitleLine;
    int subtitleEnd = lineEnd(y + T::kLineGap, subtitleHeight);
    if (row.trailingDot) {
        const int lineTop = y + T::kLineGap;
        g.trailingDot = put(QRect(end - kTrailingDot, lineTop + (m.subtitleLine - kTrailingDot) / 2,
                                  kTrailingDot, kTrailingDot));
        subtitleEnd = end - kTrailingDot - T::kTrailingGap;
    }
    if (!row.subtitle.isEmpty()) {
        y += T::kLineGap;
        const int h = subtitleHeight;
        int subtitleStart = start;
        if (row.subtitleGlyph) {
            const int glyph = DesignTokens::kIconSmall;
            g.subtitleGlyph = put(QRect(start, y + (m.subtitleLine - glyph) / 2, glyph, glyph));
            subtitleStart += glyph + DesignTokens::kSpace4;
        }
        g.subtitle = put(QRect(subtitleStart, y, std::max(0, subtitleEnd - subtitleStart), h));
        y += h;
    }
    if (row.pendingLineWidth > 0) {
        y += T::kLineGap;
        const int bar = std::max(4, m.subtitleLine - 2 * DesignTokens::kSpace3);
        g.pendingLine =
            put(QRect(start, y + (m.subtitleLine - bar) / 2,
                      std::min(row.pendingLineWidth, std::max(0, lineEnd(y, m.subtitleLine) - start)), bar));
        y += m.subtitleLine;
    }
    if (plan.flowLines > 0) {
        y += T::kChipsGap;
        // A chips line that never wraps keeps its one line, so it can take the
        // width wherever it stands clear of the trailing column.
        if (!row.chipsWrap && !chevronOnTitleLine(row) && lineEnd(y, m.chipHeight) > end) {
            plan = planRow(row, rect.left(), rect.right() + 1, m, direction, texts, true);
        }
        for (const RowPlan::Place& item : plan.flow) {
            const int top = y + item.line * (m.chipHeight + kChipRowGap);
            if (item.badge) {
                g.badges.push_back(put(QRect(start + item.x, top + (m.chipHeight - m.badgeHeight) / 2,
                                             item.width, m.badgeHeight)));
            } else {
                g.chips.push_back(put(QRect(start + item.x, top, item.width, m.chipHeight)));
            }
        }
    }
    return g;
}

RichRowDelegate::RichRowDelegate(RichRowPictures* pictures, QObject* parent)
    : PagedListDelegate(parent), pictures_(pictures) {}

RichRowDelegate* RichRowDelegate::attach(QAbstractItemView* view, RichRowPictures* pictures) {
    auto* delegate = new RichRowDelegate(pictures, view);
    delegate->view_ = view;
    delegate->viewObject_ = view;
    delegate->viewportObject_ = view->viewport();
    view->setItemDelegate(delegate);
    view->setMouseTracking(true);
    view->installEventFilter(delegate);
    view->viewport()->installEventFilter(delegate);
    ensureListRowAccessibility(view);
    if (pictures) {
        QPointer<QAbstractItemView> target(view);
        connect(pictures, &RichRowPictures::pictureReady, delegate, [target] {
            if (target) {
                target->viewport()->update();
            }
        });
    }
    return delegate;
}

const RichRowMetrics& RichRowDelegate::metrics(const QWidget* view) const {
    const AppThemeData* theme = themeOf(view);
    const qreal scale = textScaleOfView(view);
    if (theme != metricsTheme_ || scale != metricsScale_) {
        metrics_ = RichRowMetrics::forScale(theme->text, scale);
        metricsTheme_ = theme;
        metricsScale_ = scale;
        ++metricsGeneration_;
        heights_.clear();
        widthHeights_.clear();
        texts_.clear();
        stamps_.clear();
    }
    return metrics_;
}

int RichRowDelegate::rowWidthOf(const QStyleOptionViewItem& option) {
    // A view lays its rows out across its viewport; the option's rectangle
    // is the view's own while rows are measured.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    return option.rect.width();
}

std::optional<RichRow> RichRowDelegate::richRowAt(const QModelIndex& index) {
    QModelIndex source = index;
    if (const PagedListModel* paged = pagedSource(source)) {
        return paged->richRow(source.row());
    }
    const QVariant value = index.data(PagedListModel::RichRowRole);
    if (value.canConvert<RichRow>()) {
        return value.value<RichRow>();
    }
    return std::nullopt;
}

void RichRowDelegate::watchModel(const QAbstractItemModel* model) const {
    if (model == heightsModel_) {
        return;
    }
    heights_.clear();
    widthHeights_.clear();
    for (QMetaObject::Connection* c : {&heightsChanged_, &heightsReset_, &heightsLayout_}) {
        QObject::disconnect(*c);
    }
    heightsModel_ = model;
    if (!model) {
        return;
    }
    auto* self = const_cast<RichRowDelegate*>(this);
    heightsChanged_ = connect(model, &QAbstractItemModel::dataChanged, self,
                              [self](const QModelIndex& top, const QModelIndex& bottom) {
                                  for (int r = top.row(); r <= bottom.row(); ++r) {
                                      QModelIndex source = top.siblingAtRow(r);
                                      if (const PagedListModel* paged = pagedSource(source)) {
                                          self->heights_.remove(paged->rowKey(source.row()));
                                          self->widthHeights_.clear();
                                      }
                                  }
                              });
    heightsReset_ = connect(model, &QAbstractItemModel::modelReset, self, [self] {
        self->heights_.clear();
        self->widthHeights_.clear();
    });
    heightsLayout_ = connect(model, &QAbstractItemModel::layoutChanged, self, [self] {
        self->heights_.clear();
        self->widthHeights_.clear();
    });
}

void RichRowDelegate::forgetRows(const QModelIndex& first, const QModelIndex& last) const {
    for (int r = first.row(); r <= last.row(); ++r) {
        QModelIndex source = first.siblingAtRow(r);
        if (const PagedListModel* paged = pagedSource(source)) {
            heights_.remove(paged->rowKey(source.row()));
            widthHeights_.clear();
        }
    }
}

QSize RichRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RichRowMetrics& m = metrics(option.widget);
    watchModel(index.model());
    QModelIndex source = index;
    const PagedListModel* paged = pagedSource(source);
    const QString key = paged ? paged->rowKey(source.row()) : QString();
    if (!key.isEmpty()) {
        if (const auto found = heights_.constFind(key); found != heights_.cend()) {
            return {0, *found};
        }
    }
    const std::optional<RichRow> row = richRowAt(index);
    if (!row) {
        return PagedListDelegate::sizeHint(option, index);
    }
    if (richRowFollowsWidth(*row)) {
        // Measured at the width the row is painted at; kept per width.
        const int width = rowWidthOf(option);
        followsWidth_ = true;
        const QString widthKey = key.isEmpty() ? key : key + u'@' + QString::number(width);
        if (!widthKey.isEmpty()) {
            if (const auto found = widthHeights_.constFind(widthKey); found != widthHeights_.cend()) {
                return {0, *found};
            }
        }
        const int height = richRowHeight(*row, m, width, &texts_);
        if (!widthKey.isEmpty()) {
            if (widthHeights_.size() > 4096) {
                widthHeights_.clear();
            }
            widthHeights_.insert(widthKey, height);
        }
        return {0, height};
    }
    const int height = richRowHeight(*row, m);
    if (!key.isEmpty()) {
        heights_.insert(key, height);
    }
    return {0, height};
}

void RichRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<RichRow> row = richRowAt(index);
    if (!row) {
        PagedListDelegate::paint(p, option, index);
        return;
    }
    const bool current = keyboardRow_.isValid() && keyboardRow_ == index;
    paintRow(p, option, *row, current);
}

void RichRowDelegate::sweep(const QWidget* view) const {
    if (DesignTokens::motionDuration(view, DesignTokens::kShimmerPeriodMs) == 0) {
        if (shimmer_) {
            shimmer_->stop();
        }
        return;
    }
    if (!shimmer_) {
        auto* self = const_cast<RichRowDelegate*>(this);
        shimmer_ = new QVariantAnimation(self);
        shimmer_->setStartValue(0.0);
        shimmer_->setEndValue(1.0);
        shimmer_->setDuration(DesignTokens::kShimmerPeriodMs);
        shimmer_->setLoopCount(-1);
        connect(shimmer_, &QVariantAnimation::valueChanged, self, [self] {
            if (!self->shimmerPainted_ || !self->view_ || !self->view_->isVisible()) {
                self->shimmer_->stop();
                return;
            }
            self->shimmerPainted_ = false;
            self->view_->viewport()->update();
        });
    }
    if (shimmer_->state() != QAbstractAnimation::Running) {
        shimmer_->start();
    }
}

void RichRowDelegate::paintShimmer(QPainter* p, const QWidget* view, const QPainterPath& path,
                                   bool rtl) const {
    const AppColors& colors = AppColors::of(view);
    shimmerPainted_ = true;
    sweep(view);
    p->save();
    if (shimmer_ && shimmer_->state() == QAbstractAnimation::Running) {
        ShimmerBlock::paintSweep(*p, colors, path, shimmer_->currentValue().toReal(), rtl);
    } else {
        p->fillPath(path, skeletonColors(colors).still);
    }
    p->restore();
}

void RichRowDelegate::paintRow(QPainter* p, const QStyleOptionViewItem& o, const RichRow& row,
                               bool current) const {
    const RichRowMetrics& m = metrics(o.widget);
    const AppColors& c = AppColors::of(o.widget);
    const Qt::LayoutDirection dir = o.direction;
    const RichRowGeometry g = layoutRichRow(row, o.rect, dir, m, &texts_);
    p->save();
    p->setLayoutDirection(dir);
    p->setRenderHint(QPainter::Antialiasing);
    if (const QColor ground = groundOf(c); ground.alpha() > 0) {
        p->fillRect(o.rect, ground);
    }
    // What the row's texts stand on: the list's ground (the card's surface
    // where the list leaves it to its rows) under the row's own fill.
    const QColor listGround = groundOf(c).alpha() > 0 ? groundOf(c) : c.surface;
    QColor rowGround = compositeOver(listGround, c.surface);
    if ((o.state & QStyle::State_Selected) || row.selected) {
        p->fillRect(o.rect, c.selectedFill);
        rowGround = compositeOver(c.selectedFill, rowGround);
    } else if (o.state & QStyle::State_MouseOver) {
        p->fillRect(o.rect, c.hoverFill);
        rowGround = compositeOver(c.hoverFill, rowGround);
    }
    const auto readable = [&](const QColor& ink, const QColor& on) {
        return readableInkOn(ink, on, c.textPrimary);
    };
    const QColor muted = readable(c.textTertiary, rowGround);
    if ((o.state & QStyle::State_HasFocus) && !(current && keyboardAction_ >= 0)) {
        p->setPen(QPen(c.tint, DesignTokens::kFocusRing));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(o.rect).adjusted(1, 1, -1, -1), 4, 4);
    }
    const Qt::Alignment lead = Qt::AlignLeft | Qt::AlignVCenter; // the start side in the row's direction

    // Leading: the picture once loaded, else the avatar as ContactAvatar
    // draws it; or the icon on its soft circle.
    if (row.avatar) {
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        const QPixmap picture = pictures_ && !row.avatar->pictureKey.isEmpty()
                                    ? pictures_->circle(row.avatar->pictureKey, g.leading.width(), dpr)
                                    : QPixmap();
        if (!picture.isNull()) {
            p->drawPixmap(g.leading.topLeft(), picture);
        } else {
            paintAvatarCircle(p, QRectF(g.leading), c, AppTheme::of(o.widget), row.avatar->initials,
                              std::nullopt, MediaData::of(o.widget).highContrast);
        }
    } else if (row.leadingIcon) {
        // An icon tone (a conversation's kind) or the row tone's colours.
        QColor fill;
        QColor glyph;
        if (row.leadingIconTone) {
            glyph = appIconToneOf(*row.leadingIconTone, o.widget);
            fill = faded(glyph, 0.14);
        } else {
            const ToneColors tone = toneColors(c, row.leadingTone);
            const bool neutral = row.leadingTone == RichRowTone::neutral;
            fill = neutral ? c.hoverFill : tone.soft;
            glyph = neutral ? c.textSecondary : tone.onSoft;
        }
        stamps_.ellipse(p, QRectF(g.leading), Qt::NoPen, fill);
        const int inset = (g.leading.width() - T::kLeadingIcon) / 2;
        const QRectF box = QRectF(g.leading).adjusted(inset, inset, -inset, -inset);
        if (row.leadingIconMirrored && o.direction == Qt::RightToLeft) {
            p->save();
            p->translate(box.left() + box.right(), 0);
            p->scale(-1, 1);
            paintGlyph(p, box, *row.leadingIcon, glyph);
            p->restore();
        } else {
            paintGlyph(p, box, *row.leadingIcon, glyph);
        }
    }

    // The title line.
    p->setPen(row.titleTone == RichRowTone::neutral ? c.textPrimary : toneColors(c, row.titleTone).onSoft);
    if (g.title.height() > m.titleLine) {
        texts_.drawWrapped(p, g.title, m.titleLine, row.emphasized ? titleEmphasizedSlot : titleSlot,
                           row.emphasized ? m.titleEmphasized : m.title, row.title,
                           g.title.height() / m.titleLine, dir);
    } else {
        texts_.draw(p, g.title, lead, row.emphasized ? titleEmphasizedSlot : titleSlot,
                    row.emphasized ? m.titleEmphasized : m.title, g.titleText, g.title.width(), dir);
    }
    for (size_t i = 0; i < g.badges.size() && i < row.badges.size(); ++i) {
        const RichRowBadge& b = row.badges[i];
        const QRect r = g.badges[i];
        if (r.width() <= 0) {
            continue;
        }
        if (b.placeholder) {
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
            paintShimmer(p, o.widget, capsule, dir == Qt::RightToLeft);
            continue;
        }
        const ToneColors tone = toneColors(c, b.tone);
        const QColor fill = b.filled ? tone.solid : tone.soft;
        stamps_.roundedRect(p, QRectF(r), r.height() / 2.0, Qt::NoPen, fill);
        p->setPen(readable(b.filled ? tone.onSolid : tone.onSoft, compositeOver(fill, rowGround)));
        texts_.draw(p, r.adjusted(T::kBadgePaddingH / 2, 0, -T::kBadgePaddingH / 2, 0), Qt::AlignCenter,
                    badgeSlot, m.badge, b.text, std::max(0, r.width() - T::kBadgePaddingH), dir);
    }
    if (row.trailing == RichRowTrailing::time && !g.trailing.isNull()) {
        p->setPen(muted);
        texts_.draw(p, g.trailing, Qt::AlignRight | Qt::AlignVCenter, trailingSlot, m.trailing,
                    row.trailingText, g.trailing.width(), dir);
    } else if (row.trailing == RichRowTrailing::chevron) {
        paintGlyph(p, QRectF(g.trailing),
                   dir == Qt::RightToLeft ? icon_glyphs::chevronLeft : icon_glyphs::chevronRight,
                   c.textTertiary);
    }
    if (row.trailingDot && !g.trailingDot.isNull()) {
        stamps_.ellipse(p, QRectF(g.trailingDot), Qt::NoPen, toneColors(c, *row.trailingDot).solid);
    }

    if (!row.meta.isEmpty() && !g.meta.isNull()) {
        p->setPen(muted);
        if (g.metaPieces.empty()) {
            texts_.draw(p, g.meta, lead, trailingSlot, m.trailing, row.meta, g.meta.width(), dir);
        }
        for (const RichRowGeometry::MetaPiece& piece : g.metaPieces) {
            texts_.draw(p, piece.box, lead, trailingSlot, m.trailing, piece.text, piece.box.width(), dir);
        }
    }

    // Subtitle, one or two lines.
    if (!row.subtitle.isEmpty()) {
        const ToneColors tone = toneColors(c, row.subtitleTone);
        if (row.subtitleGlyph && !g.subtitleGlyph.isNull()) {
            paintGlyph(p, QRectF(g.subtitleGlyph), *row.subtitleGlyph,
                       row.subtitleTone == RichRowTone::neutral ? c.textTertiary : tone.onSoft);
        }
        const QColor neutral = row.subtitleMuted    ? muted
                               : row.subtitleStrong ? c.textPrimary
                                                    : c.textSecondary;
        p->setPen(row.subtitleTone == RichRowTone::neutral ? neutral : tone.onSoft);
        texts_.drawWrapped(p, g.subtitle, m.subtitleLine, subtitleSlot, m.subtitle, row.subtitle,
                           std::clamp(row.subtitleLines, 1, 2), dir);
    }

    if (!g.pendingLine.isNull() && g.pendingLine.width() > 0) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(g.pendingLine), DesignTokens::kSkeletonLineRadius,
                           DesignTokens::kSkeletonLineRadius);
        paintShimmer(p, o.widget, bar, dir == Qt::RightToLeft);
    }

    // Chips.
    for (size_t i = 0; i < g.chips.size(); ++i) {
        const RichRowChip& chip = row.chips[i];
        const QRectF r = QRectF(g.chips[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        stamps_.roundedRect(p, r, r.height() / 2, QPen(c.borderStrong, 1), Qt::transparent);
        QRect inner = g.chips[i].adjusted(T::kChipPaddingH, 0, -T::kChipPaddingH, 0);
        if (chip.glyph) {
            QRect glyph(inner.left(), inner.center().y() - m.chipGlyph / 2, m.chipGlyph, m.chipGlyph);
            if (dir == Qt::RightToLeft) {
                glyph.moveRight(inner.right());
                inner.setRight(glyph.left() - DesignTokens::kSpace4 - 1);
            } else {
                inner.setLeft(glyph.right() + DesignTokens::kSpace4 + 1);
            }
            paintGlyph(p, QRectF(glyph), *chip.glyph, c.textSecondary);
        }
        p->setPen(c.textSecondary);
        texts_.draw(p, inner, Qt::AlignCenter, chipSlot, m.chip, chip.text, inner.width(), dir);
    }

    // Actions: glyphs in their hit areas, the keyboard's one ringed.
    for (size_t i = 0; i < g.actions.size(); ++i) {
        const RichRowAction& a = row.actions[i];
        const QRect r = g.actions[i];
        const ToneColors tone = toneColors(c, a.tone);
        const QColor ink = a.tone == RichRowTone::neutral ? c.textSecondary : tone.onSoft;
        const QRectF glyph(r.center().x() - T::kActionGlyph / 2.0 + 0.5,
                           r.center().y() - T::kActionGlyph / 2.0 + 0.5, T::kActionGlyph, T::kActionGlyph);
        paintGlyph(p, glyph, a.glyph, ink);
        if (current && keyboardAction_ == static_cast<int>(i)) {
            p->setPen(QPen(c.tint, DesignTokens::kFocusRing));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(QRectF(r).adjusted(5, 5, -5, -5));
        }
    }
    p->restore();
}

int RichRowDelegate::actionAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                              const QPoint& pos) const {
    const std::optional<RichRow> row = richRowAt(index);
    if (!row || row->actions.empty()) {
        return -1;
    }
    const RichRowGeometry g =
        layoutRichRow(*row, option.rect, option.direction, metrics(option.widget), &texts_);
    for (size_t i = 0; i < g.actions.size(); ++i) {
        if (g.actions[i].contains(pos)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void RichRowDelegate::trigger(const RichRow& row, int action) {
    if (action >= 0 && action < static_cast<int>(row.actions.size())) {
        Q_EMIT actionTriggered(row.id, row.actions[static_cast<size_t>(action)].id);
    }
}

void RichRowDelegate::triggerAction(const QModelIndex& index, const QString& actionId) {
    const std::optional<RichRow> row = richRowAt(index);
    if (!row) {
        return;
    }
    for (size_t i = 0; i < row->actions.size(); ++i) {
        if (row->actions[i].id == actionId) {
            trigger(*row, static_cast<int>(i));
            return;
        }
    }
}

RichRowDelegate* RichRowDelegate::attachedTo(const QAbstractItemView* view) {
    if (!view) {
        return nullptr;
    }
    for (RichRowDelegate* d : view->findChildren<RichRowDelegate*>(Qt::FindDirectChildrenOnly)) {
        if (d->viewObject_ == view) {
            return d;
        }
    }
    return nullptr;
}

bool RichRowDelegate::mouseOnAction(QMouseEvent* mouse) {
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = view_->indexAt(pos);
    if (!index.isValid()) {
        return false;
    }
    QStyleOptionViewItem option;
    option.initFrom(view_->viewport());
    option.widget = view_;
    option.rect = view_->visualRect(index);
    option.direction = view_->layoutDirection();
    const int action = mouse->button() == Qt::LeftButton || mouse->buttons() & Qt::LeftButton
                           ? actionAt(option, index, pos)
                           : -1;
    if (action < 0) {
        return false;
    }
    // The press is the action's alone: the row neither selects nor activates.
    if (mouse->type() == QEvent::MouseButtonRelease) {
        if (const std::optional<RichRow> row = richRowAt(index)) {
            trigger(*row, action);
        }
    }
    return true;
}

bool RichRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Compared as objects: the view may be mid-destruction when its children go.
    if (watched != viewObject_ && watched != viewportObject_) {
        return PagedListDelegate::eventFilter(watched, event);
    }
    const QEvent::Type type = event->type();
    if (watched == viewObject_ && (type == QEvent::LocaleChange || type == QEvent::LanguageChange ||
                                   type == QEvent::LayoutDirectionChange)) {
        // The rows' texts are the new language's: the heights kept for the
        // old ones no longer hold, and the view keeps its rows' places.
        heights_.clear();
        widthHeights_.clear();
        Q_EMIT sizeHintChanged(QModelIndex());
        return false;
    }
    if (type == QEvent::Resize && watched == viewportObject_ && followsWidth_) {
        // Rows that wrap at the width change height with it; a list laid
        // out top to bottom does not lay its rows out again on its own.
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) {
            Q_EMIT sizeHintChanged(QModelIndex());
        }
        return false;
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    if (!(mouse || type == QEvent::KeyPress) || !view_) {
        return false;
    }
    if (watched == viewportObject_) {
        return mouse && mouseOnAction(static_cast<QMouseEvent*>(event));
    }
    // The view is no editor of this delegate: only its keys matter here.
    if (type != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = view_->currentIndex();
    if (keyboardRow_ != current) {
        keyboardAction_ = -1;
        keyboardRow_ = current;
    }
    const std::optional<RichRow> row = current.isValid() ? richRowAt(current) : std::nullopt;
    if (!row || row->actions.empty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    const int count = static_cast<int>(row->actions.size());
    const bool rtl = view_->layoutDirection() == Qt::RightToLeft;
    const int towardEnd = rtl ? Qt::Key_Left : Qt::Key_Right;
    const int towardStart = rtl ? Qt::Key_Right : Qt::Key_Left;
    const auto repaint = [this, current] { view_->viewport()->update(view_->visualRect(current)); };
    if (key->key() == towardEnd) {
        keyboardAction_ = std::min(keyboardAction_ + 1, count - 1);
        repaint();
        return true;
    }
    if (key->key() == towardStart && keyboardAction_ >= 0) {
        --keyboardAction_; // back to the row itself at -1
        repaint();
        return true;
    }
    if (keyboardAction_ >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                 key->key() == Qt::Key_Space || key->key() == Qt::Key_Select)) {
        trigger(*row, keyboardAction_);
        return true;
    }
    if (key->key() == Qt::Key_Escape && keyboardAction_ >= 0) {
        keyboardAction_ = -1;
        repaint();
        return true;
    }
    // Any other key (another row, a page) leaves the actions.
    if (keyboardAction_ >= 0) {
        keyboardAction_ = -1;
        repaint();
    }
    return false;
}

} // namespace velquin
