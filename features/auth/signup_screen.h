#pragma once

#include "core/auth/password_validation.h"
#include "core/widgets/screen_base.h"

#include <QString>

#include <optional>

namespace velquin {

class AuthActionButton;
class AuthHeading;
class AuthPromptLinkButton;
class AutofillField;
class PasswordRequirements;

// The form is complete when the trimmed name and e-mail are not empty and
// the password meets every rule.
bool isSignupFormComplete(const QString& name, const QString& email, const PasswordValidation& password);

// "/signup": a new account from a name, an e-mail address and a password
// that meets the live rules, or from a Google or Apple identity.
class SignupScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SignupScreen(QWidget* parent = nullptr);

    AutofillField* nameField() const { return name_; }
    AutofillField* emailField() const { return email_; }
    AutofillField* passwordField() const { return password_; }
    AuthActionButton* submitButton() const { return submit_; }
    AuthActionButton* googleButton() const { return google_; }
    AuthActionButton* appleButton() const { return apple_; }
    PasswordRequirements* requirements() const { return requirements_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void signup();
    void oauthSignIn(const QString& provider);
    void back();
    void refresh();
    bool busy() const { return busy_ || provider_.has_value(); }

    AutofillField* name_ = nullptr;
    AutofillField* email_ = nullptr;
    AutofillField* password_ = nullptr;
    PasswordRequirements* requirements_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    AuthActionButton* google_ = nullptr;
    AuthActionButton* apple_ = nullptr;
    AuthPromptLinkButton* signInLink_ = nullptr;
    AuthHeading* heading_ = nullptr;
    PasswordValidation validation_;
    bool busy_ = false;
    std::optional<QString> provider_;
};

} // namespace velquin
