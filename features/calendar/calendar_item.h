#pragma once

// The two values the calendar shows: an item placed on a day (an event or a
// dated action, with the record it stands for) and one of the user's
// calendars. An item belongs to the calendar whose key equals its
// calendarKey; both keys come from normalizeCalendarName.

#include "core/models/action_response.h"
#include "core/utils/json.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace velquin {

struct CalendarItem {
    QString id;
    QString type;
    QString title;
    QDateTime startTime; // local
    std::optional<qint64> durationMinutes;
    std::optional<QString> category;
    std::optional<QString> actor;
    std::optional<QString> status;
    bool allDay = false;
    bool recurring = false;
    ActionResponse source;
    std::optional<QString> location;
    std::optional<QString> conferenceLink;
    std::optional<QString> eventStatus;
    qint64 attendeeCount = 0;

    // A hit of the month searches; throws JsonTypeError (or std::invalid_argument
    // for an unreadable time) when the hit cannot be read.
    static CalendarItem fromEventSearchResult(const Json& hit);
    static CalendarItem fromActionSearchResult(const Json& hit);
    // None when the record has no date to place it on.
    static std::optional<CalendarItem> fromActionResponse(const ActionResponse& record);

    std::optional<QDateTime> endDateTime() const;
    bool isEvent() const { return type == QLatin1String("event"); }
    bool isAction() const { return type == QLatin1String("action"); }
    bool isCompleted() const { return status == QLatin1String("completed"); }
    // By local calendar dates: an action due today is not overdue.
    bool isOverdue(const QDateTime& now) const;
    QString calendarKey() const;
    // The calendar's colour, else the given fallbacks (secondary for events).
    QColor resolveIndicatorColor(const QHash<QString, QColor>& colorByKey, const QColor& eventFallback,
                                 const QColor& otherFallback) const;

    bool operator==(const CalendarItem& other) const = default;
};

// Local midnight of the UTC calendar date of an instant: a due date is placed
// on the day it has in UTC. Where the clock skips midnight, the day's first moment.
QDateTime dueDateStart(const QDateTime& instant);

inline constexpr QRgb kCalendarGrey = 0xFF9E9E9E;

// "#RRGGBB" (opaque) or eight digits read as AARRGGBB; anything unreadable is grey.
QColor parseHexColor(const std::optional<QString>& text);
// The first grapheme upper-cased, the rest unchanged ("work" and "Work" give "Work").
QString normalizeCalendarName(const QString& name);

struct Calendar {
    QString name;
    QColor color{kCalendarGrey};
    bool visible = true;
    qint64 sortOrder = 0;
    bool isDefault = false;
    std::optional<QString> googleCalendarId;
    std::optional<QString> outlookCalendarId;

    static Calendar fromJson(const Json& json);
    Calendar copyWith(std::optional<QColor> newColor = std::nullopt,
                      std::optional<bool> newVisible = std::nullopt) const;
    // "#RRGGBB", upper case; alpha is dropped.
    static QString colorToHex(const QColor& color);
    QString key() const { return normalizeCalendarName(name); }

    bool operator==(const Calendar& other) const = default;
};

} // namespace velquin
