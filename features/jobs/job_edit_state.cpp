/*
 * Turns a loaded job into editable buffers and turns the edited buffers back into an update
 * request. The request is made by comparing the buffers with the same job, so both calls need the
 * job as it was loaded. Two separate checks on the job decide what goes in: one for the lists and
 * limits, the other for the start time and names. The mission's texts depend on neither.
 */
#include "features/jobs/job_edit_state.h"

#include "features/jobs/create_job_draft.h"

namespace velquin::jobs {

const QStringList& jobEditTones() {
    static const QStringList tones = {QStringLiteral("professional"), QStringLiteral("friendly"),
                                      QStringLiteral("formal"),       QStringLiteral("casual"),
                                      QStringLiteral("empathetic"),   QStringLiteral("warm")};
    return tones;
}

JobEditBuffers jobEditBuffersFrom(const JobResponse& job) {
    JobEditBuffers b;
    if (job.mission) {
        const JobMission& m = *job.mission;
        b.objective = m.objective.value_or(QString());
        b.context = m.context.value_or(QString());
        // A mission without a tone gets the same default that the struct gives a job without a
        // mission.
        b.tone = m.tone.value_or(QStringLiteral("professional"));
        b.persona = m.persona.value_or(QString());
        b.questions = m.questions.value_or(std::vector<JobQuestion>{});
        b.dataFields = m.dataToCollect.value_or(std::vector<JobDataField>{});
    }
    if (job.successCriteria)
        b.outcomes = job.successCriteria->possibleOutcomes.value_or(std::vector<JobOutcome>{});
    if (job.constraints)
        b.constraints = *job.constraints;
    if (job.scheduling)
        b.startAt = job.scheduling->startAt;
    // Each target gets an entry, blank when it has no name. If two targets shared an id, the later
    // name would replace the earlier one.
    b.names.reserve(static_cast<qsizetype>(job.targets.size()));
    for (const JobTarget& t : job.targets)
        b.names.insert(t.targetId, t.name.value_or(QString()));
    return b;
}

// Both checks are needed: a finished job is no longer in progress, yet its lists must stay closed
// as well.
bool jobStructureEditable(const JobResponse& job) {
    return !job.isTerminal() && !job.isInProgress();
}

UpdateJobRequest jobEditRequest(const JobResponse& job, const JobEditBuffers& b) {
    const bool structure = jobStructureEditable(job);
    const bool schedule = job.isScheduleEditable();
    UpdateJobRequest r;
    r.mission.objective = b.objective.trimmed();
    const QString context = b.context.trimmed();
    if (!context.isEmpty())
        r.mission.context = context;
    r.mission.tone = b.tone;
    const QString persona = b.persona.trimmed();
    if (!persona.isEmpty())
        r.mission.persona = persona;
    if (structure && !b.questions.empty())
        r.mission.questions = b.questions;
    if (structure && !b.dataFields.empty())
        r.mission.dataToCollect = b.dataFields;
    if (structure && !b.outcomes.empty())
        r.successCriteria = JobSuccessCriteriaRequest{.possibleOutcomes = b.outcomes};
    // A verification requirement alone counts, as it does when creating.
    if (structure && hasConstraints(b.constraints))
        r.constraints = b.constraints;
    // Names share this condition with the start time, so edits to them are dropped without notice
    // once the schedule is closed.
    if (schedule) {
        r.startAt = b.startAt;
        // An empty startAt alone cannot tell "never had one" from "taken away". With a stored time
        // and an empty buffer this is true; with neither it stays false and no scheduling is sent.
        r.startTimeRemoved = job.scheduling && job.scheduling->startAt && !b.startAt;
        std::vector<UpdateJobTarget> renamed;
        for (const JobTarget& t : job.targets) {
            // A target without an entry in the buffers counts as unchanged, not as a name that was
            // cleared.
            const auto it = b.names.constFind(t.targetId);
            if (it == b.names.constEnd())
                continue;
            const QString typed = it->trimmed();
            // Spaces around a name, typed or stored, are no change.
            if (typed != t.name.value_or(QString()).trimmed())
                renamed.push_back({t.targetId, typed});
        }
        // Left unset when no name differs, so the update does not mention targets at all.
        if (!renamed.empty())
            r.targets = std::move(renamed);
    }
    return r;
}

} // namespace velquin::jobs
