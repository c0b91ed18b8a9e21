#pragma once

// One recipient of a call task: what its sheet offers, when its call may be
// moved and to which time the picker opens, and the filter of the recipients.

#include "core/jobs/job_response.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {
class ProviderContainer;
}

namespace velquin::jobs {

// Fixed when the sheet opens; the page behind it may reload meanwhile.
struct RecipientSheetSnapshot {
    int targetNumber = -1;
    JobTarget target;
    QString jobId;
    bool hasResults = false;
    bool failed = false;
    bool canReschedule = false;
    bool canEstimate = false;
    int quoteRevision = 0;
};
RecipientSheetSnapshot recipientSheetSnapshot(const JobResponse& job, int targetNumber, int quoteRevision);

// The picker's first time: the recipient's own, else the job's start, else
// an hour from now; a time not after now becomes an hour from now.
QDateTime rescheduleInitialTime(const JobTarget& target, const JobResponse& job, const QDateTime& now);

enum class TargetFilter { all, success, failed, pending };
bool matchesTargetFilter(TargetFilter filter, const JobTarget& target);
// The chips show from this many recipients on.
inline constexpr int kTargetFilterMinTargets = 3;
struct TargetFilterCounts {
    int all = 0;
    int success = 0;
    int failed = 0;
    int pending = 0;
    bool operator==(const TargetFilterCounts&) const = default;
};
TargetFilterCounts targetFilterCounts(const JobResponse& job);

// What the user chose in the sheet; it has closed by then.
enum class RecipientSheetChoice { none, retry, reschedule, copyNumber };

// Opens the sheet and completes with the chosen action. saving disables
// "Change call time" (a save or another reschedule runs); container gives
// the estimate its account (none: no estimate).
QCoro::Task<RecipientSheetChoice> showRecipientSheet(QWidget* context, ProviderContainer* container,
                                                     RecipientSheetSnapshot snapshot, bool saving);
// The sheet's content (the caller shows it).
QWidget* newRecipientSheetBody(const QWidget* context, ProviderContainer* container,
                               const RecipientSheetSnapshot& snapshot, bool saving);

// The horizontally scrolling row of the four filter chips.
QWidget* newTargetFilterChips(const QWidget* context, const JobResponse& job, TargetFilter selected,
                              std::function<void(TargetFilter)> onSelect);
// The same row brought to another state of the job (its counts, the
// selected chip) in place, so a chip with the keyboard keeps it.
void updateTargetFilterChips(QWidget* chips, const QWidget* context, const JobResponse& job,
                             TargetFilter selected);

} // namespace velquin::jobs
