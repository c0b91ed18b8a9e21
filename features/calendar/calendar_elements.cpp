/*
 * Turns calendar items into texts, colours, sizes and painted shapes, taking theme, locale, text
 * scale and layout direction from the context widget. Single lines of text go through drawLine,
 * which elides them directly or reads them from a CalendarTextCache, while wrapped titles come
 * from wrapLines. The cache holds laid-out lines and time labels between paints and needs
 * beginPaint before each one, because timeLabel formats with the locale and clock stored there.
 * Item painters save the painter, fill a background or lead mark, then draw texts over it and
 * restore. Positions are worked out from the start edge and mirrored for right to left.
 */
#include "features/calendar/calendar_elements.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_direction.h"
#include "core/theme/text_theme_of.h"
#include "core/utils/clock.h"
#include "core/utils/local_time.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <cmath>
#include <optional>

namespace velquin {

namespace {

QFont styled(const QWidget* context, const AppTextStyle& style) {
    return scaledFont(style, textScaleOf(context));
}

// Multiplies the colour's own alpha instead of replacing it, so a translucent colour stays
// proportionally lighter: alpha 0.5 with 0.18 gives 0.09.
QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
    return c;
}

// Entries kept beyond this many are swept when no paint used them.
constexpr qsizetype kTextCacheSweepAbove = 4096;

// A line of text at the side align names (callers give the visual side), read
// in the text's own direction: a time, a place or a Latin title keeps its order.
void drawLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              bool strike, Qt::Alignment align, CalendarTextCache* cache = nullptr) {
    // Strike-out is set even when false, because this exact font becomes part of the cache key. A
    // caller that looks up the same text beforehand has to set it the same way.
    QFont f = font;
    f.setStrikeOut(strike);
    // Font and pen stay set on the painter afterwards; a caller that needs the earlier ones saves
    // and restores around the call.
    p.setFont(f);
    p.setPen(color);
    const Qt::LayoutDirection layout = p.layoutDirection();
    const Qt::LayoutDirection own = textDirectionIn(text, layout);
    // AlignAbsolute stops Qt from swapping left and right in a right-to-left layout. Callers have
    // already chosen the visual side, so a second swap would put the text at the wrong edge.
    const int placed = align | Qt::AlignAbsolute | Qt::TextSingleLine;
    // The look-up asks for one line, so the loop draws once, or not at all for an empty text.
    if (cache) {
        for (const QString& shown : cache->lines(text, f, rect.width()).lines)
            drawTextIn(&p, rect, placed, shown, layout, own);
        return;
    }
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, rect.width());
    drawTextIn(&p, rect, placed, shown, layout, own);
}

// At most maxLines lines of width, each but the last broken after its last
// fitting space, the last elided.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    const QFontMetricsF m(font);
    QStringList out;
    QString rest = text;
    for (int i = 0; i < maxLines && !rest.isEmpty(); ++i) {
        // The last permitted line takes all the remaining text and is elided if too long. A
        // remainder that fits ends the loop early, and eliding leaves it unchanged.
        if (i == maxLines - 1 || m.horizontalAdvance(rest) <= width) {
            out << m.elidedText(rest.trimmed(), Qt::ElideRight, width);
            break;
        }
        // Shortens the piece until it fits but never below one character. That minimum guarantees
        // progress: with n at 0 the rest would stay the same and a narrow width would yield empty
        // lines.
        qsizetype n = rest.size();
        while (n > 1 && m.horizontalAdvance(rest.left(n)) > width)
            --n;
        // With room for "Quarterly plan", the text "Quarterly planning" gives n = 14 and a space
        // at 9, so n becomes 10: "Quarterly" is kept and "planning" goes on to the next line. A
        // space at 0 is no break, as it would leave an empty line; without a break the word is cut
        // at n.
        const qsizetype space = rest.left(n).lastIndexOf(QLatin1Char(' '));
        if (space > 0)
            n = space + 1;
        out << rest.left(n).trimmed();
        rest = rest.mid(n);
    }
    return out;
}

