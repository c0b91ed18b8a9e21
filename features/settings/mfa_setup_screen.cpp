/*
 * Draws the enrolment of an authenticator app as one page whose body follows the notifier's state:
 * a skeleton, a start error, the QR code, the code field or the backup codes. Presses and edits go
 * to the notifier, whose coroutines run through tasks(); the changed state comes back through
 * render(), which builds a new body or only refreshes the controls. build() has to adopt the
 * notifier before startSetup(), which does nothing without one. A pop of the page meets the router
 * guard, which asks canLeave() and hands a refused pop to handleBack().
 */
#include "features/settings/mfa_setup_screen.h"

#include "core/auth/auth_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/qr_code_block.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/secret_text.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Limits what the field takes in. The notifier compares the trimmed code with a constant of its
// own, so the two have to change together, or the field would let through codes that verify()
// turns away.
constexpr int kCodeLength = 6;

ElidedLabel* heading(const QString& text, const QWidget* context) {
    auto* label = new ElidedLabel(text, settingsTextTheme(context).titleMedium, &AppColors::textPrimary);
    label->setMaxLines(0);
    label->setHeading(true);
    return label;
}

ElidedLabel* bodyText(const QString& text, const QWidget* context) {
    auto* label = new ElidedLabel(text, settingsTextTheme(context).bodyMedium, &AppColors::textSecondary);
    label->setMaxLines(0);
    return label;
}

// The name is what button() looks up, so it has to be unique within a body and stay in step with
// the callers that search for it.
AuthActionButton* makeButton(AuthActionButton::Kind kind, const char* name, const QString& label,
                             std::optional<char16_t> glyph = std::nullopt) {
    auto* b = new AuthActionButton(kind, QString::fromLatin1(name), glyph);
    b->setLabel(label);
    return b;
}

} // namespace

// A routeEntry of 0 stands for no entry: build() then sets no guard, and a pop is not held back by
// this page.
MFASetupScreen::MFASetupScreen(quint64 routeEntry, QWidget* parent)
    : NotifierPage(parent), routeEntry_(routeEntry) {
    setObjectName(QStringLiteral("screen.mfaSetup"));
}

// Null before a body is installed and for a name the current step does not show. The button
// belongs to the body shown now, so look it up again after a step change rather than keep the
// pointer.
QPushButton* MFASetupScreen::button(const QString& name) const {
    return body() ? body()->findChild<QPushButton*>(name) : nullptr;
}

void MFASetupScreen::build() {
    // Made once and owned by the screen, not by the body, so the typed digits outlast each
    // rebuild: type 12, go back to the QR step and forward again, and the new field shows 12.
    code_ = new AppTextController(QString(), this);
    if (ProviderContainer* c = container()) {
        // Without a container there is no notifier, which is why the handlers below test
        // notifier_. The notifier gets the sentence for a wrong length ready translated and so
        // needs no l10n() of its own.
        adopt(std::make_shared<MFASetupNotifier>(c->read(authServiceProvider),
                                                 l10n().settingsMfasetupscreenEnterA6DigitCode()));
    }
    page_ = new SettingsPage(
        {.title = l10n().settingsMfasetupscreenSetUpMfa(), .topGap = DesignTokens::kSpace24});
    installPage(page_);
    if (routeEntry_) {
        // Every back request (the header's button, Escape, the mouse) meets this guard.
        QPointer<MFASetupScreen> self(this);
        // Returning true lets the pop through. The router keeps this function and may outlive the
        // page, hence the QPointer: once the page is gone, the guard no longer holds anything
        // back.
        AppRouter::instance().setPopGuard(routeEntry_, [self] {
            if (!self || !self->notifier_ || self->notifier_->canLeave()) {
                return true;
            }
            // Queued, so that the refused pop has returned before handleBack() changes the step or
            // opens a dialog. With the page as context, the call is dropped if the page goes
            // first.
            QTimer::singleShot(0, self, [self] {
                if (self) {
                    self->handleBack();
                }
            });
            return false;
        });
    }
    // The initial state has loading set, so this puts up the skeleton before the request goes out.
    render(true);
    startSetup();
}

// Runs once from build() and again from the retry button of the start error, on the same notifier.
void MFASetupScreen::startSetup() {
    if (!notifier_) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto starting = n->start();
        const MFASetupStart outcome = co_await std::move(starting);
        // The page can go while the request runs, so guard is tested before this is used. Only
        // alreadyEnabled needs action here; started and failed are in the state and drawn by
        // render(). The step is still qrCode at this point, so canLeave() lets the pop through.
        if (guard && outcome.kind == MFASetupStart::Kind::alreadyEnabled) {
            AppNotificationOverlay::show(this, l10n().authErrorMfaAlreadyEnabled());
            BackNavigation::popOrGo(this);
        }
    });
}

