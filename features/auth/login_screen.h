#pragma once

#include "core/widgets/screen_base.h"
#include "features/auth/login_state.h"

#include "core/models/auth_token_response.h"

#include <QPointer>

namespace velquin {

class AuthActionButton;
class AuthBody;
class AuthHeading;
class AuthPromptLinkButton;
class LockoutCountdown;
class NativeLoginFields;
class TextAction;

// "/login": e-mail and password, a passkey, Google or Apple; link mode and
// the recent-sign-in mode; a lockout counts down on the sign-in button.
class LoginScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit LoginScreen(LoginArguments arguments, QWidget* parent = nullptr);
    ~LoginScreen() override;

    bool isBusy() const { return passwordRunning_ || passkeyRunning_ || !oauthProvider_.isEmpty(); }
    int lockoutRemaining() const;

protected:
    void build() override;
    void retranslate() override;

private:
    void login();
    void passkeyLogin();
    void oauthSignIn(const QString& provider);
    void startLockoutCountdown(int seconds);
    // The completion checks, then the profile read and the splash unless
    // the checks went elsewhere; a failed read is only logged.
    QCoro::Task<void> afterSignIn(TaskScope::Guard guard, AuthTokenResponse answer, QString profileFailure);
    void navigateAfterLogin();
    void refresh();
    QString trimmedEmail() const;

    LoginArguments arguments_;
    bool passwordRunning_ = false;
    bool passkeyRunning_ = false;
    QString oauthProvider_;
    LockoutCountdown* lockout_ = nullptr;

    AuthHeading* heading_ = nullptr;
    AuthBody* modeBody_ = nullptr;
    TextAction* cancelLink_ = nullptr;
    NativeLoginFields* fields_ = nullptr;
    TextAction* forgot_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    AuthActionButton* google_ = nullptr;
    AuthActionButton* apple_ = nullptr;
    AuthActionButton* passkey_ = nullptr;
    AuthPromptLinkButton* signUp_ = nullptr;
};

// Binds "/login" to its screen.
void registerLoginScreen();

} // namespace velquin
