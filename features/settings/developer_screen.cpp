/*
 * Draws the lists of connected apps and API keys and carries out revoking and disconnecting. Two
 * provider watches store their values in grants_ and keys_, and each change goes through render(),
 * which builds a new body; what must outlive a rebuild, such as the id of the row being worked on,
 * is therefore kept in members and not in widgets. The two destructive actions run as coroutines
 * that ask, mark the row busy, call the service, invalidate the provider and clear the mark. After
 * a wait they check their guard before they touch the screen again.
 */
#include "features/settings/developer_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "core/widgets/text_action.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/secret_text.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DeveloperScreen");
const QString kNewKey = QStringLiteral("/settings/developer/new-key");

// A destructive text action of a row; while busy it shows its busy label and takes no taps.
QWidget* rowAction(const QString& label, const QString& busyLabel, bool busy, const QString& name,
                   std::function<void()> onTap) {
    // The action is made anew with its row, so the busy look is fixed here at construction: a
    // change of state shows only after another render().
    auto* action = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::error,
                                  DesignTokens::kSpace8, QAccessible::Button);
    action->setObjectName(name);
    action->setText(busy ? busyLabel : label);
    action->setEnabled(!busy);
    action->setOnTap(std::move(onTap));
    return action;
}

// Title, an optional monospace line, a description and the meta texts in a
// wrapping row with the trailing element at the row's end.
QWidget* credentialRow(const QString& title, const std::optional<QString>& mono, const QString& description,
                       const QStringList& meta, QWidget* trailing, const QString& name) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* outer = new QHBoxLayout(row);
    outer->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace8,
                              DesignTokens::kSpace12);
    outer->setSpacing(DesignTokens::kSpace12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(DesignTokens::kSpace2);
    auto* titleLabel = new ElidedLabel(title, text.titleSmall, &AppColors::textPrimary);
    titleLabel->setObjectName(QStringLiteral("credential.title"));
    lines->addWidget(titleLabel);
    if (mono) {
        QLabel* monoLabel = monospaceLabel(*mono, &AppTextTheme::bodySmall, &AppColors::textSecondary);
        monoLabel->setObjectName(QStringLiteral("credential.prefix"));
        lines->addWidget(monoLabel);
    }
    if (!description.isEmpty()) {
        auto* desc = new ElidedLabel(description, text.bodySmall, &AppColors::textSecondary);
        desc->setMaxLines(0);
        desc->setObjectName(QStringLiteral("credential.description"));
        lines->addWidget(desc);
    }
    // The meta texts get a widget of their own because FlowLayout places them side by side and
    // wraps them, while the lines around them are stacked.
    auto* metaRow = new QWidget;
    auto* flow = new FlowLayout(metaRow, DesignTokens::kSpace12, DesignTokens::kSpace2);
    for (const QString& m : meta) {
        auto* label = new ElidedLabel(m, text.labelSmall, &AppColors::textTertiary);
        label->setObjectName(QStringLiteral("credential.meta"));
        flow->addWidget(label);
    }
    lines->addWidget(metaRow);
    // The stretch of 1 gives the texts the spare width and so pushes the trailing element to the
    // row's end. A null trailing simply leaves the texts the whole row.
    outer->addLayout(lines, 1);
    if (trailing) {
        outer->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

// Puts the parts under each other, each at its own width against the end of the column. Qt layouts
// mirror AlignRight in a right to left layout, so the parts stay at the row's end there too.
QWidget* stackedEnd(const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace4);
    for (QWidget* part : parts) {
        layout->addWidget(part, 0, Qt::AlignRight);
    }
    return box;
}

// The object name goes on the label and not on the padded widget that is returned, so a lookup by
// that name finds the text itself.
QWidget* plainLine(const QString& text, const QString& name) {
    auto* label = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textSecondary);
    label->setMaxLines(0);
    label->setObjectName(name);
    return padded(label, QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace8));
}

} // namespace