// Whether text of that width and height, set in inner, may reach past the
// block's rounded edge, which then has to cut it. An elided line can come out
// a little wider than its room (and a single letter stays whole); up to a
// pixel more stays inside the block, corners included.
bool textReachesEdge(const QRectF& block, const QRectF& inner, qreal widest, qreal height) {
    if (widest <= 0)
        return false; // nothing shows
    // For a block 24 high at y 0, inner starts at 3 and a 16.2 line ends at 19.2, within the limit
    // of 23. In a block 15 high the same line passes the limit of 14 and has to be clipped.
    return widest > inner.width() + 1 || inner.y() + height > block.bottom() - 1;
}

// Shared by calendarItemTimeLabel and CalendarTextCache::timeLabel, so that kept and fresh labels
// agree. A missing, zero or negative duration shows the start alone; a range needs both an end and
// a positive duration.
QString timeText(const QString& tag, bool use24Hour, const CalendarItem& item) {
    const auto clock = [&](const QDateTime& t) { return formatTime(local_time::toLocal(t), use24Hour, tag); };
    const std::optional<QDateTime> end = item.endDateTime();
    if (end && item.durationMinutes.value_or(0) > 0)
        return clock(item.startTime) + QChar(0x2013) + clock(*end);
    return clock(item.startTime);
}

} // namespace

const AppTextTheme& calendarTextTheme(const QWidget* context) {
    return textThemeOf(context);
}

QFont calendarCaptionFont(const QWidget* context) {
    return calendarCaptionFont(calendarTextTheme(context), textScaleOf(context));
}

// Works on a copy of the theme's style, so taking over the weight of bodySmall leaves labelSmall
// itself as it was. This overload lets a painter that already has the theme and scale avoid
// looking them up again.
QFont calendarCaptionFont(const AppTextTheme& text, qreal textScale) {
    AppTextStyle style = text.labelSmall;
    style.weight = text.bodySmall.weight;
    return scaledFont(style, textScale);
}

QString calendarHourLabel(const QWidget* context, int hour) {
    const QString tag = localeTagOf(context);
    const bool always24 = MediaData::of(context).alwaysUse24HourFormat;
    // The 24 labels of a locale and clock, formatted once.
    thread_local QHash<QString, std::array<QString, 24>> labels;
    // Both inputs that change the labels are in the key, so a switch of locale or clock setting
    // selects another table and nothing has to be cleared.
    const QString key = tag + (always24 ? QStringLiteral("|24") : QStringLiteral("|"));
    auto it = labels.find(key);
    if (it == labels.end()) {
        std::array<QString, 24> all;
        // An AM/PM marker in the locale's short time format is what identifies a 12-hour locale.
        // The marker's case varies in Qt's formats, hence the case-insensitive search. A locale
        // without it gets 24-hour labels even when the 24-hour setting is off.
        const QString format = QLocale(tag).timeFormat(QLocale::ShortFormat);
        const bool twelveHour = format.contains(QLatin1String("ap"), Qt::CaseInsensitive);
        for (int h = 0; h < 24; ++h) {
            const QDateTime at(QDate(2000, 1, 1), QTime(h, 0));
            all[size_t(h)] =
                twelveHour && !always24 ? formatDateBySkeleton(at, "j", tag) : formatTime(at, true, tag);
        }
        it = labels.insert(key, all);
    }
    // Hours outside 0 to 23 give an empty string instead of indexing past the array.
    return hour >= 0 && hour < 24 ? (*it)[size_t(hour)] : QString();
}

