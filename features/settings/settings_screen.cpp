/*
 * Builds the settings home as sections of rows and replaces the whole body when the data it
 * watches changes. build() comes first: it creates the page and subscribes to the profile, theme,
 * locale, model catalogue and assistant tool providers, whose callbacks store the new value in a
 * member and call render(). Row actions that wait for a service run as coroutines on tasks() and
 * touch the screen after a wait only while their guard holds. Sign-out and account deletion check
 * each other's flags, so neither starts while the other runs. The last function ties route paths
 * to screens.
 */
#include "features/settings/settings_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/constants/web_hosts.h"
#include "core/desktop/desktop_integration.h"
#include "core/errors/error_utils.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/connected_tools/connected_tools.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/settings/about_screen.h"
#include "features/settings/account_deletion.h"
#include "features/settings/ai_voice_settings_screen.h"
#include "features/settings/billing_screen.h"
#include "features/settings/device_notification_settings_screen.h"
#include "features/settings/language_settings_screen.h"
#include "features/settings/licenses_screen.h"
#include "features/settings/notification_settings_screen.h"
#include "features/settings/recording_settings_screen.h"
#include "features/settings/settings_home_rules.h"
#include "features/settings/settings_page.h"
#include "features/settings/voice_recognition_settings_screen.h"
#include "features/settings/voicemail_settings_screen.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kDividerIndent = 56;
constexpr int kCompactWidth = 600;
constexpr int kSpinnerSize = 18;

const QString kAiLive = QStringLiteral("ai_live");

// The object name is also the key by which SettingsScreen::row() finds a tile again. Returning the
// same row lets the call wrap a constructor.
AppListTile* named(AppListTile* row, const char* name) {
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

// A row that pushes its page. While that page has no screen yet, a row
// that reports a state stays as plain text and any other row is left out.
AppListTile* linkRow(char16_t icon, const QString& title, std::optional<QString> subtitle,
                     std::optional<QString> pending, const QString& location, const char* name,
                     bool oneLine = false, bool reportsState = false) {
    // Null is a normal result here, so a caller has to drop it before the rows reach a card, as
    // addSection() and the add lambda in preferencesSection() do.
    const bool reachable = routeHasScreen(location);
    if (!reachable && !reportsState) {
        return nullptr;
    }
    AppListTileParams p;
    p.icon = icon;
    p.title = title;
    p.subtitle = std::move(subtitle);
    p.pendingSubtitle = std::move(pending);
    if (oneLine) {
        p.subtitleMaxLines = 1;
    }
    if (reachable) {
        p.showChevron = true;
        // Copies the location, because the tap comes long after the referenced argument may be
        // gone.
        p.onTap = [location] { AppRouter::instance().push(location); };
    }
    auto* row = named(new AppListTile(p), name);
    if (reachable) {
        markLeadsTo(row, location);
    }
    return row;
}

// Null rows are dropped and the order of the others is kept. A widget in above stands between the
// header and the card and is enough to make the section appear; with neither rows nor above,
// nothing is added, not even the header.
void addSection(QVBoxLayout* column, const QString& header, QList<QWidget*> rows, QWidget* above = nullptr) {
    QList<QWidget*> present;
    for (QWidget* row : rows) {
        if (row) {
            present << row;
        }
    }
    if (present.isEmpty() && !above) {
        return;
    }
    // The gap goes in front of a section, so the first one has none above it. The callers here
    // each pass a fresh column, and the gaps between their sections come from render().
    if (column->count() > 0) {
        column->addSpacing(DesignTokens::kSpace24);
    }
    column->addWidget(new AppSectionHeader(header));
    if (above) {
        column->addWidget(above);
    }
    if (!present.isEmpty()) {
        column->addWidget(AppCard::group(present, kDividerIndent));
    }
}

QWidget* spinner() {
    return new AuthButtonSpinner(kSpinnerSize);
}

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.settings"));
}

// Searches the current body on each call, because render() replaces the body and a stored pointer
// would belong to the old one. Null before build() and for a row that was left out.
AppListTile* SettingsScreen::row(const QString& name) const {
    return page_ && page_->body() ? page_->body()->findChild<AppListTile*>(name) : nullptr;
}