// Both times are turned into local time before their years are compared, so the year shown or left
// out matches the user's calendar. In a zone two hours ahead of UTC, 2025-12-31 23:30 UTC is 01:30
// on 1 January 2026; with now in 2026 it is written without a year.
QString developerMetaDate(const QDateTime& time, const QDateTime& now, const QString& localeTag) {
    const QDateTime local = time.toLocalTime();
    return local.date().year() == now.toLocalTime().date().year() ? formatShortDate(local, localeTag)
                                                                  : formatShortDateWithYear(local, localeTag);
}

DeveloperScreen::DeveloperScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.developer"));
}

// The page must exist before the watches are set up, since their callbacks call render(), which
// fills page_ and does nothing without it.
void DeveloperScreen::build() {
    const AppLocalizations t = l10n();
    SettingsPageParams params{.title = t.settingsRowDeveloper()};
    // The pull to refresh holds the screen through a QPointer, so a call that comes after the
    // screen is gone finishes without doing anything.
    params.refresh = [self = QPointer<DeveloperScreen>(this)]() -> QCoro::Task<void> {
        if (self) {
            co_await self->refresh();
        }
    };
    params.actions = {settingsHeaderIconButton(icon_glyphs::plus, t.developerNewKeyCreateButton(),
                                               QStringLiteral("developer.create"), [this] { createKey(); })};
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Without a container there is nothing to watch; the render() below still runs and shows the
    // headings with placeholders.
    if (container()) {
        watch(oauthGrantsProvider, [this](const AsyncValue<std::vector<OAuthGrant>>& value) {
            grants_.set(value);
            render();
        });
        watch(apiKeysProvider, [this](const AsyncValue<std::vector<APIKey>>& value) {
            keys_.set(value);
            render();
        });
    }
    render();
}

// Reloads both lists and finishes once both loads have settled, whether they succeeded or not. The
// results are not used here: they reach the screen through the watches set in build().
QCoro::Task<void> DeveloperScreen::refresh() {
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // Invalidating comes before the futures are taken, so that these belong to the new loads and
    // not to the values already held. Both futures are taken before the first wait, and c is not
    // used after it.
    c->invalidate(apiKeysProvider);
    c->invalidate(oauthGrantsProvider);
    auto keys = apiKeysProvider.future(*c);
    auto grants = oauthGrantsProvider.future(*c);
    // Each section shows its own failure.
    try {
        // Each wait has its own try block. With a shared one, a failed key load would end the
        // refresh while the apps were still loading.
        co_await std::move(keys);
    } catch (...) {
    }
    try {
        co_await std::move(grants);
    } catch (...) {
    }
}

// Rebuilds the whole body from grants_, keys_ and the two busy ids. It also serves retranslate(),
// which is why the title is set again here, and it returns early while build() has not yet made
// the page.
void DeveloperScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsRowDeveloper());
    QWidget* body = settingsColumn();
    // The cast relies on settingsColumn() giving its widget a QVBoxLayout; the section builders
    // below rely on the same.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addWidget(appsSection());
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(keysSection());
    page_->setBody(body);
}

// Shows one of four states: a placeholder while loading, an error with a retry, a line for an
// empty list, or the rows. Error and rows can appear together: when a reload fails but grants_
// still has data, the error view stands above the earlier list.
QWidget* DeveloperScreen::appsSection() {
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    column->addWidget(new AppSectionHeader(t.developerConnectedAppsTitle()));
    column->addWidget(plainLine(t.developerConnectedAppsBody(), QStringLiteral("developer.appsBody")));
    if (grants_.hasError()) {
        column->addWidget(new RecoveryErrorView(
            grants_.error(),
            [c] {
                if (c) {
                    c->invalidate(oauthGrantsProvider);
                }
            },
            &AppLocalizations::developerConnectedAppsLoadFailed,
            &AppLocalizations::commonConnectionErrorRetry, QMargins(0, 0, 0, DesignTokens::kSpace16)));
    }
    const std::optional<std::vector<OAuthGrant>>& grants = grants_.data();
    // Having data is not enough to draw rows: the current value must be present too, or the
    // current state must be an error. Data with neither means a load is under way, and the
    // placeholder is shown instead.
    if (!grants || (!grants_.value.value && !grants_.hasError())) {
        if (!grants_.hasError()) {
            column->addWidget(
                new SettingsPlaceholder(new PlaceholderLine(AppTheme::lightTheme().text.bodyMedium, 0.5)));
        }
        return section;
    }
    if (grants->empty()) {
        column->addWidget(plainLine(t.developerConnectedAppsEmpty(), QStringLiteral("developer.appsEmpty")));
        return section;
    }
    QList<QWidget*> rows;
    for (const OAuthGrant& grant : *grants) {
        rows << grantTile(grant);
    }
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    return section;
}

