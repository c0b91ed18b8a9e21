#pragma once

// One row of a jobs list, from a list answer item, a full job record, or the
// data of a "job_status" event. Counts and times are read leniently here.

#include "core/jobs/job_response.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin::jobs {

struct JobSummary {
    QString jobId;
    QString status;
    QString objective;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 totalTargets = 0;
    qint64 finishedTargets = 0;
    // The counts came as numbers from the service, not counted from a job.
    bool countsKnown = false;

    // Throws FormatException "Job summary without a job_id", or what
    // JobResponse::fromJson throws for an item that carries a whole job.
    static JobSummary fromJson(const Json& item);
    static JobSummary fromJob(const JobResponse& job);
    // nullopt unless the event names the job, a status and "total_targets".
    static std::optional<JobSummary> fromEvent(const Json& data, const QDateTime& now);
    JobSummary withEvent(const Json& data, const QDateTime& now) const;
    static bool eventHasCounts(const Json& data);

    // True for the all-jobs filter (nullopt) or an equal status.
    bool matches(const std::optional<QString>& statusFilter) const {
        return !statusFilter || *statusFilter == status;
    }

    // countsKnown takes no part; times compare as instants of the same kind (UTC or local).
    bool operator==(const JobSummary& other) const;
    QString toString() const;
};

size_t qHash(const JobSummary& summary, size_t seed = 0);

// A count as the list and the events send it: a non-negative number
// (truncated) or a decimal integer text.
std::optional<qint64> summaryCount(const Json* value);
// Unix seconds or an ISO-8601 text; nothing on any other value.
std::optional<QDateTime> summaryTime(const Json* value);

} // namespace velquin::jobs
