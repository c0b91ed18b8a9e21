/*
 * Shows the connected accounts and the MCP servers on one page, and runs connecting, disconnecting
 * and switching for the accounts. The body is rebuilt as a whole by render() from three sources:
 * the last profile, the last server list and a set of flags for each provider. An action raises
 * its flag, renders, awaits the API and invalidates the profile; the watch set up in build() then
 * stores the new profile and renders again. Widgets inside the body are thus short-lived, and code
 * looks them up by object name instead of keeping pointers.
 */
#include "features/settings/integrations_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/router/app_router.h"
#include "core/server_kit/integration_authorization.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/provider_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "core/widgets/text_action.h"
#include "features/auth/auth_action_button.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The header's text starts after the 24 glyph and its gap.
constexpr int kTextInset = DesignTokens::kSpace16 + 24 + DesignTokens::kSpace16;
// Used after a sign-in: the new connection state is reported no sooner than this after the profile
// read is asked for.
constexpr int kConnectionCheckDelayMs = 500;

// The static is made on first use, so a registration works whatever the order in which other code
// is initialised. It starts empty and is shared by all instances of the screen.
McpServerTileBuilder& tileBuilder() {
    static McpServerTileBuilder builder;
    return builder;
}

McpServerAddOpener& addOpener() {
    static McpServerAddOpener opener;
    return opener;
}

// Object names need a fixed, untranslated word, which the glyph id already is.
QString providerName(IntegrationProvider p) {
    return integrationGlyphId(p);
}

QString disconnectedText(IntegrationProvider p, const AppLocalizations& t) {
    switch (p) {
    case IntegrationProvider::google:
        return t.settingsIntegrationsscreenGoogleAccountDisconnected();
    case IntegrationProvider::microsoft:
        return t.settingsIntegrationsscreenOutlookAccountDisconnected();
    case IntegrationProvider::notion:
        break;
    }
    return t.settingsIntegrationsscreenNotionAccountDisconnected();
}

} // namespace

// Replaces an earlier builder. It is looked up each time the server rows are built, so a change
// shows with the next render.
void registerMcpServerTileBuilder(McpServerTileBuilder builder) {
    tileBuilder() = std::move(builder);
}

// Register this before the screen is built: build() checks once whether an opener exists and
// attaches the header action accordingly. The action then calls whichever opener is registered
// when it is pressed.
void registerMcpServerAddOpener(McpServerAddOpener opener) {
    addOpener() = std::move(opener);
}

// Sets nothing but the name. The widgets come with build(), so until then page_ is null and
// render() returns at once.
IntegrationsScreen::IntegrationsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.integrations"));
}

// Finds the row that is on screen now. The pointer should not be kept past the next render(),
// which builds new rows.
AppListTile* IntegrationsScreen::header(IntegrationProvider p) const {
    return findChild<AppListTile*>(QStringLiteral("integrations.header.") + providerName(p));
}

// Gives null while the provider's section is closed, since its switch rows are then not built.
AppListTile* IntegrationsScreen::switchRow(IntegrationProvider p, const QString& key) const {
    return findChild<AppListTile*>(QStringLiteral("integrations.switch.%1.%2").arg(providerName(p), key));
}

// Gives null for an account that can expand, whose header carries an arrow in place of the button.
QWidget* IntegrationsScreen::connectButton(IntegrationProvider p) const {
    return findChild<QWidget*>(QStringLiteral("integrations.connect.") + providerName(p));
}

// Returns a plain QWidget because the name belongs to a text action at rest and to a busy button
// while the request runs.
QWidget* IntegrationsScreen::disconnectButton(IntegrationProvider p) const {
    return findChild<QWidget*>(QStringLiteral("integrations.disconnect.") + providerName(p));
}

// Creates the lasting frame, the page with its header action, and leaves the body to render(). The
// page has to exist before the watches are set, because their callbacks render into it.
void IntegrationsScreen::build() {
    const AppLocalizations t = l10n();
    SettingsPageParams params{.title = t.inboundAgentsManageMcpServers()};
    AppHeaderAction add{t.mcpServersAdd(), icon_glyphs::plus, nullptr};
    if (addOpener()) {
        add.onPressed = [this] { addOpener()(this); };
    }
    params.overflowActions = {add};
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Without a container nothing is watched, and the page stays on its placeholder.
    if (container()) {
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_.set(value);
            render();
        });
        watch(mcpServersProvider, [this](const AsyncValue<std::vector<MCPServer>>& value) {
            servers_.set(value);
            render();
        });
    }
    // Draws a first state even if neither watch has reported yet.
    render();
}

void IntegrationsScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // Text enlarged by more than half puts the connect button under its row.
    const bool stacked = 16 * textScaleOf(this) > 24;
    // Renders only when the layout flips, not on each resize, since a render rebuilds the whole
    // body. A text scale of 1.5 gives exactly 24 and stays side by side; 1.6 gives 25.6 and
    // stacks.
    if (stacked != stacked_) {
        stacked_ = stacked;
        render();
    }
}

// Picks one of four bodies: an error over kept data, an error alone, the sections, or ghost rows.
void IntegrationsScreen::render() {
    // A resize can arrive before build() has made the page.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    // Worked out again here because a render may come from a new profile or an action, with no
    // resize before it.
    stacked_ = 16 * textScaleOf(this) > 24;
    page_->setTitle(t.inboundAgentsManageMcpServers());
    ProviderContainer* c = container();
    // Holds the container and not the screen, and copes with there being none.
    auto retry = [c] {
        if (c) {
            c->invalidate(profileProvider);
        }
    };
    // Tested before the data, because a failed reload can carry both an error and the earlier
    // profile. The sections then stay usable below the error.
    if (profile_.hasError()) {
        auto* error =
            new RecoveryErrorView(profile_.error(), retry, &AppLocalizations::settingsProfileLoadFailed,
                                  std::nullopt, QMargins(0, 0, 0, DesignTokens::kSpace16));
        page_->setBody(profile_.data() ? recoveryOverKeptData(error, sections(*profile_.data()), nullptr)
                                       : error);
        return;
    }
    if (profile_.data()) {
        page_->setBody(sections(*profile_.data()));
        return;
    }
    // Neither error nor data means the first read is still under way.
    QWidget* ghost = settingsColumn();
    // The cast is unchecked and relies on settingsColumn() laying out its widget with a
    // QVBoxLayout, as do the same casts below.
    auto* column = static_cast<QVBoxLayout*>(ghost->layout());
    column->addWidget(settingsRowsPlaceholder(3, 60));
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(settingsRowsPlaceholder(1, 60));
    page_->setBody(new SettingsPlaceholder(ghost));
}

// Needs a profile, so the server list in the lower half also waits until one has been read. The
// reference is used during this call only; the handlers copy what they need.
QWidget* IntegrationsScreen::sections(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addWidget(new AppSectionHeader(t.integrationsSectionAccounts()));
    QList<QWidget*> providers;
    for (IntegrationProvider p : kIntegrationProviders) {
        providers << providerSection(p, profile);
    }
    column->addWidget(AppCard::group(providers, 0));
    column->addWidget(new AppSectionFooter(t.integrationsAccountsHint()));
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(appsSection());
    return body;
}

