/*
 * Verifies what the service says about the budget of one job call and folds later news into it.
 * JobBudgetStatus::fromJson builds a status from a full answer, accept merges a newer answer, and
 * applyHint merges a short progress hint; both merges return a status instead of changing the one
 * they are called on. readJobBudget checks the budget object for answers and hints alike.
 * Contradictory input throws FormatException, while outdated answers and stale or unrelated hints
 * are ignored.
 */
#include "core/models/job_budget.h"

#include "core/api/api_path.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace velquin {

namespace {

constexpr qint64 kMax = wire::kMaxSafeInteger;
const QDateTime kYear2020(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);

bool isId(const std::optional<QString>& text) {
    return text && wire::fullMatch(u"[A-Za-z0-9_-]{1,128}", *text);
}

// Whole seconds from one instant to another, cut toward zero.
qint64 wholeSeconds(const QDateTime& from, const QDateTime& to) {
    // 1,999 ms gives 1 and -1,500 ms gives -1, so a deadline missed by less than a second counts
    // as 0.
    return from.msecsTo(to) / 1000;
}

// The job's budget object, read as the call budget of "job_" + execution id.
CallBudget readJobBudget(const Json* budget, const QString& executionId) {
    const auto unverified = [] { return FormatException(QStringLiteral("Unverified job budget")); };
    if (!budget || !budget->is_object()) {
        throw unverified();
    }
    const auto reservation = wire::textAt(*budget, "reservation_id");
    if (!reservation || !isLowerUuidV7(*reservation) ||
        !wire::integerAt(*budget, "reserved_credits", 1, kMax) ||
        !wire::integerAt(*budget, "max_duration_seconds", 1, kMax) || wire::has(*budget, "session_limit") ||
        wire::has(*budget, "recording_budgeted")) {
        throw unverified();
    }
    if (wire::has(*budget, "stop_reason")) {
        const auto reason = wire::textAt(*budget, "stop_reason");
        if (!reason || !wire::fullMatch(u"[a-z][a-z0-9_]{0,127}", *reason)) {
            throw unverified();
        }
    }
    Json copy = *budget;
    // The call id is derived from the execution, so "a1" becomes "job_a1" and replaces a call_id
    // already present. Working on a copy leaves the caller's object unchanged.
    copy["call_id"] = "job_" + executionId.toStdString();
    const std::optional<CallBudget> read = CallBudget::fromJson(copy);
    if (!read || read->deadline < kYear2020) {
        throw FormatException(QStringLiteral("Missing original job authorization"));
    }
    return *read;
}

} // namespace

JobBudgetTarget::JobBudgetTarget(QString jobId, QString targetId)
    : jobId_(std::move(jobId)), targetId_(std::move(targetId)) {
    // Checks the members because the parameters have already been moved from.
    if (!isId(jobId_) || !isId(targetId_)) {
        throw FormatException(QStringLiteral("Invalid job budget target"));
    }
}

QString JobBudgetTarget::path() const {
    return apiPath(u"/me/jobs/{}/targets/{}/budget", jobId_, targetId_);
}

JobBudgetStatus JobBudgetStatus::fromJson(const Json& map, const JobBudgetTarget& target) {
    static const QStringList workStates = {"active", "completed", "incomplete"};
    const auto executionId = wire::textAt(map, "execution_id");
    const auto workState = wire::textAt(map, "work_state");
    const auto observedAt = wire::utcDateTimeAt(map, "observed_at");
    const Json* accountingJson = wire::find(map, "accounting");
    // A missing id reads as an empty optional, which never equals the target's id, so absence and
    // mismatch fail alike.
    if (wire::textAt(map, "job_id") != target.jobId() ||
        wire::textAt(map, "target_id") != target.targetId() || !isId(executionId) || !workState ||
        !workStates.contains(*workState) || !observedAt || *observedAt < kYear2020 || !accountingJson ||
        !accountingJson->is_object()) {
        throw FormatException(QStringLiteral("Unverified job execution status"));
    }
    const CallBudget budget = readJobBudget(wire::find(map, "budget"), *executionId);
    // The accounting is checked against a target made from the verified budget, so the budget has
    // to be read first.
    const BillingReservationTarget billing(budget.reservedCredits, budget.reservationId,
                                           QStringLiteral("job_") + *executionId, QStringLiteral("job_call"));
    const BillingReservationStatus accounting = BillingReservationStatus::fromJson(*accountingJson, billing);

    const auto accountedMax = wire::integerAt(*accountingJson, "max_duration_seconds", 1, kMax);
    // The allowed duration must cover the time left: observed 300 seconds before the deadline, a
    // maximum of 300 passes and 299 fails. The stop reason is compared one way, so the budget may
    // carry one that the accounting lacks, but not the reverse.
    const bool agree = accounting.deadline == budget.deadline && accountedMax == budget.maxDurationSeconds &&
                       budget.maxDurationSeconds >= wholeSeconds(*observedAt, budget.deadline) &&
                       (!accounting.stopReason || budget.stopReason == accounting.stopReason);
    if (!agree) {
        throw FormatException(QStringLiteral("Job budget and accounting disagree"));
    }
    return JobBudgetStatus{target, *executionId, *workState, budget, accounting, *observedAt, 0};
}

