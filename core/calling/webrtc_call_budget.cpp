// The call budget of the media call service: install, live events, cut-off.

#include "core/calling/webrtc_call_service.h"

#include "core/logging/dev_log.h"
#include "core/utils/format_exception.h"
#include "core/utils/task_scope.h"

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("WebRTC");
// Bounds what a long set-up can hold; once 32 events wait, further ones are dropped.
constexpr size_t kMaxPendingBudgetEvents = 32;

// The cut-off: install time plus the smaller of the deadline's remaining
// time (as seen at install) and the maximum duration.
qint64 cutoffOf(const CallBudget& budget, qint64 installedAt, const QDateTime& installedWall) {
    // Negative once the deadline has passed, which puts the cut-off before the install time and
    // makes armBudgetCutoff expire the budget at once. With installedAt 10000, 90 s left to the
    // deadline and a maximum of 60 s, the smaller value 60000 gives a cut-off at 70000.
    const qint64 remaining = installedWall.msecsTo(budget.deadline);
    return installedAt + std::min(remaining, budget.maxDurationSeconds * 1000);
}

} // namespace

qint64 WebRTCCallService::budgetElapsed() const {
    return Clock::instance().elapsedMs();
}

void WebRTCCallService::setBudget(std::optional<CallBudget> budget) {
    currentBudget_ = budget;
    budgetStream_.add(budget);
}

void WebRTCCallService::cancelBudgetCutoff() {
    if (budgetCutoffTimer_) {
        Clock::instance().cancel(std::exchange(budgetCutoffTimer_, 0));
    }
}

void WebRTCCallService::installBudget(const QString& callId, std::optional<CallBudget> budget) {
    if (budget && budget->callId != callId) {
        throw FormatException(QStringLiteral("Call budget identity mismatch"));
    }
    // Set before the cut-off is armed, because a used-up budget expires inside armBudgetCutoff,
    // and expireBudget acts on currentBudget_.
    setBudget(budget);
    cancelBudgetCutoff();
    budgetCutoffAt_.reset();
    budgetInstalledAt_.reset();
    if (budget) {
        // Both clocks are read once and kept, so limits changed by a later event are still
        // measured from the install, not from the event.
        budgetInstalledAt_ = budgetElapsed();
        budgetInstalledWall_ = Clock::instance().now();
        budgetCutoffAt_ = cutoffOf(*budget, *budgetInstalledAt_, budgetInstalledWall_);
        armBudgetCutoff(*budget);
    }
    // The list is emptied before the replay: acceptBudgetEvent can put an event back while no
    // budget is installed, and a clean-up it triggers clears the same member. Events of other
    // calls are dropped here.
    for (const Json& event : std::exchange(pendingBudgetEvents_, {})) {
        if (wire::textAt(event, "call_id") == callId) {
            acceptBudgetEvent(event);
        }
    }
}

void WebRTCCallService::acceptBudgetEvent(const Json& event) {
    if (isDisposed_) {
        return;
    }
    const auto eventCallId = wire::textAt(event, "call_id");
    // During set-up an event without a matching budget is held, since the call's id may not be
    // known yet; installBudget replays it.
    if (isStartingCall_ && (!currentBudget_ || eventCallId != currentBudget_->callId)) {
        if (pendingBudgetEvents_.size() < kMaxPendingBudgetEvents) {
            pendingBudgetEvents_.push_back(event);
        }
        return;
    }
    if (!currentBudget_ || eventCallId != currentBudget_->callId ||
        (currentCall_ && currentCall_->callId != currentBudget_->callId)) {
        return;
    }
    try {
        // An exception from applyEvent skips setBudget, so an invalid event leaves both the budget
        // and its timer as they were.
        const CallBudget updated = currentBudget_->applyEvent(event);
        setBudget(updated);
        // startCleanup resets both values, so an event that comes after it still updates the
        // published budget but arms no new timer.
        if (budgetCutoffAt_ && budgetInstalledAt_) {
            // A moved deadline or a lower maximum may only bring the cut-off to
            // what both new limits allow, never earlier.
            budgetCutoffAt_ = cutoffOf(updated, *budgetInstalledAt_, budgetInstalledWall_);
            armBudgetCutoff(updated);
        }
        if (updated.isStopped() &&
            ((currentCall_ && currentCall_->callId == updated.callId) || isStartingCall_)) {
            updateState(WebRTCCallState::disconnected);
            startCleanupDetached();
        }
    } catch (const FormatException&) {
        devLog(QStringLiteral("Ignored invalid server budget event"), kTag);
    }
}

void WebRTCCallService::armBudgetCutoff(const CallBudget& budget) {
    cancelBudgetCutoff();
    if (!budgetCutoffAt_ || budget.isStopped()) {
        return;
    }
    const qint64 delayMs = *budgetCutoffAt_ - budgetElapsed();
    if (delayMs > 0) {
        QPointer<WebRTCCallService> self(this);
        budgetCutoffTimer_ = Clock::instance().schedule(delayMs, [self, budget] {
            if (self) {
                // The timer has fired, so its handle is dropped before expireBudget reaches
                // startCleanup, which would cancel it.
                self->budgetCutoffTimer_ = 0;
                self->expireBudget(budget);
            }
        });
    } else {
        expireBudget(budget);
    }
}

void WebRTCCallService::expireBudget(const CallBudget& budget) {
    // The timer carries the budget it was armed with. Comparing call and reservation keeps a late
    // one from ending a newer budget, and the stopped test makes a second expiry do nothing.
    if (isDisposed_ || !currentBudget_ || currentBudget_->isStopped() ||
        currentBudget_->callId != budget.callId || currentBudget_->reservationId != budget.reservationId) {
        return;
    }
    setBudget(currentBudget_->stopped(QStringLiteral("budget_expired")));
    updateState(WebRTCCallState::disconnected);
    const QString callId = budget.callId;
    QPointer<WebRTCCallService> self(this);
    auto done = startCleanup();
    // The coroutine takes its values as parameters, which live in its frame; captures would vanish
    // with the closure when expireBudget returns.
    auto afterCleanup = [](QPointer<WebRTCCallService> self, std::shared_ptr<Completion> done,
                           QString callId) -> QCoro::Task<void> {
        co_await waitFor(done);
        if (self) {
            auto notice = self->notifyBackendHangup(callId);
            co_await notice;
        }
    };
    detach(afterCleanup(self, done, callId), QStringLiteral("budget expiry"));
}

} // namespace velquin
