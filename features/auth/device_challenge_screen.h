#pragma once

#include "core/models/auth_token_response.h"
#include "core/widgets/screen_base.h"
#include "features/auth/device_challenge_args.h"
#include "features/auth/sign_in_checks.h"

#include <QMetaType>
#include <QString>

namespace velquin {

class AuthActionButton;
class AuthBody;
class AuthHeading;
class AutofillField;

// The plan's device limit is reached: a limit is known and every device it
// allows is in use.
bool isAtDeviceLimit(const DeviceChallengeResponse& challenge);

// "/device-challenge": the code e-mailed for a sign-in from a device the
// service does not know yet.
class DeviceChallengeScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DeviceChallengeScreen(DeviceChallengeArgs args, QWidget* parent = nullptr);

    AutofillField* codeField() const { return code_; }
    AuthActionButton* verifyButton() const { return verify_; }
    AuthActionButton* resendButton() const { return resend_; }
    // The plan-limit text; null when the limit is not reached.
    AuthBody* planLimitText() const { return planLimit_; }
    const QString& challengeToken() const { return challengeToken_; }

    // Abandons the challenge: the pending record goes, then "/login".
    void goBackToLogin();

protected:
    void build() override;
    void retranslate() override;

private:
    void verify();
    void resendCode();
    void refresh();

    DeviceChallengeArgs args_;
    QString challengeToken_;
    AutofillField* code_ = nullptr;
    AuthActionButton* verify_ = nullptr;
    AuthActionButton* resend_ = nullptr;
    AuthHeading* heading_ = nullptr;
    AuthBody* body_ = nullptr;
    AuthBody* planLimit_ = nullptr;
    bool verifying_ = false;
    bool resending_ = false;
};

} // namespace velquin