// Goes through the same states as appsSection(), with two additions: it waits for the apps to
// arrive first, and it splits the keys into a usable group and a revoked one.
QWidget* DeveloperScreen::keysSection() {
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    column->addWidget(new AppSectionHeader(t.developerIntroTitle()));
    column->addWidget(plainLine(t.developerIntroBody(), QStringLiteral("developer.keysBody")));
    // The four lines of the placeholder follow the title, prefix, description and meta lines of
    // credentialRow(), so the card keeps roughly the shape of a key's row. Each call makes a new
    // widget.
    auto placeholder = [] {
        const AppTextTheme& text = AppTheme::lightTheme().text;
        QWidget* lines = settingsColumn();
        auto* l = static_cast<QVBoxLayout*>(lines->layout());
        l->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                              DesignTokens::kSpace12);
        l->setSpacing(DesignTokens::kSpace6);
        l->addWidget(new PlaceholderLine(text.titleSmall, 0.45));
        l->addWidget(new PlaceholderLine(text.bodySmall, 0.3));
        l->addWidget(new PlaceholderLine(text.bodySmall, 0.7));
        l->addWidget(new PlaceholderLine(text.bodySmall, 0.5));
        auto* ghost = new SettingsPlaceholder(new PlaceholderGroup({lines}, DesignTokens::kSpace16));
        ghost->setObjectName(QStringLiteral("developer.keysPlaceholder"));
        return ghost;
    };
    // The page fills from the top: keys wait for the apps.
    if (!grants_.data() && !grants_.hasError()) {
        // This return comes before the keys' own error check, so even a failed key load stays
        // hidden until the apps have data or an error. An error counts as arrived, which keeps a
        // failing apps list from holding the keys back for good.
        column->addWidget(placeholder());
        return section;
    }
    if (keys_.hasError()) {
        column->addWidget(new RecoveryErrorView(
            keys_.error(),
            [c] {
                if (c) {
                    c->invalidate(apiKeysProvider);
                }
            },
            &AppLocalizations::developerLoadFailedTitle, &AppLocalizations::commonConnectionErrorRetry,
            QMargins(0, 0, 0, DesignTokens::kSpace16)));
    }
    const std::optional<std::vector<APIKey>>& keys = keys_.data();
    if (!keys || (!keys_.value.value && !keys_.hasError())) {
        if (!keys_.hasError()) {
            column->addWidget(placeholder());
        }
        return section;
    }
    if (keys->empty()) {
        column->addWidget(plainLine(t.developerEmptyTitle(), QStringLiteral("developer.keysEmpty")));
        auto* create = new AuthActionButton(AuthActionButton::Kind::text,
                                            QStringLiteral("developer.createEmpty"), icon_glyphs::plus);
        create->setLabel(t.developerNewKeyCreateButton());
        connect(create, &QPushButton::clicked, this, [this] { createKey(); });
        column->addWidget(create, 0, Qt::AlignLeft);
        return section;
    }
    // Only a revocation date moves a key to the second group. An expired key stays among the live
    // ones, where it can still be revoked. With an active, an expired and a revoked key, the first
    // card gets two rows and the second gets one.
    QList<QWidget*> live;
    QList<QWidget*> revoked;
    for (const APIKey& key : *keys) {
        (key.revoked ? revoked : live) << keyTile(key);
    }
    // A group without rows is left out, so when each key is revoked the section goes straight to
    // the revoked heading.
    if (!live.isEmpty()) {
        column->addWidget(AppCard::group(live, DesignTokens::kSpace16));
    }
    if (!revoked.isEmpty()) {
        column->addSpacing(DesignTokens::kSpace16);
        column->addWidget(new AppSectionHeader(t.developerRevokedSection()));
        column->addWidget(AppCard::group(revoked, DesignTokens::kSpace16));
    }
    return section;
}

