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

class QPainter;
class QWidget;

namespace velquin {

struct AppColors;
struct AppTextTheme;

// The text styles of the theme above context, or the light theme's.
const AppTextTheme& calendarTextTheme(const QWidget* context);

QFont calendarCaptionFont(const QWidget* context);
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

void paintCalendarBlock(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                        const QColor& color, bool selected, bool compact);
// The 20-pixel circle centred in box.
void paintCalendarDoneToggle(QPainter& p, const QWidget* context, const QRectF& box,
                             const CalendarItem& item);
void paintCalendarAllDayEntry(QPainter& p, const QWidget* context, const QRectF& rect,
                              const CalendarItem& item, const QColor& color, bool selected);
void paintCalendarChip(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                       const QColor& color, bool selected);
void paintCalendarMore(QPainter& p, const QWidget* context, const QRectF& rect, qint64 count);
void paintCalendarNowLine(QPainter& p, const QWidget* context, const QRectF& rect, bool dot);
// An agenda row at least 56 high; its meta line and trailing icons as the row needs.
void paintCalendarAgendaRow(QPainter& p, const QWidget* context, const QRectF& rect, const CalendarItem& item,
                            const QHash<QString, QColor>& colorByKey, bool selected);
qreal calendarAgendaRowHeight(const QWidget* context);

} // namespace velquin
