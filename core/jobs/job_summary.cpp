/*
 * Builds the short record of a job from a list item, a full job or an event, and updates one from
 * a later event. fromJson goes through fromJob when the item has no usable total but does have a
 * list of targets; fromEvent and withEvent take the caller's now as the update time. member() and
 * summaryCount() report a missing value as null or nullopt, so each builder picks its own default
 * or keeps the old value.
 */
#include "core/jobs/job_summary.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"

#include <QHashFunctions>

#include <cmath>

namespace velquin::jobs {

namespace {

// A null counts as missing, so {"status":null,"Status":"paused"} gives paused, while a present
// value of another type still hides the fallback. The result is never a JSON null.
const Json* member(const Json& object, const char* key, const char* fallback = nullptr) {
    const Json* v = wire::find(object, key);
    if ((!v || v->is_null()) && fallback) {
        v = wire::find(object, fallback);
    }
    return v && !v->is_null() ? v : nullptr;
}

std::optional<QString> nonEmptyText(const Json* value) {
    auto t = wire::text(value);
    return t && !t->isEmpty() ? t : std::nullopt;
}

// Equal moments are not enough: 10:00 UTC and 11:00 at +01:00 differ here, as only one is in UTC.
bool sameTime(const QDateTime& a, const QDateTime& b) {
    return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

} // namespace

std::optional<qint64> summaryCount(const Json* value) {
    if (!value) {
        return std::nullopt;
    }
    std::optional<qint64> n;
    // Asked first, because is_number_integer is true for unsigned numbers as well. Values above
    // the limit are capped, not refused.
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        n = u > static_cast<quint64>(wire::kMaxSafeInteger) ? wire::kMaxSafeInteger : static_cast<qint64>(u);
    } else if (value->is_number_integer()) {
        n = value->get<qint64>();
    } else if (value->is_number_float()) {
        // 3.9 counts as 3; a real beyond the limit gives no count.
        const double d = std::trunc(value->get<double>());
        if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(wire::kMaxSafeInteger)) {
            n = static_cast<qint64>(d);
        }
    } else if (value->is_string()) {
        const QString text = qstr(value->get<std::string>());
        // Fifteen digits fit in qint64, so toLongLong cannot overflow. +7 gives 7; 7.0 does not
        // match.
        if (wire::fullMatch(u"[+-]?\\d{1,15}", text)) {
            n = text.toLongLong();
        }
    }
    if (n && *n < 0) {
        return std::nullopt;
    }
    return n;
}

std::optional<QDateTime> summaryTime(const Json* value) {
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        // The bounds are divided by 1000 so that the time in milliseconds stays within the safe
        // range.
        if (auto s = wire::integer(value, -wire::kMaxSafeInteger / 1000, wire::kMaxSafeInteger / 1000)) {
            return QDateTime::fromSecsSinceEpoch(*s, Qt::UTC);
        }
        return std::nullopt;
    }
    if (value->is_string()) {
        return parseIsoDateTime(qstr(value->get<std::string>()));
    }
    return std::nullopt;
}

JobSummary JobSummary::fromJson(const Json& item) {
    const auto total = summaryCount(member(item, "total_targets", "TotalTargets"));
    // Without a total, a list of targets marks a full job, whose targets are then counted.
    if (!total) {
        if (const Json* targets = member(item, "targets", "Targets"); targets && targets->is_array()) {
            return fromJob(JobResponse::fromJson(item));
        }
    }
    JobSummary s;
    const auto id = nonEmptyText(member(item, "job_id", "JobId"));
    if (!id) {
        throw FormatException(QStringLiteral("Job summary without a job_id"));
    }
    s.jobId = *id;
    const Json* objective = member(item, "objective", "Objective");
    if (!objective) {
        if (const Json* mission = member(item, "mission", "Mission"); mission && mission->is_object()) {
            objective = member(*mission, "objective", "Objective");
        }
    }
    s.objective = wire::text(objective).value_or(QString());
    s.status = nonEmptyText(member(item, "status", "Status")).value_or(QStringLiteral("draft"));
    s.createdAt = orNow(summaryTime(member(item, "created_at", "CreatedAt")));
    s.updatedAt = summaryTime(member(item, "updated_at", "UpdatedAt")).value_or(s.createdAt);
    s.finishedTargets = summaryCount(member(item, "finished_targets", "FinishedTargets")).value_or(0);
    s.totalTargets = total.value_or(0);
    // Keeps a real 0 apart from the 0 put in for a missing total.
    s.countsKnown = total.has_value();
    return s;
}

