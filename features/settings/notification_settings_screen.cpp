/*
 * Shows the account's notification switches and quiet-hours times, and writes changes back to the
 * profile. render() rebuilds the body from two sources, the last profile seen and an overlay of
 * values still being saved, so a flipped switch shows at once. A flip enters the overlay, is sent
 * to the service, and leaves the overlay when the write fails or once the profile has been read
 * again. Quiet-hours times skip the overlay: they go from the picker to the service, and the page
 * catches up through its watch on the profile.
 */
#include "features/settings/notification_settings_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kDividerIndent = 60;
// These keys do three jobs: they are the field names sent in the profile write, the keys of
// pending_, and the tail of each row's object name. Changing one changes the request as well as
// the lookup.
const QString kMuteAll = QStringLiteral("mute_all_notifications");
const QString kQuietHours = QStringLiteral("quiet_hours_enabled");
const QString kQuietStart = QStringLiteral("quiet_hours_start");
const QString kQuietEnd = QStringLiteral("quiet_hours_end");
const QTime kDefaultQuietTime(22, 0);

// Gives each tile the object name that row() searches for, so "quiet_hours_start" becomes
// "notifications.quiet_hours_start".
QString rowName(const QString& key) {
    return QStringLiteral("notifications.") + key;
}

} // namespace

QTime parseQuietHoursTime(const QString& stored) {
    if (stored.isEmpty() || !stored.contains(QLatin1Char(':'))) {
        return kDefaultQuietTime;
    }
    // A colon is known to be present, so there are at least two parts. Further parts are ignored:
    // "9:15:30" reads as 9:15.
    const QStringList parts = stored.split(QLatin1Char(':'));
    bool hourOk = false;
    bool minuteOk = false;
    int hour = parts.value(0).trimmed().toInt(&hourOk);
    int minute = parts.value(1).trimmed().toInt(&minuteOk);
    // Out of range reads as not reading at all, so "25:70" is 22:00.
    if (!hourOk || hour < 0 || hour > 23) {
        hour = kDefaultQuietTime.hour();
    }
    // The minute falls back on its own, without touching the hour: "08:xy" is 8:00, and "ab:30"
    // keeps its minute and becomes 22:30.
    if (!minuteOk || minute < 0 || minute > 59) {
        minute = 0;
    }
    return QTime(hour, minute);
}

// Pads both numbers, so a time read from "7:5" is written back as "07:05". An invalid QTime would
// give an empty string.
QString storedQuietHoursTime(QTime time) {
    return time.toString(QStringLiteral("HH:mm"));
}

NotificationSettingsScreen::NotificationSettingsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.notificationSettings"));
}

// Finds the tile by name in the body now shown. Null means the profile's rows are not built yet or
// the row is hidden. Each render makes new tiles, so ask again after a change instead of keeping
// the pointer.
AppListTile* NotificationSettingsScreen::row(const QString& key) const {
    return page_ && page_->body() ? page_->body()->findChild<AppListTile*>(rowName(key)) : nullptr;
}

void NotificationSettingsScreen::build() {
    page_ = new SettingsPage({.title = l10n().onboardingNotifTitle()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (container()) {
        // Each new profile state is kept in profile_ and drawn. This is also how a saved
        // quiet-hours time reaches the page, since that path never calls render() itself.
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            render();
        });
    }
    render();
}

// The value to draw: the one being saved if there is one, otherwise the stored one. Anything that
// decides what is visible must ask here, or it would lag behind a flipped switch.
bool NotificationSettingsScreen::value(const QString& key, bool stored) const {
    return pending_.value(key, stored);
}

void NotificationSettingsScreen::render() {
    // retranslate() renders too, so this may run before build() has made the page.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    // The title is set again on each render because a language change arrives here through
    // retranslate().
    page_->setTitle(t.onboardingNotifTitle());
    ProviderContainer* c = container();
    page_->setBody(profileSettingsBody(
        profile_, c, [this](const BasicProfile& profile) { return sections(profile); },
        [t]() -> QWidget* {
            return new SettingsPlaceholder(new PlaceholderGroup(
                {new TextRowPlaceholder(t.settingsNotificationsettingsscreenAllNotifications(), std::nullopt,
                                        new PlaceholderSwitchSlot)},
                kDividerIndent));
        },
        t.settingsProfileLoadFailed()));
}

