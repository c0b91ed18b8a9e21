#pragma once

// The calendar's shared drawing: hour labels and the gutter, an item's time
// text, the caption font, and the painted forms of a timeline block, an
// all-day entry, a chip, the done toggle and an agenda row.

#include "features/calendar/calendar_item.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QWidget;

namespace velquin {

struct AppColors;
struct AppTextTheme;

// The text styles of the theme above context, or the light theme's.
const AppTextTheme& calendarTextTheme(const QWidget* context);

QFont calendarCaptionFont(const QWidget* context);
QFont calendarCaptionFont(const AppTextTheme& text, qreal textScale);
QString calendarHourLabel(const QWidget* context, int hour);
// The widest label of hours 1 to 23 plus 12, at least the scaled minimum;
// kept per locale, text scale and font.
qreal calendarGutterWidth(const QWidget* context, qreal minimum);
QString calendarItemTimeLabel(const QWidget* context, const CalendarItem& item);
// What a screen reader says for a block: the title and its time.
QString calendarBlockAccessibleLabel(const QWidget* context, const CalendarItem& item);
// The full date, "Today, " before it for today, then the count of items.
QString calendarDayAccessibleLabel(const QWidget* context, const QDate& date, bool today, qint64 count);
// The item's calendar colour, else the event or action fallback.
QColor calendarItemColor(const CalendarItem& item, const QHash<QString, QColor>& colorByKey,
                         const AppColors& colors);
// A rectangle measured from the start edge, mirrored in right to left.
QRectF calendarMirrored(const QRectF& rect, qreal width, bool rightToLeft);

// The lines a text is shown on, worked out once per text, font, width and
// line count and kept across paints and layouts. Entries that no paint used
// since the previous sweep are dropped once there are many.
struct CalendarTextLines {
    QStringList lines;
    qreal widest = 0; // a single letter stays whole even when wider than the room
};

class CalendarTextCache {
public:
    // The text on at most maxLines lines of that width, broken after a
    // space where it can, the last line elided.
    const CalendarTextLines& lines(const QString& text, const QFont& font, qreal width, int maxLines = 1);
    // Once before each paint: takes the context's locale and clock, and
    // sweeps.
    void beginPaint(const QWidget* context);
    // An item's time text (calendarItemTimeLabel) in the locale and clock of
    // the paint, kept while the time zone stays the same.
    QString timeLabel(const CalendarItem& item);
    qsizetype size() const { return lines_.size() + times_.size(); }

private:
    struct LinesKey {
        QString text;
        QFont font;
        qreal width;
        int maxLines;
        bool operator==(const LinesKey&) const = default;
    };
    struct TimeKey {
        QString tag;
        bool use24Hour;
        qint64 wall;
        bool dst;
        qint64 minutes; // -1: none
        bool operator==(const TimeKey&) const = default;
    };
    template <typename V> struct Entry {
        V value;
        bool used = true;
    };
    friend size_t qHash(const LinesKey& k, size_t seed);
    friend size_t qHash(const TimeKey& k, size_t seed);
    QHash<LinesKey, Entry<CalendarTextLines>> lines_;
    QHash<TimeKey, Entry<QString>> times_;
    quint64 zone_ = 0;
    QString tag_;
    bool use24Hour_ = false;
};

// A block's texts come from cache when one is given.
void paintCalendarBlock(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                        const QColor& color, bool selected, bool compact, CalendarTextCache* cache = nullptr);
// The 20-pixel circle centred in box.
void paintCalendarDoneToggle(QPainter& p, const QWidget* context, const QRectF& box,
                             const CalendarItem& item);
void paintCalendarAllDayEntry(QPainter& p, const QWidget* context, const QRectF& rect,
                              const CalendarItem& item, const QColor& color, bool selected,
                              CalendarTextCache* cache = nullptr);
void paintCalendarChip(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                       const QColor& color, bool selected, CalendarTextCache* cache = nullptr);
void paintCalendarMore(QPainter& p, const QWidget* context, const QRectF& rect, qint64 count);
void paintCalendarNowLine(QPainter& p, const QWidget* context, const QRectF& rect, bool dot);
// An agenda row at least 56 high; its meta line and trailing icons as the row needs.
void paintCalendarAgendaRow(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                            const QHash<QString, QColor>& colorByKey, bool selected);
qreal calendarAgendaRowHeight(const QWidget* context);

} // namespace velquin
