/*
 * Turns the request records into the JSON bodies sent to the service. Keys go into an ordered
 * object in a fixed sequence, and optional parts pass through helpers that leave a key out when
 * there is nothing to send. Nested records write themselves through their own toJson, and the
 * parts that several bodies share are written by the two local helpers. The
 * withIgnoreCallingWindow methods change a copy and leave the original as it was.
 */
#include "core/jobs/job_requests.h"

namespace velquin::jobs {

namespace {

void putSelections(OrderedJson& out, const std::vector<MCPServerSelection>& selections) {
    if (selections.empty()) {
        return;
    }
    OrderedJson list = OrderedJson::array();
    for (const MCPServerSelection& s : selections) {
        list.push_back(s.toOrderedJson());
    }
    out["mcp_server_selections"] = std::move(list);
}

// A record that is set but has no content is still written, as {}; only a missing one leaves its
// key out.
void putCriteriaAndConstraints(OrderedJson& out, const std::optional<JobSuccessCriteriaRequest>& criteria,
                               const std::optional<JobConstraints>& constraints) {
    putRecordIfSet(out, "success_criteria", criteria);
    putRecordIfSet(out, "constraints", constraints);
}

} // namespace

// Objective and tone are written even when empty. An optional text that is set but empty goes out
// as "", while an empty list or map is dropped just like a missing one.
OrderedJson JobMissionRequest::toJson() const {
    OrderedJson out{{"objective", sstr(objective)}};
    putIfSet(out, "context", context);
    out["tone"] = sstr(tone);
    putIfSet(out, "persona", persona);
    putRecordsIfNonEmpty(out, "questions", questions);
    putRecordsIfNonEmpty(out, "data_to_collect", dataToCollect);
    putIfNonEmpty(out, "dynamic_info_keys", dynamicInfoKeys);
    putIfNonEmpty(out, "user_info_to_share", userInfoToShare);
    return out;
}

OrderedJson JobSuccessCriteriaRequest::toJson() const {
    // Starts as an explicit object: a default-constructed value is null, and would stay null if no
    // field below were written.
    OrderedJson out = OrderedJson::object();
    putIfSet(out, "primary", primary);
    putIfNonEmpty(out, "required_data", requiredData);
    putRecordsIfNonEmpty(out, "possible_outcomes", std::optional(possibleOutcomes));
    return out;
}

OrderedJson CreateJobTarget::toJson() const {
    OrderedJson out{{"phone", sstr(phone)}};
    putIfSet(out, "name", name);
    putIfSet(out, "type", type);
    if (targetVariables) {
        out["target_variables"] = textMap(*targetVariables);
    }
    return out;
}

OrderedJson CreateJobRequest::toJson() const {
    OrderedJson out{{"request_id", sstr(requestId)}, {"job_type", sstr(jobType)}};
    putIfSet(out, "template_id", templateId);
    // The explicit array makes an empty target list go out as [] and not as null.
    OrderedJson list = OrderedJson::array();
    for (const CreateJobTarget& t : targets) {
        list.push_back(t.toJson());
    }
    out["targets"] = std::move(list);
    out["mission"] = mission.toJson();
    putCriteriaAndConstraints(out, successCriteria, constraints);
    // Unlike the test-call body, an empty map is sent as {}.
    if (jobVariables) {
        out["job_variables"] = textMap(*jobVariables);
    }
    putIfSet(out, "caller_id", callerId);
    putIfNonEmpty(out, "ai_model", std::optional(aiModel));
    putIfNonEmpty(out, "ai_voice", std::optional(aiVoice));
    putSelections(out, mcpServerSelections);
    // Either setting alone is enough to send the object, so a confirmation without a start time
    // gives {"ignore_calling_window":true}.
    if (startAt || ignoreCallingWindow) {
        OrderedJson scheduling = OrderedJson::object();
        if (startAt) {
            scheduling["start_at"] = unixSeconds(*startAt);
        }
        putIfTrue(scheduling, "ignore_calling_window", ignoreCallingWindow);
        out["scheduling"] = std::move(scheduling);
    }
    return out;
}

// The copy keeps requestId, so the confirmed body carries the same id as the first one.
CreateJobRequest CreateJobRequest::withIgnoreCallingWindow() const {
    CreateJobRequest copy = *this;
    copy.ignoreCallingWindow = true;
    return copy;
}

// The scheduling key has three cases: a start time sends it, a removed one sends an object without
// start_at, and an untouched one sends no key, even if the confirmation is on. A set startAt wins
// over startTimeRemoved.
OrderedJson UpdateJobRequest::toJson() const {
    OrderedJson out{{"mission", mission.toJson()}};
    putCriteriaAndConstraints(out, successCriteria, constraints);
    if (startAt) {
        OrderedJson scheduling{{"start_at", unixSeconds(*startAt)}};
        putIfTrue(scheduling, "ignore_calling_window", ignoreCallingWindow);
        out["scheduling"] = std::move(scheduling);
    } else if (startTimeRemoved) {
        OrderedJson scheduling = OrderedJson::object();
        putIfTrue(scheduling, "ignore_calling_window", ignoreCallingWindow);
        out["scheduling"] = std::move(scheduling);
    }
    if (targets) {
        OrderedJson list = OrderedJson::array();
        for (const UpdateJobTarget& t : *targets) {
            // A missing name is written as null, not left out. Both branches are OrderedJson
            // because the conditional needs one common type.
            list.push_back(OrderedJson{{"target_id", sstr(t.targetId)},
                                       {"name", t.name ? OrderedJson(sstr(*t.name)) : OrderedJson()}});
        }
        out["targets"] = std::move(list);
    }
    return out;
}

UpdateJobRequest UpdateJobRequest::withIgnoreCallingWindow() const {
    UpdateJobRequest copy = *this;
    copy.ignoreCallingWindow = true;
    return copy;
}

OrderedJson RescheduleTargetRequest::toJson() const {
    OrderedJson out{{"scheduled_at", unixSeconds(scheduledAt)}};
    putIfTrue(out, "ignore_calling_window", ignoreCallingWindow);
    return out;
}

RescheduleTargetRequest RescheduleTargetRequest::withIgnoreCallingWindow() const {
    RescheduleTargetRequest copy = *this;
    copy.ignoreCallingWindow = true;
    return copy;
}

// Carries no request id, targets or scheduling. An empty variable map is dropped here, whereas
// CreateJobRequest sends it.
OrderedJson JobTestCallRequest::toJson() const {
    OrderedJson out{{"mission", mission.toJson()}};
    putCriteriaAndConstraints(out, successCriteria, constraints);
    putIfNonEmpty(out, "job_variables", jobVariables);
    putIfSet(out, "caller_id", callerId);
    putIfNonEmpty(out, "ai_model", std::optional(aiModel));
    putIfNonEmpty(out, "ai_voice", std::optional(aiVoice));
    putSelections(out, mcpServerSelections);
    return out;
}

} // namespace velquin::jobs
