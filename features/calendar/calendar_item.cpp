/*
 * Turns calendar data from the service into the items and calendars the app shows. Search hits are
 * first read into an ActionResponse, then passed through fromActionResponse, and fromHit finally
 * puts back the hit's own start and category. Records that arrive as an ActionResponse take the
 * middle step alone. Events keep their moment in local time, while due dates become the start of a
 * local day. Calendar names are brought to one spelling so that colours can be looked up by name.
 */
#include "features/calendar/calendar_item.h"

#include "core/utils/clock.h"
#include "core/utils/local_time.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace velquin {

namespace {

using wire::optBooleanAt;
using wire::optIntegerAt;
using wire::optListAt;
using wire::optTextAt;

// A present time must read; a missing one is the current moment.
QDateTime timeAt(const Json& hit, const char* key) {
    const auto text = optTextAt(hit, key);
    if (!text) {
        return Clock::instance().now();
    }
    auto parsed = wire::dateTimeAt(hit, key);
    if (!parsed) {
        throw JsonTypeError(std::string("\"") + key + "\" is not an ISO-8601 date-time");
    }
    return *parsed;
}

// Rounds down to whole seconds, also before 1970, where integer division would round towards zero:
// -1500 ms gives -(2499 / 1000) = -2, and -1000 ms gives -1.
qint64 epochSeconds(const QDateTime& t) {
    const qint64 ms = local_time::epochMs(t);
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

ActionResponse baseSource(const Json& hit, const QString& type, const QString& id) {
    ActionResponse source;
    source.type = type;
    source.id = id;
    source.title = optTextAt(hit, "title").value_or(QString());
    source.category = optTextAt(hit, "category").value_or(QString());
    source.actor = optTextAt(hit, "actor");
    source.createdAt = timeAt(hit, "created_at");
    source.callSid = optTextAt(hit, "call_sid").value_or(QString());
    return source;
}

// The item of a read hit: the record's own fields, the hit's start (not cut
// to seconds) and its category as sent (the record holds "" for none).
CalendarItem fromHit(const Json& hit, ActionResponse source, const QDateTime& start) {
    // The dereference relies on the callers having set eventTime or dueDate, since
    // fromActionResponse returns nothing without one of them.
    CalendarItem item = *CalendarItem::fromActionResponse(source);
    // Needed for more than fractions of a second. For an action, source.dueDate holds local
    // midnight, and fromActionResponse takes the UTC date of it: midnight on 20 January in Berlin
    // is 23:00 UTC on the 19th, a day too early.
    item.startTime = start;
    item.category = optTextAt(hit, "category");
    return item;
}

} // namespace

// A due date means a calendar day, so the date is read in UTC and then placed at the start of that
// day locally. 2026-01-20T00:00Z stays 20 January west of Greenwich too, where plain conversion
// would give the 19th.
QDateTime dueDateStart(const QDateTime& instant) {
    return local_time::startOfLocalDay(instant.toUTC().date());
}

CalendarItem CalendarItem::fromEventSearchResult(const Json& hit) {
    wire::requireObject(hit, "event hit");
    const QString id = wire::requiredTextAt(hit, "event_id");
    ActionResponse source = baseSource(hit, QStringLiteral("event"), id);
    const QDateTime start = local_time::toLocal(timeAt(hit, "start_time"));
    source.eventTime = epochSeconds(start);
    source.durationMinutes = optIntegerAt(hit, "duration_minutes");
    // The end exists only with a length: 30 minutes put it 1800 seconds after the start.
    if (source.durationMinutes) {
        source.endTime = *source.eventTime + 60 * *source.durationMinutes;
    }
    source.allDay = optBooleanAt(hit, "all_day").value_or(false);
    source.isRecurring = optBooleanAt(hit, "recurring").value_or(false);
    source.location = optTextAt(hit, "location");
    source.conferenceLink = optTextAt(hit, "conference_link");
    source.eventStatus = optTextAt(hit, "event_status");
    if (const auto list = optListAt(hit, "attendees")) {
        for (const Json& entry : *list) {
            wire::requireObject(entry, "attendee");
            source.attendees.push_back(EventAttendee::fromJson(entry));
        }
    }
    if (const Json* organizer = wire::find(hit, "organizer"); organizer && !organizer->is_null()) {
        wire::requireObject(*organizer, "organizer");
        source.organizer = EventOrganizer::fromJson(*organizer);
    }
    source.description = optTextAt(hit, "description");
    source.syncToExternal = optBooleanAt(hit, "sync_to_external");
    source.recurrenceType = optTextAt(hit, "recurrence_type");
    source.recurrenceMasterId = optTextAt(hit, "recurrence_master_id");
    source.recurrence = optTextAt(hit, "recurrence");
    source.recurrenceDisplay = optTextAt(hit, "recurrence_display");

    return fromHit(hit, std::move(source), start);
}

CalendarItem CalendarItem::fromActionSearchResult(const Json& hit) {
    wire::requireObject(hit, "action hit");
    const QString id = wire::requiredTextAt(hit, "action_item_id");
    ActionResponse source = baseSource(hit, QStringLiteral("action"), id);
    source.status = optTextAt(hit, "status");
    // timeAt fills a missing date with the current moment, so presence has to be checked
    // separately. A real due date becomes the start of its day; without one the item starts now,
    // with the time of day kept.
    const bool hasDue = optTextAt(hit, "due_date").has_value();
    const QDateTime due = timeAt(hit, "due_date");
    const QDateTime start = hasDue ? dueDateStart(due) : local_time::toLocal(due);
    source.dueDate = epochSeconds(start);

    return fromHit(hit, std::move(source), start);
}

std::optional<CalendarItem> CalendarItem::fromActionResponse(const ActionResponse& record) {
    CalendarItem item;
    // An event's start comes first. Other records, and an event without a start, fall back to the
    // due date and count as all-day; with neither there is no place in the calendar, hence no
    // item.
    if (record.isEvent() && record.eventTime) {
        item.startTime = local_time::localFromEpochSecs(*record.eventTime);
        item.allDay = record.allDay;
    } else if (record.dueDate) {
        item.startTime = dueDateStart(QDateTime::fromSecsSinceEpoch(*record.dueDate, Qt::UTC));
        item.allDay = true;
    } else {
        return std::nullopt;
    }
    item.id = record.id;
    item.type = record.type;
    item.title = record.title;
    item.durationMinutes = record.durationMinutes;
    item.category = record.category;
    item.actor = record.actor;
    item.status = record.status;
    item.recurring = record.isRecurring;
    item.location = record.location;
    item.conferenceLink = record.conferenceLink;
    item.eventStatus = record.eventStatus;
    item.attendeeCount = static_cast<qint64>(record.attendees.size());
    item.source = record;
    return item;
}

std::optional<QDateTime> CalendarItem::endDateTime() const {
    if (!durationMinutes) {
        return std::nullopt;
    }
    return local_time::addSecs(startTime, *durationMinutes * 60);
}

bool CalendarItem::isOverdue(const QDateTime& now) const {
    // Compares local dates, not moments: an action due today is not overdue until the next day
    // begins. Events and completed actions do not count.
    return isAction() && !isCompleted() && startTime.toLocalTime().date() < now.toLocalTime().date();
}

QString CalendarItem::calendarKey() const {
    if (category && !category->isEmpty()) {
        return normalizeCalendarName(*category);
    }
    return QStringLiteral("Uncategorized");
}

QColor CalendarItem::resolveIndicatorColor(const QHash<QString, QColor>& colorByKey,
                                           const QColor& eventFallback, const QColor& otherFallback) const {
    // The map must be keyed by normalized names, since calendarKey() turns "work" into "Work"; a
    // key left in lower case would not be found.
    const auto it = colorByKey.constFind(calendarKey());
    if (it != colorByKey.constEnd()) {
        return *it;
    }
    return isEvent() ? eventFallback : otherFallback;
}

QColor parseHexColor(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return QColor::fromRgba(kCalendarGrey);
    }
    QString hex = *text;
    if (const qsizetype hash = hex.indexOf(QLatin1Char('#')); hash >= 0) {
        hex.remove(hash, 1);
    }
    hex = hex.trimmed();
    // Six digits carry no alpha, so full opacity is put in front: "#3366CC" becomes FF3366CC.
    // Eight digits are read as alpha, red, green, blue. Text that is no hexadecimal number gives
    // the grey.
    if (hex.size() == 6) {
        hex.prepend(QStringLiteral("FF"));
    }
    bool ok = false;
    const qulonglong value = hex.toULongLong(&ok, 16);
    if (!ok || hex.isEmpty()) {
        return QColor::fromRgba(kCalendarGrey);
    }
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

QString normalizeCalendarName(const QString& name) {
    if (name.isEmpty()) {
        return name;
    }
    // Raises the first visible character only and keeps the rest as written: "homeOffice" becomes
    // "HomeOffice". Going by grapheme keeps a letter together with its combining accent or a
    // surrogate pair in one piece.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0) {
        end = name.size();
    }
    return name.left(end).toUpper() + name.mid(end);
}

