/*
 * Decides what a recipient's credit limit shows and when the service is asked about it.
 * jobBudgetView() maps a snapshot to lines and reads nothing else, while JobTargetBudgetState
 * gathers account, session, foreground, ticks and hints and turns them into checks that pass
 * through check() and runCheck(). A hint moves the countdown at once and then asks for a delayed
 * check, whose answer is merged into the held status. Starting or cancelling a check raises
 * generation_, and an answer counts only while its number is still current.
 */
#include "features/jobs/job_target_budget_state.h"

#include "core/i18n/formats.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "features/jobs/job_labels.h"
#include "l10n/app_localizations.h"

#include <QPointer>

#include <algorithm>

namespace velquin::jobs {

// These reasons get the limit line in jobBudgetView() in place of a refusal line; an absent reason
// is no limit stop.
bool isBudgetLimitStop(const std::optional<QString>& reason) {
    return reason &&
           (*reason == QLatin1String("budget_expired") || *reason == QLatin1String("budget_exhausted") ||
            *reason == QLatin1String("insufficient_credits"));
}

JobBudgetView jobBudgetView(const AppLocalizations& t, const JobBudgetSnapshot& s) {
    JobBudgetView v;
    if (!s.allowed && !s.accountPending)
        return v;
    v.visible = true;
    v.checking = s.checking;
    v.checkEnabled = !s.checking && !s.accountPending;
    if (s.status) {
        const JobBudgetStatus& st = *s.status;
        v.title = true;
        // The first match wins, so a stopping call with 20 seconds left shows the stopping line
        // and no countdown.
        if (st.accounting.state == QLatin1String("cancelled")) {
            v.stateLine = t.prepaidJobBudgetCancelled();
        } else if (st.accounting.terminationConfirmed) {
            v.stateLine = t.prepaidJobBudgetEnded();
        } else if (st.stopping()) {
            v.stateLine = t.prepaidJobBudgetStopping();
        } else if (s.remaining > 0) {
            v.timeLeft = true;
            v.stateLine = t.prepaidCallTimeLeft(formatTimer(s.remaining));
            // Both limits are inclusive and the tighter one is tested first: 31 adds nothing, 30
            // to 11 the longer warning, 10 to 1 the shorter.
            if (s.remaining <= 10)
                v.stateLine += u' ' + t.prepaidJobBudgetWarning10();
            else if (s.remaining <= 30)
                v.stateLine += u' ' + t.prepaidJobBudgetWarning30();
        } else {
            v.stateLine = t.prepaidJobBudgetDeadline();
        }
        const std::optional<QString>& reason = st.budget.stopReason;
        if (isBudgetLimitStop(reason)) {
            v.limitLine = t.prepaidJobBudgetLimit();
        } else if (reason && !reason->isEmpty()) {
            v.refusalLine = jobRefusalMessage(t, reason).value_or(t.prepaidJobBudgetStoppedOther());
        }
        // After a failed check the held charge may be out of date, so the unavailable line
        // replaces it while title and state line stay.
        if (!s.reservationUnavailable) {
            if (st.accounting.customerChargeFinal)
                v.chargeLines = {t.prepaidReservationFinal(st.accounting.creditsCharged),
                                 t.prepaidReservationReleaseNotice()};
            else
                v.chargeLines = {t.prepaidChargedSoFar(st.accounting.creditsCharged)};
            v.chargePending = s.checking;
        }
    } else if (s.inProgress && !s.reservationUnavailable) {
        // A running call without an answer yet gets 0:00 and 0 credits, marked pending so that
        // they are not drawn as facts. A finished one without a status gets neither title nor
        // charges.
        v.title = true;
        v.stateLine = t.prepaidCallTimeLeft(QStringLiteral("0:00"));
        v.timeLeft = true;
        v.chargeLines = {t.prepaidChargedSoFar(0)};
        v.chargePending = true;
    }
    if (s.reservationUnavailable)
        v.unavailableLine = t.prepaidReservationUnavailable();
    return v;
}

JobTargetBudgetState::JobTargetBudgetState(QString jobId, QString targetId, bool inProgress, Fetch fetch,
                                           QObject* parent)
    : QObject(parent), jobId_(std::move(jobId)), targetId_(std::move(targetId)), inProgress_(inProgress),
      fetch_(std::move(fetch)), originMs_(Clock::instance().elapsedMs()),
      refreshTimer_(new ClockTimer(this)) {
    refreshTimer_->setSingleShot(true);
    // A running check would make check() return without effect, so the refresh is asked for anew
    // instead of being lost.
    connect(refreshTimer_, &ClockTimer::timeout, this, [this] {
        if (checking_)
            requestRefresh();
        else
            check();
    });
}

JobTargetBudgetState::~JobTargetBudgetState() {
    // A request aborted here finds its generation gone.
    ++generation_;
    if (cancelToken_)
        cancelToken_->cancel();
    scope_.dispose();
}

qint64 JobTargetBudgetState::nowUs() const {
    return (Clock::instance().elapsedMs() - originMs_) * 1000;
}

bool JobTargetBudgetState::allowed() const {
    return !sessionEnded_ && accountAllowed_;
}

// Takes the whole seconds since the anchor off the anchored value: 20 is still 20 after 0.9 s, 19
// after 1 s, and stops at 0. Nothing is stored, so reading it has no effect.
qint64 JobTargetBudgetState::remaining() const {
    const qint64 since = std::max<qint64>(0, (nowUs() - anchorUs_) / 1'000'000);
    return std::max<qint64>(0, remainingSeconds_ - since);
}

JobBudgetSnapshot JobTargetBudgetState::snapshot() const {
    return {.allowed = allowed(),
            .accountPending = !sessionEnded_ && accountPending_,
            .inProgress = inProgress_,
            .status = status_,
            .remaining = remaining(),
            .checking = checking_,
            .reservationUnavailable = reservationUnavailable_};
}

// Only the first allowed call after clear() can start a check; later ones just redraw. A call that
// finds the account not allowed clears, so access gained again starts over.
void JobTargetBudgetState::setAccount(bool allowedNow, bool pending) {
    accountAllowed_ = allowedNow;
    accountPending_ = pending;
    if (!allowed()) {
        clear();
        Q_EMIT changed();
        return;
    }
    if (!started_) {
        started_ = true;
        // A target first seen finished is asked only by the button or a change.
        if (inProgress_)
            check();
    }
    Q_EMIT changed();
}

void JobTargetBudgetState::setTarget(QString jobId, QString targetId, bool inProgress) {
    if (jobId != jobId_ || targetId != targetId_) {
        jobId_ = std::move(jobId);
        targetId_ = std::move(targetId);
        inProgress_ = inProgress;
        clear();
        sessionEnded_ = false;
        setAccount(accountAllowed_, accountPending_);
        return;
    }
    if (inProgress == inProgress_)
        return;
    inProgress_ = inProgress;
    if (started_)
        requestRefresh();
    Q_EMIT changed();
}

void JobTargetBudgetState::setForeground(bool foreground) {
    if (foreground == foreground_)
        return;
    foreground_ = foreground;
    if (foreground) {
        if (inProgress_ || status_)
            requestRefresh();
        Q_EMIT changed();
        return;
    }
    // In the background: nothing runs and a late answer is dropped.
    refreshTimer_->stop();
    if (cancelToken_)
        cancelToken_->cancel();
    // The two steps belong together: with its generation outdated, runCheck() returns before it
    // resets checking_, and a flag left set would block later checks.
    ++generation_;
    checking_ = false;
}

// Clears on signing in as well as out, so no status passes from one session to the next. The new
// check waits for setAccount().
void JobTargetBudgetState::sessionChanged(bool signedIn) {
    clear();
    sessionEnded_ = !signedIn;
    Q_EMIT changed();
}

void JobTargetBudgetState::clear() {
    ++generation_;
    if (cancelToken_)
        cancelToken_->cancel();
    refreshTimer_->stop();
    status_.reset();
    lastCheckAtUs_.reset();
    remainingSeconds_ = 0;
    started_ = false;
    checking_ = false;
    reservationUnavailable_ = false;
}

void JobTargetBudgetState::tick() {
    if (!foreground_ || !allowed())
        return;
    if (status_ && !status_->stopping())
        Q_EMIT changed(); // the countdown moves
    if (!inProgress_ || (status_ && status_->accounting.customerChargeFinal))
        return;
    // The gap runs from the start of the last check, whoever asked for it, so the button or a hint
    // also puts off the tick's next one. At 5 s this returns, at 6 s it goes on.
    if (lastCheckAtUs_ && nowUs() - *lastCheckAtUs_ < kTickCheckUs)
        return;
    check();
}

// A refresh already waiting serves further calls too, and they do not push it back. Otherwise only
// the rest of the 2 s is waited: 500 ms after the last start the delay is 1500, and with no check
// yet it is 0.
void JobTargetBudgetState::requestRefresh() {
    if (!foreground_ || !allowed() || refreshTimer_->isActive())
        return;
    const qint64 sinceLastMs = lastCheckAtUs_ ? (nowUs() - *lastCheckAtUs_) / 1000 : kRefreshMs;
    const qint64 delayMs = checking_ ? kRefreshMs : std::max<qint64>(0, kRefreshMs - sinceLastMs);
    refreshTimer_->start(delayMs);
}

void JobTargetBudgetState::event(const Json& item) {
    if (!foreground_ || !allowed() || !item.is_object())
        return;
    // Handled before any target is read, so a reconnection concerns each state that has a running
    // call or a status to bring up to date.
    if (item.value("reconnected", false) == true) {
        if (inProgress_ || status_)
            requestRefresh();
        return;
    }
    std::optional<JobBudgetHint> read;
    try {
        read = JobBudgetHint::fromJson(item);
    } catch (const FormatException&) {
        return; // an invalid hint is dropped
    }
    const JobBudgetHint& hint = *read;
    if (hint.jobId != jobId_ || hint.targetId != targetId_)
        return;
    if (!status_) {
        requestRefresh();
        return;
    }
    // Within the held execution a repeated or older hint ends here without a request; a hint of
    // another execution passes whatever its number.
    if (hint.executionId == status_->executionId && hint.sequence <= status_->lastAppliedHintSequence)
        return;
    JobBudgetStatus next = status_->applyHint(hint);
    if (next.executionId != status_->executionId ||
        next.lastAppliedHintSequence != status_->lastAppliedHintSequence ||
        next.workState != status_->workState || !next.budget.sameBudget(status_->budget) ||
        next.budget.stopReason != status_->budget.stopReason) {
        // With 20 left, a hint of 30 leaves 20 and one of 8 gives 8. remaining() must be read
        // before the anchor moves, or the seconds already counted down would come back.
        remainingSeconds_ = std::min(remaining(), hint.remainingSeconds);
        anchorUs_ = nowUs();
        status_ = std::move(next);
        Q_EMIT changed();
    }
    requestRefresh();
}

void JobTargetBudgetState::check() {
    if (!foreground_ || !allowed() || checking_)
        return;
    scope_.start([this](TaskScope::Guard guard) { return runCheck(std::move(guard)); });
}

// Up to co_await the object is there; afterwards it may be gone, so members are reached through
// self, and only once guard, self and generation have been tested.
QCoro::Task<void> JobTargetBudgetState::runCheck(TaskScope::Guard guard) {
    QPointer<JobTargetBudgetState> self(this);
    refreshTimer_->stop();
    const quint64 generation = ++generation_;
    cancelToken_ = CancelToken::create();
    const CancelTokenPtr token = cancelToken_;
    const qint64 startedUs = nowUs();
    lastCheckAtUs_ = startedUs;
    checking_ = true;
    ++requestsStarted_;
    Q_EMIT changed();
    try {
        const JobBudgetTarget target(jobId_, targetId_);
        auto fetching = fetch_(target, token);
        const JobBudgetStatus answer = co_await std::move(fetching);
        if (!guard || !self || generation != self->generation_ || !self->allowed())
            co_return;
        // An answer naming another recipient is treated like a failed request: the catch below
        // takes it.
        if (!(answer.target == target))
            throw FormatException(QStringLiteral("Foreign job budget"));
        const std::optional<JobBudgetStatus> held = self->status_;
        JobBudgetStatus merged = held ? held->accept(answer) : answer;
        // The time since the request began is taken off the service's figure: 600 answered after 2
        // s gives 598.
        const qint64 passed = std::max<qint64>(0, (self->nowUs() - startedUs) / 1'000'000);
        qint64 left = std::max<qint64>(0, merged.serverRemainingSeconds() - passed);
        // Within one execution the countdown never goes up.
        if (held && held->executionId == merged.executionId)
            left = std::min(left, self->remaining());
        self->remainingSeconds_ = left;
        self->anchorUs_ = self->nowUs();
        self->status_ = std::move(merged);
        self->reservationUnavailable_ = false;
    } catch (...) {
        // A cancelled check can end here too and must not mark the budget unavailable for the
        // check that replaced it.
        if (!guard || !self || generation != self->generation_)
            co_return;
        self->reservationUnavailable_ = true;
    }
    if (!guard || !self || generation != self->generation_)
        co_return;
    self->checking_ = false;
    Q_EMIT self->changed();
}

} // namespace velquin::jobs
