/*
 * Runs the two steps of replacing a forgotten password: one form asks the service for a code, the
 * next sends that code back with a new password. Both screens make their widgets in build(), label
 * them in retranslate() and set their buttons from the busy flags in refresh(). Requests go
 * through runAuthFormRequest, which gets the address of the busy flag, refresh() and a coroutine
 * that makes the service call. The e-mail address travels from the first screen to the second, and
 * on to the login page, as the value passed with the route.
 */
#include "features/auth/password_reset_screens.h"

#include "core/auth/auth_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_split_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_form_request.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/password_requirements.h"
#include "features/auth/signup_form_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kForgotTag = QStringLiteral("ForgotPassword");
const QString kResetTag = QStringLiteral("ResetPassword");

// The layout is owned by form. Its own margins are zero, so any space around the fields has to
// come from whatever holds the form.
QVBoxLayout* formColumn(QWidget* form) {
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);
    return column;
}

// What the two password fields of the reset form share. No onSubmitted is set, so a field that
// should send the form must add its own, as the confirmation does.
AutofillField::Options newPasswordOptions(const QString& label, const QString& identifier,
                                          TextInputAction action) {
    AutofillField::Options options;
    options.contentType = NativeTextContentType::newPassword;
    options.label = label;
    options.prefixIcon = icon_glyphs::lockOutline;
    options.secure = true;
    options.textInputAction = action;
    options.identifier = identifier;
    return options;
}

} // namespace

QString forgotPasswordSendCodeLabel(const AppLocalizations& t) {
    return t.localeName() == QLatin1String("nl") ? t.profileAddPhoneSendCode()
                                                 : t.changeEmailSendCodeButton();
}

// The checks form one else-if chain, so at most one error is set: an empty code hides a weak
// password, and a weak password hides a mismatch. The rules are read from validation, while
// password is just compared with confirmation, so the caller must pass the verdict on that same
// password. With "123456", "weak" and "weak" the result is the password error, although the two
// entries match.
ResetFormErrors validateResetForm(const AppLocalizations& t, const QString& code,
                                  const PasswordValidation& validation, const QString& password,
                                  const QString& confirmation) {
    ResetFormErrors errors;
    if (code.isEmpty()) {
        errors.code = t.authResetValidatorEnterCode();
    } else if (!validation.allMet()) {
        errors.password = t.authResetValidatorPasswordRequirements();
    } else if (confirmation != password) {
        errors.confirmation = t.authResetValidatorPasswordMismatch();
    }
    return errors;
}

// ---- forgot password -----------------------------------------------------

ForgotPasswordScreen::ForgotPasswordScreen(QString initialEmail, QWidget* parent)
    : ScreenBase(parent), initialEmail_(initialEmail.trimmed()) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
}

void ForgotPasswordScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    QVBoxLayout* column = formColumn(form);
    heading_ = new AuthHeading(t.authForgotTitle(), false, form);
    column->addWidget(heading_);
    body_ = new AuthBody(t.authForgotInstructions(), form);
    column->addWidget(body_);
    AutofillField::Options email;
    email.contentType = NativeTextContentType::username;
    email.label = t.commonEmail();
    email.prefixIcon = icon_glyphs::emailOutline;
    email.textInputAction = TextInputAction::done;
    email.identifier = QStringLiteral("auth.forgot.email");
    email.onSubmitted = [this] { sendResetCode(); };
    email_ = new AutofillField(email, form);
    // Set before textChanged is connected: refresh() uses send_, which isn't made yet at this
    // point.
    email_->edit()->setText(initialEmail_);
    column->addWidget(email_);
    send_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.forgot.submit"),
                                 std::nullopt, form);
    connect(send_, &QPushButton::clicked, this, [this] { sendResetCode(); });
    column->addWidget(send_);
    column->addStretch(1);

    AppPageHeaderParams header;
    mountAuthForm(this, form, header, [this] { back(); });
    connect(email_->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    installEscapeBack(this, [this] { back(); });
    // Gives the button its first label and, through refresh(), its first state: with no initial
    // address it starts disabled.
    retranslate();
}