// Judged by the window and not by the room this screen gets in it: 599 is compact, 600 is not.
bool SettingsScreen::compact() const {
    return window()->width() < kCompactWidth;
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // Sign-out appears and goes as the window crosses the compact width.
    if (page_ && compact() != wasCompact_) {
        // Remembering the last side limits rebuilding to crossings: going from 640 to 610 draws
        // nothing new, going on to 590 renders once.
        wasCompact_ = compact();
        render();
    }
}

void SettingsScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsTitle()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Recorded before the first render, so that a later resize is compared with the layout being
    // drawn.
    wasCompact_ = compact();
    ProviderContainer* c = container();
    if (c) {
        // Read once. From here on toggleLaunchAtLogin() keeps the field current. A preference that
        // was never stored counts as off.
        launchAtLogin_ = c->read(preferencesProvider)->getBool(kLaunchAtLoginKey).value_or(false);
        // Here and in the callbacks below the value is stored before render() is called, because
        // the sections read the members and are not handed the value.
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            render();
        });
        watch(themeModeProvider, [this](const ThemeMode& mode) {
            themeMode_ = mode;
            render();
        });
        watch(localeProvider, [this](const AppLocaleState& state) {
            locale_ = state;
            render();
        });
        watch(aiModelOptionsProvider(kAiLive), [this](const AsyncValue<AIModelsResponse>& value) {
            catalogue_ = value;
            render();
        });
        watch(assistantToolChoiceProvider, [this](const AsyncValue<std::vector<MCPServerSelection>>& value) {
            assistantTools_ = value;
            render();
        });
    }
    // Draws the page once whether or not a provider has reported yet, and also when there is no
    // container and the members keep their defaults.
    render();
}

// Builds a new body from the members and swaps it in with one call, so a state change has no rows
// to patch. The launch-at-login switch is the exception: toggleLaunchAtLogin() sets it back in
// place when a change fails.
void SettingsScreen::render() {
    if (!page_) {
        return;
    }
    page_->setTitle(l10n().settingsTitle());
    QWidget* body = settingsColumn();
    // The cast relies on settingsColumn() giving its widget a QVBoxLayout, here and in the section
    // methods.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // The order in this list is the order on the page.
    for (QWidget* section : {featuresSection(), appearanceSection(), desktopSection(), accountSection(),
                             preferencesSection(), privacySection(), supportSection()}) {
        if (!section) {
            continue;
        }
        if (column->count() > 0) {
            column->addSpacing(DesignTokens::kSpace24);
        }
        column->addWidget(section);
    }
    page_->setBody(body);
}

