#include "features/settings/change_email_screens.h"

#include "core/auth/auth_service.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_form_request.h"
#include "features/settings/account_form_rules.h"
#include "features/settings/secret_text.h"
#include "features/settings/security_hub_screen.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Goes to the input validator only. confirmEmailCodeError() is not given this length, so look at
// its rule too when the number changes.
constexpr int kCodeLength = 6;

// The context only supplies the text theme. No parent is passed to the label, so the caller has to
// put it into a page or layout that takes it over.
ElidedLabel* secondaryText(const QWidget* context) {
    auto* label =
        new ElidedLabel(QString(), settingsTextTheme(context).bodyMedium, &AppColors::textSecondary);
    label->setMaxLines(0);
    return label;
}

// Copies the whole decoration and changes just the label, so whatever else it holds survives a
// change of language.
void relabel(AppTextField* field, const QString& label) {
    AppInputDecoration d = field->decorator()->decoration();
    d.label = label;
    field->decorator()->setDecoration(d);
}

} // namespace

// ---- EmailChangeUnavailableScreen -------------------------------------------

EmailChangeUnavailableScreen::EmailChangeUnavailableScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("screen.emailChangeUnavailable"));
    page_ = new SettingsPage({});
    text_ = secondaryText(parent);
    // The helper picks the secondary colour; this sentence is the whole body of its page and takes
    // the primary one.
    text_->setColorRole(&AppColors::textPrimary);
    page_->setBody(text_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
}

// The constructor leaves title and sentence unset, so the owner has to call this once after
// creating the page and again when the language changes.
void EmailChangeUnavailableScreen::retranslate() {
    const AppLocalizations t = AppLocalizations::of(this);
    page_->setTitle(t.settingsChangeemailscreenChangeEmail());
    text_->setText(t.authEmailChangeUnavailable());
}

// ---- EmailChangeGatedScreen ----------------------------------------------------

EmailChangeGatedScreen::EmailChangeGatedScreen(QWidget* parent) : ScreenBase(parent) {}

bool EmailChangeGatedScreen::showsForm() const {
    return stack_ && form_ && stack_->currentWidget() == form_;
}

void EmailChangeGatedScreen::build() {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    unavailable_ = new EmailChangeUnavailableScreen(this);
    stack_->addWidget(unavailable_);
    unavailable_->retranslate();
    // A pure virtual call, which is why it belongs here and not in the constructor, where the
    // derived class does not exist yet.
    form_ = buildForm();
    stack_->addWidget(form_);
    stack_->setCurrentWidget(unavailable_);
    if (ProviderContainer* c = container()) {
        // Asked anew on every visit once nothing else follows the answer.
        dropWhenUnwatched(*c, emailChangeAvailableProvider);
        watch(emailChangeAvailableProvider, [this](const AsyncValue<bool>& value) {
            const bool open = emailChangeOffered(value);
            // Has to be worked out before the switch below, after which the form would already be
            // current. A second yes in a row gives open true but opening false, so the keyboard is
            // not pulled away from the field in use.
            const bool opening = open && stack_->currentWidget() != form_;
            stack_->setCurrentWidget(open ? form_ : static_cast<QWidget*>(unavailable_));
            if (!open) {
                unavailable_->retranslate();
            }
            // The form came after the page opened: its first field takes the keyboard.
            if (opening && isVisible()) {
                focusPageStart(form_);
            }
        });
    }
}

void EmailChangeGatedScreen::retranslate() {
    if (unavailable_) {
        unavailable_->retranslate();
        retranslateForm();
    }
}

// ---- ChangeEmailScreen ------------------------------------------------------------

ChangeEmailScreen::ChangeEmailScreen(QWidget* parent) : EmailChangeGatedScreen(parent) {
    setObjectName(QStringLiteral("screen.changeEmail"));
}