JobBudgetStatus JobBudgetStatus::accept(const JobBudgetStatus& newer) const {
    if (!(newer.target == target)) {
        throw FormatException(QStringLiteral("Job budget account changed"));
    }
    // Staleness is tested before the execution and budget, so a late answer is dropped quietly
    // even if it would contradict this status. Equal instants and revisions still go on to the
    // merge.
    if (newer.observedAt < observedAt || newer.accounting.walletRevision < accounting.walletRevision) {
        return *this;
    }
    if (newer.executionId != executionId) {
        return newer;
    }
    // Work may leave active but not return or switch afterwards: completed followed by active or
    // incomplete throws.
    if (!budget.sameBudget(newer.budget) ||
        (workState != QLatin1String("active") && newer.workState != workState)) {
        throw FormatException(QStringLiteral("Original job budget changed"));
    }
    // Starting from this status keeps lastAppliedHintSequence, so hints already applied are not
    // taken again after the merge.
    JobBudgetStatus result = *this;
    result.workState = newer.workState;
    result.budget = newer.budget;
    // A stopped budget keeps its first reason.
    if (budget.isStopped()) {
        result.budget.stopReason = budget.stopReason;
    }
    result.accounting = accounting.accept(newer.accounting);
    result.observedAt = newer.observedAt;
    return result;
}

JobBudgetStatus JobBudgetStatus::applyHint(const JobBudgetHint& hint) const {
    // Sequences need not be consecutive: after 1, a hint with 4 applies, and 2 or 3 arriving later
    // is ignored.
    if (hint.jobId != target.jobId() || hint.targetId != target.targetId() ||
        hint.executionId != executionId || !hint.budget.sameBudget(budget) ||
        hint.sequence <= lastAppliedHintSequence) {
        return *this;
    }
    JobBudgetStatus result = *this;
    // Other stages move just the sequence. Even a stop leaves workState, accounting and observedAt
    // as they were.
    if (hint.stage == QLatin1String("stopped")) {
        result.budget = budget.stopped(hint.budget.stopReason.value_or(QString()));
    }
    result.lastAppliedHintSequence = hint.sequence;
    return result;
}

bool JobBudgetStatus::stopping() const {
    return budget.isStopped() || workState != QLatin1String("active") ||
           (accounting.state != QLatin1String("starting") && accounting.state != QLatin1String("active"));
}

qint64 JobBudgetStatus::serverRemainingSeconds() const {
    if (stopping()) {
        return 0;
    }
    // Counts from observedAt and not from the current clock, so the result stays fixed until a
    // newer answer is accepted. A deadline 45 seconds later gives 45, capped at the allowed
    // duration, and one already passed gives 0.
    return std::clamp<qint64>(wholeSeconds(observedAt, budget.deadline), 0, budget.maxDurationSeconds);
}

JobBudgetHint JobBudgetHint::fromJson(const Json& map) {
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid job budget hint")); };
    const auto jobId = wire::textAt(map, "job_id");
    const auto targetId = wire::textAt(map, "target_id");
    const auto executionId = wire::textAt(map, "execution_id");
    const auto sequence = wire::integerAt(map, "sequence", 1, 4);
    const auto remaining = wire::integerAt(map, "remaining_seconds", 0, kMax);
    const auto stage = wire::textAt(map, "stage");
    if (!isId(jobId) || !isId(targetId) || !isId(executionId) || !sequence || !remaining || !stage) {
        throw invalid();
    }
    const bool hasWarning = wire::has(map, "warning_seconds");
    const auto warning = wire::integerAt(map, "warning_seconds", 0, kMax);
    bool fits = false;
    // Each sequence number is tied to one stage. Sequence 2 with a warning of 30 fits at 28
    // seconds remaining but not at 31, and a missing warning fails the comparison. The default
    // branch handles 4, the end of the range requested above.
    switch (*sequence) {
    case 1:
        fits = *stage == QLatin1String("started") && !hasWarning;
        break;
    case 2:
        fits = *stage == QLatin1String("warning") && warning == 30 && *remaining <= 30;
        break;
    case 3:
        fits = *stage == QLatin1String("warning") && warning == 10 && *remaining <= 10;
        break;
    default:
        fits = *stage == QLatin1String("stopped") && !hasWarning && *remaining == 0;
        break;
    }
    if (!fits) {
        throw invalid();
    }
    const CallBudget budget = readJobBudget(wire::find(map, "budget"), *executionId);
    // The embedded budget must match the stage, stopped at sequence 4 and not before, and the hint
    // may not announce more seconds than the budget allows.
    if (budget.isStopped() != (*sequence == 4) || budget.maxDurationSeconds < *remaining) {
        throw FormatException(QStringLiteral("Inconsistent job budget hint"));
    }
    return JobBudgetHint{*jobId,     *targetId, *executionId, *stage, static_cast<int>(*sequence),
                         *remaining, budget};
}

} // namespace velquin