qreal calendarGutterWidth(const QWidget* context, qreal minimum) {
    const qreal scale = textScaleOf(context);
    const QFont font = calendarCaptionFont(context);
    // Everything that can change a label's width belongs in this key: locale, scale, font and
    // clock setting. An input left out would bring back a width measured for other labels.
    const QString key =
        localeTagOf(context) + QLatin1Char('|') + QString::number(scale) + QLatin1Char('|') + font.key() +
        (MediaData::of(context).alwaysUse24HourFormat ? QStringLiteral("|24") : QStringLiteral("|"));
    // Shared by all callers without a lock, so calls have to come from one thread.
    static QHash<QString, qreal> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        // Hour 0 is not measured, so a midnight label wider than the others does not widen the
        // gutter.
        for (int h = 1; h < 24; ++h)
            widest = std::max(widest, metrics.horizontalAdvance(calendarHourLabel(context, h)));
        // The width is rounded up before the padding: a widest label of 31.2 gives 32 + 12 = 44.
        it = cache.insert(key, std::ceil(widest) + 8 + 4);
    }
    // The minimum is applied after the look-up because it is not in the key; callers with
    // different minimums share one entry. With 44 kept, a minimum of 48 gives 48 at scale 1 and 60
    // at scale 1.25.
    return std::max(minimum * scale, *it);
}

QString calendarItemTimeLabel(const QWidget* context, const CalendarItem& item) {
    return timeText(localeTagOf(context), use24HourClock(context), item);
}

// Covers the same fields as the key's defaulted equality. A field added to LinesKey should be
// added here too, or keys differing only in it will collide.
size_t qHash(const CalendarTextCache::LinesKey& k, size_t seed) {
    return qHashMulti(seed, k.text, k.font, k.width, k.maxLines);
}

size_t qHash(const CalendarTextCache::TimeKey& k, size_t seed) {
    return qHashMulti(seed, k.tag, k.use24Hour, k.wall, k.dst, k.minutes);
}

// The result refers to an entry inside the hash. A later call may insert and move entries, and
// beginPaint may remove them, so use it at once or copy it.
const CalendarTextLines& CalendarTextCache::lines(const QString& text, const QFont& font, qreal width,
                                                  int maxLines) {
    // Width is compared exactly, so even a slight change of width makes a new entry. The old one
    // stays until a sweep removes it.
    LinesKey key{text, font, width, maxLines};
    auto it = lines_.find(key);
    if (it == lines_.end())
        it = lines_.insert(std::move(key), {wrapLines(text, font, width, maxLines)});
    const QFontMetricsF m(font);
    for (const QString& line : it->value.lines)
        it->value.widest = std::max(it->value.widest, m.horizontalAdvance(line));
    // Marks the entry for beginPaint, which keeps marked entries when it sweeps.
    it->used = true;
    return it->value;
}

// Has to run before timeLabel, which has no context of its own and formats with the locale and
// clock stored here.
void CalendarTextCache::beginPaint(const QWidget* context) {
    tag_ = localeTagOf(context);
    use24Hour_ = use24HourClock(context);
    // A zone change can move the end of a label across a clock change, so the kept times are
    // dropped. Laid-out lines can stay: they depend only on text, font, width and line count, and
    // a changed label is simply another text.
    if (const quint64 zone = local_time::zoneGeneration(); zone != zone_) {
        zone_ = zone;
        times_.clear();
    }
    // The sweep has to come before the loops below, which clear the flags it reads. The limit
    // counts both tables together, and if every entry was used the size stays above it.
    if (size() > kTextCacheSweepAbove) {
        lines_.removeIf([](const auto& e) { return !e.value().used; });
        times_.removeIf([](const auto& e) { return !e.value().used; });
    }
    // Clearing the flags at each paint means that a sweep keeps what was looked up since the
    // beginPaint before it.
    for (auto& e : lines_)
        e.used = false;
    for (auto& e : times_)
        e.used = false;
}

