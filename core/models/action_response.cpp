/*
 * Turns the service's JSON into activity items and search hits, and answers date questions about
 * the items. Reading is strict: a wrong type or a bad date throws JsonTypeError, so a caller gets
 * a whole record or none. Event times are instants shown in local time, while due dates are
 * wall-clock fields stored as if they were UTC. The day rules all go through dueDateDateTime, so
 * they share that reading.
 */
#include "core/models/action_response.h"

#include "core/utils/iso_date_time.h"
#include "core/utils/local_time.h"

namespace velquin {

using namespace wire;

namespace {

// An ISO-8601 text with or without zone (without one: local time).
std::optional<QDateTime> isoDateTime(const QString& text) {
    const auto parsed = parseIsoDateTime(text);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->instant.toDateTime();
}

// A missing key already throws in requiredTextAt; the check here is for text that is present but
// does not parse.
QDateTime requiredDateTimeAt(const Json& json, const char* key) {
    const auto time = isoDateTime(requiredTextAt(json, key));
    if (!time) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a date-time");
    }
    return *time;
}

// A missing or null key gives none, but text that does not parse throws, so a bad date is not
// mistaken for an absent one.
std::optional<QDateTime> optDateTimeAt(const Json& json, const char* key) {
    const auto text = optTextAt(json, key);
    if (!text) {
        return std::nullopt;
    }
    const auto time = isoDateTime(*text);
    if (!time) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a date-time");
    }
    return time;
}

} // namespace

QDateTime startOfLocalDay(const QDateTime& time) {
    // startOfDay gives the first moment that exists on the day, which matters in zones where a
    // clock change skips midnight.
    return time.toLocalTime().date().startOfDay(Qt::LocalTime);
}

qint64 dueDateSecondsOf(const QDateTime& localDue) {
    const QDateTime local = localDue.toLocalTime();
    // The fields are relabelled as UTC, not converted: 08:00 in New York is stored as 08:00 UTC.
    // Converting would move the due time by the zone's offset.
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

EventOrganizer EventOrganizer::fromJson(const Json& json) {
    requireObject(json, "organizer");
    return {optTextAt(json, "name"), optTextAt(json, "email")};
}

EventAttendee EventAttendee::fromJson(const Json& json) {
    requireObject(json, "attendee");
    // Called for its type check; the value is dropped.
    optTextAt(json, "response_status");
    return {optTextAt(json, "name"), optTextAt(json, "email")};
}

Json EventAttendee::toJson() const {
    Json json = Json::object();
    // An empty name is left out, while an empty email is still written.
    if (name && !name->isEmpty()) {
        json["name"] = sstr(*name);
    }
    if (email) {
        json["email"] = sstr(*email);
    }
    return json;
}

ActionResponse ActionResponse::fromJson(const Json& json) {
    requireObject(json, "activity item");
    ActionResponse a;
    a.type = requiredTextAt(json, "type");
    a.id = requiredTextAt(json, "id");
    a.title = requiredTextAt(json, "title");
    a.category = requiredTextAt(json, "category");
    a.status = optTextAt(json, "status");
    a.eventTime = optIntegerAt(json, "event_time");
    a.durationMinutes = optIntegerAt(json, "duration_minutes");
    a.dueDate = optIntegerAt(json, "due_date");
    const QString created = requiredTextAt(json, "created_at");
    // The zone in the text stays with the value, so a text ending in Z gives a UTC time and not a
    // local one.
    a.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!a.createdAt.isValid()) {
        throw JsonTypeError("\"created_at\" is not a date-time");
    }
    a.callSid = optTextAt(json, "call_sid").value_or(QString());
    a.actor = optTextAt(json, "actor");
    // The capitalised key is read only when "actor" is missing or null, so a wrong type under
    // "Actor" goes unnoticed when "actor" is set.
    if (!a.actor) {
        a.actor = optTextAt(json, "Actor");
    }
    a.description = optTextAt(json, "description");
    a.location = optTextAt(json, "location");
    a.endTime = optIntegerAt(json, "end_time");
    a.allDay = optBooleanAt(json, "all_day").value_or(false);
    a.conferenceLink = optTextAt(json, "conference_link");
    a.eventStatus = optTextAt(json, "event_status");
    // Null counts as absent. Without that test, fromJson would get the null and refuse the whole
    // item.
    if (const auto it = json.find("organizer"); it != json.end() && !it->is_null()) {
        a.organizer = EventOrganizer::fromJson(*it);
    }
    if (const auto it = json.find("attendees"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) {
            throw JsonTypeError("\"attendees\" is not a JSON list");
        }
        for (const Json& item : *it) {
            // One bad attendee throws and fails the whole item; none is skipped.
            a.attendees.push_back(EventAttendee::fromJson(item));
        }
    }
    a.syncToExternal = optBooleanAt(json, "sync_to_external");
    a.targetPhone = optTextAt(json, "target_phone");
    // A missing count becomes 0, so it cannot be told from a real zero afterwards.
    a.totalTargets = optIntegerAt(json, "total_targets").value_or(0);
    a.completedTargets = optIntegerAt(json, "completed_targets").value_or(0);
    a.isRecurring = optBooleanAt(json, "is_recurring").value_or(false);
    a.recurrenceType = optTextAt(json, "recurrence_type");
    a.recurrenceMasterId = optTextAt(json, "recurrence_master_id");
    a.recurrence = optTextAt(json, "recurrence");
    a.recurrenceDisplay = optTextAt(json, "recurrence_display");
    a.recurrenceEnd = optIntegerAt(json, "recurrence_end");
    return a;
}