QWidget* SettingsScreen::featuresSection() {
    const AppLocalizations t = l10n();
    // Points into profile_, so it holds only until the next profile arrives. It is used within
    // this call and not captured by any tap handler.
    const BasicProfile* profile = profile_.hasData() && profile_.value ? &*profile_.value : nullptr;
    // No profile and no error counts as loading: the rows then show the checking text. After an
    // error they have neither subtitle nor checking text, and the failure view stands above them.
    const bool loading = !profile && !profile_.hasError();
    const std::optional<QString> pending = loading ? std::optional(t.workflowChecking()) : std::nullopt;
    // Calls fn only when there is a profile, so the row texts below can use it without a null
    // check of their own.
    auto subtitle = [profile](auto fn) -> std::optional<QString> {
        if (!profile) {
            return std::nullopt;
        }
        return fn(*profile);
    };
    auto onOff = [&t](bool on) { return on ? t.settingsStatusEnabled() : t.settingsStatusOff(); };
    // The catalogue arrives independently of the profile, so either pointer can be null when
    // aiSelectionSubtitle() gets them.
    const AIModelsResponse* catalogue =
        catalogue_.hasData() && catalogue_.value ? &*catalogue_.value : nullptr;

    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    QWidget* failure = nullptr;
    if (profile_.hasError()) {
        ProviderContainer* c = container();
        // Retrying only invalidates the provider; the new result comes back through the watch set
        // up in build(), which renders again.
        failure = new RecoveryErrorView(
            profile_.error, [c] { c->invalidate(profileProvider); },
            &AppLocalizations::settingsProfileLoadFailed);
        failure->setObjectName(QStringLiteral("settings.profileFailed"));
    }
    // The two flags that end most calls are oneLine and reportsState. Voicemail passes false,
    // true: it stays as plain text when its page has no screen. AI voice passes true, true and
    // also keeps its subtitle to one line. The receptionist row passes neither, so it disappears
    // when its page has no screen.
    addSection(
        column, t.settingsSectionFeatures(),
        {
            linkRow(icon_glyphs::voicemail, t.settingsVoicemailsettingsscreenEnableVoicemail(),
                    subtitle([&](const BasicProfile& p) { return onOff(p.voicemailEnabled); }), pending,
                    QStringLiteral("/settings/voicemail"), "settings.voicemail", false, true),
            linkRow(icon_glyphs::microphoneOutline,
                    t.settingsVoicerecognitionsettingsscreenVoiceRecognition(),
                    subtitle([&](const BasicProfile& p) { return voiceRecognitionSubtitle(p, t); }), pending,
                    QStringLiteral("/settings/voice-recognition"), "settings.voiceRecognition", false, true),
            linkRow(icon_glyphs::clock, t.settingsRemindersscreenEnableReminders(),
                    subtitle([&](const BasicProfile& p) { return onOff(p.callReminderEnabled); }), pending,
                    QStringLiteral("/settings/reminders"), "settings.reminders", false, true),
            linkRow(icon_glyphs::record, t.settingsRecordingsettingsscreenCallRecording(),
                    subtitle([&](const BasicProfile& p) { return recordingSubtitle(p, t); }), pending,
                    QStringLiteral("/settings/recording"), "settings.recording", false, true),
            linkRow(icon_glyphs::phone, t.settingsAivoicesettingsscreenAiVoice(),
                    aiSelectionSubtitle(profile, catalogue), pending, QStringLiteral("/settings/ai-voice"),
                    "settings.aiVoice", true, true),
            assistantToolsRow(),
            linkRow(icon_glyphs::powerSocket, t.inboundAgentsManageMcpServers(),
                    subtitle([&](const BasicProfile& p) {
                        return p.googleConnected ? t.settingsSubtitleGoogleConnected(p.googleEmail)
                                                 : t.settingsSubtitleConnectGoogle();
                    }),
                    pending, QStringLiteral("/settings/integrations"), "settings-integrations", true, true),
            linkRow(icon_glyphs::account, t.profileHistoryTypeAiReceptionist(), std::nullopt, std::nullopt,
                    QStringLiteral("/inbound-agents"), "settings.receptionist"),
        },
        failure);
    return column->count() > 0 ? section : (delete section, nullptr);
}

QWidget* SettingsScreen::assistantToolsRow() {
    const QString location = QStringLiteral("/settings/assistant-tools");
    IntegrationToolsTileParams p;
    // The last choice stays shown while it loads again.
    p.choice = assistantTools_.value;
    // With an earlier choice in hand, a reload is not shown as checking.
    p.checking = assistantTools_.isLoading() && !assistantTools_.value;
    p.title = l10n().integrationToolsAssistantRow();
    // Unlike a row from linkRow() that reports no state, this tile is built even when the location
    // has no screen; it then has no tap handler.
    if (routeHasScreen(location)) {
        p.onTap = [location] { AppRouter::instance().push(location); };
    }
    auto* tile = new IntegrationToolsTile(std::move(p));
    tile->setObjectName(QStringLiteral("settings-assistant-tools"));
    return tile;
}

QWidget* SettingsScreen::appearanceSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    // A tap only tells the notifier. themeMode_ changes when the watch in build() reports the new
    // mode, so the mark follows the provider and not the tap itself.
    auto choice = [this](ThemeMode mode, const QString& title, const char* name) {
        return named(settingsChoiceRow(title, std::nullopt, themeMode_ == mode,
                                       [this, mode] {
                                           if (ProviderContainer* c = container()) {
                                               themeModeProvider.notifier(*c)->setThemeMode(mode);
                                           }
                                       }),
                     name);
    };
    addSection(column, t.settingsScreenAppearanceSection(),
               {choice(ThemeMode::system, t.settingsAppearanceSystem(), "settings.themeSystem"),
                choice(ThemeMode::light, t.settingsAppearanceLight(), "settings.themeLight"),
                choice(ThemeMode::dark, t.settingsAppearanceDark(), "settings.themeDark")});
    return section;
}

