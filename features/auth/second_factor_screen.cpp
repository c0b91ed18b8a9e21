/*
 * Runs the second sign-in step on one form with two code fields, one of them visible, and an
 * optional passkey button. build() creates the widgets, retranslate() sets the fixed labels, and
 * refresh() derives the mode texts and button states from backupMode_, verifying_ and
 * passkeyRunning_. verifyCode() and passkeyLogin() each raise their own flag, await a service
 * inside the screen's task scope and pass the answer to finish(), which picks the next route. Both
 * refuse to start while either flag is up, so one check runs at a time. Code that resumes after an
 * await tests the guard before it touches the screen.
 */
#include "features/auth/second_factor_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/passkey_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/route_extra_codec.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_split_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/signup_form_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("MFA");
constexpr int kBackupCodeLength = 8;

} // namespace

// mfaRouteExtra() decides whether the extra is usable at all; the link is read separately, so a
// link of the wrong type leaves args.link null and does not reject the rest.
std::optional<SecondFactorArgs> secondFactorArgsFromExtra(const QVariant& extra) {
    const std::optional<MfaRouteExtra> parsed = mfaRouteExtra(extra);
    if (!parsed) {
        return std::nullopt;
    }
    SecondFactorArgs args{parsed->challengeToken, parsed->hasPasskey, nullptr};
    const QVariant link = extra.toMap().value(QStringLiteral("link"));
    if (const std::optional<OAuthLinkHandle> handle = routeExtraOf<OAuthLinkHandle>(link)) {
        args.link = *handle;
    }
    return args;
}

// Stores the arguments only. The widget pointers stay null until build() has run, so codeField()
// and the button accessors return null before that.
MFAVerificationScreen::MFAVerificationScreen(SecondFactorArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("MFAVerificationScreen"));
}

void MFAVerificationScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);
    heading_ = new AuthHeading(t.settingsMfasettingsscreenTwoFactorAuthentication(), false, form);
    column->addWidget(heading_);
    body_ = new AuthBody(QString(), form);
    column->addWidget(body_);

    AutofillField::Options totp = oneTimeCodeOptions(t.authMfaAuthenticatorField(),
                                                     QStringLiteral("mfa_totp"), [this] { verifyCode(); });
    totpField_ = new AutofillField(totp, form);
    column->addWidget(totpField_);
    // The mode the user chose decides the call, never what was typed.
    AutofillField::Options backup;
    backup.label = t.authMfaBackupCodeField();
    backup.prefixIcon = totp.prefixIcon;
    backup.identifier = QStringLiteral("mfa_backup");
    backup.textInputAction = TextInputAction::done;
    backup.onSubmitted = [this] { verifyCode(); };
    backupField_ = new AutofillField(backup, form);
    // The cap counts characters as typed, before verifyCode() trims them, so a leading space uses
    // up one of the eight places.
    backupField_->edit()->setMaxLength(kBackupCodeLength);
    // The hints steer on-screen keyboards only. Nothing here changes the case, so a code typed in
    // lower case is sent in lower case.
    backupField_->edit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText |
                                              Qt::ImhSensitiveData);
    // Matches the initial backupMode_ of false; switchMode() keeps visibility and flag in step
    // from here on.
    backupField_->hide();
    column->addWidget(backupField_);

    verify_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.mfa.submit"),
                                   std::nullopt, form);
    connect(verify_, &QPushButton::clicked, this, [this] { verifyCode(); });
    column->addWidget(verify_);
    // Without a passkey the button is not created and passkey_ stays null, which is why
    // retranslate() and refresh() test it.
    if (args_.hasPasskey) {
        passkey_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.mfa.passkey"),
                                        icon_glyphs::keyVariant, form);
        connect(passkey_, &QPushButton::clicked, this, [this] { passkeyLogin(); });
        column->addWidget(passkey_);
    }
    switch_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("auth.mfa.switch"),
                                   std::nullopt, form);
    connect(switch_, &QPushButton::clicked, this, [this] { switchMode(); });
    column->addWidget(switch_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* backButton = new AppBackButton(AppBackButtonParams{.fallbackLocation = QStringLiteral("/login")});
    backButton->setObjectName(QStringLiteral("auth.mfa.back"));
    AppPageHeaderParams header;
    header.leading = backButton;
    // One action serves both the form's back handling and the Escape key, so they end at the same
    // place.
    const auto back = [this] { BackNavigation::popOrGo(this, QStringLiteral("/login")); };
    mountAuthForm(this, form, header, back);

    // Each edit re-evaluates the verify button, which depends on the text. Connected after all
    // widgets exist, because refresh() uses body_, verify_ and switch_ without a null test.
    for (AutofillField* field : {totpField_, backupField_}) {
        connect(field->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    }
    installEscapeBack(this, back);
    retranslate();
}

void MFAVerificationScreen::retranslate() {
    // verify_ stands for the whole form: while it is null, build() has not made the widgets used
    // below.
    if (!verify_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.settingsMfasettingsscreenTwoFactorAuthentication());
    totpField_->setLabel(t.authMfaAuthenticatorField());
    backupField_->setLabel(t.authMfaBackupCodeField());
    verify_->setLabel(t.commonVerify());
    if (passkey_) {
        passkey_->setLabel(t.authMfaPasskeyAlternative());
    }
    refresh();
}

void MFAVerificationScreen::refresh() {
    const AppLocalizations t = l10n();
    body_->setText(backupMode_ ? t.authMfaSubtitleBackup() : t.authMfaSubtitleAuthenticator());
    switch_->setLabel(backupMode_ ? t.authMfaSwitchToAuthenticator() : t.authMfaSwitchToBackup());
    const bool idle = !verifying_ && !passkeyRunning_;
    verify_->setBusy(verifying_);
    // Follows the visible field only and ignores surrounding spaces, the same test verifyCode()
    // applies before sending.
    verify_->setEnabled(idle && !codeField()->edit()->text().trimmed().isEmpty());
    if (passkey_) {
        passkey_->setBusy(passkeyRunning_);
        passkey_->setEnabled(idle);
    }
    switch_->setEnabled(idle);
}

// codeField() follows backupMode_, so the clear before the flip empties the field being left and
// the one after it empties the field being shown. A code of one kind is thus never carried into
// the other mode.
void MFAVerificationScreen::switchMode() {
    if (verifying_ || passkeyRunning_) {
        return;
    }
    // Read before the field is hidden, since a hidden widget loses the focus.
    const bool hadFocus = codeField()->edit()->hasFocus();
    codeField()->edit()->clear();
    backupMode_ = !backupMode_;
    totpField_->setVisible(!backupMode_);
    backupField_->setVisible(backupMode_);
    codeField()->edit()->clear();
    if (hadFocus || switch_->hasFocus()) {
        codeField()->edit()->setFocus(Qt::OtherFocusReason);
    }
    // Needed even after the clears: clearing an empty field emits no textChanged, and the texts
    // must follow the new mode.
    refresh();
}

// Shared end of both sign-in paths. An exception from the completion checks is not caught here; it
// reaches the caller's catch and becomes a notification there.
QCoro::Task<void> MFAVerificationScreen::finish(TaskScope::Guard guard, AuthTokenResponse answer,
                                                QString profileFailure) {
    std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
    QCoro::Task<bool> checking = finishSignInChecks(this, *auth, args_.link, answer);
    const bool navigated = co_await std::move(checking);
    // When the checks have navigated, going on to "/splash" would replace the route they chose.
    if (!guard || navigated) {
        co_return;
    }
    // The sign-in has already succeeded, so a failed profile read is logged and does not stop the
    // move to "/splash". The profile itself is not used here.
    try {
        std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
        QCoro::Task<Json> reading = api->getProfile(guard.token());
        co_await std::move(reading);
    } catch (...) {
        devError(profileFailure, kTag, LogError::of(std::current_exception()));
    }
    if (guard) {
        AppRouter::instance().go(QStringLiteral("/splash"));
    }
}

// The Return key reaches this without passing through the button, so its disabled state is no
// protection and the conditions are tested again.
void MFAVerificationScreen::verifyCode() {
    const QString code = codeField()->edit()->text().trimmed();
    if (code.isEmpty() || verifying_ || passkeyRunning_) {
        return;
    }
    verifying_ = true;
    refresh();
    // Code and mode are fixed at submit time. The field stays editable while the call runs, and
    // later typing does not alter the request.
    const bool backup = backupMode_;
    tasks().start([this, code, backup](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<AuthTokenResponse> checking = backup
                                                          ? auth->mfaVerifyBackup(args_.challengeToken, code)
                                                          : auth->mfaVerify(args_.challengeToken, code);
            AuthTokenResponse answer = co_await std::move(checking);
            if (guard) {
                QCoro::Task<void> finishing =
                    finish(guard, std::move(answer), QStringLiteral("Failed to fetch profile after MFA"));
                co_await std::move(finishing);
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Runs after success and failure alike, as the catch does not rethrow. The field is left
        // as it was, so a refused code can be corrected.
        if (guard) {
            verifying_ = false;
            refresh();
        }
    });
}

// Independent of the code fields: login() gets neither the typed code nor the challenge token, and
// the text typed so far stays in place.
void MFAVerificationScreen::passkeyLogin() {
    if (verifying_ || passkeyRunning_ || !args_.hasPasskey) {
        return;
    }
    passkeyRunning_ = true;
    refresh();
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            std::shared_ptr<PasskeyService> passkeys = container()->read(passkeyServiceProvider);
            QCoro::Task<AuthTokenResponse> signing = passkeys->login();
            AuthTokenResponse answer = co_await std::move(signing);
            if (guard) {
                QCoro::Task<void> finishing =
                    finish(guard, std::move(answer), QStringLiteral("Failed to fetch profile after passkey"));
                co_await std::move(finishing);
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            passkeyRunning_ = false;
            refresh();
        }
    });
}

} // namespace velquin