QString CalendarTextCache::timeLabel(const CalendarItem& item) {
    const QDateTime& start = item.startTime;
    // The key holds a wall-clock reading, which names a moment only for a valid time in the local
    // zone. Start times of another kind, such as UTC, are formatted afresh each time.
    if (start.timeSpec() != Qt::LocalTime || !start.isValid())
        return timeText(tag_, use24Hour_, item);
    // Checked here as well as in beginPaint, so that a zone change between the two cannot bring
    // back an old label.
    if (const quint64 zone = local_time::zoneGeneration(); zone != zone_) {
        zone_ = zone;
        times_.clear();
    }
    // Date and time become one number, milliseconds of wall-clock time counted from Julian day 0.
    // The daylight flag tells apart the two passes through an hour that repeats when clocks go
    // back; their ends may differ. Locale and clock are in the key too, so changing them needs no
    // clearing.
    TimeKey key{tag_, use24Hour_,
                start.date().toJulianDay() * 86'400'000 + start.time().msecsSinceStartOfDay(),
                start.isDaylightTime(), item.durationMinutes.value_or(-1)};
    auto it = times_.find(key);
    if (it == times_.end())
        it = times_.insert(std::move(key), {timeText(tag_, use24Hour_, item)});
    it->used = true;
    return it->value;
}

QString calendarBlockAccessibleLabel(const QWidget* context, const CalendarItem& item) {
    return localizationsOrEnglish(context).calendarTimelineBlockLabel(item.title,
                                                                      calendarItemTimeLabel(context, item));
}

QString calendarDayAccessibleLabel(const QWidget* context, const QDate& date, bool today, qint64 count) {
    const AppLocalizations t = localizationsOrEnglish(context);
    // Noon is used because midnight does not exist on days when a zone's clocks go forward at
    // 00:00. Only the date parts are formatted, so the hour does not show.
    QString label = formatDateBySkeleton(QDateTime(date, QTime(12, 0)), "yMMMMEEEEd", localeTagOf(context));
    if (today)
        label = t.calendarTodaySemantics(label);
    return t.calendarDaySemantics(label, count);
}

QColor calendarItemColor(const CalendarItem& item, const QHash<QString, QColor>& colorByKey,
                         const AppColors& colors) {
    return item.resolveIndicatorColor(colorByKey, colors.textSecondary, colors.textTertiary);
}