QWidget* SettingsScreen::desktopSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    AppListTileParams p;
    p.icon = icon_glyphs::monitorMultiple;
    p.title = t.settingsDesktopLaunchAtLogin();
    p.subtitle = t.settingsDesktopLaunchAtLoginSubtitle();
    // The field already holds the requested position while a change is under way, so a render in
    // the meantime does not flip the switch back.
    p.switchValue = launchAtLogin_;
    p.onSwitchChanged = [this](bool on) { toggleLaunchAtLogin(on); };
    addSection(column, t.settingsScreenDesktopSection(),
               {named(new AppListTile(p), "settings.launchAtLogin")});
    return section;
}

QWidget* SettingsScreen::accountSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    // The first entry may be null when the security page has no screen; addSection() takes it out.
    QList<AppListTile*> rows{linkRow(icon_glyphs::lockOutline, t.settingsRowSecurity(), std::nullopt,
                                     std::nullopt, QStringLiteral("/settings/security"),
                                     "settings.security")};
    // In a wider window this section has no sign-out row. resizeEvent() renders again when the
    // width crosses the limit, so the row comes and goes.
    if (compact()) {
        AppListTileParams p;
        p.icon = icon_glyphs::logout;
        p.title = t.legalConsentSignOut();
        // Either action disables the row, but the spinner appears only for the sign-out itself.
        p.enabled = !signingOut_ && !deleting_;
        if (signingOut_) {
            p.trailing = spinner();
        }
        p.onTap = [this] { logout(); };
        rows << named(new AppListTile(p), "settings.signOut");
    }
    // A list of AppListTile pointers does not convert to a list of QWidget pointers, so the
    // elements are copied into one.
    addSection(column, t.settingsSectionAccount(), QList<QWidget*>(rows.begin(), rows.end()));
    return section;
}

QList<QWidget*> SettingsScreen::accountLanguageRows() {
    const AppLocalizations t = l10n();
    const AppLocale app = currentAppLanguage(locale_, screenshotLocaleOverride());
    QList<QWidget*> rows;
    AppListTileParams p;
    p.icon = icon_glyphs::web;
    p.title = t.settingsRowAccountLanguage();
    const BasicProfile* profile = profile_.hasData() && profile_.value ? &*profile_.value : nullptr;
    // With a profile the subtitle names its language or says that none is set. Without one the row
    // shows the checking text, or no second line at all once loading has failed.
    if (profile) {
        p.subtitle = profile->locale ? nativeLanguageName(*profile->locale)
                                     : t.settingsSubtitleAccountLanguageNotSet();
    } else if (!profile_.hasError()) {
        p.pendingSubtitle = t.workflowChecking();
    }
    rows << named(new AppListTile(p), "settings.accountLanguage");
    // The second row needs a loaded profile, since the rule compares that account with the
    // language the app is using.
    if (profile && offersAppLanguageForAccount(*profile, app)) {
        AppListTileParams use;
        use.icon = icon_glyphs::check;
        use.iconColor = &AppColors::tint;
        use.title = t.settingsAccountLanguageUseButton(nativeLanguageName(app.languageTag()));
        use.enabled = !updatingLanguage_;
        if (updatingLanguage_) {
            use.trailing = spinner();
        }
        // The language is copied into the handler, so a tap sends the one named in the row's
        // title.
        use.onTap = [this, app] { useAppLanguage(app); };
        rows << named(new AppListTile(use), "settings.useAppLanguage");
    }
    return rows;
}

