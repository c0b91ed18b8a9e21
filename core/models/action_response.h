#pragma once

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

struct EventOrganizer {
    std::optional<QString> name;
    std::optional<QString> email;

    static EventOrganizer fromJson(const Json& json);
    bool operator==(const EventOrganizer& other) const = default;
};

struct EventAttendee {
    std::optional<QString> name;
    std::optional<QString> email;

    // "response_status" must be a text when present; it is not kept.
    static EventAttendee fromJson(const Json& json);
    // "name" only when not empty, "email" only when present.
    Json toJson() const;
    bool operator==(const EventAttendee& other) const = default;
};

// One item of the activity feed: an action, an event or a job. A required key
// that is missing, or a value of another type, fails the whole record with
// JsonTypeError.
struct ActionResponse {
    QString type;
    QString id;
    QString title;
    QString category;
    std::optional<QString> status;
    std::optional<qint64> eventTime;
    std::optional<qint64> durationMinutes;
    std::optional<qint64> dueDate;
    QDateTime createdAt;
    QString callSid;
    std::optional<QString> actor;
    std::optional<QString> description;
    std::optional<QString> location;
    std::optional<qint64> endTime;
    bool allDay = false;
    std::optional<QString> conferenceLink;
    std::optional<QString> eventStatus;
    std::optional<EventOrganizer> organizer;
    std::vector<EventAttendee> attendees;
    std::optional<bool> syncToExternal;
    std::optional<QString> targetPhone;
    qint64 totalTargets = 0;
    qint64 completedTargets = 0;
    bool isRecurring = false;
    std::optional<QString> recurrenceType;
    std::optional<QString> recurrenceMasterId;
    std::optional<QString> recurrence;
    std::optional<QString> recurrenceDisplay;
    std::optional<qint64> recurrenceEnd;

    static ActionResponse fromJson(const Json& json);

    // A copy with only the category and the status replaced; none keeps the value.
    ActionResponse copyWith(std::optional<QString> newCategory = std::nullopt,
                            std::optional<QString> newStatus = std::nullopt) const;

    bool isAction() const { return type == QLatin1String("action"); }
    bool isEvent() const { return type == QLatin1String("event"); }
    bool isCompleted() const { return status == QStringLiteral("completed"); }
    bool isRecurringInstance() const;
    bool isRecurringException() const { return recurrenceType == QStringLiteral("exception"); }

    // The event's instant in local time.
    std::optional<QDateTime> eventDateTime() const;
    // The due date is a wall-clock time: its UTC fields (to the minute) read
    // as local ones, so it never moves with the time zone.
    std::optional<QDateTime> dueDateDateTime() const;

    // Day rules compare local midnights; only the week bounds are fixed
    // second counts from today's midnight (today and the six days after it).
    bool isDueToday(const QDateTime& now = Clock::instance().now()) const;
    bool isDueThisWeek(const QDateTime& now = Clock::instance().now()) const;
    // Due on a day before today and not completed.
    bool isOverdue(const QDateTime& now = Clock::instance().now()) const;
    // A recurring item whose series has no end (null or 0) or ends at or after now.
    bool isSeriesActive(const QDateTime& now = Clock::instance().now()) const;

    bool operator==(const ActionResponse& other) const = default;
};

// The "due_date" seconds of a local wall-clock due time: the UTC instant with
// the same fields, the inverse of dueDateDateTime.
qint64 dueDateSecondsOf(const QDateTime& localDue);

// The local midnight that starts the day of the time (in local time).
QDateTime startOfLocalDay(const QDateTime& time);

// One hit of the unified search over actions and events. A key of another
// type than stated, or a date text that does not parse, fails the hit with
// JsonTypeError.
struct ActionEventSearchResult {
    QString id;
    QString type;
    QString title;
    std::optional<QString> status;
    std::optional<QString> category;
    std::optional<QString> actor;
    std::optional<QDateTime> startTime;
    QDateTime createdAt;

    static ActionEventSearchResult fromUnifiedJson(const Json& json);
    bool isAction() const { return type == QLatin1String("action"); }
    bool operator==(const ActionEventSearchResult& other) const = default;
};

// The item-type choice of the actions search; every search uses all.
enum class SearchItemType { all };

} // namespace velquin