JobSummary JobSummary::fromJob(const JobResponse& job) {
    JobSummary s;
    s.jobId = job.jobId;
    s.status = job.status;
    s.objective = job.mission ? job.mission->objective.value_or(QString()) : QString();
    s.createdAt = job.createdAt;
    s.updatedAt = job.updatedAt;
    s.totalTargets = static_cast<qint64>(job.targets.size());
    s.finishedTargets = job.finishedTargets();
    s.countsKnown = false;
    return s;
}

// Needs id, status and total; without one of them there is no record. The counts are read under
// their snake_case names alone.
std::optional<JobSummary> JobSummary::fromEvent(const Json& data, const QDateTime& now) {
    const auto id = nonEmptyText(member(data, "job_id", "JobId"));
    const auto status = nonEmptyText(member(data, "status", "Status"));
    const auto total = summaryCount(member(data, "total_targets"));
    if (!id || !status || !total) {
        return std::nullopt;
    }
    JobSummary s;
    s.jobId = *id;
    s.status = *status;
    s.objective = wire::text(member(data, "objective", "Objective")).value_or(QString());
    s.createdAt = summaryTime(member(data, "created_at", "CreatedAt")).value_or(now);
    s.updatedAt = now;
    s.totalTargets = *total;
    s.finishedTargets = summaryCount(member(data, "finished_targets")).value_or(0);
    s.countsKnown = true;
    return s;
}

// Works on a copy; a status, objective or count that is missing or unusable leaves the old value.
// The job_id is not compared, so the caller must pass an event of the same job.
JobSummary JobSummary::withEvent(const Json& data, const QDateTime& now) const {
    JobSummary s = *this;
    if (auto status = nonEmptyText(member(data, "status", "Status"))) {
        s.status = *status;
    }
    if (auto objective = nonEmptyText(member(data, "objective", "Objective"))) {
        s.objective = *objective;
    }
    s.updatedAt = now;
    if (auto total = summaryCount(member(data, "total_targets"))) {
        s.totalTargets = *total;
    }
    if (auto finished = summaryCount(member(data, "finished_targets"))) {
        s.finishedTargets = *finished;
    }
    return s;
}

bool JobSummary::eventHasCounts(const Json& data) {
    return summaryCount(member(data, "total_targets")).has_value();
}

// Leaves out countsKnown, so a summary made from a job can equal one made from an item.
bool JobSummary::operator==(const JobSummary& other) const {
    return jobId == other.jobId && status == other.status && objective == other.objective &&
           sameTime(createdAt, other.createdAt) && sameTime(updatedAt, other.updatedAt) &&
           totalTargets == other.totalTargets && finishedTargets == other.finishedTargets;
}

QString JobSummary::toString() const {
    return QStringLiteral("JobSummary(%1, %2, %3/%4)")
        .arg(jobId, status)
        .arg(finishedTargets)
        .arg(totalTargets);
}

// Uses the fields that equality compares. Times enter as moments, so equal records hash alike; the
// same moment in UTC and in local time shares a hash yet compares unequal, which a hash table
// allows.
size_t qHash(const JobSummary& s, size_t seed) {
    return qHashMulti(seed, s.jobId, s.status, s.objective, s.createdAt.toMSecsSinceEpoch(),
                      s.updatedAt.toMSecsSinceEpoch(), s.totalTargets, s.finishedTargets);
}

} // namespace velquin::jobs
