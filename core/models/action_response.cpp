#include "core/models/action_response.h"

#include "core/models/auth_token_response.h"

namespace velquin {

using namespace json_read;

EventOrganizer EventOrganizer::fromJson(const Json& json) {
    requireObject(json, "organizer");
    return {optString(json, "name"), optString(json, "email")};
}

EventAttendee EventAttendee::fromJson(const Json& json) {
    requireObject(json, "attendee");
    optString(json, "response_status");
    return {optString(json, "name"), optString(json, "email")};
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
    a.type = requiredString(json, "type");
    a.id = requiredString(json, "id");
    a.title = requiredString(json, "title");
    a.category = requiredString(json, "category");
    a.status = optString(json, "status");
    a.eventTime = optInt(json, "event_time");
    a.durationMinutes = optInt(json, "duration_minutes");
    a.dueDate = optInt(json, "due_date");
    const QString created = requiredString(json, "created_at");
    a.createdAt = QDateTime::fromString(created, Qt::ISODateWithMs);
    if (!a.createdAt.isValid()) {
        throw JsonTypeError("\"created_at\" is not a date-time");
    }
    a.callSid = optString(json, "call_sid").value_or(QString());
    a.actor = optString(json, "actor");
    if (!a.actor) {
        a.actor = optString(json, "Actor");
    }
    a.description = optString(json, "description");
    a.location = optString(json, "location");
    a.endTime = optInt(json, "end_time");
    a.allDay = optBool(json, "all_day").value_or(false);
    a.conferenceLink = optString(json, "conference_link");
    a.eventStatus = optString(json, "event_status");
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
    a.syncToExternal = optBool(json, "sync_to_external");
    a.targetPhone = optString(json, "target_phone");
    a.totalTargets = optInt(json, "total_targets").value_or(0);
    a.completedTargets = optInt(json, "completed_targets").value_or(0);
    a.isRecurring = optBool(json, "is_recurring").value_or(false);
    a.recurrenceType = optString(json, "recurrence_type");
    a.recurrenceMasterId = optString(json, "recurrence_master_id");
    a.recurrence = optString(json, "recurrence");
    a.recurrenceDisplay = optString(json, "recurrence_display");
    a.recurrenceEnd = optInt(json, "recurrence_end");
    return a;
}

} // namespace velquin