// In a width of 100, a rectangle at x 10 that is 30 wide moves to x 60, leaving the same 10 on the
// other side. The height and y stay.
QRectF calendarMirrored(const QRectF& rect, qreal width, bool rightToLeft) {
    if (!rightToLeft)
        return rect;
    return QRectF(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

void paintCalendarBlock(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                        const QColor& color, bool selected, bool compact, CalendarTextCache* cache) {
    if (rect.width() <= 0)
        return;
    std::optional<CalendarTextCache> own;
    // Without a caller's cache, a temporary one serves this single block, so the code below has
    // one path. It needs its own beginPaint; a cache passed in is expected to have had it already
    // for this paint.
    if (!cache) {
        cache = &own.emplace();
        cache->beginPaint(context);
    }
    const AppColors& colors = AppColors::of(context);
    const AppTextTheme& text = calendarTextTheme(context);
    // The text scale once for all the block's fonts and lines.
    const qreal scale = textScaleOf(context);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    p.fillPath(path, withAlpha(color, 0.18));
    if (selected) {
        // A pen 2 wide runs along the middle of its path, so insetting the rectangle by 1 keeps
        // the ring inside the block. The radius drops from 6 to 5 to follow the outer corner.
        p.setPen(QPen(colors.tint, 2));
        p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 5, 5);
    }
    // At scale 1 a line takes 12 * 1.35 = 16.2 when compact and 17.55 otherwise. Drawing and the
    // fit tests below share this height.
    const qreal line = (compact ? 12 : 13) * scale * 1.35;
    const qreal room = rect.height() - 6;
    const QRectF inner = rect.adjusted(4, 3, -4, -3);
    const QFont titleFont = scaledFont(compact ? text.labelSmall : text.labelMedium, scale);
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    if (compact) {
        // A block 40 high has room 34, and 34 / 16.2 gives 2 lines. One 15 high would give 0 but
        // is raised to 1, so a title is still drawn and clipped; tall blocks stop at 3.
        const int lines = std::clamp(static_cast<int>(std::floor(room / line)), 1, 3);
        p.setFont(titleFont);
        p.setPen(colors.textPrimary);
        // Wraps to at most `lines` lines, the last one elided.
        const CalendarTextLines title = cache->lines(item.title, titleFont, inner.width(), lines);
        // title is a copy, so this reference stays valid whatever happens to the cache entry.
        const QStringList& shown = title.lines;
        if (textReachesEdge(rect, inner, title.widest, static_cast<qreal>(shown.size()) * line))
            p.setClipPath(path);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRectF r(inner.x(), inner.y() + static_cast<qreal>(i) * line, inner.width(), line);
            // Direction comes from the whole title, not the single line, so a wrapped title of
            // mixed scripts reads the same way on each of its lines.
            drawTextIn(&p, r, start | Qt::AlignAbsolute | Qt::TextSingleLine, shown[i], p.layoutDirection(),
                       textDirectionIn(item.title, p.layoutDirection()));
        }
    } else {
        const QFont caption = calendarCaptionFont(text, scale);
        // At scale 1 the time needs room for 35.1 and the location for 52.65, that is blocks about
        // 41.1 and 58.7 high. Room for three lines implies room for two, so a shown location
        // always has the time above it and no gap is left.
        const bool showTime = room >= 2 * line;
        const bool showLocation = room >= 3 * line && item.location && !item.location->isEmpty();
        const QString time = showTime ? cache->timeLabel(item) : QString();
        // The fonts drawLine draws with, so that its look-ups find these.
        QFont titleLine = titleFont;
        titleLine.setStrikeOut(false);
        QFont captionLine = caption;
        captionLine.setStrikeOut(false);
        // Widths are needed before anything is drawn, since the clip has to be in place for the
        // first line. drawLine then finds these same entries in the cache.
        qreal widest = cache->lines(item.title, titleLine, inner.width()).widest;
        if (showTime)
            widest = std::max(widest, cache->lines(time, captionLine, inner.width()).widest);
        if (showLocation)
            widest = std::max(widest, cache->lines(*item.location, captionLine, inner.width()).widest);
        const int shownLines = 1 + (showTime ? 1 : 0) + (showLocation ? 1 : 0);
        if (textReachesEdge(rect, inner, widest, shownLines * line))
            p.setClipPath(path);
        drawLine(p, QRectF(inner.x(), inner.y(), inner.width(), line), item.title, titleFont,
                 colors.textPrimary, false, start, cache);
        if (showTime)
            drawLine(p, QRectF(inner.x(), inner.y() + line, inner.width(), line), time, caption,
                     colors.textSecondary, false, start, cache);
        if (showLocation)
            drawLine(p, QRectF(inner.x(), inner.y() + 2 * line, inner.width(), line), *item.location, caption,
                     colors.textSecondary, false, start, cache);
    }
    // Also lifts the clip, which would otherwise cut whatever is painted next.
    p.restore();
}

void paintCalendarDoneToggle(QPainter& p, const QWidget* context, const QRectF& box,
                             const CalendarItem& item) {
    const AppColors& colors = AppColors::of(context);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(box.center().x() - 10, box.center().y() - 10, 20, 20);
    const bool done = item.isCompleted();
    // Completion is tested first, so a done item gets the success colour whatever its date.
    const QColor ring =
        done ? colors.successForeground
             : (item.isOverdue(Clock::instance().now()) ? colors.errorForeground : colors.textSecondary);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(done ? QBrush(ring) : Qt::NoBrush);
    // The inset is half the 1.5 pen width, which keeps the outer edge of the ring within the
    // 20-pixel circle.
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    if (done)
        paintGlyph(&p, QRectF(circle.center().x() - 6, circle.center().y() - 6, 12, 12), icon_glyphs::check,
                   colors.surface);
    p.restore();
}

