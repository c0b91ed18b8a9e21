#pragma once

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

    bool isAction() const { return type == QLatin1String("action"); }
    bool isEvent() const { return type == QLatin1String("event"); }
    bool isCompleted() const { return status == QStringLiteral("completed"); }
    bool operator==(const ActionResponse& other) const = default;
};

} // namespace velquin
