#pragma once

#include "core/widgets/screen_base.h"
#include "features/auth/sign_in_checks.h"

#include <QString>

namespace velquin {

class AuthActionButton;
class AuthBody;
class AuthHeading;
class AutofillField;

struct SecondFactorArgs {
    QString challengeToken;
    bool hasPasskey = false;
    OAuthLinkHandle link;
};

// The arguments of "/mfa-verify" from its extra map; none without a text
// "challenge_token". The passkey is offered only for "has_passkey" exactly
// true; "link" is taken only when it holds a link request.
std::optional<SecondFactorArgs> secondFactorArgsFromExtra(const QVariant& extra);

// "/mfa-verify": the second step of a password sign-in, proved with an
// authenticator code, a backup code or a passkey.
class MFAVerificationScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit MFAVerificationScreen(SecondFactorArgs args, QWidget* parent = nullptr);

    bool backupMode() const { return backupMode_; }
    AutofillField* codeField() const { return backupMode_ ? backupField_ : totpField_; }
    AuthActionButton* verifyButton() const { return verify_; }
    AuthActionButton* passkeyButton() const { return passkey_; }
    AuthActionButton* switchButton() const { return switch_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void verifyCode();
    void passkeyLogin();
    void switchMode();
    void refresh();
    // After a successful check: the completion checks, a profile read, "/splash".
    QCoro::Task<void> finish(TaskScope::Guard guard, AuthTokenResponse answer, QString profileFailure);

    SecondFactorArgs args_;
    AutofillField* totpField_ = nullptr;
    AutofillField* backupField_ = nullptr;
    AuthActionButton* verify_ = nullptr;
    AuthActionButton* passkey_ = nullptr;
    AuthActionButton* switch_ = nullptr;
    AuthHeading* heading_ = nullptr;
    AuthBody* body_ = nullptr;
    bool backupMode_ = false;
    bool verifying_ = false;
    bool passkeyRunning_ = false;
};

} // namespace velquin
