#include "core/models/action_response.h"

namespace velquin {

using namespace wire;

EventOrganizer EventOrganizer::fromJson(const Json& json) {
    requireObject(json, "organizer");
    return {optTextAt(json, "name"), optTextAt(json, "email")};
}

EventAttendee EventAttendee::fromJson(const Json& json) {
    requireObject(json, "attendee");
    optTextAt(json, "response_status");
    return {optTextAt(json, "name"), optTextAt(json, "email")};
}

Json EventAttendee::toJson() const {
    Json json = Json::object();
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
    a.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!a.createdAt.isValid()) {
        throw JsonTypeError("\"created_at\" is not a date-time");
    }
    a.callSid = optTextAt(json, "call_sid").value_or(QString());
    a.actor = optTextAt(json, "actor");
    if (!a.actor) {
        a.actor = optTextAt(json, "Actor");
    }
    a.description = optTextAt(json, "description");
    a.location = optTextAt(json, "location");
    a.endTime = optIntegerAt(json, "end_time");
    a.allDay = optBooleanAt(json, "all_day").value_or(false);
    a.conferenceLink = optTextAt(json, "conference_link");
    a.eventStatus = optTextAt(json, "event_status");
    if (const auto it = json.find("organizer"); it != json.end() && !it->is_null()) {
        a.organizer = EventOrganizer::fromJson(*it);
    }
    if (const auto it = json.find("attendees"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) {
            throw JsonTypeError("\"attendees\" is not a JSON list");
        }
        for (const Json& item : *it) {
            a.attendees.push_back(EventAttendee::fromJson(item));
        }
    }
    a.syncToExternal = optBooleanAt(json, "sync_to_external");
    a.targetPhone = optTextAt(json, "target_phone");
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

} // namespace velquin