// Gives one of three forms: a header with a connect button, a closed header with an arrow, or an
// open one with switches and the disconnect action below it.
QWidget* IntegrationsScreen::providerSection(IntegrationProvider p, const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    const IntegrationAccount account = integrationAccount(p, profile);
    const Flags& f = flags_[index(p)];
    const QString brand = integrationBrandName(p, t);
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());

    AppListTileParams head;
    head.leading = new ProviderGlyph(integrationGlyphId(p));
    head.title = brand;
    // A lost sign-in is tested first because such an account still counts as connected and would
    // otherwise show its address as if all were well.
    if (account.signInInvalid) {
        head.subtitle = t.integrationsStatusConnectionLost();
        head.subtitleColor = [](const AppColors& c) { return c.warning; };
    } else if (!account.connected) {
        head.subtitle = t.integrationsStatusNotConnected();
    } else {
        // For example, a connected account without an address shows the general "connected" text,
        // so the subtitle is not left blank.
        head.subtitle = account.label.isEmpty() ? t.integrationsStatusConnected() : account.label;
    }
    AuthActionButton* connect = nullptr;
    if (account.canExpand()) {
        head.trailing = new KitGlyph(f.expanded ? icon_glyphs::chevronUp : icon_glyphs::chevronDown, 24,
                                     [](const AppColors& c) { return c.textSecondary; });
        head.onTap = [this, p] { toggleExpanded(p); };
    } else {
        connect = new AuthActionButton(AuthActionButton::Kind::outlined,
                                       QStringLiteral("integrations.connect.") + providerName(p));
        connect->setLabel(account.signInInvalid ? t.commonReconnect() : t.mcpMarketplaceConnect());
        // The button is made anew on each render, so its busy look has to come from the flag.
        connect->setBusy(f.connecting);
        connect->setEnabled(!f.connecting);
        QObject::connect(connect, &QPushButton::clicked, this, [this, p] { connectProvider(p); });
        if (!stacked_) {
            head.trailing = connect;
        }
    }
    auto* headerRow = new AppListTile(head);
    headerRow->setObjectName(QStringLiteral("integrations.header.") + providerName(p));
    if (account.canExpand()) {
        // The semantics are read back and changed in one field, which keeps what the tile has set
        // itself.
        SurfaceSemantics semantics = headerRow->semantics();
        semantics.expanded = f.expanded;
        headerRow->setSemantics(semantics);
    }
    column->addWidget(headerRow);
    if (connect && stacked_) {
        column->addWidget(
            padded(connect, QMargins(kTextInset, 0, DesignTokens::kSpace16, DesignTokens::kSpace12)), 0,
            Qt::AlignLeading);
    }
    // The expanded flag is left as it is when an account loses its sign-in. The section closes,
    // and opens again by itself once the account is valid.
    if (!account.canExpand() || !f.expanded) {
        return section;
    }
    const std::vector<IntegrationSwitch> rows = integrationSwitches(p, profile, t);
    // No row has group -1, so the first row gets a full-width divider below the header. With
    // groups 0, 0, 1, 1 the dividers are full, inset, full, inset.
    int group = -1;
    for (const IntegrationSwitch& row : rows) {
        column->addWidget(new AppCardDivider(row.group != group ? 0 : kTextInset));
        group = row.group;
        AppListTileParams s;
        s.title = row.title;
        s.subtitle = row.subtitle;
        s.switchValue = row.value;
        // One running save blocks the switches of this provider and leaves the other providers'
        // free.
        s.enabled = !f.saving;
        s.padding =
            QMargins(kTextInset, DesignTokens::kSpace12, DesignTokens::kSpace16, DesignTokens::kSpace12);
        // The handler outlives the list of rows, so it captures copies and not the row itself.
        const QString key = row.sentKey;
        const bool was = row.value;
        const bool import = row.calendarImport;
        s.onSwitchChanged = [this, p, key, was, import](bool value) {
            // The switch follows the re-read profile only.
            if (AppListTile* r = switchRow(p, key)) {
                // The row is looked up at this moment because a render may have replaced the tile.
                // Putting the old value back means a failed request needs no undoing.
                r->setSwitchValue(was);
            }
            tasks().start([this, p, key, value, import](TaskScope::Guard) {
                return updateSetting(p, key, value, import);
            });
        };
        auto* tile = new AppListTile(s);
        tile->setObjectName(QStringLiteral("integrations.switch.%1.%2").arg(providerName(p), key));
        column->addWidget(tile);
        const std::optional<QString> calendars = integrationCalendarsRoute(p);
        // Three things must hold: the row is the calendar import, it is switched on, and the
        // provider has a page for choosing calendars.
        if (import && row.value && calendars) {
            column->addWidget(new AppCardDivider(kTextInset));
            AppListTileParams choose;
            choose.title = t.settingsIntegrationsscreenManageSyncedCalendars();
            choose.showChevron = true;
            choose.padding = s.padding;
            choose.onTap = [route = *calendars] { AppRouter::instance().push(route); };
            auto* chooseRow = new AppListTile(choose);
            chooseRow->setObjectName(QStringLiteral("integrations.calendars.") + providerName(p));
            column->addWidget(chooseRow);
        }
    }
    column->addWidget(new AppCardDivider(0));
    QWidget* disconnect = nullptr;
    // Both forms carry the same object name, so disconnectButton() finds whichever one is present.
    if (f.disconnecting) {
        // Only the spinner shows while the request runs.
        auto* busy = new AuthActionButton(AuthActionButton::Kind::text,
                                          QStringLiteral("integrations.disconnect.") + providerName(p));
        busy->setLabel(t.settingsIntegrationsscreenDisconnectAccount());
        busy->setBusy(true);
        busy->setEnabled(false);
        busy->setMinimumHeight(48);
        disconnect = busy;
    } else {
        auto* action = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::destructive,
                                      DesignTokens::kSpace8, QAccessible::Button);
        action->setObjectName(QStringLiteral("integrations.disconnect.") + providerName(p));
        action->setText(t.settingsIntegrationsscreenDisconnectAccount());
        action->setOnTap([this, p] { disconnectProvider(p); });
        disconnect = action;
    }
    column->addWidget(padded(disconnect, QMargins(kTextInset - DesignTokens::kSpace8, DesignTokens::kSpace4,
                                                  DesignTokens::kSpace16, DesignTokens::kSpace4)),
                      0, Qt::AlignLeading);
    return section;
}