QWidget* SettingsScreen::preferencesSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    QList<QWidget*> rows;
    // These rows go to AppCard::group() directly and not through addSection(), so missing links
    // have to be dropped here.
    auto add = [&rows](AppListTile* row) {
        if (row) {
            rows << row;
        }
    };
    add(linkRow(icon_glyphs::checkboxMarkedOutline, t.settingsRowFirstRunPreferences(), std::nullopt,
                std::nullopt, QStringLiteral("/onboarding/outcomes?edit=1"), "settings.firstRun"));
    add(linkRow(icon_glyphs::emailOutline, t.onboardingNotifTitle(), std::nullopt, std::nullopt,
                QStringLiteral("/settings/notifications"), "settings.notifications"));
    // The desktop has no per-application page in the system settings, so
    // there is no permissions row to offer.
    add(linkRow(icon_glyphs::web, t.settingsLanguageTitle(), std::nullopt, std::nullopt,
                QStringLiteral("/settings/language"), "settings.language"));
    // Added last, so that the footer about the account language follows directly below these rows.
    // At least one of them is present in every state, so the card is not empty and the header
    // needs no check.
    rows << accountLanguageRows();
    column->addWidget(new AppSectionHeader(t.settingsSectionPreferences()));
    column->addWidget(AppCard::group(rows, kDividerIndent));
    column->addWidget(new AppSectionFooter(t.settingsAccountLanguageHelper()));
    return section;
}

QWidget* SettingsScreen::privacySection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    AppListTileParams del;
    del.icon = icon_glyphs::deleteBin;
    del.iconColor = &AppColors::error;
    del.title = t.settingsActionDeleteAccount();
    // A running sign-out blocks this row too. deleteAccount() makes the same check again, before
    // and after its dialog.
    del.enabled = !signingOut_ && !deleting_;
    if (deleting_) {
        del.trailing = spinner();
    }
    del.onTap = [this] { deleteAccount(); };
    addSection(column, t.settingsSectionPrivacy(),
               {linkRow(icon_glyphs::checkCircleOutline, t.manageConsentsTitle(), std::nullopt, std::nullopt,
                        QStringLiteral("/legal/manage-consents"), "settings.consents"),
                linkRow(icon_glyphs::phoneMissed, t.settingsRowBlockedNumbers(), std::nullopt, std::nullopt,
                        QStringLiteral("/settings/blocked-numbers"), "settings.blockedNumbers"),
                linkRow(icon_glyphs::accountBoxOutline, t.dataExportTitle(), std::nullopt, std::nullopt,
                        QStringLiteral("/legal/data-export"), "settings.dataExport"),
                named(new AppListTile(del), "settings.deleteAccount")});
    return section;
}

QWidget* SettingsScreen::supportSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    AppListTileParams help;
    help.icon = icon_glyphs::emailOutline;
    help.title = t.settingsRowHelp();
    help.opensExternally = true;
    // Help has a handler of its own instead of a location, so the row appears whatever screens are
    // bound.
    help.onTap = [this] { openHelp(); };
    addSection(column, t.settingsSectionSupport(),
               {named(new AppListTile(help), "settings.help"),
                linkRow(icon_glyphs::checkCircle, t.settingsRowAbout(), std::nullopt, std::nullopt,
                        QStringLiteral("/settings/about"), "settings.about")});
    return section;
}

// Takes the new position at once and corrects it afterwards: success stores the preference,
// failure puts the field and the switch back and shows a message.
void SettingsScreen::toggleLaunchAtLogin(bool on) {
    launchAtLogin_ = on;
    // Fetched before the task starts and captured by it, so a change that succeeded is stored even
    // when the screen has gone in the meantime. That is why the success branch does not ask the
    // guard.
    std::shared_ptr<PreferencesStore> prefs = container() ? container()->read(preferencesProvider) : nullptr;
    tasks().start([this, on, prefs](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto change = on ? LaunchAtLoginService::enable() : LaunchAtLoginService::disable();
        const bool done = co_await std::move(change);
        if (done) {
            if (prefs) {
                prefs->setValue(kLaunchAtLoginKey, on);
            }
            co_return;
        }
        if (guard) {
            launchAtLogin_ = !on;
            // Looked up only now, because a render during the wait may have replaced the tile.
            if (AppListTile* r = row(QStringLiteral("settings.launchAtLogin"))) {
                r->setSwitchValue(!on);
            }
            AppNotificationOverlay::show(this, l10n().settingsLaunchAtLoginUpdateFailedGeneric(),
                                         {.isError = true});
        }
    });
}

