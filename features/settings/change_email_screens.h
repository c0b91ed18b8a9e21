#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

#include <optional>

class QStackedLayout;

namespace velquin {

class AppTextController;
class AppTextField;
class AuthActionButton;
class ElidedLabel;
class SettingsPage;

// What stands in for either e-mail screen while the service does not offer
// e-mail changes: the title, the sentence, the back button.
class EmailChangeUnavailableScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmailChangeUnavailableScreen(QWidget* parent = nullptr);
    void retranslate();

private:
    SettingsPage* page_;
    ElidedLabel* text_;
};

// The availability gate of both e-mail screens: the form shows only while
// the service answered exactly yes, the unavailable page otherwise.
class EmailChangeGatedScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit EmailChangeGatedScreen(QWidget* parent = nullptr);
    bool showsForm() const;

protected:
    // Builds the form once; the gate only switches between it and the stand-in.
    virtual QWidget* buildForm() = 0;
    virtual void retranslateForm() = 0;
    void build() override;
    void retranslate() override;

private:
    QStackedLayout* stack_ = nullptr;
    EmailChangeUnavailableScreen* unavailable_ = nullptr;
    QWidget* form_ = nullptr;
};

// "/settings/change-email": the new address and the password; the service
// mails a code to the address.
class ChangeEmailScreen : public EmailChangeGatedScreen {
    Q_OBJECT
public:
    explicit ChangeEmailScreen(QWidget* parent = nullptr);

    AppTextField* addressField() const { return address_; }
    AppTextField* passwordField() const { return password_; }
    AuthActionButton* submitButton() const { return submit_; }

protected:
    QWidget* buildForm() override;
    void retranslateForm() override;

private:
    void changeEmail();
    void refresh();

    SettingsPage* page_ = nullptr;
    ElidedLabel* intro_ = nullptr;
    AppTextController* addressText_ = nullptr;
    AppTextController* passwordText_ = nullptr;
    AppTextField* address_ = nullptr;
    AppTextField* password_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    bool busy_ = false;
};

// "/settings/confirm-email-change": the 6-digit code from the e-mail. The
// new address travels as the route's extra.
class ConfirmEmailChangeScreen : public EmailChangeGatedScreen {
    Q_OBJECT
public:
    explicit ConfirmEmailChangeScreen(std::optional<QString> newEmail, QWidget* parent = nullptr);

    AppTextField* codeField() const { return code_; }
    AuthActionButton* submitButton() const { return submit_; }
    QString introText() const;

protected:
    QWidget* buildForm() override;
    void retranslateForm() override;

private:
    void confirm();
    void refresh();

    std::optional<QString> newEmail_;
    SettingsPage* page_ = nullptr;
    ElidedLabel* intro_ = nullptr;
    AppTextController* codeText_ = nullptr;
    AppTextField* code_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    bool busy_ = false;
};

} // namespace velquin