Calendar Calendar::fromJson(const Json& json) {
    wire::requireObject(json, "calendar");
    Calendar calendar;
    calendar.name = optTextAt(json, "name").value_or(QString());
    calendar.color = parseHexColor(optTextAt(json, "color"));
    calendar.visible = optBooleanAt(json, "visible").value_or(true);
    calendar.sortOrder = optIntegerAt(json, "sort_order").value_or(0);
    calendar.isDefault = optBooleanAt(json, "is_default").value_or(false);
    calendar.googleCalendarId = optTextAt(json, "google_calendar_id");
    calendar.outlookCalendarId = optTextAt(json, "outlook_calendar_id");
    return calendar;
}

// An argument left empty keeps the present value, so colour and visibility can be changed one at a
// time.
Calendar Calendar::copyWith(std::optional<QColor> newColor, std::optional<bool> newVisible) const {
    Calendar copy = *this;
    if (newColor) {
        copy.color = *newColor;
    }
    if (newVisible) {
        copy.visible = *newVisible;
    }
    return copy;
}

QString Calendar::colorToHex(const QColor& color) {
    // Two digits per channel, padded with zero: 0.2 gives 51 and so "33", and 5 gives "05". Alpha
    // is not written, so a translucent colour comes back opaque from parseHexColor.
    auto channel = [](float value) {
        return QStringLiteral("%1").arg(static_cast<int>(std::lround(value * 255.0f)) & 0xFF, 2, 16,
                                        QLatin1Char('0'));
    };
    return (QLatin1Char('#') + channel(color.redF()) + channel(color.greenF()) + channel(color.blueF()))
        .toUpper();
}

} // namespace velquin