void paintCalendarAllDayEntry(QPainter& p, const QWidget* context, const QRectF& rect,
                              const CalendarItem& item, const QColor& color, bool selected,
                              CalendarTextCache* cache) {
    const AppColors& colors = AppColors::of(context);
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 12, 12);
    // Selection replaces the item's colour here, whereas paintCalendarBlock keeps the item's fill
    // and adds a ring.
    p.fillPath(path, selected ? withAlpha(colors.tint, 0.12) : withAlpha(color, 0.12));
    // Rects below are measured from the start edge of the entry.
    auto local = [&](qreal x, qreal width) {
        const QRectF r(rect.x() + x, rect.y(), width, rect.height());
        // Mirrors about the entry's own middle, since rect need not start at 0. For an entry at x
        // 100 that is 200 wide, local(0, 40) covers 100 to 140, or 260 to 300 in right to left.
        return rtl ? QRectF(2 * rect.x() + rect.width() - r.x() - r.width(), r.y(), r.width(), r.height())
                   : r;
    };
    qreal textStart = 40;
    if (item.isAction()) {
        paintCalendarDoneToggle(p, context, local(0, 40), item);
    } else {
        // The slot's centre lies 20 from the start edge, as does that of the toggle's 40-wide box,
        // so dots and toggles line up in a column.
        const QRectF slot = local(4, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(slot.center().x() - 5, slot.center().y() - 5, 10, 10));
    }
    const QFont titleFont = styled(context, calendarTextTheme(context).labelMedium);
    const qreal textWidth = rect.width() - textStart - 12;
    const bool overdue = item.isOverdue(Clock::instance().now());
    qreal overdueWidth = 0;
    QString overdueText;
    if (overdue) {
        overdueText = localizationsOrEnglish(context).dayItemsPanelOverdueLabel();
        // The label's width plus a gap of 8, capped at half the text width so that the title keeps
        // the other half. An entry 200 wide has 148 for text: a label of 50 takes 58, leaving 90
        // for the title, and the label starts at 40 + 90 + 8 = 138.
        overdueWidth =
            std::min(textWidth / 2, QFontMetricsF(styled(context, calendarTextTheme(context).labelSmall))
                                            .horizontalAdvance(overdueText) +
                                        8);
    }
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    drawLine(p, local(textStart, textWidth - overdueWidth), item.title, titleFont,
             item.isCompleted() ? colors.textTertiary : colors.textPrimary, item.isCompleted(), align, cache);
    if (overdue)
        drawLine(p, local(textStart + textWidth - overdueWidth + 8, overdueWidth - 8), overdueText,
                 styled(context, calendarTextTheme(context).labelSmall), colors.errorForeground, false, align,
                 cache);
    p.restore();
}

void paintCalendarChip(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                       const QColor& color, bool selected, CalendarTextCache* cache) {
    const AppColors& colors = AppColors::of(context);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 4, 4);
    p.fillPath(path, selected ? withAlpha(colors.tint, 0.12) : withAlpha(color, 0.18));
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    drawLine(p, rect.adjusted(4, 0, -4, 0), item.title, calendarCaptionFont(context),
             item.isOverdue(Clock::instance().now()) ? colors.errorForeground : colors.textPrimary,
             item.isCompleted(), (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, cache);
    p.restore();
}