// State changes come in with rebuild false. build() and retranslate() pass true, because the key
// holds no language and would look unchanged after a switch.
void MFASetupScreen::render(bool rebuild) {
    if (!page_) {
        return;
    }
    const MFASetupState& s = state();
    // The body is built anew only when what it shows changes; the code field
    // keeps its editor (and focus) while a check runs or an error comes and goes.
    const QString key = QStringLiteral("%1/%2/%3")
                            .arg(mfaSetupStepName(s.step))
                            .arg(s.loading)
                            .arg(static_cast<bool>(s.startError));
    if (!rebuild && key == shownKey_) {
        refreshControls();
        return;
    }
    shownKey_ = key;
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsMfasetupscreenSetUpMfa());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // Both point into the body about to be replaced. Cleared here, they stay null at the steps
    // without a code field, which refreshControls() and the users of codeField() rely on.
    field_ = nullptr;
    verify_ = nullptr;

    // The order of the tests matters: after a failed start the step is still qrCode but
    // provisioningUri is empty, so the error has to be tested before the step.
    if (s.loading) {
        auto* ghost = settingsColumn();
        auto* lines = static_cast<QVBoxLayout*>(ghost->layout());
        // Takes the strings, text styles and gaps of the QR step below; a change to the layout
        // there needs the same change here, or the content jumps when it replaces the skeleton.
        lines->addWidget(new PlaceholderParagraph(t.settingsMfasetupscreenScanQrCode(),
                                                  settingsTextTheme(this).titleMedium));
        lines->addSpacing(DesignTokens::kSpace4);
        lines->addWidget(new PlaceholderParagraph(t.settingsMfasetupscreenScanThisCodeWithYourAuthenti(),
                                                  settingsTextTheme(this).bodyMedium));
        lines->addSpacing(DesignTokens::kSpace24);
        auto* square = new SkeletonLine(QrCodeTokens::kSkeletonSize, QrCodeTokens::kSkeletonSize,
                                        QrCodeTokens::kBoxRadius);
        square->setObjectName(QStringLiteral("mfaSetup.qrSkeleton"));
        square->setFixedSize(QrCodeTokens::kSkeletonSize, QrCodeTokens::kSkeletonSize);
        lines->addWidget(square, 0, Qt::AlignHCenter);
        column->addWidget(new SettingsPlaceholder(ghost));
    } else if (s.startError) {
        // A retry makes start() clear the error and set loading again, so the skeleton comes back
        // without any drawing here.
        column->addWidget(new RecoveryErrorView(
            s.startError, [this] { startSetup(); }, &AppLocalizations::mfaSetupStartFailed,
            &AppLocalizations::commonConnectionErrorRetry));
    } else if (s.step == MFASetupStep::qrCode) {
        column->addWidget(heading(t.settingsMfasetupscreenScanQrCode(), this));
        column->addSpacing(DesignTokens::kSpace4);
        column->addWidget(bodyText(t.settingsMfasetupscreenScanThisCodeWithYourAuthenti(), this));
        column->addSpacing(DesignTokens::kSpace24);
        column->addWidget(new QrCodeBlock(s.provisioningUri, t.mfaSetupQrSemantics()), 0, Qt::AlignHCenter);
        column->addSpacing(DesignTokens::kSpace24);
        column->addWidget(bodyText(t.settingsMfasetupscreenOrEnterThisKeyManually(), this));
        column->addSpacing(DesignTokens::kSpace8);
        column->addWidget(secretBlock(s.setupKey));
        column->addSpacing(DesignTokens::kSpace8);
        auto* copy = makeButton(AuthActionButton::Kind::outlined, "mfaSetup.copyKey",
                                t.mfaSetupCopyKeyButton(), icon_glyphs::contentCopy);
        connect(copy, &QPushButton::clicked, this, [this] { copySecret(); });
        column->addWidget(copy);
        column->addSpacing(DesignTokens::kSpace24);
        auto* next = makeButton(AuthActionButton::Kind::filled, "mfaSetup.next", t.commonNext());
        connect(next, &QPushButton::clicked, this, [this] {
            if (notifier_) {
                notifier_->next();
            }
        });
        column->addWidget(next);
    } else if (s.step == MFASetupStep::verify) {
        column->addWidget(heading(t.settingsMfasetupscreenVerifySetup(), this));
        column->addSpacing(DesignTokens::kSpace4);
        column->addWidget(bodyText(t.settingsMfasetupscreenEnterThe6DigitCodeFromYourAu(), this));
        column->addSpacing(DesignTokens::kSpace24);
        AppTextFieldOptions o;
        o.label = t.settingsMfasetupscreenAuthenticationCode();
        o.controller = code_;
        o.error = s.codeError;
        o.keyboardType = AppKeyboardType::number;
        o.autofillHints = {QStringLiteral("oneTimeCode")};
        o.autofocus = true;
        // Owned by the body and so replaced with it, while the controller and its text stay.
        o.validator = new DigitCodeValidator(kCodeLength, body);
        o.autocorrect = false;
        o.enableSuggestions = false;
        // The message goes at the first edit. As codeError is not part of the key, the field is
        // not rebuilt under the user's typing.
        o.onChanged = [this](const QString&) {
            if (notifier_) {
                notifier_->clearCodeError();
            }
        };
        // Return and the button both submit; typing the sixth digit does not.
        o.onSubmitted = [this](const QString&) { verifyCode(); };
        field_ = new AppTextField(o);
        field_->setObjectName(QStringLiteral("mfaSetup.code"));
        column->addWidget(field_);
        column->addSpacing(DesignTokens::kSpace24);
        verify_ = makeButton(AuthActionButton::Kind::filled, "mfaSetup.verify",
                             t.settingsMfasetupscreenVerifyEnable());
        connect(verify_, &QPushButton::clicked, this, [this] { verifyCode(); });
        column->addWidget(verify_);
    } else {
        column->addWidget(heading(t.settingsMfasetupscreenMfaEnabled(), this));
        column->addSpacing(DesignTokens::kSpace4);
        column->addWidget(bodyText(t.settingsMfasetupscreenSaveTheseBackupCodesInASafeP(), this));
        column->addSpacing(DesignTokens::kSpace16);
        column->addWidget(secretBlock(s.backupCodes.join(QLatin1Char('\n'))));
        column->addSpacing(DesignTokens::kSpace16);
        auto* copy = makeButton(AuthActionButton::Kind::outlined, "mfaSetup.copyCodes",
                                t.settingsMfasettingsscreenCopyAll(), icon_glyphs::contentCopy);
        connect(copy, &QPushButton::clicked, this, [this] {
            // Joined from the state at the moment of the click, in the same form as the block
            // above shows the codes.
            copySecretToClipboard(state().backupCodes.join(QLatin1Char('\n')));
            AppNotificationOverlay::show(this, l10n().settingsMfasettingsscreenBackupCodesCopiedToClipboard(),
                                         {.isSuccess = true});
        });
        column->addWidget(copy);
        column->addSpacing(DesignTokens::kSpace16);
        auto* saved =
            makeButton(AuthActionButton::Kind::filled, "mfaSetup.saved", t.settingsMfaSetupSavedCodes());
        connect(saved, &QPushButton::clicked, this, [this] { finish(); });
        column->addWidget(saved);
    }
    page_->setBody(body);
    // The new widgets do not know of a running check. If the language changes during one, this
    // makes the rebuilt field disabled and the button busy again.
    refreshControls();
}