// The add row comes last in every state. While the first read is under way there is neither an
// error nor a list, and the card holds that row alone.
QWidget* IntegrationsScreen::appsSection() {
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    column->addWidget(new AppSectionHeader(t.integrationsSectionApps()));
    QList<QWidget*> rows;
    const std::optional<std::vector<MCPServer>>& servers = servers_.data();
    // An error takes over only when there is no earlier list; otherwise the known servers stay on
    // show.
    if (servers_.hasError() && !servers) {
        AppListTileParams failed;
        failed.icon = icon_glyphs::alertOutline;
        failed.iconColor = [](const AppColors& colors) { return colors.warning; };
        failed.title = t.integrationsMcpLoadFailed();
        // A failure is read whole, however narrow the column.
        failed.titleMaxLines = 0;
        auto* retry = new QPushButton(t.commonRetry());
        retry->setObjectName(QStringLiteral("integrations.appsRetry"));
        retry->setProperty("variant", QStringLiteral("text"));
        QObject::connect(retry, &QPushButton::clicked, this, [c] {
            if (c) {
                c->invalidate(mcpServersProvider);
            }
        });
        failed.trailing = retry;
        rows << new AppListTile(failed);
    } else if (servers) {
        for (const MCPServer& server : *servers) {
            QWidget* tile = nullptr;
            if (tileBuilder()) {
                // The result is named right below, so a registered builder has to return a tile
                // and never null.
                tile = tileBuilder()(server, this);
            } else {
                // With no builder registered, a server is still listed by its name.
                AppListTileParams plain;
                plain.title = server.name;
                tile = new AppListTile(plain);
            }
            tile->setObjectName(QStringLiteral("integrations.server.") + server.serverId);
            rows << tile;
        }
    }
    AppListTileParams add;
    add.icon = icon_glyphs::plus;
    add.title = t.integrationsAddIntegration();
    add.onTap = [] { AppRouter::instance().push(QStringLiteral("/mcp-marketplace")); };
    auto* addRow = new AppListTile(add);
    addRow->setObjectName(QStringLiteral("integrations-add"));
    rows << addRow;
    column->addWidget(AppCard::group(rows, 60));
    column->addWidget(new AppSectionFooter(t.integrationsAppsHint()));
    return section;
}

// Opening and closing is local to the screen and asks nothing of the service.
void IntegrationsScreen::toggleExpanded(IntegrationProvider p) {
    flags_[index(p)].expanded = !flags_[index(p)].expanded;
    render();
    // The render has replaced the row that was pressed, so the focus goes to its successor;
    // keyboard users would otherwise lose their place.
    if (AppListTile* row = header(p)) {
        row->setFocus(Qt::OtherFocusReason);
    }
}

void IntegrationsScreen::connectProvider(IntegrationProvider p) {
    if (flags_[index(p)].connecting) {
        return;
    }
    // Raised before the task starts, so a second press finds it set and is turned away.
    flags_[index(p)].connecting = true;
    render();
    tasks().start([this, p](TaskScope::Guard) { return runConnect(p); });
}

// Asks for the sign-in address, has the user sign in, then checks the profile for the result.
QCoro::Task<void> IntegrationsScreen::runConnect(IntegrationProvider p) {
    // The screen may be destroyed during any wait. The QPointer then turns null, and it is tested
    // after a wait before members are used.
    QPointer<IntegrationsScreen> self(this);
    ProviderContainer* c = container();
    const AppLocalizations t = l10n();
    if (!c) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto asking = integrationAuthUrl(api, p);
        const Json answer = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        // A missing address and an empty one are treated alike: the user is told, and the button
        // is released.
        const std::optional<QString> url = wire::nonEmpty(wire::textAt(answer, "auth_url"));
        if (!url) {
            AppNotificationOverlay::show(this, integrationNotConfiguredText(p, t), {.isError = true});
            flags_[index(p)].connecting = false;
            render();
            co_return;
        }
        // The button is itself again while the browser step runs.
        flags_[index(p)].connecting = false;
        render();
        auto signingIn =
            authorizeIntegration(this, api, *url, wire::textAt(answer, "state").value_or(QString()));
        const bool accepted = co_await std::move(signingIn);
        // A sign-in that was not accepted ends quietly here, with no message and no new read of
        // the profile.
        if (accepted && self) {
            co_await refreshConnectionStatus(p);
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = t.integrationsScreenConnectFailedPrefix()});
        }
    }
    // Reached after success, refusal and failure alike. Clearing the flag a second time does no
    // harm.
    if (self) {
        flags_[index(p)].connecting = false;
        render();
    }
}

