/*
 * Draws the passkey page from the notifier's state and turns presses into notifier calls. build()
 * adopts the notifier, draws the page once and starts the first load; render() builds a complete
 * new body from the state instead of patching widgets in place. Registering and removing run as
 * tasks that await a PasskeyChange, show a notice and, on success, load the list again, because
 * neither change touches the list held in the state. Each task checks its guard after an await
 * before it uses the screen.
 */
#include "features/settings/passkeys_screen.h"

#include "core/auth/auth_service.h"
#include "core/auth/passkey_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/security_icons.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kDividerIndent = 60;

// Builds the icon-only button at the end of a passkey row. The tooltip doubles as the accessible
// name, since there is no text for a screen reader to read. Every row's button carries the same
// object name, so a lookup has to start from the row, not from the page.
QPushButton* removeButton(const QString& tooltip) {
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("passkeys.remove"));
    b->setProperty("variant", QStringLiteral("text"));
    b->setIcon(appIcon(icon_glyphs::minusCircleOutline, &AppColors::textSecondary));
    b->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    b->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    // Keeps Enter in an enclosing dialog from pressing a removal button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

PasskeysScreen::PasskeysScreen(QWidget* parent) : NotifierPage(parent) {
    setObjectName(QStringLiteral("screen.passkeys"));
}

// Searches the current body on each call. render() replaces the button, so a pointer kept from
// before a state change may no longer be the one on screen.
QPushButton* PasskeysScreen::addButton() const {
    return body() ? body()->findChild<QPushButton*>(QStringLiteral("passkeys.add")) : nullptr;
}

QList<AppListTile*> PasskeysScreen::rows() const {
    return body() ? body()->findChildren<AppListTile*>() : QList<AppListTile*>();
}

// The notifier comes first because render() reads its state and loadPasskeys() does nothing
// without it. Without a container none is adopted, and no load starts.
void PasskeysScreen::build() {
    if (ProviderContainer* c = container()) {
        adopt(std::make_shared<PasskeysNotifier>(c->read(authServiceProvider),
                                                 c->read(passkeyServiceProvider)));
    }
    page_ = new SettingsPage({.title = l10n().passkeysScreenTitle()});
    installPage(page_);
    render();
    loadPasskeys();
}

void PasskeysScreen::loadPasskeys() {
    if (notifier_) {
        // The task holds its own shared pointer to the notifier and does not need the screen:
        // load() reports through the state, not through a result.
        tasks().start([n = notifier_](TaskScope::Guard) { return n->load(); });
    }
}

void PasskeysScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const PasskeysState& s = state();
    page_->setTitle(t.passkeysScreenTitle());
    QWidget* body = settingsColumn();
    // The cast relies on settingsColumn() returning a widget laid out by a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    auto* intro = new ElidedLabel(t.settingsPasskeysscreenUseFaceIdTouchIdOrFingerprin(),
                                  settingsTextTheme(this).bodyMedium, &AppColors::textSecondary);
    intro->setMaxLines(0);
    column->addWidget(padded(intro, QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0)));
    column->addSpacing(DesignTokens::kSpace16);

    // Loading is true only while no list has ever arrived, so the placeholder never replaces rows
    // already shown. A reload with two passkeys in the state keeps both rows on screen.
    if (s.loading) {
        column->addWidget(new SettingsPlaceholder(settingsRowsPlaceholder(1, kDividerIndent)));
    } else {
        // The error and the list are separate tests, not alternatives: after a failed reload the
        // error view stands above the rows kept from the last good load.
        if (s.error) {
            column->addWidget(new RecoveryErrorView(
                s.error, [this] { loadPasskeys(); }, &AppLocalizations::passkeysLoadFailed,
                &AppLocalizations::commonConnectionErrorRetry,
                QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace16)));
        }
        // A received but empty list draws no card, yet still gets the add button below.
        if (s.passkeys && !s.passkeys->empty()) {
            const QString tag = localeTagOf(this);
            QList<QWidget*> rows;
            for (const PasskeyInfo& passkey : *s.passkeys) {
                AppListTileParams p;
                p.icon = security_icons::passkeys;
                p.title = passkey.displayName;
                p.subtitle = passkeySubtitle(passkey, t, tag);
                auto* remove = removeButton(t.passkeysRemoveTooltip());
                // The passkey is captured by value, because a later load replaces the vector this
                // loop reads from.
                connect(remove, &QPushButton::clicked, this, [this, passkey] { deletePasskey(passkey); });
                p.trailing = remove;
                rows << new AppListTile(p);
            }
            column->addWidget(AppCard::group(rows, kDividerIndent));
            column->addSpacing(DesignTokens::kSpace16);
        }
        // Adding is offered only once a list was received. If the first load fails, the error view
        // with its retry is all that follows the introduction.
        if (s.passkeys) {
            auto* add = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("passkeys.add"),
                                             icon_glyphs::plus);
            add->setLabel(s.registering ? t.passkeysScreenRegistering() : t.passkeysScreenRegisterNew());
            add->setBusy(s.registering);
            add->setEnabled(!s.registering);
            connect(add, &QPushButton::clicked, this, [this] { registerPasskey(); });
            column->addWidget(add);
        }
    }
    page_->setBody(body);
}

// The check on registering drops a press that arrives while a ceremony runs; the notifier repeats
// the check for itself.
void PasskeysScreen::registerPasskey() {
    if (!notifier_ || state().registering) {
        return;
    }
    tasks().start([this, n = notifier_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto registering = n->registerPasskey();
        const PasskeyChange change = co_await std::move(registering);
        if (!guard) {
            co_return;
        }
        if (change.ok) {
            AppNotificationOverlay::show(this, l10n().settingsPasskeysscreenPasskeyRegisteredSuccessfull(),
                                         {.isSuccess = true});
            // A registration yields no passkey data here, so the new row can only come from
            // reading the list again.
            loadPasskeys();
        } else if (change.error) {
            showApiErrorNotification(this, change.error);
        }
    });
}

// Asks first, then removes by credential id. The passkey is copied into the task, so its name and
// id stay valid while the dialog is open, whatever happens to the row.
void PasskeysScreen::deletePasskey(const PasskeyInfo& passkey) {
    if (!notifier_) {
        return;
    }
    tasks().start([this, n = notifier_, passkey](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking = showAppConfirmDialog(this, t.settingsPasskeysscreenDeletePasskey(),
                                           t.passkeysScreenRemoveConfirmBody(passkey.displayName),
                                           t.passkeysRemoveTooltip(), true);
        const bool confirmed = co_await std::move(asking);
        // Declining and a guard that no longer holds end the same way, before any request is sent.
        if (!confirmed || !guard) {
            co_return;
        }
        auto removing = n->remove(passkey.credentialId);
        const PasskeyChange change = co_await std::move(removing);
        if (!guard) {
            co_return;
        }
        if (change.ok) {
            AppNotificationOverlay::show(this, l10n().settingsPasskeysscreenPasskeyDeleted(),
                                         {.isSuccess = true});
            loadPasskeys();
        } else {
            showApiErrorNotification(this, change.error);
        }
    });
}

} // namespace velquin