// Writes the app's language to the account, then reads the profile again so that the page shows
// what the server holds. updatingLanguage_ covers both steps, which keeps the row disabled and its
// spinner turning until the second one ends.
void SettingsScreen::useAppLanguage(AppLocale locale) {
    ProviderContainer* c = container();
    if (updatingLanguage_ || !c) {
        return;
    }
    updatingLanguage_ = true;
    render();
    // The task shares ownership of the client, which therefore outlives the screen if the request
    // is still running.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, c, api, locale](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto update = api->updateProfile(Json{{"locale", locale.languageTag().toStdString()}});
            co_await std::move(update);
        } catch (...) {
            // The flag is cleared before render(), or the row would be built disabled again.
            if (guard) {
                updatingLanguage_ = false;
                render();
                showApiErrorNotification(this, std::current_exception(),
                                         {.prefix = l10n().settingsAccountLanguageUpdateFailed()});
            }
            // A failed update leaves the account as it was, so there is nothing to read again.
            co_return;
        }
        // The re-read runs on the container even when this page has gone.
        c->invalidate(profileProvider);
        // Awaited only to know when the new profile is in; the value itself reaches the page
        // through the watch in build(). A failure is ignored here because the language was already
        // saved, and the watched profile carries its own error state.
        try {
            auto reread = profileProvider.future(*c);
            co_await std::move(reread);
        } catch (...) {
        }
        if (guard) {
            updatingLanguage_ = false;
            render();
        }
    });
}

