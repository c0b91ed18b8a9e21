/*
 * Records nest from JobResponse to its targets, and from each target to its attempts and its
 * result, which holds the transcript and the question responses. Each type has a fromJson for its
 * own level, and a whole job can also be built from raw text. Optional fields keep "not sent"
 * apart from an empty value, while plain fields carry a default. Status stays the service's own
 * text and is compared with fixed words, so an unknown word matches no single-status predicate and
 * counts as not terminal.
 */
#pragma once

// A job as the service returns it for one job: its recipients, their call
// attempts and results, and the status predicates the job screens decide by.
// Read-only values; a reload replaces the whole record.

#include "core/jobs/job_definition.h"
#include "core/jobs/job_results.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace velquin::jobs {

struct JobTranscriptTurn {
    // The same default is written again in readTurn as the fallback for a missing key, so the two
    // have to change together.
    QString role = QStringLiteral("ai");
    QString text;
    std::optional<QString> offset;

    static JobTranscriptTurn fromJson(const Json& json);
    bool operator==(const JobTranscriptTurn&) const = default;
};

struct JobQuestionResponse {
    QString question;
    std::optional<QString> response;
    std::optional<QString> analysis;

    static JobQuestionResponse fromJson(const Json& json);
    bool operator==(const JobQuestionResponse&) const = default;
};

struct JobTargetResult {
    // A missing transcript and one with no turns are different values here, and operator== tells
    // them apart.
    std::optional<std::vector<JobTranscriptTurn>> transcript;
    // Kept only within 0..number of turns.
    std::optional<qint64> transcriptOmittedAfter;
    std::optional<QString> outcome;
    // Kept as raw JSON, so its content is not mapped to fields here.
    std::optional<Json> collectedData;
    std::optional<std::vector<JobQuestionResponse>> questionResponses;
    std::optional<QString> summary;
    std::optional<QString> aiAnalysis;

    static JobTargetResult fromJson(const Json& json);
    bool operator==(const JobTargetResult&) const = default;
};

struct JobAttempt {
    // Also 0 when the answer has no attempt number, so 0 does not prove that the service sent one.
    qint64 attemptNumber = 0;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<qint64> durationSeconds;
    std::optional<QString> disposition;
    std::optional<QString> conversationId;
    std::optional<QString> recordingS3Key;
    std::optional<qint64> costCents;
    bool costPending = false;
    std::optional<QString> failureReason;
    std::optional<QString> failureCode;

    static JobAttempt fromJson(const Json& json);
    bool operator==(const JobAttempt&) const = default;
};

// Its status words differ from the job's: "pending" and "skipped" are tested only here, "paused",
// "scheduled" and "partially_completed" only on the job.
struct JobTarget {
    QString targetId;
    QString phone;
    std::optional<QString> name;
    std::optional<VariableMap> targetVariables;
    QString status = QStringLiteral("pending");
    std::optional<std::vector<JobAttempt>> attempts;
    std::optional<qint64> currentAttempt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<JobTargetResult> result;
    std::optional<QDateTime> scheduledAt;
    bool ignoreCallingWindow = false;

    static JobTarget fromJson(const Json& json);

    bool isPending() const { return status == QLatin1String("pending"); }
    bool isQueued() const { return status == QLatin1String("queued"); }
    bool isInProgress() const { return status == QLatin1String("in_progress"); }
    bool isCompleted() const { return status == QLatin1String("completed"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool isSkipped() const { return status == QLatin1String("skipped"); }
    bool isCancelled() const { return status == QLatin1String("cancelled"); }
    // JobResponse::finishedTargets counts by this test, so a new final status must be added here
    // to be counted.
    bool isTerminal() const { return isCompleted() || isFailed() || isSkipped() || isCancelled(); }
    // Stops being true once the call is in progress, as well as after any final status.
    bool isReschedulable() const { return isPending() || isQueued(); }
    bool operator==(const JobTarget&) const = default;
};

struct JobResponse {
    QString jobId;
    QString jobType = QStringLiteral("single");
    // A draft matches none of the status predicates below, yet it is editable because it is not
    // terminal.
    QString status = QStringLiteral("draft");
    std::optional<QString> pauseReason;
    bool reconciliationRequired = false;
    std::optional<VariableMap> jobVariables;
    // Not optional: an answer without targets and one with an empty list both give an empty
    // vector.
    std::vector<JobTarget> targets;
    std::optional<JobMission> mission;
    std::optional<JobSuccessCriteria> successCriteria;
    std::optional<JobConstraints> constraints;
    std::optional<JobScheduling> scheduling;
    std::optional<JobAggregateResults> aggregateResults;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> callerId;
    std::optional<QString> aiModel;
    std::optional<QString> aiVoice;

    // Throws JsonTypeError (wrong type, no job id) or FormatException (bad time text).
    static JobResponse fromJson(const Json& json);
    // The same record from the answer's text, read with the fast decoder: for
    // large jobs, and off the UI thread (loadJob). Text that is not JSON is a
    // JsonTypeError.
    static JobResponse fromJsonText(std::string_view text);

    bool isQueued() const { return status == QLatin1String("queued"); }
    bool isInProgress() const { return status == QLatin1String("in_progress"); }
    // Paused and scheduled jobs are not active, though they are not terminal either.
    bool isActive() const { return isQueued() || isInProgress(); }
    bool isPaused() const { return status == QLatin1String("paused"); }
    bool isScheduled() const { return status == QLatin1String("scheduled"); }
    bool isCompleted() const { return status == QLatin1String("completed"); }
    bool isPartiallyCompleted() const { return status == QLatin1String("partially_completed"); }
    bool isFailed() const { return status == QLatin1String("failed"); }
    bool isCancelled() const { return status == QLatin1String("cancelled"); }
    // Failed and cancelled jobs are as final as completed ones, so this does not mean success.
    bool isTerminal() const { return isCompleted() || isPartiallyCompleted() || isFailed() || isCancelled(); }
    // Wider than isScheduleEditable: a job in progress is still editable, but its schedule is not.
    // A paused or queued job passes both tests.
    bool isEditable() const { return !isTerminal(); }
    // Start time and recipients may still change.
    bool isScheduleEditable() const { return !isTerminal() && !isInProgress(); }
    // Walks all targets on each call and stores nothing, so the cost grows with the size of the
    // job.
    int finishedTargets() const;
    bool operator==(const JobResponse&) const = default;
};

} // namespace velquin::jobs