// Builds the row from the key's state, with revoked tested before expired in both the meta texts
// and the trailing element. A key that is both is therefore shown as revoked and offers no action.
QWidget* DeveloperScreen::keyTile(const APIKey& key) {
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    const QDateTime now = Clock::instance().now();
    // An empty revokingKeyId_ compares unequal to any id, so no row is busy while nothing is being
    // revoked.
    const bool busy = revokingKeyId_ == key.id;
    QStringList meta{t.developerKeyCreatedOn(developerMetaDate(key.created, now, tag))};
    if (key.lastUsed) {
        meta << t.developerKeyLastUsedOn(developerMetaDate(*key.lastUsed, now, tag));
    }
    // The expiry date is given only while it lies ahead. An expired key has its badge to say so,
    // and its meta texts end with the creation date and, if known, the last use.
    if (key.revoked) {
        meta << t.developerKeyRevokedOn(developerMetaDate(*key.revoked, now, tag));
    } else if (key.expires && !key.isExpired()) {
        meta << t.developerKeyExpiresOn(developerMetaDate(*key.expires, now, tag));
    }
    // The outer lambda may capture by reference because it is called only inside this method. The
    // tap handler lives as long as the widget, so it takes its own copy of the key.
    auto revokeAction = [&] {
        return rowAction(t.developerRevokeButton(), t.developerRevokingButton(), busy,
                         QStringLiteral("developer.revoke"), [this, key] { revoke(key); });
    };
    QWidget* trailing = nullptr;
    if (key.revoked) {
        trailing = new AppStatusBadge({.label = t.developerStatusRevoked(), .neutral = true});
    } else if (key.isExpired()) {
        trailing = stackedEnd({new AppStatusBadge({.label = t.developerStatusExpired(),
                                                   .color = [](const AppColors& c) { return c.warning; }}),
                               revokeAction()});
    } else {
        QList<QWidget*> parts;
        // Editing is offered only for a key that is neither revoked nor expired and whose
        // conditionalScopeEdit is set.
        if (key.conditionalScopeEdit) {
            auto* edit = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::tint,
                                        DesignTokens::kSpace8, QAccessible::Button);
            edit->setObjectName(QStringLiteral("developer.edit"));
            edit->setText(t.mcpServerActionEdit());
            edit->setEnabled(!busy);
            // The edit opens the same path as createKey() but passes the key along with it. That
            // is a copy from the time of this render, so the key may have changed on the service
            // by the time the form saves.
            edit->setOnTap([key] { AppRouter::instance().push(kNewKey, QVariant::fromValue(key)); });
            parts << edit;
        }
        parts << revokeAction();
        trailing = stackedEnd(parts);
    }
    return credentialRow(key.name.isEmpty() ? t.developerScreenUnnamedKey() : key.name,
                         t.developerScreenApiKeyPrefix(key.prefix), friendlyScopeList(key.scopes, t), meta,
                         trailing, QStringLiteral("developer.key.") + key.id);
}

QWidget* DeveloperScreen::grantTile(const OAuthGrant& grant) {
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    const QDateTime now = Clock::instance().now();
    QStringList meta{t.developerAppConnectedOn(developerMetaDate(grant.granted, now, tag))};
    if (grant.lastSeen) {
        meta << t.developerKeyLastUsedOn(developerMetaDate(*grant.lastSeen, now, tag));
    }
    // A session count is worth a text only from two up: an activeCount of 3 adds one, while 1 or 0
    // adds nothing.
    if (grant.activeCount > 1) {
        meta << t.developerAppSessions(grant.activeCount);
    }
    QWidget* action =
        rowAction(t.developerConnectedAppsDisconnect(), t.developerConnectedAppsDisconnecting(),
                  disconnectingClientId_ == grant.clientId, QStringLiteral("developer.disconnect"),
                  [this, grant] { disconnectGrant(grant); });
    return credentialRow(grant.displayName(), std::nullopt, friendlyScopeList(grant.scopes, t), meta, action,
                         QStringLiteral("developer.grant.") + grant.clientId);
}

