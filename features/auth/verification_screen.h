#pragma once

#include "core/widgets/screen_base.h"

#include <QString>

namespace velquin {

class AuthActionButton;
class AuthBody;
class AuthHeading;
class AutofillField;

// "/verify": the code e-mailed to a new (or never verified) address; a
// correct code answers with the account's first session.
class VerificationScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit VerificationScreen(QString email, QWidget* parent = nullptr);

    AutofillField* codeField() const { return code_; }
    AuthActionButton* verifyButton() const { return verify_; }
    AuthActionButton* resendButton() const { return resend_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void verify();
    void resendCode();
    void back();
    void refresh();

    QString email_;
    AutofillField* code_ = nullptr;
    AuthActionButton* verify_ = nullptr;
    AuthActionButton* resend_ = nullptr;
    AuthHeading* heading_ = nullptr;
    AuthBody* body_ = nullptr;
    bool verifying_ = false;
    bool resending_ = false;
};

} // namespace velquin
