/*
 * Lets the user enter a mailed code, sends it for checking, and can ask for another. Button
 * presses and the field's own submit lead to verify() or resendCode(), whose requests run as
 * coroutines; two flags, verifying_ and resending_, stop repeats, and refresh() turns them into
 * button states. The screen may be gone when an answer arrives, so after a wait the guard is
 * tested before the screen is touched. The pending verification outlives a failed attempt and is
 * cleared on success, on an already verified address, or on going back.
 */
#include "features/auth/verification_screen.h"

#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_split_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_form_request.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/sign_in_checks.h"
#include "features/auth/signup_form_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Verification");

} // namespace

VerificationScreen::VerificationScreen(QString email, QWidget* parent)
    : ScreenBase(parent), email_(std::move(email)) {
    setObjectName(QStringLiteral("VerificationScreen"));
}

void VerificationScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);
    heading_ = new AuthHeading(t.authVerifyCheckEmail(), false, form);
    column->addWidget(heading_);
    body_ = new AuthBody(t.authVerifyCodeSentToEmail(email_), form);
    column->addWidget(body_);

    code_ = new AutofillField(oneTimeCodeOptions(t.commonVerificationCode(),
                                                 QStringLiteral("auth.verify.code"), [this] { verify(); }),
                              form);
    column->addWidget(code_);
    // Both buttons start without a label; retranslate(), called at the end of build(), supplies
    // it, so that call has to stay after they are created.
    verify_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.verify.submit"),
                                   std::nullopt, form);
    connect(verify_, &QPushButton::clicked, this, [this] { verify(); });
    column->addWidget(verify_);
    resend_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("auth.verify.resend"),
                                   std::nullopt, form);
    connect(resend_, &QPushButton::clicked, this, [this] { resendCode(); });
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Where the title bar stands it is the one back control: it leads to the
    // login, which abandons the pending verification as this button does.
    mountAuthForm(this, form, localBackHeader(QStringLiteral("auth.verify.back"), [this] { back(); }),
                  [this] { back(); });

    connect(code_->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    installEscapeBack(this, [this] { back(); });
    retranslate();
}

void VerificationScreen::retranslate() {
    // Before build() has run the controls are null, and refresh() would dereference them.
    if (!verify_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.authVerifyCheckEmail());
    body_->setText(t.authVerifyCodeSentToEmail(email_));
    code_->setLabel(t.commonVerificationCode());
    verify_->setLabel(t.commonVerify());
    resend_->setLabel(t.profileNumberResendPrompt());
    refresh();
}

void VerificationScreen::refresh() {
    verify_->setBusy(verifying_);
    verify_->setEnabled(!verifying_ && !code_->edit()->text().isEmpty());
    resend_->setBusy(resending_);
    // Verifying blocks a resend, but a running resend leaves verifying possible.
    resend_->setEnabled(!verifying_ && !resending_);
}

void VerificationScreen::back() {
    // Cleared first, so the login route opens with nothing pending.
    container()->read(authServiceProvider)->clearPendingVerification();
    AppRouter::instance().go(QStringLiteral("/login"));
}

void VerificationScreen::verify() {
    const QString code = code_->edit()->text();
    // The field's submit reaches this without passing the button, so the disabled button alone
    // would not stop an empty or repeated send.
    if (code.isEmpty() || verifying_) {
        return;
    }
    verifying_ = true;
    refresh();
    tasks().start([this, code](TaskScope::Guard guard) -> QCoro::Task<void> {
        // The shared pointer keeps the service alive for as long as the coroutine holds it,
        // whatever happens to the screen during the wait.
        std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
        try {
            QCoro::Task<AuthTokenResponse> verifying = auth->verifyEmail(email_, code);
            const AuthTokenResponse answer = co_await std::move(verifying);
            // Done before the guard test, since it needs only the service and does not depend on
            // the screen still being there.
            auth->clearPendingVerification();
            if (guard) {
                QCoro::Task<bool> checking = finishSignInChecks(this, *auth, nullptr, answer);
                const bool navigated = co_await std::move(checking);
                // When navigated is true the checks already chose a destination, such as the
                // account deletion screen; going to the splash would replace it.
                if (guard && !navigated) {
                    AppRouter::instance().go(QStringLiteral("/splash"));
                }
            }
        } catch (const AuthException& e) {
            if (e.code == QLatin1String("already_verified")) {
                auth->clearPendingVerification();
                if (guard) {
                    // The address travels along as the route's extra, and no error notice appears.
                    AppRouter::instance().go(QStringLiteral("/login"), email_);
                }
            } else if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            devError(QStringLiteral("Failed to verify email"), kTag, LogError::of(error));
            if (guard) {
                showApiErrorNotification(this, error);
            }
        }
        // Reached after success and after handled errors alike, so the form is usable again if the
        // screen still exists.
        if (guard) {
            verifying_ = false;
            refresh();
        }
    });
}

void VerificationScreen::resendCode() {
    if (verifying_ || resending_) {
        return;
    }
    runAuthFormRequest(
        this, &resending_, [this] { refresh(); }, QStringLiteral("Failed to resend verification code"), kTag,
        [this](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<void> sending = auth->resendVerification(email_);
            co_await std::move(sending);
            if (guard) {
                AppNotificationOverlay::show(this, l10n().commonNotificationCodeResent(),
                                             {.isSuccess = true});
            }
        });
}

} // namespace velquin
