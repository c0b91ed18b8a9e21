/*
 * Maps the sections of a job template to and from JSON by means of tables. Each section has one
 * constant array whose entries tie a member to a JSON key and to a kind that says how the value is
 * read and written. fromJson hands the table and a JsonReader to readFields, and toJson hands the
 * same table to writeFields, so both directions share one list of keys. Sections nest through
 * kind::Record and kind::Records, which name another section type. StaticInfo is the one kind
 * defined here, for a map that is accepted under two keys.
 */
#include "core/jobs/template_sections.h"

namespace velquin::jobs {

using F = JsonReader::Fallback;
using wire::field;
using wire::readFields;
using wire::writeFields;

namespace {

// The first key's value decides alone when it is present: a non-object there
// gives no map and the second key is not consulted.
struct StaticInfo : kind::Reading {
    // Leaves v untouched unless an object is found. With "static_info" set to 5 and "StaticInfo"
    // set to an object, info points at the 5, the object test fails and the second key is never
    // looked up.
    static void read(const JsonReader& r, const wire::Keys& k, std::optional<VariableMap>& v) {
        const Json* info = r.find(k.first, nullptr);
        if (!info) {
            info = r.find(k.second, nullptr);
        }
        if (info && info->is_object()) {
            VariableMap map;
            for (auto it = info->begin(); it != info->end(); ++it) {
                // Values need not be strings in the JSON: variableText converts each one to what
                // the map holds.
                map.insert(qstr(it.key()), variableText(it.value()));
            }
            // An empty object still sets v, to an empty map, which compares unequal to an absent
            // one.
            v = std::move(map);
        }
    }
    // Writes under the one key it is given, so a map read from either of two names goes out under
    // a single name.
    static void write(OrderedJson& out, const char* key, const std::optional<VariableMap>& v) {
        putIfNonEmpty(out, key, v);
    }
};

// The array type is deduced from the entries, so they must all have the same type whatever member
// they bind. A new member needs an entry here as well: without it the value is neither read nor
// written, yet it still takes part in the defaulted comparison.
constexpr std::array kMissionTemplate{
    field<&MissionTemplate::objective, kind::Text>("objective"),
    field<&MissionTemplate::context, kind::Text>("context"),
    field<&MissionTemplate::tone, kind::Text>("tone"),
    field<&MissionTemplate::persona, kind::Text>("persona"),
    field<&MissionTemplate::staticInfo, StaticInfo>("static_info").orElse("StaticInfo"),
    field<&MissionTemplate::dynamicInfoKeys, kind::Texts>("dynamic_info_keys"),
    field<&MissionTemplate::dataToCollect, kind::Records<DataFieldTemplate>>("data_to_collect"),
    field<&MissionTemplate::questions, kind::Records<QuestionTemplate>>("questions"),
};

} // namespace

MissionTemplate MissionTemplate::fromJson(const Json& json) {
    // The second argument of the reader is the section's label, not a JSON key.
    return readFields(kMissionTemplate, JsonReader(json, "mission template"));
}

OrderedJson MissionTemplate::toJson() const {
    return writeFields(kMissionTemplate, *this);
}

// This table and those after it stand outside the unnamed namespace, but a constexpr variable at
// namespace scope has internal linkage anyway, so the names stay local to this source.
constexpr std::array kSuccessCriteriaTemplate{
    field<&SuccessCriteriaTemplate::primary, kind::Text>("primary"),
    field<&SuccessCriteriaTemplate::requiredData, kind::Texts>("required_data"),
    field<&SuccessCriteriaTemplate::possibleOutcomes, kind::Records<OutcomeTemplate>>("possible_outcomes"),
};

SuccessCriteriaTemplate SuccessCriteriaTemplate::fromJson(const Json& json) {
    return readFields(kSuccessCriteriaTemplate, JsonReader(json, "success criteria template"));
}

OrderedJson SuccessCriteriaTemplate::toJson() const {
    return writeFields(kSuccessCriteriaTemplate, *this);
}

// The times are carried as plain text: no parsing takes place, and no check that the start lies
// before the end.
constexpr std::array kCallingWindow{
    field<&CallingWindow::days, kind::Texts>("days"),
    field<&CallingWindow::startTime, kind::Text>("start_time"),
    field<&CallingWindow::endTime, kind::Text>("end_time"),
};

CallingWindow CallingWindow::fromJson(const Json& json) {
    return readFields(kCallingWindow, JsonReader(json, "calling window"));
}

OrderedJson CallingWindow::toJson() const {
    return writeFields(kCallingWindow, *this);
}

// Numbers are carried as they come, without a range check here; a negative count is not singled
// out by this table.
constexpr std::array kRetryPolicyDefaults{
    field<&RetryPolicyDefaults::maxRetries, kind::Integer>("max_retries"),
    field<&RetryPolicyDefaults::retryDelayMinutes, kind::Integer>("retry_delay_minutes"),
    field<&RetryPolicyDefaults::retryOn, kind::Texts>("retry_on"),
};

RetryPolicyDefaults RetryPolicyDefaults::fromJson(const Json& json) {
    return readFields(kRetryPolicyDefaults, JsonReader(json, "retry policy defaults"));
}

OrderedJson RetryPolicyDefaults::toJson() const {
    return writeFields(kRetryPolicyDefaults, *this);
}

// Holds a list of windows but a single retry policy, hence Records for the one and Record for the
// other. The kind has to match the member's type, a vector or a lone optional.
constexpr std::array kSchedulingDefaults{
    field<&SchedulingDefaults::callingWindows, kind::Records<CallingWindow>>("calling_windows"),
    field<&SchedulingDefaults::retryPolicy, kind::Record<RetryPolicyDefaults>>("retry_policy"),
};

SchedulingDefaults SchedulingDefaults::fromJson(const Json& json) {
    return readFields(kSchedulingDefaults, JsonReader(json, "scheduling defaults"));
}

OrderedJson SchedulingDefaults::toJson() const {
    return writeFields(kSchedulingDefaults, *this);
}

// Flag goes with a plain bool member, while Integer goes with an optional one.
constexpr std::array kBatchSettingsTemplate{
    field<&BatchSettingsTemplate::maxConcurrent, kind::Integer>("max_concurrent"),
    field<&BatchSettingsTemplate::delayBetweenMs, kind::Integer>("delay_between_ms"),
    field<&BatchSettingsTemplate::aggregateResults, kind::Flag>("aggregate_results"),
};

BatchSettingsTemplate BatchSettingsTemplate::fromJson(const Json& json) {
    return readFields(kBatchSettingsTemplate, JsonReader(json, "batch settings"));
}

OrderedJson BatchSettingsTemplate::toJson() const {
    return writeFields(kBatchSettingsTemplate, *this);
}

// The type is an open text: no list of allowed values is consulted, so an unfamiliar one is kept
// instead of refused.
constexpr std::array kChainConfigTemplate{
    field<&ChainConfigTemplate::type, kind::Text>("type"),
    field<&ChainConfigTemplate::maxAttemptsBeforeFailure, kind::Integer>("max_attempts_before_failure"),
    field<&ChainConfigTemplate::batchSettings, kind::Record<BatchSettingsTemplate>>("batch_settings"),
};

ChainConfigTemplate ChainConfigTemplate::fromJson(const Json& json) {
    return readFields(kChainConfigTemplate, JsonReader(json, "chain config"));
}

OrderedJson ChainConfigTemplate::toJson() const {
    return writeFields(kChainConfigTemplate, *this);
}

constexpr std::array kCalendarEventConfigTemplate{
    field<&CalendarEventConfigTemplate::enabled, kind::Flag>("enabled"),
    field<&CalendarEventConfigTemplate::titleTemplate, kind::Text>("title_template"),
    field<&CalendarEventConfigTemplate::useCollectedDatetime, kind::Text>("use_collected_datetime"),
};

CalendarEventConfigTemplate CalendarEventConfigTemplate::fromJson(const Json& json) {
    // Passes F::snakeOnly in place of the reader's default fallback, as the notification and
    // post-call sections do. Dropping the argument would put this section back on the default that
    // the scheduling and chain sections use.
    return readFields(kCalendarEventConfigTemplate, JsonReader(json, "calendar event config", F::snakeOnly));
}

OrderedJson CalendarEventConfigTemplate::toJson() const {
    return writeFields(kCalendarEventConfigTemplate, *this);
}

constexpr std::array kNotificationConfigTemplate{
    field<&NotificationConfigTemplate::channels, kind::Texts>("channels"),
    field<&NotificationConfigTemplate::onOutcomes, kind::Texts>("on_outcomes"),
};

NotificationConfigTemplate NotificationConfigTemplate::fromJson(const Json& json) {
    return readFields(kNotificationConfigTemplate, JsonReader(json, "notification config", F::snakeOnly));
}

OrderedJson NotificationConfigTemplate::toJson() const {
    return writeFields(kNotificationConfigTemplate, *this);
}

// The three actions are independent optional records, so any combination of them can be present.
// The calendar and notification types have their tables above, while the webhook type is the one
// shared with job definitions.
constexpr std::array kPostCallActionsTemplate{
    field<&PostCallActionsTemplate::createCalendarEvent, kind::Record<CalendarEventConfigTemplate>>(
        "create_calendar_event"),
    field<&PostCallActionsTemplate::sendNotification, kind::Record<NotificationConfigTemplate>>(
        "send_notification"),
    field<&PostCallActionsTemplate::triggerWebhook, kind::Record<WebhookConfigTemplate>>("trigger_webhook"),
};

PostCallActionsTemplate PostCallActionsTemplate::fromJson(const Json& json) {
    return readFields(kPostCallActionsTemplate, JsonReader(json, "post-call actions", F::snakeOnly));
}

// Uses the table that fromJson reads with, so a key renamed there changes both directions at once.
OrderedJson PostCallActionsTemplate::toJson() const {
    return writeFields(kPostCallActionsTemplate, *this);
}

} // namespace velquin::jobs
