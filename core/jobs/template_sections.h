/*
 * Declares plain value types with public members and no checks of their own, so a section may be
 * filled in any order. An empty optional stands for a value that was not given and stays distinct
 * from an empty text or list. Each type pairs a static fromJson with toJson, and small sections
 * are members of larger ones. The defaulted comparisons go member by member through that nesting.
 */
#pragma once

// The sections of a job template. Five share the shape and the writer of a
// job definition record; the scheduling, chain and post-call sections are
// carried unchanged (read, kept, written back) without being interpreted.

#include "core/jobs/job_definition.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

using QuestionTemplate = JobQuestion;
using DataFieldTemplate = JobDataField;
using OutcomeTemplate = JobOutcome;
using ConstraintsTemplate = JobConstraints;
using WebhookConfigTemplate = WebhookConfig;

// What the call is to achieve and how. A default-constructed value has every member absent, which
// differs from a mission whose texts are present but empty.
struct MissionTemplate {
    std::optional<QString> objective;
    std::optional<QString> context;
    std::optional<QString> tone;
    std::optional<QString> persona;
    // Only an object is used; another value gives none, without error.
    std::optional<VariableMap> staticInfo;
    // Holds names alone, whereas staticInfo holds names with their values.
    std::optional<QStringList> dynamicInfoKeys;
    std::optional<std::vector<DataFieldTemplate>> dataToCollect;
    std::optional<std::vector<QuestionTemplate>> questions;

    static MissionTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const MissionTemplate&) const = default;
};

// requiredData lists plain names and is not checked here against the fields a mission collects.
struct SuccessCriteriaTemplate {
    std::optional<QString> primary;
    std::optional<QStringList> requiredData;
    std::optional<std::vector<OutcomeTemplate>> possibleOutcomes;

    static SuccessCriteriaTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const SuccessCriteriaTemplate&) const = default;
};

// One window of days and times. The members are independent, so a window may have a start without
// an end.
struct CallingWindow {
    std::optional<QStringList> days;
    std::optional<QString> startTime;
    std::optional<QString> endTime;

    static CallingWindow fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const CallingWindow&) const = default;
};

// Must be declared before SchedulingDefaults, because an optional member needs the complete type.
struct RetryPolicyDefaults {
    std::optional<qint64> maxRetries;
    std::optional<qint64> retryDelayMinutes;
    std::optional<QStringList> retryOn;

    static RetryPolicyDefaults fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const RetryPolicyDefaults&) const = default;
};

// An absent list of windows and an empty one are different values here and compare unequal.
struct SchedulingDefaults {
    std::optional<std::vector<CallingWindow>> callingWindows;
    std::optional<RetryPolicyDefaults> retryPolicy;

    static SchedulingDefaults fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const SchedulingDefaults&) const = default;
};

struct BatchSettingsTemplate {
    std::optional<qint64> maxConcurrent;
    std::optional<qint64> delayBetweenMs;
    // Not optional, so the struct cannot tell a flag that was left out from one set to false.
    bool aggregateResults = false;

    static BatchSettingsTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const BatchSettingsTemplate&) const = default;
};

// Nests the batch settings as an optional: a chain without them differs from one whose settings
// are all at their defaults.
struct ChainConfigTemplate {
    std::optional<QString> type;
    std::optional<qint64> maxAttemptsBeforeFailure;
    std::optional<BatchSettingsTemplate> batchSettings;

    static ChainConfigTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const ChainConfigTemplate&) const = default;
};

struct CalendarEventConfigTemplate {
    // A present configuration starts out disabled, so its presence alone does not mean that it is
    // switched on.
    bool enabled = false;
    std::optional<QString> titleTemplate;
    // A text, never a flag.
    std::optional<QString> useCollectedDatetime;

    static CalendarEventConfigTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const CalendarEventConfigTemplate&) const = default;
};

// Both lists are free texts; neither is matched against known channels or outcomes here.
struct NotificationConfigTemplate {
    std::optional<QStringList> channels;
    std::optional<QStringList> onOutcomes;

    static NotificationConfigTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const NotificationConfigTemplate&) const = default;
};

// Each action is present or absent as a whole, and an action with no values set still counts as
// present.
struct PostCallActionsTemplate {
    std::optional<CalendarEventConfigTemplate> createCalendarEvent;
    std::optional<NotificationConfigTemplate> sendNotification;
    std::optional<WebhookConfigTemplate> triggerWebhook;

    static PostCallActionsTemplate fromJson(const Json& json);
    OrderedJson toJson() const;
    bool operator==(const PostCallActionsTemplate&) const = default;
};

} // namespace velquin::jobs
