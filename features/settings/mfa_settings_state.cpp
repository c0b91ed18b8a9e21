/*
 * Decides when a typed proof may be sent and keeps the second factor's status in step with
 * AuthService. Changes to the state are made on a copy and published with setState(). A failed
 * status read is stored in the state for the page to show; a failed change is returned in its
 * outcome and leaves the state as it was.
 */
#include "features/settings/mfa_settings_state.h"

#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"

#include <QRegularExpression>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("MFASettings");
}

bool mfaProofCanSubmit(const QString& password, const QString& code, bool backupMode) {
    // \A and \z tie the pattern to the whole text, where $ would also accept a final line break. "
    // 123456 " passes once trimmed, "12345" does not.
    static const QRegularExpression totp(QStringLiteral("\\A[0-9]{6}\\z"));
    static const QRegularExpression backup(QStringLiteral("\\A[A-Za-z0-9]{8}\\z"));
    if (password.isEmpty()) {
        return false;
    }
    return (backupMode ? backup : totp).match(code.trimmed()).hasMatch();
}

std::optional<MFAChangeProof> mfaProofFrom(const QString& password, const QString& code, bool backupMode) {
    if (!mfaProofCanSubmit(password, code, backupMode)) {
        return std::nullopt;
    }
    return MFAChangeProof{password, code.trimmed(), backupMode};
}

MFASettingsNotifier::MFASettingsNotifier(std::shared_ptr<AuthService> auth)
    : StateNotifier(MFASettingsState{}), auth_(std::move(auth)) {}

QCoro::Task<void> MFASettingsNotifier::loadStatus() {
    // Keeps the notifier alive across the wait, even if its page is closed meanwhile.
    auto self = shared_from_this();
    MFASettingsState next = state();
    next.loading = true;
    next.error = nullptr;
    setState(next);
    try {
        auto reading = auth_->mfaStatus();
        const MFAStatusResponse status = co_await std::move(reading);
        // Taken afresh, since the state may have changed during the wait.
        next = state();
        next.error = nullptr;
        next.enabled = status.totpEnabled;
        next.backupCodesLeft = status.backupCodesRemaining;
        next.loaded = true;
        next.loading = false;
        setState(next);
    } catch (...) {
        devError(QStringLiteral("Failed to load MFA status"), kTag, LogError::of(std::current_exception()));
        next = state();
        next.loading = false;
        // Takes the old status off the page, which then shows the error.
        next.loaded = false;
        next.error = std::current_exception();
        setState(next);
    }
}

void MFASettingsNotifier::applySetupResult(std::optional<qint64> issuedCodes) {
    if (!issuedCodes) {
        return;
    }
    MFASettingsState next = state();
    next.enabled = true;
    next.backupCodesLeft = *issuedCodes;
    setState(next);
}

QCoro::Task<MFAChangeOutcome> MFASettingsNotifier::disable(MFAChangeProof proof) {
    auto self = shared_from_this();
    MFAChangeOutcome outcome;
    try {
        auto disabling = auth_->mfaDisable(std::move(proof));
        co_await std::move(disabling);
        outcome.ok = true;
    } catch (...) {
        outcome.error = std::current_exception();
        co_return outcome;
    }
    MFASettingsState next = state();
    // Only the switch is known now; backupCodesLeft keeps its old value until the next read.
    next.enabled = false;
    setState(next);
    co_return outcome;
}

QCoro::Task<MFAChangeOutcome> MFASettingsNotifier::regenerate(MFAChangeProof proof) {
    auto self = shared_from_this();
    MFAChangeOutcome outcome;
    try {
        auto issuing = auth_->mfaRegenerateBackupCodes(std::move(proof));
        outcome.codes = co_await std::move(issuing);
        outcome.ok = true;
    } catch (...) {
        outcome.error = std::current_exception();
        co_return outcome;
    }
    MFASettingsState next = state();
    // Counts the codes received: ten codes give 10.
    next.backupCodesLeft = outcome.codes.size();
    setState(next);
    co_return outcome;
}

} // namespace velquin