QWidget* ChangeEmailScreen::buildForm() {
    page_ = new SettingsPage({});
    addressText_ = new AppTextController(QString(), this);
    passwordText_ = new AppTextController(QString(), this);
    intro_ = secondaryText(this);
    AppTextFieldOptions address;
    address.controller = addressText_;
    address.keyboardType = AppKeyboardType::email;
    address.autofillHints = {QStringLiteral("email")};
    address.autocorrect = false;
    // Looks up address_ when the text changes and not now, so it can be set before the field
    // exists. An edit removes the error left by the last submit.
    address.onChanged = [this](const QString&) { address_->setError(std::nullopt); };
    address.onSubmitted = [this](const QString&) { password_->setFocus(Qt::TabFocusReason); };
    address_ = new AppTextField(address);
    address_->setObjectName(QStringLiteral("changeEmail.address"));
    AppTextFieldOptions password;
    password.controller = passwordText_;
    password.obscure = true;
    password.autofillHints = {QStringLiteral("password")};
    password.onChanged = [this](const QString&) { password_->setError(std::nullopt); };
    password.onSubmitted = [this](const QString&) { changeEmail(); };
    password_ = new AppTextField(password);
    password_->setObjectName(QStringLiteral("changeEmail.password"));
    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("changeEmail.submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { changeEmail(); });

    QWidget* form = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(form->layout());
    column->setSpacing(DesignTokens::kSpace16);
    column->addWidget(intro_);
    column->addWidget(address_);
    column->addWidget(password_);
    column->addWidget(submit_);
    page_->setBody(form);
    // Qt links a tab order only between widgets of one window, so this follows after the fields
    // have joined the form's layout.
    setTabOrder(address_, password_);
    setTabOrder(password_, submit_);
    retranslateForm();
    return page_;
}

void ChangeEmailScreen::retranslateForm() {
    // Only page_ is checked, while the fields, the intro and the button are used directly.
    // buildForm() therefore calls this after it has created them all.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsChangeemailscreenChangeEmail());
    intro_->setText(t.settingsChangeemailscreenEnterYourNewEmailAddressAndC());
    relabel(address_, t.settingsChangeemailscreenNewEmail());
    relabel(password_, t.profileEditprofilesheetCurrentPassword());
    submit_->setLabel(t.changeEmailSendCodeButton());
    refresh();
}

// Brings fields and button in line with busy_. runAuthFormRequest() receives it together with the
// flag.
void ChangeEmailScreen::refresh() {
    address_->setEnabled(!busy_);
    password_->setEnabled(!busy_);
    submit_->setBusy(busy_);
    submit_->setEnabled(!busy_);
}

void ChangeEmailScreen::changeEmail() {
    // Enter in the password field leads here as well as the button, so the checks stand in the
    // method itself.
    if (busy_ || !showsForm()) {
        return;
    }
    // Outer spaces are cut from the address but not from the password, where they may be part of
    // the secret.
    const QString address = addressText_->text().trimmed();
    const QString password = passwordText_->text();
    const ChangeEmailErrors errors = validateChangeEmail(address, password, l10n());
    // Both results are applied, the empty ones too, which clears the message of a field that is
    // now right.
    address_->setError(errors.address);
    password_->setError(errors.password);
    if (errors.any()) {
        return;
    }
    // The coroutine works on copies of address and password, so the request does not depend on the
    // fields after this point.
    runAuthFormRequest(
        this, &busy_, [this] { refresh(); }, QStringLiteral("Failed to change email"),
        QStringLiteral("ChangeEmail"),
        [this, address, password](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            auto sending = auth->changeEmail(address, password);
            co_await std::move(sending);
            // After the wait, this may be used only while the guard holds. A page that has closed
            // shows no notice and opens no next page.
            if (!guard) {
                co_return;
            }
            AppNotificationOverlay::show(this, l10n().settingsChangeemailscreenVerificationCodeSentToYourNe(),
                                         {.isSuccess = true});
            // Passes the trimmed address that was sent, not the field's present text.
            AppRouter::instance().push(QStringLiteral("/settings/confirm-email-change"), address);
        });
}

// ---- ConfirmEmailChangeScreen ----------------------------------------------------

ConfirmEmailChangeScreen::ConfirmEmailChangeScreen(std::optional<QString> newEmail, QWidget* parent)
    : EmailChangeGatedScreen(parent), newEmail_(std::move(newEmail)) {
    setObjectName(QStringLiteral("screen.confirmEmailChange"));
}

// Empty until buildForm() has run.
QString ConfirmEmailChangeScreen::introText() const {
    return intro_ ? intro_->text() : QString();
}

QWidget* ConfirmEmailChangeScreen::buildForm() {
    page_ = new SettingsPage({});
    codeText_ = new AppTextController(QString(), this);
    intro_ = secondaryText(this);
    AppTextFieldOptions code;
    code.controller = codeText_;
    code.keyboardType = AppKeyboardType::number;
    code.autofillHints = {QStringLiteral("oneTimeCode")};
    code.autocorrect = false;
    code.enableSuggestions = false;
    // The button can be pressed with an unfinished code in the field, so confirm() still checks
    // the text itself.
    code.validator = new DigitCodeValidator(kCodeLength, this);
    code.onChanged = [this](const QString&) { code_->setError(std::nullopt); };
    code.onSubmitted = [this](const QString&) { confirm(); };
    code_ = new AppTextField(code);
    code_->setObjectName(QStringLiteral("confirmEmail.code"));
    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("confirmEmail.submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { confirm(); });
    QWidget* form = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(form->layout());
    column->setSpacing(DesignTokens::kSpace16);
    column->addWidget(intro_);
    column->addWidget(code_);
    column->addWidget(submit_);
    page_->setBody(form);
    setTabOrder(code_, submit_);
    retranslateForm();
    return page_;
}

void ConfirmEmailChangeScreen::retranslateForm() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsConfirmemailchangescreenConfirmEmailChange());
    // Without an address from the route, the general sentence stands in for the one that names it.
    intro_->setText(newEmail_ ? t.confirmEmailCodeSentTo(*newEmail_)
                              : t.settingsConfirmemailchangescreenEnterTheVerificationCodeSent());
    relabel(code_, t.settingsConfirmemailchangescreenVerificationCode());
    code_->setSupportingText(t.confirmEmailResendHelper());
    submit_->setLabel(t.settingsChangeemailscreenChangeEmail());
    refresh();
}

