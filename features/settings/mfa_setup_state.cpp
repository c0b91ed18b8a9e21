/*
 * Keeps the state of the enrolment and decides which step may follow which. A change copies the
 * current state, edits the copy and passes it to setState(), so listeners see whole states.
 * start() brings the key and URI, next() opens the code check, verify() exchanges a code for the
 * backup codes, and finish() frees the page to leave. The coroutines also return an outcome, for
 * what the page does once and the state does not hold.
 */
#include "features/settings/mfa_setup_state.h"

#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("MFASetup");
constexpr int kCodeLength = 6;
} // namespace

// The page uses this as part of its rebuild key, so each step needs a name of its own.
QString mfaSetupStepName(MFASetupStep step) {
    switch (step) {
    case MFASetupStep::qrCode:
        return QStringLiteral("_SetupStep.qrCode");
    case MFASetupStep::verify:
        return QStringLiteral("_SetupStep.verify");
    case MFASetupStep::backupCodes:
        break;
    }
    // Stands after the switch so that there is a result on every path without a default, which
    // would silence the compiler's warning about an unhandled new step.
    return QStringLiteral("_SetupStep.backupCodes");
}

MFASetupNotifier::MFASetupNotifier(std::shared_ptr<AuthService> auth, QString codeRequired)
    : StateNotifier(MFASetupState{}), auth_(std::move(auth)), codeRequired_(std::move(codeRequired)) {}

QCoro::Task<MFASetupStart> MFASetupNotifier::start() {
    // Keeps the notifier alive until the coroutine ends, even if the page lets go of it during the
    // wait.
    auto self = shared_from_this();
    // True on a retry only; on the first run loading is already set by the state's default.
    if (state().startError) {
        MFASetupState next = state();
        next.startError = nullptr;
        next.loading = true;
        setState(next);
    }
    try {
        auto enrolling = auth_->mfaSetup();
        const MFASetupResponse answer = co_await std::move(enrolling);
        // Copied after the wait, not before, so that changes made in the meantime are not
        // overwritten.
        MFASetupState next = state();
        next.setupKey = answer.secret;
        next.provisioningUri = answer.provisioningUri;
        next.loading = false;
        setState(next);
        co_return MFASetupStart{MFASetupStart::Kind::started};
    } catch (...) {
        // Kept for the state and thrown once more to sort it by type. alreadyEnabled returns with
        // loading still set, so the skeleton stays until the page leaves; anything else, including
        // an AuthException with another code, falls through to failed.
        const std::exception_ptr error = std::current_exception();
        devError(QStringLiteral("Failed to start MFA setup"), kTag, LogError::of(error));
        try {
            std::rethrow_exception(error);
        } catch (const AuthException& e) {
            if (e.code == QLatin1String("mfa_already_enabled")) {
                co_return MFASetupStart{MFASetupStart::Kind::alreadyEnabled};
            }
        } catch (...) {
        }
        MFASetupState next = state();
        next.loading = false;
        next.startError = error;
        setState(next);
        co_return MFASetupStart{MFASetupStart::Kind::failed};
    }
}

void MFASetupNotifier::next() {
    if (state().step != MFASetupStep::qrCode || state().loading || state().startError) {
        return;
    }
    MFASetupState next = state();
    next.step = MFASetupStep::verify;
    setState(next);
}

QCoro::Task<MFAVerifyOutcome> MFASetupNotifier::verify(QString typed) {
    auto self = shared_from_this();
    const QString code = typed.trimmed();
    if (state().step != MFASetupStep::verify || state().verifying) {
        co_return MFAVerifyOutcome{MFAVerifyOutcome::Kind::gone};
    }
    // Checks the length after trimming: "  123456 " passes, "12345" does not. Keeping to digits is
    // the field validator's part.
    if (code.size() != kCodeLength) {
        MFASetupState next = state();
        next.codeError = codeRequired_;
        setState(next);
        co_return MFAVerifyOutcome{MFAVerifyOutcome::Kind::notSixDigits};
    }
    MFASetupState busy = state();
    busy.verifying = true;
    setState(busy);
    MFAVerifyOutcome outcome;
    try {
        auto checking = auth_->mfaVerifySetup(code);
        QStringList codes = co_await std::move(checking);
        MFASetupState next = state();
        next.backupCodes = std::move(codes);
        next.step = MFASetupStep::backupCodes;
        setState(next);
        outcome.kind = MFAVerifyOutcome::Kind::enabled;
    } catch (...) {
        outcome.kind = MFAVerifyOutcome::Kind::refused;
        outcome.error = std::current_exception();
    }
    // Runs after success and refusal alike, on a fresh copy, so the step and codes set above are
    // kept.
    MFASetupState done = state();
    done.verifying = false;
    setState(done);
    // With no page left, neither success nor error has anyone to tell.
    if (!mounted()) {
        outcome.kind = MFAVerifyOutcome::Kind::gone;
    }
    co_return outcome;
}

void MFASetupNotifier::clearCodeError() {
    // Spares listeners a new state for each key typed while no message shows.
    if (state().codeError) {
        MFASetupState next = state();
        next.codeError.reset();
        setState(next);
    }
}

bool MFASetupNotifier::canLeave() const {
    return state().step == MFASetupStep::qrCode || state().finished;
}

MFASetupLeave MFASetupNotifier::requestLeave() {
    if (canLeave()) {
        return MFASetupLeave::leave;
    }
    if (state().step == MFASetupStep::verify) {
        MFASetupState next = state();
        next.step = MFASetupStep::qrCode;
        // Only the message goes; the digits live in the page's controller and are there again on
        // return.
        next.codeError.reset();
        setState(next);
        return MFASetupLeave::backToQr;
    }
    return MFASetupLeave::ask;
}

void MFASetupNotifier::finish() {
    MFASetupState next = state();
    next.finished = true;
    setState(next);
}

} // namespace velquin
