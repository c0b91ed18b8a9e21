/*
 * Draws the notifier's MFASettingsState as a settings page and runs its three actions as tasks of
 * the screen. build() makes the notifier and the page, renders the initial state and starts the
 * first status read; from then on render() replaces the whole body. Turning the factor off and
 * getting new codes both ask for a proof, hand it to the notifier and read the status again only
 * on success, while setup reads it again however it ended. After each wait the task's guard is
 * tested before the screen is used.
 */
#include "features/settings/mfa_settings_screen.h"

#include "core/auth/auth_service.h"
#include "core/errors/error_utils.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/mfa_dialogs.h"
#include "features/settings/security_icons.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kDividerIndent = 60;

ElidedLabel* paragraph(const QString& text, const AppTextStyle& style, AppColorRole role) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    return label;
}

// The name given here is the one button() searches for, so a renamed action is no longer found by
// its callers.
AuthActionButton* actionButton(AuthActionButton::Kind kind, const char* name, const QString& label) {
    auto* button = new AuthActionButton(kind, QString::fromLatin1(name));
    button->setLabel(label);
    return button;
}

} // namespace

MFASettingsScreen::MFASettingsScreen(QWidget* parent) : NotifierPage(parent) {
    setObjectName(QStringLiteral("screen.mfaSettings"));
}

// Null before there is a body and for an action the present state does not offer, such as
// "mfa.setup" while the factor is on. render() makes new buttons, so look the button up again
// after a state change.
QPushButton* MFASettingsScreen::button(const QString& name) const {
    return body() ? body()->findChild<QPushButton*>(name) : nullptr;
}

void MFASettingsScreen::build() {
    // Without a container there is no notifier, and loadStatus() and the three actions then do
    // nothing.
    if (ProviderContainer* c = container()) {
        adopt(std::make_shared<MFASettingsNotifier>(c->read(authServiceProvider)));
    }
    page_ = new SettingsPage({.title = l10n().settingsMfasettingsscreenTwoFactorAuthentication(),
                              .topGap = DesignTokens::kSpace24});
    installPage(page_);
    // Needs page_, and comes before the read starts, so the placeholder stands there while the
    // first answer is awaited.
    render();
    loadStatus();
}

void MFASettingsScreen::loadStatus() {
    if (notifier_) {
        // The lambda only passes on the notifier's coroutine, which holds a shared reference to
        // the notifier for as long as the read takes.
        tasks().start([n = notifier_](TaskScope::Guard) { return n->loadStatus(); });
    }
}

void MFASettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    const MFASettingsState& s = state();
    // Set again on each pass because retranslate() comes through here too.
    page_->setTitle(t.settingsMfasettingsscreenTwoFactorAuthentication());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());

    // The order of the cases matters. A new read clears the error but leaves loaded as it was:
    // after a good read the status stays visible with its buttons disabled, while a retry after a
    // failure, which had reset loaded, goes back to the placeholder.
    if (s.error) {
        column->addWidget(new RecoveryErrorView(
            s.error, [this] { loadStatus(); }, &AppLocalizations::mfaStatusLoadFailed,
            &AppLocalizations::commonConnectionErrorRetry));
    } else if (s.loaded) {
        auto* heading =
            paragraph(s.enabled ? t.settingsMfasetupscreenMfaEnabled() : t.mfaSettingsStatusDisabled(),
                      text.titleMedium, &AppColors::textPrimary);
        heading->setObjectName(QStringLiteral("mfa.status"));
        heading->setHeading(true);
        column->addWidget(heading);
        column->addSpacing(DesignTokens::kSpace4);
        column->addWidget(
            paragraph(s.enabled ? t.mfaSettingsDescriptionEnabled() : t.mfaSettingsDescriptionDisabled(),
                      text.bodyMedium, &AppColors::textSecondary));
        column->addSpacing(DesignTokens::kSpace24);
        // The buttons stay in place during a reload and are only disabled, so the page does not
        // jump. The actions test the same flag again when they are called.
        const bool idle = !s.loading;
        if (!s.enabled) {
            auto* setup = actionButton(AuthActionButton::Kind::filled, "mfa.setup",
                                       t.settingsMfasettingsscreenEnableTwoFactorAuthenticatio());
            setup->setEnabled(idle);
            connect(setup, &QPushButton::clicked, this, [this] { openSetup(); });
            column->addWidget(setup);
        } else {
            AppListTileParams codes;
            codes.icon = security_icons::developer;
            codes.title = t.settingsMfasettingsscreenBackupCodes();
            codes.subtitle = t.mfaSettingsBackupCodesRemaining(s.backupCodesLeft);
            auto* row = new AppListTile(codes);
            row->setObjectName(QStringLiteral("mfa.backupCodes"));
            column->addWidget(AppCard::group({row}, kDividerIndent));
            column->addSpacing(DesignTokens::kSpace8);
            auto* fresh =
                actionButton(AuthActionButton::Kind::outlined, "mfa.newCodes", t.mfaGetNewCodesButton());
            fresh->setEnabled(idle);
            connect(fresh, &QPushButton::clicked, this, [this] { regenerateBackupCodes(); });
            column->addWidget(fresh);
            column->addSpacing(DesignTokens::kSpace24);
            auto* off = actionButton(AuthActionButton::Kind::outlined, "mfa.disable",
                                     t.settingsMfasettingsscreenDisableTwoFactorAuthenticati());
            off->setEnabled(idle);
            connect(off, &QPushButton::clicked, this, [this] { disableMFA(); });
            column->addWidget(off);
        }
    } else {
        // The shape of the status view, while it is read.
        auto* ghost = settingsColumn();
        // The status is not known yet, so the texts for "off" lend the placeholder its size. Its
        // button is called "mfa.ghost" so that button("mfa.setup") finds nothing until the real
        // one is there.
        auto* lines = static_cast<QVBoxLayout*>(ghost->layout());
        lines->addWidget(new PlaceholderParagraph(t.mfaSettingsStatusDisabled(), text.titleMedium));
        lines->addSpacing(DesignTokens::kSpace4);
        lines->addWidget(new PlaceholderParagraph(t.mfaSettingsDescriptionDisabled(), text.bodyMedium));
        lines->addSpacing(DesignTokens::kSpace24);
        lines->addWidget(
            new PlaceholderSlot(actionButton(AuthActionButton::Kind::filled, "mfa.ghost",
                                             t.settingsMfasettingsscreenEnableTwoFactorAuthenticatio()),
                                SecretBlockTokens::kControlRadius, true));
        auto* placeholder = new SettingsPlaceholder(ghost);
        placeholder->setObjectName(QStringLiteral("mfa.placeholder"));
        column->addWidget(placeholder);
    }
    page_->setBody(body);
}