// Reads the profile again and reports what it says, so the success message rests on the service's
// record and not on the browser step alone.
QCoro::Task<void> IntegrationsScreen::refreshConnectionStatus(IntegrationProvider p) {
    QPointer<IntegrationsScreen> self(this);
    ProviderContainer* c = container();
    const AppLocalizations t = l10n();
    if (!c) {
        co_return;
    }
    // Shows the button as busy again, since runConnect() lowered the flag for the browser step.
    flags_[index(p)].connecting = true;
    render();
    try {
        // One read starts with the invalidation; the service may need a moment to record the sign-in.
        c->invalidate(profileProvider);
        auto reading = profileProvider.future(*c);
        // The read has already been asked for, so the two waits overlap: a read of 300 ms is
        // reported after about 500, one of 800 after about 800.
        co_await delay(kConnectionCheckDelayMs);
        const BasicProfile profile = co_await std::move(reading);
        if (self) {
            const QString brand = integrationBrandName(p, t);
            if (integrationAccount(p, profile).connected) {
                AppNotificationOverlay::show(this, t.integrationsScreenProviderConnected(brand),
                                             {.isSuccess = true});
            } else {
                AppNotificationOverlay::show(this, t.integrationsScreenProviderNotConnected(brand),
                                             {.isError = true});
            }
        }
    } catch (...) {
        // Caught here, so a failed read is reported as a status problem and does not reach
        // runConnect(), which would call it a failed connection.
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = t.integrationsScreenConnectionStatusError()});
        }
    }
    if (self) {
        flags_[index(p)].connecting = false;
        render();
    }
}

// Saves one switch. The row changes when the watched profile brings the new value; the value asked
// for is not drawn ahead of it.
QCoro::Task<void> IntegrationsScreen::updateSetting(IntegrationProvider p, QString key, bool value,
                                                    bool calendarImport) {
    QPointer<IntegrationsScreen> self(this);
    ProviderContainer* c = container();
    const AppLocalizations t = l10n();
    // The flag is tested inside the task, so a second change that gets through before the rows are
    // disabled ends without a request.
    if (!c || flags_[index(p)].saving) {
        co_return;
    }
    flags_[index(p)].saving = true;
    render();
    try {
        auto sending = sendIntegrationSetting(c->read(apiClientProvider), p, key, value);
        co_await std::move(sending);
        // Comes before the test for the screen, so the new setting is read again even if the user
        // has left. The container must therefore outlive the request.
        c->invalidate(profileProvider);
        // Switching on the Google import leads straight to choosing calendars. For Outlook the row
        // below the switch is the way there.
        if (self && p == IntegrationProvider::google && calendarImport && value) {
            AppRouter::instance().push(QStringLiteral("/settings/calendars"));
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = t.integrationsScreenSettingsUpdateFailed()});
        }
    }
    if (self) {
        flags_[index(p)].saving = false;
        render();
    }
}

// The flag is raised later, in the task, once the user has confirmed; until then the section keeps
// its normal look.
void IntegrationsScreen::disconnectProvider(IntegrationProvider p) {
    if (flags_[index(p)].disconnecting) {
        return;
    }
    tasks().start([this, p](TaskScope::Guard) { return runDisconnect(p); });
}

// Confirms, disconnects and reloads the profile. The texts are fetched first, so they are at hand
// after the waits.
QCoro::Task<void> IntegrationsScreen::runDisconnect(IntegrationProvider p) {
    QPointer<IntegrationsScreen> self(this);
    const AppLocalizations t = l10n();
    const QString brand = integrationBrandName(p, t);
    auto asking = showAppConfirmDialog(this, t.integrationsScreenDisconnectTitle(brand),
                                       t.integrationsScreenDisconnectMessage(brand),
                                       t.settingsIntegrationsscreenDisconnectAccount(), true);
    const bool confirmed = co_await std::move(asking);
    // The screen may be gone by now (the window closed under the dialog).
    if (!confirmed || !self) {
        co_return;
    }
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // From here on the render shows the busy button, which is disabled and so accepts no second
    // press.
    flags_[index(p)].disconnecting = true;
    render();
    try {
        auto disconnecting = disconnectIntegration(c->read(apiClientProvider), p);
        co_await std::move(disconnecting);
        // The section changes to its unconnected form when the reloaded profile arrives, not
        // through this method.
        c->invalidate(profileProvider);
        if (self) {
            AppNotificationOverlay::show(this, disconnectedText(p, t));
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = t.integrationsScreenDisconnectFailedPrefix()});
        }
    }
    // Cleared after a failure too, so that the action comes back and can be tried again.
    if (self) {
        flags_[index(p)].disconnecting = false;
        render();
    }
}

} // namespace velquin