void DeveloperScreen::createKey() {
    AppRouter::instance().push(kNewKey);
}

// Asks, then deletes the key. The coroutine keeps its own copy of the key, because render()
// replaces the row that started it while the request is still running.
void DeveloperScreen::revoke(const APIKey& key) {
    tasks().start([this, key](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking = showAppConfirmDialog(
            this,
            t.developerRevokeConfirmTitleNamed(key.name.isEmpty() ? t.developerScreenUnnamedKey() : key.name),
            t.developerRevokeConfirmBody(key.prefix), t.developerRevokeConfirmButton(), true);
        const bool confirmed = co_await std::move(asking);
        // The screen may be gone by now (the window closed under the dialog).
        if (!confirmed || !guard) {
            co_return;
        }
        ProviderContainer* c = container();
        if (!c) {
            co_return;
        }
        // The mark is set only after the confirmation, so a cancelled dialog leaves the row as it
        // was. The render() after it turns the action into its disabled busy form before the
        // request goes out.
        revokingKeyId_ = key.id;
        render();
        // The shared pointer keeps the client alive for the length of the request, even if the
        // screen goes away during it.
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        try {
            auto deleting = api->deleteAPIKey(key.id);
            co_await std::move(deleting);
            if (guard) {
                // The row is not changed by hand: invalidating the provider loads the list again,
                // and the watch then draws the key as the service now reports it.
                c->invalidate(apiKeysProvider);
                AppNotificationOverlay::show(this, l10n().developerRevokeSuccess(), {.isSuccess = true});
            }
        } catch (...) {
            // The failure is logged even when the screen is gone, since this uses nothing of the
            // screen; the notification needs it and so waits for the guard.
            devError(QStringLiteral("Failed to revoke API key"), kTag,
                     LogError::of(std::current_exception()));
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Runs after success and failure alike, so after a failed request the action becomes
        // usable again and can be retried.
        if (guard) {
            revokingKeyId_.reset();
            render();
        }
    });
}

// Follows the same steps as revoke(), with the grant's client id as the busy mark and
// oauthGrantsProvider as the list to reload. The two marks are separate, so a key and an app can
// be busy at the same time.
void DeveloperScreen::disconnectGrant(const OAuthGrant& grant) {
    tasks().start([this, grant](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        // The name is taken once, before the dialog, so its title and body speak of the same app.
        const QString app = grant.displayName();
        auto asking = showAppConfirmDialog(this, t.developerConnectedAppsDisconnectConfirmTitle(app),
                                           t.developerConnectedAppsDisconnectConfirmBody(app),
                                           t.developerConnectedAppsDisconnectConfirmButton(), true);
        const bool confirmed = co_await std::move(asking);
        // The screen may be gone by now (the window closed under the dialog).
        if (!confirmed || !guard) {
            co_return;
        }
        ProviderContainer* c = container();
        if (!c) {
            co_return;
        }
        disconnectingClientId_ = grant.clientId;
        render();
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        try {
            auto revoking = api->revokeOAuthGrant(grant.clientId);
            co_await std::move(revoking);
            // A successful request whose screen has gone reports nothing and invalidates nothing;
            // the deletion on the service stands regardless.
            if (guard) {
                c->invalidate(oauthGrantsProvider);
                AppNotificationOverlay::show(this, l10n().developerConnectedAppsDisconnected(),
                                             {.isSuccess = true});
            }
        } catch (...) {
            devError(QStringLiteral("Failed to revoke OAuth grant"), kTag,
                     LogError::of(std::current_exception()));
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            disconnectingClientId_.reset();
            render();
        }
    });
}

} // namespace velquin
