/*
 * Declares the two screens that lead from a forgotten password to a new one, and the free
 * functions behind their wording and local checks. Those functions need no widget, so they can be
 * called and tested without a window. Both screens leave their widget pointers null until build()
 * runs, and keep one flag per request, from which refresh() sets the buttons.
 */
#pragma once

#include "core/auth/password_validation.h"
#include "core/widgets/screen_base.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;
class AuthActionButton;
class AuthBody;
class AuthHeading;
class AutofillField;
class PasswordRequirements;

// "Send code" on the forgot-password screen; Dutch words it as the phone
// number's send button.
QString forgotPasswordSendCodeLabel(const AppLocalizations& t);

// The local checks of the reset form, first failing one only.
struct ResetFormErrors {
    std::optional<QString> code;
    std::optional<QString> password;
    std::optional<QString> confirmation;
    // True for a default-made value, which is also what validateResetForm returns when no check
    // fails.
    bool valid() const { return !code && !password && !confirmation; }
    bool operator==(const ResetFormErrors&) const = default;
};
ResetFormErrors validateResetForm(const AppLocalizations& t, const QString& code,
                                  const PasswordValidation& validation, const QString& password,
                                  const QString& confirmation);

// "/forgot-password": asks the service to e-mail a reset code.
class ForgotPasswordScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QString initialEmail = QString(), QWidget* parent = nullptr);

    // Null until build() has run, like the other widget getters here.
    AutofillField* emailField() const { return email_; }
    AuthActionButton* sendButton() const { return send_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void sendResetCode();
    void back();
    void refresh();

    QString initialEmail_;
    AutofillField* email_ = nullptr;
    AuthActionButton* send_ = nullptr;
    AuthHeading* heading_ = nullptr;
    AuthBody* body_ = nullptr;
    bool sending_ = false;
};

// "/reset-password": the e-mailed code and a new password.
class ResetPasswordScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit ResetPasswordScreen(QString email, QWidget* parent = nullptr);

    AutofillField* codeField() const { return code_; }
    AutofillField* passwordField() const { return password_; }
    AutofillField* confirmationField() const { return confirmation_; }
    AuthActionButton* resetButton() const { return reset_; }
    AuthActionButton* resendButton() const { return resend_; }
    PasswordRequirements* requirements() const { return requirements_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void resetPassword();
    void resendCode();
    void back();
    void refresh();
    void showErrors(const ResetFormErrors& errors);

    // Set at construction and not changed later: the instructions, both requests and the login
    // route use this same address.
    QString email_;
    AutofillField* code_ = nullptr;
    AutofillField* password_ = nullptr;
    AutofillField* confirmation_ = nullptr;
    PasswordRequirements* requirements_ = nullptr;
    AuthActionButton* reset_ = nullptr;
    AuthActionButton* resend_ = nullptr;
    AuthHeading* heading_ = nullptr;
    AuthBody* body_ = nullptr;
    // The verdict on the current text of password_. resetPassword() relies on it and doesn't judge
    // the text again.
    PasswordValidation validation_;
    // The errors the fields show now; after changing one, call showErrors() so that the fields
    // follow.
    ResetFormErrors errors_;
    // While true, both buttons are disabled; resending_ disables the resend button alone.
    bool resetting_ = false;
    bool resending_ = false;
};

} // namespace velquin