void ForgotPasswordScreen::retranslate() {
    // send_ is null until build() makes it. The other widgets used below are made before it, so
    // this one test covers them too.
    if (!send_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.authForgotTitle());
    body_->setText(t.authForgotInstructions());
    email_->setLabel(t.commonEmail());
    send_->setLabel(forgotPasswordSendCodeLabel(t));
    refresh();
}

void ForgotPasswordScreen::refresh() {
    send_->setBusy(sending_);
    // Trimmed as in sendResetCode(), so the button is enabled just when a press would send
    // something.
    send_->setEnabled(!sending_ && !email_->edit()->text().trimmed().isEmpty());
}

void ForgotPasswordScreen::back() {
    BackNavigation::popOrGo(this, QStringLiteral("/login"));
}

void ForgotPasswordScreen::sendResetCode() {
    const QString email = email_->edit()->text().trimmed();
    // Needed beside the button's disabled state, because Return in the field calls this method
    // without going through the button.
    if (email.isEmpty() || sending_) {
        return;
    }
    runAuthFormRequest(
        this, &sending_, [this] { refresh(); }, QStringLiteral("Failed to send reset code"), kForgotTag,
        [this, email](TaskScope::Guard guard) -> QCoro::Task<void> {
            // The coroutine holds its own shared_ptr, so the service lives at least until the call
            // has ended.
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<void> sending = auth->forgotPassword(email);
            co_await std::move(sending);
            // Tested after the wait: if the guard is false by then, the answer is dropped and the
            // route stays as it is.
            if (guard) {
                // Pushed, so this screen stays underneath and back returns to it with the address
                // still in its field.
                AppRouter::instance().push(QStringLiteral("/reset-password"), email);
            }
        });
}

// ---- reset password ------------------------------------------------------

ResetPasswordScreen::ResetPasswordScreen(QString email, QWidget* parent)
    : ScreenBase(parent), email_(std::move(email)) {
    setObjectName(QStringLiteral("ResetPasswordScreen"));
}

void ResetPasswordScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    QVBoxLayout* column = formColumn(form);
    heading_ = new AuthHeading(t.authResetTitle(), false, form);
    column->addWidget(heading_);
    body_ = new AuthBody(t.authResetInstructions(email_), form);
    column->addWidget(body_);

    AutofillField::Options code =
        oneTimeCodeOptions(t.authResetCodeField(), QStringLiteral("auth.reset.code"), {});
    // Set after oneTimeCodeOptions() has filled the options, so this value wins: two more fields
    // follow, and Return should move on instead of sending.
    code.textInputAction = TextInputAction::next;
    code_ = new AutofillField(code, form);
    column->addWidget(code_);
    password_ =
        new AutofillField(newPasswordOptions(t.settingsChangepasswordscreenNewPassword(),
                                             QStringLiteral("auth.reset.password"), TextInputAction::next),
                          form);
    column->addWidget(password_);
    // Shown from the start, as on sign-up: the fields below keep their place.
    validation_ = PasswordValidation::validate(QString());
    // validation_ already holds the verdict on an empty password here. The field emits no
    // textChanged until its first edit, so without that a submit of the untouched form would be
    // judged on a verdict nobody had worked out.
    requirements_ = new PasswordRequirements(validation_, form);
    column->addWidget(requirements_);
    AutofillField::Options confirmation = newPasswordOptions(
        t.authResetConfirmPassword(), QStringLiteral("auth.reset.confirmation"), TextInputAction::done);
    // The one field of this form whose Return key sends it; the two above it are set to move on to
    // the next field.
    confirmation.onSubmitted = [this] { resetPassword(); };
    confirmation_ = new AutofillField(confirmation, form);
    column->addWidget(confirmation_);

    reset_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.reset.submit"),
                                  std::nullopt, form);
    connect(reset_, &QPushButton::clicked, this, [this] { resetPassword(); });
    column->addWidget(reset_);
    resend_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("auth.reset.resend"),
                                   std::nullopt, form);
    connect(resend_, &QPushButton::clicked, this, [this] { resendCode(); });
    // The alignment keeps the text button at its own width; without it the column would stretch it
    // like the submit above.
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    AppPageHeaderParams header;
    mountAuthForm(this, form, header, [this] { back(); });

    // Editing a field removes its own error.
    connect(code_->edit(), &QLineEdit::textChanged, this, [this] {
        // Tested first so that ordinary typing, with no error under the field, doesn't set the
        // error texts again on each key.
        if (errors_.code) {
            errors_.code.reset();
            showErrors(errors_);
        }
    });
    // Keeps validation_ in step with the field, which resetPassword() counts on, and shows the new
    // verdict in the list. A mismatch shown under the confirmation is left alone here: it goes
    // when that field is edited or the form is checked again.
    connect(password_->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        validation_ = PasswordValidation::validate(text);
        requirements_->setValidation(validation_);
        errors_.password.reset();
        showErrors(errors_);
        refresh();
    });
    connect(confirmation_->edit(), &QLineEdit::textChanged, this, [this] {
        if (errors_.confirmation) {
            errors_.confirmation.reset();
            showErrors(errors_);
        }
    });
    installEscapeBack(this, [this] { back(); });
    // Must come after both buttons are made, as it labels them and then calls refresh(), which
    // uses both.
    retranslate();
}