void MFASettingsScreen::openSetup() {
    if (!notifier_ || state().loading) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto pushed = pushRouteForResult<int>(AppRouter::instance(), QStringLiteral("/settings/mfa/setup"));
        // Holds the number of codes setup issued, or nothing if the route gave no result.
        const std::optional<int> issued = co_await std::move(pushed);
        // The screen can go away while the setup route is open, so nothing of it is used before
        // this test.
        if (!guard) {
            co_return;
        }
        // Without a number this changes nothing. The read that follows runs in both cases and
        // brings the service's own answer.
        n->applySetupResult(issued ? std::optional<qint64>(*issued) : std::nullopt);
        loadStatus();
    });
}

void MFASettingsScreen::disableMFA() {
    if (!notifier_ || state().loading) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        // The last value marks the change as destructive, which gives the confirm button its
        // variant; regenerateBackupCodes() passes false.
        MFAChangeDialogText text{t.mfaDisableDialogTitle(),
                                 t.settingsMfasettingsscreenEnterYourPasswordToDisableMf(),
                                 t.mfaTurnOffButton(), true};
        auto asking = askForMFAChangeProof(this, text);
        std::optional<MFAChangeProof> proof = co_await std::move(asking);
        // A cancelled dialog ends here, before any request is sent.
        if (!proof || !guard) {
            co_return;
        }
        // The proof is moved on and must not be read afterwards; another attempt starts with a new
        // dialog.
        auto disabling = n->disable(std::move(*proof));
        const MFAChangeOutcome outcome = co_await std::move(disabling);
        if (!guard) {
            co_return;
        }
        // The notifier leaves its state alone on failure, so the page is still right and needs no
        // new read.
        if (!outcome.ok) {
            showApiErrorNotification(this, outcome.error);
            co_return;
        }
        // Asks for the texts again instead of using t, which was taken before the dialog and the
        // request and may be in a language since changed.
        AppNotificationOverlay::show(this, l10n().securityEventMFADisabled(), {.isSuccess = true});
        loadStatus();
    });
}

void MFASettingsScreen::regenerateBackupCodes() {
    if (!notifier_ || state().loading) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        MFAChangeDialogText text{t.settingsMfasettingsscreenRegenerateBackupCodes(),
                                 t.settingsMfasettingsscreenThisWillInvalidateYourOldBac(),
                                 t.mfaGetNewCodesButton(), false};
        auto asking = askForMFAChangeProof(this, text);
        std::optional<MFAChangeProof> proof = co_await std::move(asking);
        if (!proof || !guard) {
            co_return;
        }
        auto issuing = n->regenerate(std::move(*proof));
        // Not const, unlike in disableMFA(), so that the codes can be moved out below.
        MFAChangeOutcome outcome = co_await std::move(issuing);
        if (!guard) {
            co_return;
        }
        if (!outcome.ok) {
            showApiErrorNotification(this, outcome.error);
            co_return;
        }
        // The dialog holds the codes; the page keeps only their number.
        QStringList codes = std::move(outcome.codes);
        // A task of its own, because waiting for the dialog here would hold back the reload until
        // the user closed it. This way the number of codes left is updated behind the open dialog.
        // showBackupCodes() takes the list by value, so it does not depend on this lambda's copy.
        tasks().start([this, codes](TaskScope::Guard) { return showBackupCodes(this, codes); });
        loadStatus();
    });
}

} // namespace velquin