void MFASetupScreen::refreshControls() {
    const MFASetupState& s = state();
    if (field_) {
        field_->setEnabled(!s.verifying);
        field_->setError(s.codeError);
    }
    if (verify_) {
        verify_->setBusy(s.verifying);
        verify_->setEnabled(!s.verifying);
    }
}

void MFASetupScreen::copySecret() {
    // Not a plain clipboard write: the helper puts the password manager hint "secret" next to the
    // text.
    copySecretToClipboard(state().setupKey);
    AppNotificationOverlay::show(this, l10n().settingsMfasetupscreenSecretKeyCopiedToClipboard(),
                                 {.isSuccess = true});
}

// Return in the field gets here without the button, so a second submit during a check has to be
// stopped here too.
void MFASetupScreen::verifyCode() {
    if (!notifier_ || state().verifying) {
        return;
    }
    tasks().start([this, n = notifier_, typed = code_->text()](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto checking = n->verify(typed);
        const MFAVerifyOutcome outcome = co_await std::move(checking);
        if (!guard) {
            co_return;
        }
        // enabled and notSixDigits show through the state, and gone needs no answer. verify() has
        // reset verifying before it returns, so the field is enabled again; a disabled widget
        // would not take the focus.
        if (outcome.kind == MFAVerifyOutcome::Kind::refused) {
            showApiErrorNotification(this, outcome.error);
            if (field_) {
                field_->setFocus(Qt::OtherFocusReason);
            }
        }
    });
}

void MFASetupScreen::finish() {
    if (!notifier_) {
        return;
    }
    // Has to come before the pop: finished makes canLeave() true, and without it the guard would
    // refuse the pop and ask the user again.
    notifier_->finish();
    // Counted now and carried by value into the queued pop. Ten codes give the settings page the
    // result 10, which it can show before its own reload answers.
    const int issued = static_cast<int>(state().backupCodes.size());
    // After the frame that shows the last state.
    QTimer::singleShot(0, this,
                       [this, issued] { BackNavigation::popOrGo(this, std::nullopt, QVariant(issued)); });
}

void MFASetupScreen::handleBack() {
    if (!notifier_) {
        return;
    }
    // requestLeave() has already made the move from the code check to the QR step, so only the
    // backup codes go on to the dialog.
    if (notifier_->requestLeave() != MFASetupLeave::ask) {
        return;
    }
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking = showAppConfirmDialog(this, t.mfaSetupLeaveTitle(), t.mfaSetupLeaveBody(),
                                           t.mfaSetupLeaveButton());
        const bool leave = co_await std::move(asking);
        // Staying changes nothing. Leaving takes the same way as the button for saved codes, since
        // the factor is on by now and the settings page still has to get the count.
        if (leave && guard) {
            finish();
        }
    });
}

} // namespace velquin
