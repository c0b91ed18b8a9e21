#pragma once

// The buffers of a job's edit mode and the update they make: what each
// status may change, and only what changed among the recipients' names.

#include "core/jobs/job_requests.h"
#include "core/jobs/job_response.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

struct JobEditBuffers {
    QString objective;
    QString context;
    QString tone = QStringLiteral("professional");
    QString persona;
    std::optional<QDateTime> startAt;
    std::vector<JobQuestion> questions;
    std::vector<JobOutcome> outcomes;
    std::vector<JobDataField> dataFields;
    JobConstraints constraints;
    // Recipients' names by target id, as typed.
    QHash<QString, QString> names;
    bool operator==(const JobEditBuffers&) const = default;
};

// The tones offered, in this order.
const QStringList& jobEditTones();

JobEditBuffers jobEditBuffersFrom(const JobResponse& job);

// Questions, outcomes, data fields and limits: not once the calls run.
bool jobStructureEditable(const JobResponse& job);

// The update of the loaded job from the buffers. Emptied lists and texts
// are left out rather than sent empty (the service keeps what it had).
UpdateJobRequest jobEditRequest(const JobResponse& job, const JobEditBuffers& buffers);

} // namespace velquin::jobs
