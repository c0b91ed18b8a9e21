#include "features/jobs/job_row_delegate.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/readable_ink.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/row_text_cache.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velquin::jobs {

namespace {

using T = RichRowTokens;

constexpr int kTitleLines = 2;
constexpr int kLineGap = DesignTokens::kSpace4;
constexpr int kRunGap = DesignTokens::kSpace4;
constexpr int kItemGap = DesignTokens::kSpace8;
constexpr int kDividerIndent = DesignTokens::kSpace16;

int lineOf(const AppTextStyle& style, qreal scale) {
    return static_cast<int>(std::ceil(style.lineHeight() * scale));
}

int advanceOf(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QRect mirrored(Qt::LayoutDirection direction, const QRect& row, const QRect& logical) {
    if (direction != Qt::RightToLeft)
        return logical;
    QRect r = logical;
    r.moveLeft(row.left() + row.right() - logical.right());
    return r;
}

QColor outlineOf(const QWidget* view) {
    const AppColors& c = AppColors::of(view);
    return MediaData::of(view).highContrast ? c.borderStrong : c.border;
}

} // namespace

JobRowMetrics JobRowMetrics::of(const QWidget* view) {
    const AppThemeData* theme = view ? AppTheme::of(view) : nullptr;
    const AppTextTheme& text = theme ? theme->text : AppTheme::lightTheme().text;
    const qreal scale = view ? textScaleOf(view) : 1.0;
    JobRowMetrics m;
    m.title = scaledFont(text.titleSmall, scale);
    m.body = scaledFont(text.bodySmall, scale);
    // As the kit's status badge sets its words.
    AppTextStyle badge = AppTheme::lightTheme().text.labelSmall;
    badge.letterSpacing = 0;
    m.badge = scaledFont(badge, scale);
    m.titleLine = lineOf(text.titleSmall, scale);
    m.bodyLine = lineOf(text.bodySmall, scale);
    const qreal line = std::max<qreal>(QFontMetricsF(m.badge).height(), DesignTokens::kIconTiny);
    m.badgeHeight = 2 * DesignTokens::kSpace3 + static_cast<int>(std::ceil(line));
    return m;
}

QSize jobRowBadgeSize(const AppStatusBadgeParams& badge, const JobRowMetrics& m) {
    const int text = static_cast<int>(std::ceil(QFontMetricsF(m.badge).horizontalAdvance(badge.label)));
    return {2 * DesignTokens::kSpace8 + DesignTokens::kIconTiny + DesignTokens::kSpace6 + text,
            m.badgeHeight};
}

JobRowGeometry layoutJobRow(const JobRowTexts& texts, const QRect& rect, Qt::LayoutDirection direction,
                            const JobRowMetrics& m) {
    JobRowGeometry g;
    const auto put = [&](const QRect& logical) { return mirrored(direction, rect, logical); };
    const int start = rect.left() + T::kPaddingH;
    const int end = rect.right() + 1 - T::kPaddingH;
    // The column, then 8 px and the chevron.
    const int columnEnd = end - T::kChevron - T::kTrailingGap;
    const int width = std::max(1, columnEnd - start);

    g.titleLines =
        wrapTextLines(texts.title, m.title, width, kTitleLines, textDirectionIn(texts.title, direction));
    if (g.titleLines.isEmpty())
        g.titleLines << QString();
    int y = rect.top() + T::kPaddingV;
    const int titleHeight = int(g.titleLines.size()) * m.titleLine;
    const QRect title(start, y, width, titleHeight);
    y += titleHeight + kLineGap;

    // The badge, then the count beside it or, when it does not fit, on a run of its own.
    const int badgeWidth = std::min(width, jobRowBadgeSize(texts.badge, m).width());
    const int countWidth = texts.count.isEmpty() ? 0 : std::min(width, advanceOf(m.body, texts.count) + 1);
    const bool countBeside = countWidth > 0 && badgeWidth + kItemGap + countWidth <= width;
    const int runHeight = countBeside ? std::max(m.badgeHeight, m.bodyLine) : m.badgeHeight;
    const QRect badge(start, y + (runHeight - m.badgeHeight) / 2, badgeWidth, m.badgeHeight);
    QRect count;
    if (countBeside) {
        count = QRect(badge.right() + 1 + kItemGap, y + (runHeight - m.bodyLine) / 2, countWidth, m.bodyLine);
        y += runHeight;
    } else if (countWidth > 0) {
        y += runHeight + kRunGap;
        count = QRect(start, y, countWidth, m.bodyLine);
        y += m.bodyLine;
    } else {
        y += runHeight;
    }
    QRect date;
    if (!texts.date.isEmpty()) {
        y += kLineGap;
        date = QRect(start, y, width, m.bodyLine);
        y += m.bodyLine;
    }
    g.height = std::max(DesignTokens::kMinRowHeight, y + T::kPaddingV - rect.top());
    const int contentHeight = y - rect.top() - T::kPaddingV;
    // The column stands centred in a row taller than it (the minimum height).
    const int shift = std::max(0, (rect.height() - 2 * T::kPaddingV - contentHeight) / 2);
    g.title = put(title.translated(0, shift));
    g.badge = put(badge.translated(0, shift));
    if (!count.isNull())
        g.count = put(count.translated(0, shift));
    if (!date.isNull())
        g.date = put(date.translated(0, shift));
    g.chevron = put(
        QRect(end - T::kChevron, rect.top() + (rect.height() - T::kChevron) / 2, T::kChevron, T::kChevron));
    return g;
}

JobRowDelegate::JobRowDelegate(QAbstractItemView* view, TextsAt textsAt, RichRowDelegate* rich)
    : QStyledItemDelegate(view), view_(view), viewport_(view->viewport()), textsAt_(std::move(textsAt)),
      rich_(rich) {}

JobRowDelegate* JobRowDelegate::attach(QAbstractItemView* view, TextsAt textsAt) {
    RichRowDelegate* rich = RichRowDelegate::attach(view);
    // The card paints its own surface; the page shows around it.
    rich->setGround(nullptr);
    auto* delegate = new JobRowDelegate(view, std::move(textsAt), rich);
    view->setItemDelegate(delegate);
    view->viewport()->installEventFilter(delegate);
    return delegate;
}

bool JobRowDelegate::isJobRow(const QModelIndex& index) const {
    return index.isValid() && textsAt_ && textsAt_(index).has_value();
}

const JobRowMetrics& JobRowDelegate::metrics() const {
    const AppThemeData* theme = view_ ? AppTheme::of(view_) : nullptr;
    const qreal scale = view_ ? textScaleOf(view_) : 1.0;
    if (theme != metricsTheme_ || scale != metricsScale_ || metrics_.titleLine == 0) {
        metrics_ = JobRowMetrics::of(view_);
        metricsTheme_ = theme;
        metricsScale_ = scale;
        heights_.clear();
    }
    return metrics_;
}

QSize JobRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<JobRowTexts> texts = textsAt_ ? textsAt_(index) : std::nullopt;
    if (!texts)
        return rich_ ? rich_->sizeHint(option, index) : QSize(0, DesignTokens::kMinRowHeight);
    const JobRowMetrics& m = metrics();
    const int width = viewport_ ? viewport_->width() : option.rect.width();
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    const QString key = texts->title + QChar(0x1F) + texts->badge.label + QChar(0x1F) + texts->count +
                        QChar(0x1F) + (texts->date.isEmpty() ? QString() : QStringLiteral("d"));
    if (const auto found = heights_.constFind(key); found != heights_.cend())
        return {0, *found};
    const Qt::LayoutDirection direction = view_ ? view_->layoutDirection() : option.direction;
    const int height = layoutJobRow(*texts, QRect(0, 0, std::max(1, width), 0), direction, m).height;
    heights_.insert(key, height);
    return {0, height};
}

void JobRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const std::optional<JobRowTexts> texts = textsAt_ ? textsAt_(index) : std::nullopt;
    if (!texts) {
        if (rich_)
            rich_->paint(p, option, index);
        return;
    }
    const QWidget* widget = option.widget;
    const AppColors& c = AppColors::of(widget);
    const JobRowMetrics& m = metrics();
    const Qt::LayoutDirection dir = option.direction;
    const bool first = index.row() == 0;
    const bool last = !isJobRow(index.siblingAtRow(index.row() + 1));
    const QRect r = option.rect;
    const JobRowGeometry g = layoutJobRow(*texts, r, dir, m);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setClipRect(r, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // The row's part of the card: the whole card's outline reaches past the
    // row on the sides where other rows continue it.
    const qreal radius = DesignTokens::kCardRadius;
    const qreal reach = 2 * radius + 2;
    const QRectF outer = QRectF(r).adjusted(0.5, first ? 0.5 : -reach, -0.5, last ? -0.5 : reach);
    QPainterPath card;
    card.addRoundedRect(outer, radius, radius);
    p->fillPath(card, c.surface);
    // What the row's words stand on.
    QColor ground = c.surface;
    if (option.state & QStyle::State_Selected) {
        p->fillPath(card, c.selectedFill);
        ground = compositeOver(c.selectedFill, ground);
    } else if (option.state & QStyle::State_MouseOver) {
        p->fillPath(card, c.hoverFill);
        ground = compositeOver(c.hoverFill, ground);
    }
    const QColor line = outlineOf(widget);
    p->setPen(QPen(line, DesignTokens::kHairline));
    p->setBrush(Qt::NoBrush);
    p->drawPath(card);
    if (!first) {
        const int x0 = dir == Qt::RightToLeft ? r.left() : r.left() + kDividerIndent;
        const int x1 = dir == Qt::RightToLeft ? r.right() + 1 - kDividerIndent : r.right() + 1;
        p->fillRect(QRect(x0, r.top(), std::max(0, x1 - x0), DesignTokens::kHairline), line);
    }
    if (option.state & QStyle::State_HasFocus) {
        // Inside the card's corners on its first and last row.
        const qreal ringRadius = first || last ? radius - 2 : 4;
        p->setPen(QPen(c.tint, DesignTokens::kFocusRing));
        p->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), ringRadius, ringRadius);
    }

    // Title, up to two lines, each read in its own direction.
    p->setFont(m.title);
    p->setPen(c.textPrimary);
    for (qsizetype i = 0; i < g.titleLines.size(); ++i) {
        const QRect box(g.title.left(), g.title.top() + int(i) * m.titleLine, g.title.width(), m.titleLine);
        drawTextIn(p, box, Qt::AlignLeading | Qt::AlignVCenter, g.titleLines[i], dir,
                   textDirectionIn(texts->title, dir));
    }
    // The status badge, as the kit's badge paints itself.
    {
        const QColor color =
            !texts->badge.neutral && texts->badge.color ? texts->badge.color(c) : c.textSecondary;
        const CapsuleColors tone = AppStatusBadge::colorsFor(c, color, texts->badge.neutral);
        const qreal half = DesignTokens::kHairline / 2.0;
        const QRectF box = QRectF(g.badge).adjusted(half, half, -half, -half);
        p->setPen(QPen(tone.outline, DesignTokens::kHairline));
        p->setBrush(tone.fill);
        p->drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const bool rtl = dir == Qt::RightToLeft;
        const int mark = DesignTokens::kIconTiny;
        const int markStart = DesignTokens::kSpace8;
        const QRectF markBox(rtl ? g.badge.right() + 1 - markStart - mark : g.badge.left() + markStart,
                             g.badge.top() + (g.badge.height() - mark) / 2.0, mark, mark);
        if (texts->badge.icon)
            paintGlyph(p, markBox, *texts->badge.icon, tone.foreground);
        const int textStart = markStart + mark + DesignTokens::kSpace6;
        const int textWidth = std::max(0, g.badge.width() - textStart - DesignTokens::kSpace8);
        const QRect textBox(rtl ? g.badge.left() + DesignTokens::kSpace8 : g.badge.left() + textStart,
                            g.badge.top(), textWidth, g.badge.height());
        p->setFont(m.badge);
        // The tone's words darkened only as far as they read on the soft fill
        // over this row (the light warning and tint fall short of 4.5:1).
        p->setPen(readableInkOn(tone.foreground, compositeOver(tone.fill, ground), c.textPrimary));
        drawTextIn(p, textBox, Qt::AlignLeading | Qt::AlignVCenter,
                   QFontMetricsF(m.badge).elidedText(texts->badge.label, Qt::ElideRight, textWidth), dir,
                   textDirectionIn(texts->badge.label, dir));
    }
    // The count and the date in the tertiary ink.
    p->setFont(m.body);
    p->setPen(c.textTertiary);
    if (!g.count.isNull()) {
        drawTextIn(p, g.count, Qt::AlignLeading | Qt::AlignVCenter,
                   QFontMetrics(m.body).elidedText(texts->count, Qt::ElideRight, g.count.width()), dir,
                   textDirectionIn(texts->count, dir));
    }
    if (!g.date.isNull()) {
        drawTextIn(p, g.date, Qt::AlignLeading | Qt::AlignVCenter,
                   QFontMetrics(m.body).elidedText(texts->date, Qt::ElideRight, g.date.width()), dir,
                   textDirectionIn(texts->date, dir));
    }
    paintGlyph(p, QRectF(g.chevron),
               dir == Qt::RightToLeft ? icon_glyphs::chevronLeft : icon_glyphs::chevronRight, c.textTertiary);
    p->restore();
}

bool JobRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Rows wrap to the width: another width lays them out again.
    // Compared as objects: the view may be mid-destruction when its children go.
    if (viewport_ && watched == viewport_.data() && event->type() == QEvent::Resize &&
        viewport_->width() != heightsWidth_) {
        heights_.clear();
        Q_EMIT sizeHintChanged(QModelIndex());
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace velquin::jobs