QWidget* NotificationSettingsScreen::sections(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // Spacing belongs to the section that follows it, so when the list of types is left out its
    // gap goes with it.
    auto gap = [column] {
        if (column->count() > 0) {
            column->addSpacing(DesignTokens::kSpace24);
        }
    };
    // A switch shows "on" for a setting that is not muted.
    auto switchRow = [this](const QString& key, bool stored, bool onMeansTrue, std::optional<char16_t> icon,
                            ThemedColor tone, const QString& title, std::optional<QString> subtitle) {
        AppListTileParams p;
        p.icon = icon;
        p.iconColor = tone;
        p.title = title;
        p.subtitle = std::move(subtitle);
        // With onMeansTrue false the switch is the inverse of the stored key: a stored mute of
        // true draws as off, and switching off sends true. Quiet hours pass onMeansTrue as true
        // and go through unchanged. Both directions must use the same flag.
        const bool shown = value(key, stored);
        p.switchValue = onMeansTrue ? shown : !shown;
        // Disabled while its own key is being saved; rows for other keys stay usable.
        p.enabled = !pending_.contains(key);
        p.onSwitchChanged = [this, key, onMeansTrue](bool on) { updateSetting(key, onMeansTrue ? on : !on); };
        auto* row = new AppListTile(p);
        row->setObjectName(rowName(key));
        return row;
    };

    column->addWidget(
        AppCard::group({switchRow(kMuteAll, profile.muteAllNotifications, false, std::nullopt, {},
                                  t.settingsNotificationsettingsscreenAllNotifications(), std::nullopt)},
                       kDividerIndent));

    // Reads through value(), so muting everything hides the types before the service has answered,
    // and a refusal brings them back.
    if (!value(kMuteAll, profile.muteAllNotifications)) {
        gap();
        column->addWidget(new AppSectionHeader(t.notificationSettingsScreenSectionNotificationTypes()));
        column->addWidget(AppCard::group(
            {
                switchRow(QStringLiteral("mute_call_notifications"), profile.muteCallNotifications, false,
                          icon_glyphs::phone, &AppColors::success,
                          t.notificationSettingsScreenTypeCallsTitle(), std::nullopt),
                switchRow(QStringLiteral("mute_sms_notifications"), profile.muteSmsNotifications, false,
                          icon_glyphs::messageTextOutline, &AppColors::tint,
                          t.notificationSettingsScreenTypeMessagesTitle(), std::nullopt),
                switchRow(QStringLiteral("mute_voicemail_notifications"), profile.muteVoicemailNotifications,
                          false, icon_glyphs::voicemail, &AppColors::warning,
                          t.settingsVoicemailsettingsscreenEnableVoicemail(), std::nullopt),
                switchRow(QStringLiteral("mute_reminder_notifications"), profile.muteReminderNotifications,
                          false, icon_glyphs::clock, &AppColors::tint,
                          t.notificationSettingsScreenTypeRemindersTitle(), std::nullopt),
                switchRow(QStringLiteral("mute_analysis_notifications"), profile.muteAnalysisNotifications,
                          false, icon_glyphs::messageProcessing, &AppColors::success,
                          t.notificationSettingsScreenTypeAnalysisTitle(), std::nullopt),
                switchRow(QStringLiteral("mute_system_notifications"), profile.muteSystemNotifications, false,
                          icon_glyphs::alertCircleOutline, &AppColors::textSecondary,
                          t.notificationSettingsScreenTypeSystemTitle(),
                          t.notificationSettingsScreenTypeSystemSubtitle()),
            },
            kDividerIndent));
    }

    gap();
    const bool quiet = value(kQuietHours, profile.quietHoursEnabled);
    QList<QWidget*> quietRows{
        switchRow(kQuietHours, profile.quietHoursEnabled, true, icon_glyphs::clock, &AppColors::tint,
                  t.settingsNotificationsettingsscreenEnableQuietHours(), std::nullopt)};
    // The time rows follow the switch as shown, so they appear while the change to quiet hours is
    // still being saved.
    if (quiet) {
        // The texts are captured by reference, which holds because this lambda is called only
        // within sections(). The tap handler outlives the call and so copies its key and time.
        auto timeRow = [this, &t](const QString& key, const QString& stored, const QString& title) {
            // An empty time is shown as not set, yet its picker still opens at 22:00, because the
            // parser supplies that default.
            auto* time = new ElidedLabel(
                stored.isEmpty()
                    ? t.notificationSettingsScreenTimeNotSet()
                    : formatClockTime(this, QDateTime(QDate(2000, 1, 1), parseQuietHoursTime(stored))),
                settingsTextTheme(this).bodyMedium, &AppColors::textSecondary);
            AppListTileParams p;
            p.title = title;
            p.trailing = time;
            const QTime initial = parseQuietHoursTime(stored);
            p.onTap = [this, key, initial] { updateQuietHoursTime(key, initial); };
            auto* row = new AppListTile(p);
            row->setObjectName(rowName(key));
            return row;
        };
        quietRows << timeRow(kQuietStart, profile.quietHoursStart,
                             t.settingsNotificationsettingsscreenStartTime())
                  << timeRow(kQuietEnd, profile.quietHoursEnd, t.settingsNotificationsettingsscreenEndTime());
    }
    column->addWidget(AppCard::group(quietRows, DesignTokens::kSpace16));
    if (quiet) {
        column->addWidget(
            new AppSectionFooter(t.settingsNotificationsettingsscreenDuringQuietHoursIncomingCall()));
    }

    gap();
    AppListTileParams device;
    device.icon = icon_glyphs::monitorMultiple;
    device.title = t.settingsDevicenotificationsettingsscreenDeviceNotifications();
    device.showChevron = true;
    device.onTap = [] { AppRouter::instance().push(QStringLiteral("/settings/device-notifications")); };
    auto* deviceRow = new AppListTile(device);
    deviceRow->setObjectName(QStringLiteral("notifications.devices"));
    column->addWidget(AppCard::group({deviceRow}, kDividerIndent));
    return body;
}

