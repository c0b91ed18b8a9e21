/*
 * Takes the e-mailed code and trades it for a session, or asks for another code, which can also
 * replace the challenge token. build() makes and wires the widgets, retranslate() fills in the
 * texts and ends in refresh(), and refresh() derives the button states from verifying_ and
 * resending_. Both requests run through runAuthFormRequest() with a pointer to their own flag, and
 * neither starts while one of the two flags is set. args_ stays as it was passed in; the token in
 * use lives in challengeToken_.
 */
#include "features/auth/device_challenge_screen.h"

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
#include "features/auth/signup_form_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DeviceChallenge");

} // namespace

// A limit of 0 counts as unknown, so 5 active devices against 0 give false. With a limit of 2, one
// active device gives false, and both 2 and 3 give true.
bool isAtDeviceLimit(const DeviceChallengeResponse& challenge) {
    return challenge.deviceLimit > 0 && challenge.activeCount >= challenge.deviceLimit;
}

// The token is copied from args_, not from the parameter, which has been moved from by then. This
// needs args_ to stay declared before challengeToken_.
DeviceChallengeScreen::DeviceChallengeScreen(DeviceChallengeArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)), challengeToken_(args_.challenge.challengeToken) {
    setObjectName(QStringLiteral("DeviceChallengeScreen"));
}

void DeviceChallengeScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);
    heading_ = new AuthHeading(t.authDeviceChallengeTitle(), false, form);
    column->addWidget(heading_);
    body_ = new AuthBody(QString(), form);
    column->addWidget(body_);
    // Decided once, at build time. Below the limit planLimit_ stays null, which retranslate() and
    // planLimitText() rely on.
    if (isAtDeviceLimit(args_.challenge)) {
        planLimit_ = new AuthBody(QString(), form);
        planLimit_->setObjectName(QStringLiteral("auth.deviceChallenge.planLimit"));
        column->addWidget(planLimit_);
    }
    code_ = new AutofillField(oneTimeCodeOptions(t.commonVerificationCode(),
                                                 QStringLiteral("auth.deviceChallenge.code"),
                                                 [this] { verify(); }),
                              form);
    column->addWidget(code_);
    verify_ = new AuthActionButton(AuthActionButton::Kind::filled,
                                   QStringLiteral("auth.deviceChallenge.submit"), std::nullopt, form);
    connect(verify_, &QPushButton::clicked, this, [this] { verify(); });
    column->addWidget(verify_);
    resend_ = new AuthActionButton(AuthActionButton::Kind::text,
                                   QStringLiteral("auth.deviceChallenge.resend"), std::nullopt, form);
    connect(resend_, &QPushButton::clicked, this, [this] { resendCode(); });
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Where the title bar stands it is the one back control: it leads to the
    // login, which abandons the pending challenge as this button does.
    mountAuthForm(this, form,
                  localBackHeader(QStringLiteral("auth.deviceChallenge.back"), [this] { goBackToLogin(); }),
                  [this] { goBackToLogin(); });

    // Verify depends on the field having text, so each edit has to update the buttons.
    connect(code_->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    installEscapeBack(this, [this] { goBackToLogin(); });
    retranslate();
}

void DeviceChallengeScreen::retranslate() {
    // verify_ marks whether the widgets exist; a call before build() has nothing to fill in.
    if (!verify_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.authDeviceChallengeTitle());
    body_->setText(t.authDeviceChallengeBody(args_.challenge.emailHint));
    if (planLimit_) {
        planLimit_->setText(t.authDeviceChallengePlanLimit(args_.challenge.deviceLimit));
    }
    code_->setLabel(t.commonVerificationCode());
    verify_->setLabel(t.commonVerify());
    resend_->setLabel(t.profileNumberResendPrompt());
    refresh();
}

void DeviceChallengeScreen::refresh() {
    verify_->setBusy(verifying_);
    // No length or format is checked here: a code of "12" already enables the button, and the
    // service decides whether it is right.
    verify_->setEnabled(!verifying_ && !resending_ && !code_->edit()->text().isEmpty());
    resend_->setBusy(resending_);
    resend_->setEnabled(!verifying_ && !resending_);
}

void DeviceChallengeScreen::goBackToLogin() {
    // The record goes before the navigation, so the login is reached with no challenge pending.
    container()->read(authServiceProvider)->clearPendingVerification();
    AppRouter::instance().go(QStringLiteral("/login"));
}

void DeviceChallengeScreen::verify() {
    const QString code = code_->edit()->text();
    // Repeats the button's conditions, because submitting from the code field gets here without
    // passing the button.
    if (code.isEmpty() || verifying_ || resending_) {
        return;
    }
    // The code is captured by value: edits made while the request runs do not change what is sent.
    runAuthFormRequest(
        this, &verifying_, [this] { refresh(); }, QStringLiteral("Failed to verify device challenge"), kTag,
        [this, code](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<AuthTokenResponse> verifying =
                auth->verifyDeviceChallenge(args_.email, code, args_.challenge.userId, challengeToken_);
            const AuthTokenResponse answer = co_await std::move(verifying);
            // Reached only when the service accepted the code; a refusal throws past this line and
            // leaves the record for another try. It stands before the guard check so that the
            // record goes even if the screen has closed meanwhile.
            auth->clearPendingVerification();
            if (guard) {
                QCoro::Task<bool> checking = finishSignInChecks(this, *auth, args_.link, answer);
                const bool navigated = co_await std::move(checking);
                // True means the checks have already chosen a route, which "/splash" must not
                // replace. The guard is asked again because the screen may have closed during the
                // second wait.
                if (guard && !navigated) {
                    AppRouter::instance().go(QStringLiteral("/splash"));
                }
            }
        });
}

void DeviceChallengeScreen::resendCode() {
    if (verifying_ || resending_) {
        return;
    }
    runAuthFormRequest(
        this, &resending_, [this] { refresh(); }, QStringLiteral("Failed to resend device challenge"), kTag,
        [this](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<QString> sending =
                auth->resendDeviceChallenge(args_.email, args_.challenge.userId, challengeToken_);
            const QString next = co_await std::move(sending);
            if (guard) {
                // Later verifications and resends send this token. A failed resend throws before
                // this line, so the previous token stays in use.
                challengeToken_ = next;
                AppNotificationOverlay::show(this, l10n().commonNotificationCodeResent(),
                                             {.isSuccess = true});
            }
        });
}

} // namespace velquin
