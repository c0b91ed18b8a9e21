#pragma once

#include "core/providers/provider_container.h"

#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace velquin {

class AuthService;

enum class MFASetupStep { qrCode, verify, backupCodes };
QString mfaSetupStepName(MFASetupStep step); // "_SetupStep.qrCode", ...

// The enrolment's secrets (setup key, provisioning URI, backup codes) live
// only here, for as long as the setup page does; they are never logged or
// stored.
struct MFASetupState {
    MFASetupStep step = MFASetupStep::qrCode;
    bool loading = true;
    QString setupKey;
    QString provisioningUri;
    QStringList backupCodes;
    bool verifying = false;
    // The page may be left without asking.
    bool finished = false;
    std::optional<QString> codeError;
    std::exception_ptr startError;

    bool operator==(const MFASetupState&) const = default;
};

// What the page does on a request to leave it.
enum class MFASetupLeave {
    leave,    // on the QR step, or after the codes were saved
    backToQr, // from the code check, back to the QR step
    ask,      // the codes are shown: confirm first
};

struct MFASetupStart {
    enum class Kind { started, alreadyEnabled, failed };
    Kind kind = Kind::failed;
};

struct MFAVerifyOutcome {
    enum class Kind { enabled, notSixDigits, refused, gone };
    Kind kind = Kind::gone;
    std::exception_ptr error;
};

// The three steps of enrolling an authenticator app: the QR code and setup
// key, one code from the app, then the backup codes once.
class MFASetupNotifier : public StateNotifier<MFASetupState> {
public:
    // codeRequired is the text under the field for a code that is not 6 digits.
    MFASetupNotifier(std::shared_ptr<AuthService> auth, QString codeRequired);

    QCoro::Task<MFASetupStart> start();
    void next();
    QCoro::Task<MFAVerifyOutcome> verify(QString typed);
    void clearCodeError();
    // Whether a leave may go through now, and what the page does otherwise;
    // from the code check it steps back to the QR step.
    MFASetupLeave requestLeave();
    bool canLeave() const;
    void finish();

private:
    std::shared_ptr<AuthService> auth_;
    QString codeRequired_;
};

} // namespace velquin
