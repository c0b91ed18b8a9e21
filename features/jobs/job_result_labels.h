#pragma once

// The words of recipient states, call outcomes and attempt dispositions, and
// the rules that explain failed calls and lay out a transcript. Pure: the
// job and the catalogue in, values out.

#include "core/jobs/job_response.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

QString targetStatusLabel(const AppLocalizations& l10n, const QString& status);
QString humanizeOutcome(const AppLocalizations& l10n, const QString& outcome);
QString humanizeDisposition(const AppLocalizations& l10n, const QString& disposition);
// The outcome's label when the result has one, else the status label.
QString recipientStatusText(const AppLocalizations& l10n, const JobTarget& target);
// The failure text when it says more than the disposition label.
std::optional<QString> attemptReason(const AppLocalizations& l10n, const JobAttempt& attempt);

struct FailureShare {
    QString disposition;
    qint64 count = 0;
    // Of all counted attempts, halves rounded up.
    int percent = 0;
    bool operator==(const FailureShare&) const = default;
};
// The three most frequent dispositions of the failed recipients' attempts
// (ties in first-met order); empty when no attempt names one.
std::vector<FailureShare> failureBreakdown(const JobResponse& job);
// Why the single recipient's call failed, or "No reason was reported.".
QString singleFailureReason(const AppLocalizations& l10n, const JobResponse& job);

// Two or more targets and a type other than "single".
bool isMultiRecipientJob(const JobResponse& job);
// The hero's progress bar: queued, calling or paused with two or more targets.
bool jobShowsHeroProgress(const JobResponse& job);
// The start time row: set, not finished and not calling.
bool jobShowsStartTime(const JobResponse& job);
// Terminal recipients that have a result or at least one attempt.
std::vector<const JobTarget*> jobResultTargets(const JobResponse& job);

// A single-recipient job's call totals over every attempt.
struct CallTotals {
    qint64 credits = 0;
    qint64 seconds = 0;
    std::optional<QDateTime> firstCallAt;
    std::optional<QDateTime> lastCallAt;
};
CallTotals jobCallTotals(const JobResponse& job);

// A turn of the agent ("ai" or "assistant"); every other role is the recipient's.
bool isAgentTurn(const JobTranscriptTurn& turn);

// One line of a laid-out transcript: the omission note, or a turn with or
// without its speaker label and its spacing above.
struct TranscriptLine {
    enum class Kind { omitted, turn } kind = Kind::turn;
    int turn = -1;
    bool agent = false;
    bool label = false;
    int topSpacing = 0;
    bool operator==(const TranscriptLine&) const = default;
};
std::vector<TranscriptLine> transcriptLines(const std::vector<JobTranscriptTurn>& turns,
                                            std::optional<qint64> omittedAfter);

} // namespace velquin::jobs