void ConfirmEmailChangeScreen::refresh() {
    code_->setEnabled(!busy_);
    submit_->setBusy(busy_);
    submit_->setEnabled(!busy_);
}

void ConfirmEmailChangeScreen::confirm() {
    if (busy_ || !showsForm()) {
        return;
    }
    const QString code = codeText_->text().trimmed();
    // The code is checked before the service is read, so a malformed one costs no request.
    if (const std::optional<QString> error = confirmEmailCodeError(code, l10n())) {
        code_->setError(error);
        return;
    }
    // Read before the request and captured, so that the logout below does not need container()
    // from a page that may have closed.
    std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
    runAuthFormRequest(
        this, &busy_, [this] { refresh(); }, QStringLiteral("Failed to confirm email change"),
        QStringLiteral("ConfirmEmailChange"),
        [this, auth, code](TaskScope::Guard guard) -> QCoro::Task<void> {
            auto confirming = auth->confirmEmailChange(code);
            const bool reauthenticate = co_await std::move(confirming);
            // Covers just the notice. Returning here on a false guard, as changeEmail() does,
            // would skip the logout below.
            if (guard) {
                AppNotificationOverlay::show(
                    this, l10n().settingsConfirmemailchangescreenEmailChangedSuccessfully(),
                    {.isSuccess = true});
            }
            if (reauthenticate) {
                // The old session ends also when this page closed meanwhile.
                auto ending = auth->forceLogout(QStringLiteral("email_changed"));
                co_await std::move(ending);
            } else if (guard) {
                AppRouter::instance().go(QStringLiteral("/settings"));
            }
        });
}

} // namespace velquin