void ResetPasswordScreen::retranslate() {
    if (!reset_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.authResetTitle());
    body_->setText(t.authResetInstructions(email_));
    code_->setLabel(t.authResetCodeField());
    password_->setLabel(t.settingsChangepasswordscreenNewPassword());
    confirmation_->setLabel(t.authResetConfirmPassword());
    reset_->setLabel(t.authResetSubmit());
    resend_->setLabel(t.profileNumberResendPrompt());
    refresh();
}

void ResetPasswordScreen::refresh() {
    reset_->setBusy(resetting_);
    // Unlike the send button of the other screen, this one stays enabled while fields are empty; a
    // press then shows what is missing.
    reset_->setEnabled(!resetting_);
    resend_->setBusy(resending_);
    // Blocked by either request, so no new code is asked for while the present one is being used.
    // A resend under way doesn't block the reset.
    resend_->setEnabled(!resetting_ && !resending_);
}

// Replaces the stored errors and what the fields show, so a field without an error loses its old
// one. The edit handlers pass errors_ itself, in which case the assignment changes nothing and the
// fields are simply brought up to date.
void ResetPasswordScreen::showErrors(const ResetFormErrors& errors) {
    errors_ = errors;
    code_->setErrorText(errors.code);
    password_->setErrorText(errors.password);
    confirmation_->setErrorText(errors.confirmation);
}

void ResetPasswordScreen::back() {
    BackNavigation::popOrGo(this, QStringLiteral("/login"));
}

// Checks the form locally, then sends it. Code and password are taken as typed, without trimming,
// so spaces around a password are part of it.
void ResetPasswordScreen::resetPassword() {
    if (resetting_) {
        return;
    }
    const QString code = code_->edit()->text();
    const QString password = password_->edit()->text();
    // Stores the result in errors_, which the next test reads. It also runs when all is well, to
    // clear errors left from an earlier try.
    showErrors(validateResetForm(l10n(), code, validation_, password, confirmation_->edit()->text()));
    if (!errors_.valid()) {
        return;
    }
    runAuthFormRequest(
        this, &resetting_, [this] { refresh(); }, QStringLiteral("Failed to reset password"), kResetTag,
        [this, code, password](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<void> resetting = auth->resetPassword(email_, code, password);
            co_await std::move(resetting);
            if (guard) {
                // The notice is shown while this screen is still the current one; go() then leaves
                // for the login page, with the address passed along.
                AppNotificationOverlay::show(this, l10n().authResetSuccess(), {.isSuccess = true});
                AppRouter::instance().go(QStringLiteral("/login"), email_);
            }
        });
}

// Makes the same service call as the forgot-password screen, with the address this screen was
// opened with. The fields and their errors are left untouched, so a code already typed stays.
void ResetPasswordScreen::resendCode() {
    if (resetting_ || resending_) {
        return;
    }
    runAuthFormRequest(
        this, &resending_, [this] { refresh(); }, QStringLiteral("Failed to resend reset code"), kResetTag,
        [this](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<void> sending = auth->forgotPassword(email_);
            co_await std::move(sending);
            if (guard) {
                AppNotificationOverlay::show(this, l10n().commonNotificationCodeResent(),
                                             {.isSuccess = true});
            }
        });
}

} // namespace velquin
