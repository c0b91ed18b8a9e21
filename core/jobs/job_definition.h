/*
 * Plain value types that hold a job's settings between JSON and the client. An optional member
 * keeps "not given" apart from an empty value, while a plain bool merges "not given" with false.
 * Larger records contain smaller ones by value, so a nested type must be defined before the struct
 * that holds it. Equality, where declared, is member by member and reaches into nested records.
 */
#pragma once

// What a job asks of the agent and how it runs: mission, questions, data
// fields, outcomes, constraints, schedule and follow-up actions. Readers throw
// JsonTypeError (FormatException for a bad time text); writers keep the
// documented key order and write equal output for equal values.

#include "core/jobs/job_json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

struct JobQuestion {
    QString question;
    // nullopt and an optional holding an empty text are unequal, so clearing a text and removing
    // it are different changes.
    std::optional<QString> purpose;
    std::optional<QString> followUp;
    std::optional<QString> storeAs;

    static JobQuestion fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const JobQuestion&) const = default;
};

// The order of the pair matters for equality: swapping input and output gives a different example.
struct ExtractionExample {
    QString input;
    QString output;

    static ExtractionExample fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const ExtractionExample&) const = default;
};

struct ExtractionHints {
    std::optional<QStringList> patterns;
    std::optional<QStringList> synonyms;
    // The vector compares in order, so the same examples in another sequence make the hints
    // unequal.
    std::optional<std::vector<ExtractionExample>> examples;
    std::optional<QString> normalizeTo;

    static ExtractionHints fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const ExtractionHints&) const = default;
};

struct JobDataField {
    QString key;
    std::optional<QString> description;
    std::optional<QString> type;
    std::optional<QStringList> enumValues;
    // Defaults to false, so a field built in code without setting it equals one with an explicit
    // false.
    bool required = false;
    bool askDirectly = false;
    // nullopt differs from an ExtractionHints whose members are all unset, although neither
    // carries a hint.
    std::optional<ExtractionHints> extractionHints;

    static JobDataField fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const JobDataField&) const = default;
};

struct JobOutcome {
    QString outcome;
    std::optional<QString> description;
    // The initializer matters: without it, a default-initialized outcome would hold an
    // indeterminate bool.
    bool isSuccess = false;
    std::optional<QString> nextAction;

    static JobOutcome fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const JobOutcome&) const = default;
};

struct VerificationConfig {
    std::optional<QString> verifySpeakingTo;
    bool securityQuestions = false;

    static VerificationConfig fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const VerificationConfig&) const = default;
};

struct JobConstraints {
    std::optional<QStringList> doNotShare;
    std::optional<QStringList> doNotDiscuss;
    // The type admits 0 and negative numbers, but toJson leaves them out. A value of 0 is
    // therefore lost when written and read back, and the copy no longer equals the original.
    std::optional<qint64> maxDurationSeconds;
    std::optional<VerificationConfig> verificationRequired;

    static JobConstraints fromJson(const Json& json);
    // "max_duration_seconds" only when above 0.
    OrderedJson toJson() const;
    bool operator==(const JobConstraints&) const = default;
};

// Requests carry the mission as JobMissionRequest; this is the read form.
struct JobMission {
    std::optional<QString> objective;
    std::optional<QString> context;
    std::optional<QString> tone;
    std::optional<QString> persona;
    std::optional<VariableMap> userInfoToShare;
    // An empty vector means that the list was given without entries; nullopt means that no list
    // was given.
    std::optional<std::vector<JobDataField>> dataToCollect;
    std::optional<std::vector<JobQuestion>> questions;

    static JobMission fromJson(const Json& json);
    bool operator==(const JobMission&) const = default;
};

// Stores only the outcomes; "primary" and "required_data" are type-checked.
struct JobSuccessCriteria {
    // fromJson fills this struct by position, so a member added before this one would take its
    // value.
    std::optional<std::vector<JobOutcome>> possibleOutcomes;

    static JobSuccessCriteria fromJson(const Json& json);
    bool operator==(const JobSuccessCriteria&) const = default;
};

// Type-checked and not kept: nothing in the client reads these settings.
struct JobRetryPolicy {
    static JobRetryPolicy fromJson(const Json& json);
};
// Has no data members, so two configs read from different JSON cannot be told apart afterwards.
struct JobExecutionConfig {
    static JobExecutionConfig fromJson(const Json& json);
};

struct JobScheduling {
    // QDateTime compares moments, not their notation: 12:00 UTC equals 14:00 at offset +02:00.
    // fromJson relies on this member coming before the flag.
    std::optional<QDateTime> startAt;
    bool ignoreCallingWindow = false;

    static JobScheduling fromJson(const Json& json);
    bool operator==(const JobScheduling&) const = default;
};

struct WebhookConfig {
    std::optional<QString> url;
    // Can be true while url is unset; the struct itself does not tie the two together.
    bool includeTranscript = false;

    static WebhookConfig fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const WebhookConfig&) const = default;
};

struct OnAllCompleteActions {
    bool sendSummaryReport = false;
    std::optional<QString> reportFormat;
    std::optional<QString> reportEmail;
    // A present but empty webhook is kept as a value of its own, so test its url as well as the
    // optional.
    std::optional<WebhookConfig> triggerWebhook;

    static OnAllCompleteActions fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const OnAllCompleteActions&) const = default;
};

struct OnEachTargetCompleteActions {
    bool notifyImmediately = false;
    // The filter is independent of notifyImmediately and keeps its entries even when that flag is
    // false.
    std::optional<QStringList> notificationFilter;

    static OnEachTargetCompleteActions fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const OnEachTargetCompleteActions&) const = default;
};

// The two completion records are optional separately, so either can be set without the other. A
// record with only default values still differs from nullopt when compared.
struct JobPostJobActions {
    std::optional<OnAllCompleteActions> onAllComplete;
    std::optional<OnEachTargetCompleteActions> onEachTargetComplete;
    bool createCalendarEvents = false;

    static JobPostJobActions fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const JobPostJobActions&) const = default;
};

} // namespace velquin::jobs
