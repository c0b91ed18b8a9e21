#pragma once

// The four bodies by which the client changes jobs. Built with the
// calling-window confirmation off; withIgnoreCallingWindow gives the
// confirmed copy that is sent after the user agreed.

#include "core/jobs/job_definition.h"
#include "core/models/mcp_server_selection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

struct JobMissionRequest {
    QString objective;
    std::optional<QString> context;
    QString tone;
    std::optional<QString> persona;
    std::optional<std::vector<JobQuestion>> questions;
    std::optional<std::vector<JobDataField>> dataToCollect;
    // Template variable keys whose values each recipient supplies.
    std::optional<QStringList> dynamicInfoKeys;
    std::optional<VariableMap> userInfoToShare;

    OrderedJson toJson() const;
    bool operator==(const JobMissionRequest&) const = default;
};

struct JobSuccessCriteriaRequest {
    std::optional<QString> primary;
    std::optional<QStringList> requiredData;
    std::vector<JobOutcome> possibleOutcomes;

    OrderedJson toJson() const;
    bool operator==(const JobSuccessCriteriaRequest&) const = default;
};

struct CreateJobTarget {
    QString phone;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<VariableMap> targetVariables;

    OrderedJson toJson() const;
    bool operator==(const CreateJobTarget&) const = default;
};

struct CreateJobRequest {
    // A lower-case UUIDv7, also the "Idempotency-Key" of the request.
    QString requestId;
    QString jobType = QStringLiteral("single");
    std::optional<QString> templateId;
    std::vector<CreateJobTarget> targets;
    JobMissionRequest mission;
    std::optional<JobSuccessCriteriaRequest> successCriteria;
    std::optional<JobConstraints> constraints;
    std::optional<VariableMap> jobVariables;
    std::optional<QDateTime> startAt;
    std::optional<QString> callerId;
    QString aiModel;
    QString aiVoice;
    std::vector<MCPServerSelection> mcpServerSelections;
    bool ignoreCallingWindow = false;

    OrderedJson toJson() const;
    CreateJobRequest withIgnoreCallingWindow() const;
    bool operator==(const CreateJobRequest&) const = default;
};

struct UpdateJobTarget {
    QString targetId;
    std::optional<QString> name;
    bool operator==(const UpdateJobTarget&) const = default;
};

struct UpdateJobRequest {
    JobMissionRequest mission;
    std::optional<JobSuccessCriteriaRequest> successCriteria;
    std::optional<JobConstraints> constraints;
    std::optional<QDateTime> startAt;
    // The job had a start time and the edit removes it.
    bool startTimeRemoved = false;
    bool ignoreCallingWindow = false;
    std::optional<std::vector<UpdateJobTarget>> targets;

    OrderedJson toJson() const;
    UpdateJobRequest withIgnoreCallingWindow() const;
    bool operator==(const UpdateJobRequest&) const = default;
};

struct RescheduleTargetRequest {
    QDateTime scheduledAt;
    bool ignoreCallingWindow = false;

    OrderedJson toJson() const;
    RescheduleTargetRequest withIgnoreCallingWindow() const;
    bool operator==(const RescheduleTargetRequest&) const = default;
};

// A test call of a job definition to the user, before the job exists.
struct JobTestCallRequest {
    JobMissionRequest mission;
    std::optional<JobSuccessCriteriaRequest> successCriteria;
    std::optional<JobConstraints> constraints;
    std::optional<VariableMap> jobVariables;
    std::optional<QString> callerId;
    QString aiModel;
    QString aiVoice;
    std::vector<MCPServerSelection> mcpServerSelections;

    OrderedJson toJson() const;
    bool operator==(const JobTestCallRequest&) const = default;
};

} // namespace velquin::jobs