void paintCalendarMore(QPainter& p, const QWidget* context, const QRectF& rect, qint64 count) {
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    drawLine(p, rect.adjusted(4, 0, -4, 0), localizationsOrEnglish(context).calendarMoreItems(count),
             calendarCaptionFont(context), AppColors::of(context).textSecondary, false,
             (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void paintCalendarNowLine(QPainter& p, const QWidget* context, const QRectF& rect, bool dot) {
    const QColor tint = AppColors::of(context).tint;
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    qreal lineStart = rect.left();
    qreal lineEnd = rect.right();
    if (dot) {
        // The dot sits at the start edge, on the right in right to left, and the line gives up 8
        // at that same end so the two meet without overlapping.
        const qreal x = rtl ? rect.right() - 8 : rect.left();
        p.drawEllipse(QRectF(x, rect.top(), 8, 8));
        (rtl ? lineEnd : lineStart) += rtl ? -8 : 8;
    }
    // With a dot, 3.25 is (8 - 1.5) / 2, which centres the line on it. Without one the line lies
    // at the very top of rect. The height of rect plays no part.
    p.fillRect(QRectF(lineStart, rect.top() + (dot ? 3.25 : 0), lineEnd - lineStart, 1.5), tint);
    p.restore();
}

// Depends on theme and text scale but not on an item, so rows share one height and shorter
// contents are centred in it. Line heights of 20 and 16 at scale 1 would give 2 * 20 + 16 + 16 =
// 72.
qreal calendarAgendaRowHeight(const QWidget* context) {
    const AppTextTheme& text = calendarTextTheme(context);
    const qreal scale = textScaleOf(context);
    // Two title lines and the meta line, with 8 above and below.
    return std::max<qreal>(
        56, std::ceil(2 * text.titleSmall.lineHeight() * scale + text.bodySmall.lineHeight() * scale + 16));
}

void paintCalendarAgendaRow(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                            const QHash<QString, QColor>& colorByKey, bool selected) {
    const AppColors& colors = AppColors::of(context);
    const AppTextTheme& text = calendarTextTheme(context);
    const AppLocalizations t = localizationsOrEnglish(context);
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    // Passing twice the row's x plus its width makes calendarMirrored turn about the row's middle
    // instead of a widget starting at 0.
    auto local = [&](qreal x, qreal y, qreal width, qreal height) {
        return calendarMirrored(QRectF(rect.x() + x, rect.y() + y, width, height),
                                2 * rect.x() + rect.width(), rtl);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (selected)
        p.fillRect(rect, withAlpha(colors.tint, 0.12));
    const QRectF lead = local(6, (rect.height() - 48) / 2, 48, 48);
    if (item.isAction()) {
        paintCalendarDoneToggle(p, context, lead, item);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(calendarItemColor(item, colorByKey, colors));
        p.drawEllipse(QRectF(lead.center().x() - 5, lead.center().y() - 5, 10, 10));
    }
    // Trailing icons.
    std::vector<char16_t> icons;
    if (item.conferenceLink && !item.conferenceLink->isEmpty())
        icons.push_back(icon_glyphs::linkVariant);
    if (item.attendeeCount > 0)
        icons.push_back(icon_glyphs::accountMultiple);
    if (item.recurring)
        icons.push_back(icon_glyphs::repeat);
    // Each icon takes 20, with 8 more separating the group from the text. In a row 400 wide, two
    // icons take 48: the text runs from 60 to 336 and the icons start at 344 and 364.
    const qreal iconsWidth = icons.empty() ? 0 : static_cast<qreal>(icons.size()) * 20 + 8;
    for (size_t i = 0; i < icons.size(); ++i)
        paintGlyph(&p,
                   local(rect.width() - 16 - iconsWidth + 8 + static_cast<qreal>(i) * 20,
                         (rect.height() - 16) / 2, 16, 16),
                   icons[i], colors.textTertiary);

    QStringList meta;
    if (item.isEvent() && !item.allDay)
        meta << calendarItemTimeLabel(context, item);
    const QString category = item.category.value_or(QString()).trimmed();
    // The comparison is with the literal stored name, not a translated one, so this category is
    // left out in every language.
    if (!category.isEmpty() && category != QLatin1String("Uncategorized"))
        meta << category;
    if (item.isEvent() && item.location && !item.location->isEmpty())
        meta << *item.location;
    const bool overdue = item.isOverdue(Clock::instance().now());
    const qreal scale = textScaleOf(context);
    const QFont titleFont = styled(context, text.titleSmall);
    const QFont metaFont = styled(context, text.bodySmall);
    const qreal textWidth = rect.width() - 60 - 16 - iconsWidth;
    const qreal titleLine = text.titleSmall.lineHeight() * scale;
    const qreal metaLine = text.bodySmall.lineHeight() * scale;
    // An overdue item has a details line even when there is no time, category or location to show.
    const bool hasMeta = overdue || !meta.isEmpty();
    // The title takes two lines only when it needs them.
    QFont tf = titleFont;
    // Set before measuring, so that the width test, the wrapping and the drawing all use the same
    // font.
    tf.setStrikeOut(item.isCompleted());
    const QFontMetricsF tm(tf);
    const int titleLines = tm.horizontalAdvance(item.title) > textWidth ? 2 : 1;
    const qreal block = titleLines * titleLine + (hasMeta ? metaLine : 0);
    // Centres title and details as one group. In a row 72 high with line heights 20 and 16, one
    // title line gives a group of 36 starting at 18; two give 56 starting at 8.
    const qreal top = (rect.height() - block) / 2;
    const Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter;
    p.setFont(tf);
    p.setPen(item.isCompleted() ? colors.textTertiary : colors.textPrimary);
    const QRectF titleRect = local(60, top, textWidth, titleLines * titleLine);
    const Qt::LayoutDirection layout = context->layoutDirection();
    const Qt::LayoutDirection own = textDirectionIn(item.title, layout);
    if (titleLines == 1) {
        drawTextIn(&p, titleRect, align | Qt::TextSingleLine, item.title, layout, own);
    } else {
        const QStringList lines = wrapLines(item.title, tf, textWidth, 2);
        const QRectF a(titleRect.x(), titleRect.y(), titleRect.width(), titleLine);
        const QRectF b(titleRect.x(), titleRect.y() + titleLine, titleRect.width(), titleLine);
        // value() gives an empty string for a missing index, so a title that wrapped to a single
        // line just leaves the second one blank.
        drawTextIn(&p, a, align | Qt::TextSingleLine, lines.value(0), layout, own);
        drawTextIn(&p, b, align | Qt::TextSingleLine, lines.value(1), layout, own);
    }
    if (hasMeta) {
        const QRectF metaRect = local(60, top + titleLines * titleLine, textWidth, metaLine);
        const QString joined = meta.join(QStringLiteral(" · "));
        const QFontMetricsF mm(metaFont);
        p.setFont(metaFont);
        // Pieces one after the other from the leading side, so that the
        // separator stands between them in either direction, whatever
        // direction the details read in.
        QRectF free = metaRect;
        const auto piece = [&](const QString& s, const QColor& ink, Qt::LayoutDirection direction) {
            // A piece gets no more than the room still free and is elided to it. Once the room is
            // used up, later pieces get a width of 0.
            const qreal w = std::min(free.width(), mm.horizontalAdvance(s));
            const QRectF box(rtl ? free.right() - w : free.left(), free.y(), w, metaLine);
            p.setPen(ink);
            drawTextIn(&p, box, align | Qt::TextSingleLine, mm.elidedText(s, Qt::ElideRight, box.width()),
                       layout, direction);
            // Moves only the edge the piece was placed at, so the next one starts where this
            // ended. With free from 60 to 336, a piece 50 wide leaves 110 to 336, or 60 to 286 in
            // right to left.
            if (rtl)
                free.setRight(box.left());
            else
                free.setLeft(box.right());
        };
        if (overdue) {
            piece(t.dayItemsPanelOverdueLabel(), colors.errorForeground, layout);
            if (!joined.isEmpty())
                piece(QStringLiteral(" · "), colors.textSecondary, layout);
        }
        // The joined details are one piece, elided together at their end, and read in their own
        // direction. The overdue mark and its separator follow the layout's.
        if (!joined.isEmpty())
            piece(joined, colors.textSecondary, textDirectionIn(joined, layout));
    }
    p.restore();
}

} // namespace velquin