void NotificationSettingsScreen::updateSetting(const QString& key, bool value) {
    ProviderContainer* c = container();
    // One write at a time for each key. A second call for a key still being saved is dropped,
    // while different keys may be saved side by side.
    if (!c || pending_.contains(key)) {
        return;
    }
    // Must come before render(), which reads pending_ to draw the new value and disable the row.
    pending_.insert(key, value);
    render();
    // The zone is added only when the account has none: a profile at hand
    // without one. It is read from what this page shows, without a reload.
    const bool askZone = key == kQuietHours && value && profile_.value && profile_.value->timezone.isEmpty();
    // The coroutine holds its own share of the client, so the client lasts through the waits
    // below.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, c, api, key, value, askZone](TaskScope::Guard guard) -> QCoro::Task<void> {
        Json body{{key.toStdString(), value}};
        if (askZone) {
            auto zoneLookup = getLocalIANATimezone();
            const std::optional<QString> zone = co_await std::move(zoneLookup);
            // If the page went away during the lookup, the change ends here and no write is sent.
            if (!guard) {
                co_return;
            }
            // Without a usable zone the switch is still saved, with only its own key in the body.
            if (zone && !zone->isEmpty()) {
                body["timezone"] = zone->toStdString();
            }
        }
        try {
            auto update = api->updateProfile(body);
            co_await std::move(update);
        } catch (...) {
            if (guard) {
                // Dropping the overlay entry is the whole rollback: profile_ was never changed, so
                // the next render shows the stored value again.
                pending_.remove(key);
                render();
                showApiErrorNotification(this, std::current_exception());
            }
            co_return;
        }
        // Checked before c is used, since the container is held by plain pointer and may not
        // outlive the page.
        if (!guard) {
            co_return;
        }
        c->invalidate(profileProvider);
        try {
            // The key stays pending until this read ends. Clearing it earlier would let the switch
            // jump back to the old stored value for a moment. A failed read is swallowed, so the
            // row is released either way and shows what profile_ holds.
            auto reread = profileProvider.future(*c);
            co_await std::move(reread);
        } catch (...) {
        }
        if (guard) {
            pending_.remove(key);
            render();
        }
    });
}

// Unlike updateSetting(), this marks nothing as pending: the row keeps its old text until the
// watched profile brings the new one.
void NotificationSettingsScreen::updateQuietHoursTime(const QString& key, QTime initial) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    const QString title = key == kQuietStart ? l10n().settingsNotificationsettingsscreenStartTime()
                                             : l10n().settingsNotificationsettingsscreenEndTime();
    tasks().start([this, c, api, key, initial, title](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto picking = showGlassTimePicker(this, initial, title);
        const std::optional<QTime> chosen = co_await std::move(picking);
        // No choice means the picker was cancelled, and nothing is sent.
        if (!chosen || !guard) {
            co_return;
        }
        try {
            auto update =
                api->updateProfile(Json{{key.toStdString(), storedQuietHoursTime(*chosen).toStdString()}});
            co_await std::move(update);
            // The page (and in tests its container) may be gone by now.
            if (!guard) {
                co_return;
            }
            c->invalidate(profileProvider);
        } catch (...) {
            // The page showed nothing new yet, so a refusal needs only the notice and no rollback.
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
    });
}

} // namespace velquin
