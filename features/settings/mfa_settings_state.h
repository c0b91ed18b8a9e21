#pragma once

#include "core/auth/security_models.h"
#include "core/providers/provider_container.h"

#include <QStringList>

#include <exception>
#include <memory>

namespace velquin {

class AuthService;

struct MFASettingsState {
    // A status read is under way; every action waits for it.
    bool loading = true;
    // A status was applied since the last failure.
    bool loaded = false;
    bool enabled = false;
    qint64 backupCodesLeft = 0;
    std::exception_ptr error;

    bool operator==(const MFASettingsState&) const = default;
};

// What a proof dialog may send: the password as typed (blanks count), and
// the code trimmed: six digits, or in backup mode eight letters and digits.
bool mfaProofCanSubmit(const QString& password, const QString& code, bool backupMode);
// The proof of what was typed, or none while it cannot be sent.
std::optional<MFAChangeProof> mfaProofFrom(const QString& password, const QString& code, bool backupMode);

// How a change of the second factor ended.
struct MFAChangeOutcome {
    bool ok = false;
    // The codes issued by a regeneration; shown once, never kept here.
    QStringList codes;
    std::exception_ptr error;
};

// The second factor's status for "/settings/mfa" and the two changes that
// need a proof. Each change refreshes the status after it succeeded.
class MFASettingsNotifier : public StateNotifier<MFASettingsState> {
public:
    explicit MFASettingsNotifier(std::shared_ptr<AuthService> auth);

    QCoro::Task<void> loadStatus();
    // Setup returned the number of issued codes: on at once, before the reload answers.
    void applySetupResult(std::optional<qint64> issuedCodes);
    QCoro::Task<MFAChangeOutcome> disable(MFAChangeProof proof);
    QCoro::Task<MFAChangeOutcome> regenerate(MFAChangeProof proof);

private:
    std::shared_ptr<AuthService> auth_;
};

} // namespace velquin