// None means keep, so this cannot clear a status; an empty text does replace it.
ActionResponse ActionResponse::copyWith(std::optional<QString> newCategory,
                                        std::optional<QString> newStatus) const {
    ActionResponse copy = *this;
    if (newCategory) {
        copy.category = std::move(*newCategory);
    }
    if (newStatus) {
        copy.status = std::move(newStatus);
    }
    return copy;
}

bool ActionResponse::isRecurringInstance() const {
    // An exception is an instance too, so isRecurringException is the narrower test. An absent
    // type equals neither text.
    return recurrenceType == QStringLiteral("materialized") || recurrenceType == QStringLiteral("exception");
}

std::optional<QDateTime> ActionResponse::eventDateTime() const {
    if (!eventTime) {
        return std::nullopt;
    }
    return local_time::localFromEpochSecs(*eventTime);
}

std::optional<QDateTime> ActionResponse::dueDateDateTime() const {
    if (!dueDate) {
        return std::nullopt;
    }
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(*dueDate, Qt::UTC);
    // Building the time from hour and minute drops the seconds: 1700000000 is 22:13:20 UTC and
    // gives 22:13 local on the same date, in every zone.
    const QTime time(utc.time().hour(), utc.time().minute());
    return QDateTime(utc.date(), time, Qt::LocalTime);
}

bool ActionResponse::isDueToday(const QDateTime& now) const {
    const auto due = dueDateDateTime();
    return due && due->date() == local_time::localDate(now);
}

bool ActionResponse::isDueThisWeek(const QDateTime& now) const {
    const auto due = dueDateDateTime();
    if (!due) {
        return false;
    }
    const QDateTime today = startOfLocalDay(now);
    const QDateTime dueDay = due->date().startOfDay(Qt::LocalTime);
    // Both bounds are strict. With 24-hour days, yesterday's midnight equals the lower bound and
    // the midnight seven days ahead equals the upper one, so both are out and days 0 to 6 are in.
    // Comparing midnights leaves the time of day out of it.
    return dueDay > today.addSecs(-86400) && dueDay < today.addSecs(604800);
}

bool ActionResponse::isOverdue(const QDateTime& now) const {
    const auto due = dueDateDateTime();
    if (!due || isCompleted()) {
        return false;
    }
    // Dates are compared, not times: an item due at 00:01 today is not overdue at 23:30 and
    // becomes so when the date changes.
    return due->date() < local_time::localDate(now);
}

bool ActionResponse::isSeriesActive(const QDateTime& now) const {
    if (!isRecurring) {
        return false;
    }
    // An end of 0 stands for no end here, not for 1970.
    if (!recurrenceEnd || *recurrenceEnd == 0) {
        return true;
    }
    return *recurrenceEnd >= now.toSecsSinceEpoch();
}

ActionEventSearchResult ActionEventSearchResult::fromUnifiedJson(const Json& json) {
    requireObject(json, "search hit");
    ActionEventSearchResult hit;
    hit.id = requiredTextAt(json, "id");
    hit.type = requiredTextAt(json, "type");
    hit.title = requiredTextAt(json, "title");
    hit.status = optTextAt(json, "status");
    hit.category = optTextAt(json, "category");
    hit.actor = optTextAt(json, "actor");
    hit.startTime = optDateTimeAt(json, "start_time");
    // Both dates are parsed by isoDateTime, so the creation time may come in any form that
    // start_time may.
    hit.createdAt = requiredDateTimeAt(json, "created_at");
    // Checked, not kept: a hit with one of these of another type is refused whole.
    for (const char* key :
         {"description", "priority", "location", "outcome", "target_phone", "target_name"}) {
        optTextAt(json, key);
    }
    optBooleanAt(json, "recurring");
    // find gives a null pointer for a missing key. Missing and null both pass; only a value of
    // another type is refused.
    if (const Json* score = find(json, "score"); score && !score->is_null() && !score->is_number()) {
        throw JsonTypeError("\"score\" is not a number");
    }
    // These two are also just checked, but as dates: text that does not parse fails the hit.
    optDateTimeAt(json, "due_date");
    optDateTimeAt(json, "end_time");
    return hit;
}

} // namespace velquin
