/*
 * Converts the job records between JSON and structs, mostly through one constexpr table per
 * record. Each table entry ties a struct member to its JSON key and a kind; fromJson hands the
 * table to readFields with a JsonReader, and toJson hands the same table to writeFields, so one
 * entry serves both directions. Success criteria, retry policy, execution config and scheduling
 * are read by hand instead, because they check keys that they do not store. Those four and the
 * mission have no writer here.
 */
#include "core/jobs/job_definition.h"

namespace velquin::jobs {

using F = JsonReader::Fallback;
using wire::field;
using wire::readFields;
using wire::writeFields;

// The kind has to suit the member: TextAlways goes with a plain QString and Text with an optional
// one. std::array deduces a single element type, so the field calls of a table must all return the
// same type, whatever their kinds.
constexpr std::array kJobQuestion{
    field<&JobQuestion::question, kind::TextAlways>("question"),
    field<&JobQuestion::purpose, kind::Text>("purpose"),
    field<&JobQuestion::followUp, kind::Text>("follow_up"),
    field<&JobQuestion::storeAs, kind::Text>("store_as"),
};

JobQuestion JobQuestion::fromJson(const Json& json) {
    // "question" is the reader's name for the record, not a key looked up in the JSON.
    return readFields(kJobQuestion, JsonReader(json, "question"));
}

OrderedJson JobQuestion::toJson() const {
    return writeFields(kJobQuestion, *this);
}

// Both members are plain QStrings, so neither can record that its key was missing.
constexpr std::array kExtractionExample{
    field<&ExtractionExample::input, kind::TextAlways>("input"),
    field<&ExtractionExample::output, kind::TextAlways>("output"),
};

ExtractionExample ExtractionExample::fromJson(const Json& json) {
    return readFields(kExtractionExample, JsonReader(json, "extraction example"));
}

OrderedJson ExtractionExample::toJson() const {
    return writeFields(kExtractionExample, *this);
}

// The examples entry names a record type, which ties this table to the ExtractionExample one
// above: a key added there also belongs to the JSON of the hints.
constexpr std::array kExtractionHints{
    field<&ExtractionHints::patterns, kind::Texts>("patterns"),
    field<&ExtractionHints::synonyms, kind::Texts>("synonyms"),
    field<&ExtractionHints::examples, kind::Records<ExtractionExample>>("examples"),
    field<&ExtractionHints::normalizeTo, kind::Text>("normalize_to"),
};

ExtractionHints ExtractionHints::fromJson(const Json& json) {
    return readFields(kExtractionHints, JsonReader(json, "extraction hints"));
}

OrderedJson ExtractionHints::toJson() const {
    return writeFields(kExtractionHints, *this);
}

// required and askDirectly are plain bools, so after reading, a missing flag and an explicit false
// look the same. extraction_hints nests one record, where examples in the hints nests a list.
constexpr std::array kJobDataField{
    field<&JobDataField::key, kind::TextAlways>("key"),
    field<&JobDataField::description, kind::Text>("description"),
    field<&JobDataField::type, kind::Text>("type"),
    field<&JobDataField::enumValues, kind::Texts>("enum_values"),
    field<&JobDataField::required, kind::Flag>("required"),
    field<&JobDataField::askDirectly, kind::Flag>("ask_directly"),
    field<&JobDataField::extractionHints, kind::Record<ExtractionHints>>("extraction_hints"),
};

JobDataField JobDataField::fromJson(const Json& json) {
    return readFields(kJobDataField, JsonReader(json, "data field"));
}

OrderedJson JobDataField::toJson() const {
    return writeFields(kJobDataField, *this);
}

// is_success is stored as its own flag and is not derived from the outcome text, so the two can be
// set independently.
constexpr std::array kJobOutcome{
    field<&JobOutcome::outcome, kind::TextAlways>("outcome"),
    field<&JobOutcome::description, kind::Text>("description"),
    field<&JobOutcome::isSuccess, kind::Flag>("is_success"),
    field<&JobOutcome::nextAction, kind::Text>("next_action"),
};

JobOutcome JobOutcome::fromJson(const Json& json) {
    return readFields(kJobOutcome, JsonReader(json, "outcome"));
}

OrderedJson JobOutcome::toJson() const {
    return writeFields(kJobOutcome, *this);
}

// An absent verify_speaking_to stays apart from an empty text, but security_questions has no such
// third state.
constexpr std::array kVerificationConfig{
    field<&VerificationConfig::verifySpeakingTo, kind::Text>("verify_speaking_to"),
    field<&VerificationConfig::securityQuestions, kind::Flag>("security_questions"),
};

VerificationConfig VerificationConfig::fromJson(const Json& json) {
    return readFields(kVerificationConfig, JsonReader(json, "verification"));
}

OrderedJson VerificationConfig::toJson() const {
    return writeFields(kVerificationConfig, *this);
}

// PositiveInteger makes the writer depend on the value as well as its presence: 300 is written,
// while 0 and -5 leave the key out.
constexpr std::array kJobConstraints{
    field<&JobConstraints::doNotShare, kind::Texts>("do_not_share"),
    field<&JobConstraints::doNotDiscuss, kind::Texts>("do_not_discuss"),
    field<&JobConstraints::maxDurationSeconds, kind::PositiveInteger>("max_duration_seconds"),
    field<&JobConstraints::verificationRequired, kind::Record<VerificationConfig>>("verification_required"),
};

JobConstraints JobConstraints::fromJson(const Json& json) {
    return readFields(kJobConstraints, JsonReader(json, "constraints"));
}

OrderedJson JobConstraints::toJson() const {
    return writeFields(kJobConstraints, *this);
}

// Used for reading only, so the order of these entries shapes no output in this code. Data fields
// and questions are lists of records with tables of their own.
constexpr std::array kJobMission{
    field<&JobMission::objective, kind::Text>("objective"),
    field<&JobMission::context, kind::Text>("context"),
    field<&JobMission::tone, kind::Text>("tone"),
    field<&JobMission::persona, kind::Text>("persona"),
    field<&JobMission::userInfoToShare, kind::Variables>("user_info_to_share"),
    field<&JobMission::dataToCollect, kind::Records<JobDataField>>("data_to_collect"),
    field<&JobMission::questions, kind::Records<JobQuestion>>("questions"),
};

JobMission JobMission::fromJson(const Json& json) {
    return readFields(kJobMission, JsonReader(json, "mission"));
}

// The two reads with unused results are there for their type checks: {"primary": 5} throws
// although the value would not be kept. Removing them would let such input through. Missing keys
// pass.
JobSuccessCriteria JobSuccessCriteria::fromJson(const Json& json) {
    const JsonReader r(json, "success criteria");
    r.text("primary");
    r.texts("required_data");
    // Fills possibleOutcomes by position, as the struct's only member; a missing list stays
    // nullopt and is not turned into an empty one.
    return {r.records("possible_outcomes", JobOutcome::fromJson)};
}

// A normal return means only that the present keys had the right types: "max_retries" may be 3 or
// missing, but the text "3" throws.
JobRetryPolicy JobRetryPolicy::fromJson(const Json& json) {
    const JsonReader r(json, "retry policy");
    r.integer("max_retries");
    r.integer("retry_delay_minutes");
    r.texts("retry_on");
    return {};
}

// Works as the retry policy reader does: the returned object is empty, and the possible exception
// is the only effect that a caller can see.
JobExecutionConfig JobExecutionConfig::fromJson(const Json& json) {
    const JsonReader r(json, "execution config");
    r.integer("max_concurrent");
    r.integer("delay_between_ms");
    r.texts("stop_on_outcomes");
    r.texts("continue_on_outcomes");
    return {};
}

JobScheduling JobScheduling::fromJson(const Json& json) {
    const JsonReader r(json, "scheduling");
    // Braces evaluate from left to right, so start_at is checked before the flag, and the values
    // must follow the member order of JobScheduling. A missing flag becomes false, while a missing
    // start stays nullopt.
    JobScheduling s{r.time("start_at"), r.flag("ignore_calling_window").value_or(false)};
    // The service's older name for the end time is "EndBy".
    r.time("end_at", "EndBy");
    r.text("timezone");
    // Runs the nested checks and drops the result, so a bad "max_retries" inside the policy makes
    // the whole schedule fail to read.
    r.record("retry_policy", JobRetryPolicy::fromJson);
    return s;
}

constexpr std::array kWebhookConfig{
    field<&WebhookConfig::url, kind::Text>("url"),
    field<&WebhookConfig::includeTranscript, kind::Flag>("include_transcript"),
};

WebhookConfig WebhookConfig::fromJson(const Json& json) {
    // F::snakeOnly turns off the second lookup under the pascalCase key, so {"Url": "x"} leaves
    // url empty where the default fallback would find it.
    return readFields(kWebhookConfig, JsonReader(json, "webhook", F::snakeOnly));
}

OrderedJson WebhookConfig::toJson() const {
    return writeFields(kWebhookConfig, *this);
}

// Holds the webhook as a nested record, so its keys sit in an object under "trigger_webhook" and
// not beside the report keys.
constexpr std::array kOnAllCompleteActions{
    field<&OnAllCompleteActions::sendSummaryReport, kind::Flag>("send_summary_report"),
    field<&OnAllCompleteActions::reportFormat, kind::Text>("report_format"),
    field<&OnAllCompleteActions::reportEmail, kind::Text>("report_email"),
    field<&OnAllCompleteActions::triggerWebhook, kind::Record<WebhookConfig>>("trigger_webhook"),
};

OnAllCompleteActions OnAllCompleteActions::fromJson(const Json& json) {
    // Takes the keys only as spelled in the table, as the webhook reader does.
    return readFields(kOnAllCompleteActions, JsonReader(json, "on all complete", F::snakeOnly));
}

OrderedJson OnAllCompleteActions::toJson() const {
    return writeFields(kOnAllCompleteActions, *this);
}

// notification_filter is an optional list, so a missing filter and an empty one remain different
// values.
constexpr std::array kOnEachTargetCompleteActions{
    field<&OnEachTargetCompleteActions::notifyImmediately, kind::Flag>("notify_immediately"),
    field<&OnEachTargetCompleteActions::notificationFilter, kind::Texts>("notification_filter"),
};

OnEachTargetCompleteActions OnEachTargetCompleteActions::fromJson(const Json& json) {
    return readFields(kOnEachTargetCompleteActions,
                      JsonReader(json, "on each target complete", F::snakeOnly));
}

OrderedJson OnEachTargetCompleteActions::toJson() const {
    return writeFields(kOnEachTargetCompleteActions, *this);
}

constexpr std::array kJobPostJobActions{
    field<&JobPostJobActions::onAllComplete, kind::RecordUnderKey<OnAllCompleteActions>>("on_all_complete"),
    field<&JobPostJobActions::onEachTargetComplete, kind::RecordUnderKey<OnEachTargetCompleteActions>>(
        "on_each_target_complete"),
    field<&JobPostJobActions::createCalendarEvents, kind::Flag>("create_calendar_events"),
};

// Passes no Fallback, unlike the fromJson of the two completion records, so the outer keys and the
// inner ones follow different lookup rules.
JobPostJobActions JobPostJobActions::fromJson(const Json& json) {
    return readFields(kJobPostJobActions, JsonReader(json, "post-job actions"));
}

OrderedJson JobPostJobActions::toJson() const {
    return writeFields(kJobPostJobActions, *this);
}

} // namespace velquin::jobs
