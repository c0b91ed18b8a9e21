/*
 * Turns job, attempt and transcript data into the words and layout a result view needs. Status,
 * outcome and disposition strings go through fixed comparisons to catalogue texts, and the failure
 * functions build on those labels, so a reason and a label can be compared as shown text. The
 * other functions walk the job's targets and their optional attempts to pick, count or sum.
 * Nothing is kept between calls, so they can be called in any order.
 */
#include "features/jobs/job_result_labels.h"

#include "core/jobs/job_results.h"
#include "features/jobs/job_labels.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace velquin::jobs {

namespace {

// Unset and empty count alike as no value; callers dereference the optional only after this
// returns true.
bool filled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

QString targetStatusLabel(const AppLocalizations& t, const QString& s) {
    if (s == QLatin1String("pending"))
        return t.targetStatusPending();
    if (s == QLatin1String("queued"))
        return t.targetStatusQueued();
    if (s == QLatin1String("in_progress"))
        return t.targetStatusInProgress();
    if (s == QLatin1String("completed"))
        return t.targetStatusCompleted();
    if (s == QLatin1String("failed"))
        return t.targetStatusFailed();
    if (s == QLatin1String("skipped"))
        return t.targetStatusSkipped();
    if (s == QLatin1String("cancelled"))
        return t.targetStatusCancelled();
    // An unlisted status gets a general label, whereas outcomes and dispositions fall back to
    // their humanized token.
    return t.jobStatusUnknown();
}

QString humanizeOutcome(const AppLocalizations& t, const QString& o) {
    if (o == QLatin1String("completed"))
        return t.jobOutcomeCompleted();
    if (o == QLatin1String("extraction_failed"))
        return t.jobOutcomeExtractionFailed();
    if (o == QLatin1String("callback_requested"))
        return t.jobOutcomeCallbackRequested();
    if (o == QLatin1String("voicemail"))
        return t.jobDispositionVoicemail();
    if (o == QLatin1String("no_answer"))
        return t.jobsJobdetailscreenQuestionNoAnswer();
    if (o == QLatin1String("busy"))
        return t.jobDispositionBusy();
    if (o == QLatin1String("failed"))
        return t.jobDispositionFailed();
    if (o == QLatin1String("suppressed"))
        return t.jobDispositionNotCalled();
    if (o == QLatin1String("rejected"))
        return t.jobDispositionRejected();
    return humanizeJobToken(o);
}

QString humanizeDisposition(const AppLocalizations& t, const QString& d) {
    if (d == QLatin1String("no_answer"))
        return t.jobsJobdetailscreenQuestionNoAnswer();
    if (d == QLatin1String("busy"))
        return t.jobDispositionBusy();
    if (d == QLatin1String("voicemail"))
        return t.jobDispositionVoicemail();
    if (d == QLatin1String("failed"))
        return t.jobDispositionFailed();
    // An answered call gets a failure wording here; humanizeOutcome has no case for this string.
    if (d == QLatin1String("answered"))
        return t.jobDispositionAnsweredFailed();
    if (d == QLatin1String("suppressed"))
        return t.jobDispositionNotCalled();
    if (d == QLatin1String("rejected"))
        return t.jobDispositionRejected();
    // Asked only after the fixed cases, so those win over a refusal label for the same string.
    if (std::optional<QString> refusal = jobRefusalDispositionLabel(t, d))
        return *refusal;
    return humanizeJobToken(d);
}

QString recipientStatusText(const AppLocalizations& t, const JobTarget& target) {
    if (target.result && filled(target.result->outcome))
        return humanizeOutcome(t, *target.result->outcome);
    return targetStatusLabel(t, target.status);
}

std::optional<QString> attemptReason(const AppLocalizations& t, const JobAttempt& attempt) {
    std::optional<QString> text = jobAttemptFailureMessage(t, attempt);
    // Both sides are texts from the same catalogue, so a message that would merely repeat the
    // disposition label is dropped. Without a disposition the message always stays.
    if (text && filled(attempt.disposition) && *text == humanizeDisposition(t, *attempt.disposition))
        return std::nullopt;
    return text;
}

std::vector<FailureShare> failureBreakdown(const JobResponse& job) {
    std::vector<FailureShare> counts;
    qint64 total = 0;
    for (const JobTarget& target : job.targets) {
        if (!target.isFailed() || !target.attempts)
            continue;
        for (const JobAttempt& attempt : *target.attempts) {
            if (!filled(attempt.disposition))
                continue;
            // A linear search over a vector keeps the first-met order that the stable sort relies
            // on for ties.
            auto it = std::find_if(counts.begin(), counts.end(), [&](const FailureShare& s) {
                return s.disposition == *attempt.disposition;
            });
            if (it == counts.end())
                counts.push_back({*attempt.disposition, 1, 0});
            else
                ++it->count;
            // Counts only attempts that name a disposition, so those without one don't lower the
            // shares.
            ++total;
        }
    }
    // Stable: equal counts keep the order in which they were first met.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const FailureShare& a, const FailureShare& b) { return a.count > b.count; });
    // Cut before the shares are computed, but total still includes the dropped dispositions, so
    // the three shares may add up to less than 100.
    if (counts.size() > 3)
        counts.resize(3);
    // Adding half the divisor rounds halves up in integers: 1 of 8 gives (200 + 8) / 16 = 13. Any
    // entry in counts means total is at least 1, so there is no division by zero.
    for (FailureShare& s : counts)
        s.percent = int((s.count * 200 + total) / (2 * total));
    return counts;
}

QString singleFailureReason(const AppLocalizations& t, const JobResponse& job) {
    for (const JobTarget& target : job.targets) {
        if (!target.isFailed())
            continue;
        if (target.attempts) {
            const std::vector<JobAttempt>& attempts = *target.attempts;
            // Searches from the last attempt back. All attempts are tried for a message before any
            // disposition is used, so a message on the first attempt beats a bare disposition on
            // the last.
            for (auto it = attempts.rbegin(); it != attempts.rend(); ++it) {
                if (std::optional<QString> message = jobAttemptFailureMessage(t, *it))
                    return *message;
            }
            for (auto it = attempts.rbegin(); it != attempts.rend(); ++it) {
                if (filled(it->disposition))
                    return humanizeDisposition(t, *it->disposition);
            }
        }
        // Reached when no attempt explains the failure; without an outcome either, the loop moves
        // on to the next failed target.
        if (target.result && filled(target.result->outcome))
            return humanizeOutcome(t, *target.result->outcome);
    }
    return t.jobsResultWhyFailedNoReason();
}

bool isMultiRecipientJob(const JobResponse& job) {
    return job.targets.size() >= 2 && job.jobType != QLatin1String("single");
}

// Ignores the job type, unlike isMultiRecipientJob: a "single" job with two targets still
// qualifies.
bool jobShowsHeroProgress(const JobResponse& job) {
    return (job.isQueued() || job.isInProgress() || job.isPaused()) && job.targets.size() >= 2;
}

bool jobShowsStartTime(const JobResponse& job) {
    return job.scheduling && job.scheduling->startAt && job.scheduling->startAt->isValid() &&
           !job.isTerminal() && !job.isInProgress();
}

// The pointers refer into job.targets, so the job must outlive the result and its target list must
// not change meanwhile.
std::vector<const JobTarget*> jobResultTargets(const JobResponse& job) {
    std::vector<const JobTarget*> out;
    for (const JobTarget& target : job.targets) {
        const bool hasAttempts = target.attempts && !target.attempts->empty();
        if (target.isTerminal() && (target.result || hasAttempts))
            out.push_back(&target);
    }
    return out;
}

CallTotals jobCallTotals(const JobResponse& job) {
    CallTotals totals;
    for (const JobTarget& target : job.targets) {
        if (!target.attempts)
            continue;
        for (const JobAttempt& a : *target.attempts) {
            // A pending cost is left out even if a figure is present; the attempt still counts
            // towards the duration and times.
            if (!a.costPending)
                totals.credits += a.costCents.value_or(0);
            totals.seconds += a.durationSeconds.value_or(0);
            if (a.startedAt.isValid() && (!totals.firstCallAt || a.startedAt < *totals.firstCallAt))
                totals.firstCallAt = a.startedAt;
            // An attempt without a valid end counts by its start, so lastCallAt can be a start
            // time.
            const QDateTime last = a.endedAt && a.endedAt->isValid() ? *a.endedAt : a.startedAt;
            if (last.isValid() && (!totals.lastCallAt || last > *totals.lastCallAt))
                totals.lastCallAt = last;
        }
    }
    return totals;
}

bool isAgentTurn(const JobTranscriptTurn& turn) {
    return turn.role == QLatin1String("ai") || turn.role == QLatin1String("assistant");
}

std::vector<TranscriptLine> transcriptLines(const std::vector<JobTranscriptTurn>& turns,
                                            std::optional<qint64> omittedAfter) {
    std::vector<TranscriptLine> lines;
    const qint64 n = qint64(turns.size());
    // Runs one step past the last turn so that a note after the final turn is still placed. An
    // omittedAfter outside 0 to n yields no note.
    for (qint64 i = 0; i <= n; ++i) {
        if (omittedAfter && *omittedAfter == i)
            lines.push_back({TranscriptLine::Kind::omitted, int(i), false, false, 8});
        if (i == n)
            break;
        const bool agent = isAgentTurn(turns[size_t(i)]);
        // A label appears on the first turn, on a change of side and right after the note, even if
        // the same side goes on. Turns ai, assistant, user, ai with omittedAfter 2 give label,
        // none, note, label, label, with spacings 4, 4, 8, 12, 12. Testing i == 0 first keeps i -
        // 1 in range.
        const bool label =
            i == 0 || (omittedAfter && *omittedAfter == i) || isAgentTurn(turns[size_t(i - 1)]) != agent;
        lines.push_back({TranscriptLine::Kind::turn, int(i), agent, label, label && i > 0 ? 12 : 4});
    }
    return lines;
}

} // namespace velquin::jobs