// Ends the session and goes to the login page, or stays here with a message when that fails. A
// second call returns at once while either action is running.
void SettingsScreen::logout() {
    ProviderContainer* c = container();
    if (signingOut_ || deleting_ || !c) {
        return;
    }
    signingOut_ = true;
    render();
    std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
    tasks().start([this, auth](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Carries the outcome past the handler, so that the guard check and the clearing of the
        // flag serve both cases.
        bool ended = false;
        try {
            auto ending = auth->logout();
            co_await std::move(ending);
            ended = true;
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (!guard) {
            co_return;
        }
        signingOut_ = false;
        // Success needs no render, since the page is being left. After a failure render() makes
        // the row usable again.
        if (ended) {
            AppRouter::instance().go(QStringLiteral("/login"));
        } else {
            render();
        }
    });
}

// First attempt at a deletion: ask, call the service with false, then leave for the login page.
// When the service answers with AccountDeletionBlockedError, handleDeletionBlocked() takes over,
// and only from there can a second attempt with true follow.
void SettingsScreen::deleteAccount() {
    ProviderContainer* c = container();
    if (signingOut_ || deleting_ || !c) {
        return;
    }
    std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
    tasks().start([this, auth](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking = showAppConfirmDialog(this, t.dialogDeleteAccountTitle(), t.dialogDeleteAccountBody(),
                                           t.settingsActionDeleteAccount(), true);
        const bool confirmed = co_await std::move(asking);
        // The flags are tested again because another action may have started while the dialog was
        // open. The guard comes before them in the condition, as they are members of a screen that
        // may be gone.
        if (!confirmed || !guard || signingOut_ || deleting_) {
            co_return;
        }
        // Set only after the confirmation, so the rows stay usable while the question is open and
        // cancelling has nothing to undo.
        deleting_ = true;
        render();
        std::optional<AccountDeletionBlockedError> blocked;
        try {
            auto deleting = auth->deleteAccount(false);
            co_await std::move(deleting);
            if (guard) {
                deleting_ = false;
                AppRouter::instance().go(QStringLiteral("/login"));
            }
            co_return;
        } catch (const AccountDeletionBlockedError& error) {
            // Copied out of the handler, so that the dialogs can follow after the common clean-up
            // below.
            blocked = error;
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (!guard) {
            co_return;
        }
        // Has to be cleared before handleDeletionBlocked() is called:
        // deleteAcknowledgingCreditLoss() returns without doing anything while deleting_ is set.
        deleting_ = false;
        render();
        if (blocked) {
            handleDeletionBlocked(*blocked);
        }
    });
}

// Chooses by the error's code. An active subscription gets a notice and the attempt ends there,
// remaining credits get a question that can lead to a second attempt, and any other code is shown
// as an error notification.
void SettingsScreen::handleDeletionBlocked(const AccountDeletionBlockedError& error) {
    const AppLocalizations t = l10n();
    if (error.code == QLatin1String("active_subscription")) {
        tasks().start([this, t](TaskScope::Guard) -> QCoro::Task<void> {
            auto notice = showAppMessageDialog(this, t.dialogActiveSubscriptionTitle(),
                                               t.dialogActiveSubscriptionBody(), t.dialogActionOk());
            co_await std::move(notice);
        });
        return;
    }
    if (error.code == QLatin1String("credits_remaining")) {
        // An error that carries no balance is shown as 0 credits.
        const qint64 balance = error.creditsBalance.value_or(0);
        // The texts and the balance are copied into the task, since this method returns while the
        // dialog is still open and error need not last that long.
        tasks().start([this, t, balance](TaskScope::Guard guard) -> QCoro::Task<void> {
            auto asking = showAppConfirmDialog(this, t.dialogPurchasedCreditsTitle(),
                                               t.dialogPurchasedCreditsBody(balance),
                                               t.dialogActionDeleteAnyway(), true);
            const bool confirmed = co_await std::move(asking);
            if (confirmed && guard) {
                deleteAcknowledgingCreditLoss();
            }
        });
        return;
    }
    // This runs outside any handler, where std::current_exception() would be null, so the error is
    // wrapped again for the notification.
    showApiErrorNotification(this, std::make_exception_ptr(error),
                             {.prefix = t.settingsDeleteAccountFailed()});
}

// Second attempt, after the user agreed to lose the credits. The entry check is repeated because
// the dialog left time for a sign-out or another deletion to start.
void SettingsScreen::deleteAcknowledgingCreditLoss() {
    ProviderContainer* c = container();
    if (signingOut_ || deleting_ || !c) {
        return;
    }
    deleting_ = true;
    render();
    std::shared_ptr<AuthService> auth = c->read(authServiceProvider);
    tasks().start([this, auth](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            // The true marks the loss as accepted, where deleteAccount() passes false.
            auto deleting = auth->deleteAccount(true);
            co_await std::move(deleting);
            if (guard) {
                deleting_ = false;
                AppRouter::instance().go(QStringLiteral("/login"));
            }
            co_return;
        } catch (...) {
            // A deletion that is blocked again also ends here as a plain notification. It does not
            // go back to handleDeletionBlocked(), so the dialogs cannot repeat in a circle.
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            deleting_ = false;
            render();
        }
    });
}

void SettingsScreen::openHelp() {
    ProviderContainer* c = container();
    bool opened = false;
    try {
        const QUrl link = supportMailLink();
        // Evaluated from left to right: the opener is read only with a container and a valid link.
        // A missing container, an invalid link, an opener that returns false and an exception all
        // lead to the same message, which gives the support address to write to by hand.
        opened = c && link.isValid() && c->read(supportMailOpenerProvider)(link);
    } catch (...) {
        opened = false;
    }
    if (!opened) {
        AppNotificationOverlay::show(this, l10n().settingsHelpNoMailApp(WebHosts::supportEmail()),
                                     {.isError = true});
    }
}

// The builders bound here create a new screen on each call and make no use of the route state. The
// AI voice, voicemail and voice recognition screens are registered by functions of their own.
void registerSettingsScreens() {
    bindRouteBuilder(QStringLiteral("/settings"), [](const RouteState&) { return new SettingsScreen; });
    registerAIVoiceSettingsScreen();
    registerVoicemailSettingsScreen();
    registerVoiceRecognitionSettingsScreen();
    bindRouteBuilder(QStringLiteral("/settings/language"),
                     [](const RouteState&) { return new LanguageSettingsScreen; });
    bindRouteBuilder(QStringLiteral("/settings/about"), [](const RouteState&) { return new AboutScreen; });
    bindRouteBuilder(QStringLiteral("/settings/about/licenses"),
                     [](const RouteState&) { return new LicensesScreen; });
    bindRouteBuilder(QStringLiteral("/settings/notifications"),
                     [](const RouteState&) { return new NotificationSettingsScreen; });
    bindRouteBuilder(QStringLiteral("/settings/device-notifications"),
                     [](const RouteState&) { return new DeviceNotificationSettingsScreen; });
    bindRouteBuilder(QStringLiteral("/settings/billing"),
                     [](const RouteState&) { return new BillingScreen; });
    bindRouteBuilder(QStringLiteral("/settings/recording"),
                     [](const RouteState&) { return new RecordingSettingsScreen; });
}

} // namespace velquin
