/*
 * Lists the account's active devices with one notification switch each and sends every accepted
 * change to the API. Loading and switching both write devices_ and then call render, which builds
 * a whole new body from devices_, error_, loading_ and pending_ instead of updating rows in place.
 * A switch change shows at once and is rolled back if its request fails. Changes are refused while
 * loading_ is set, because the arriving answer would replace the list they edit.
 */
#include "features/settings/device_notification_settings_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kDividerIndent = 60;

// A missing key and a value that is not a string both read as an empty string, so callers can
// compare or show the result without checks of their own.
QString textOf(const Json& device, const char* key) {
    const auto it = device.find(key);
    return it != device.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON true counts: a missing key, the number 1 or the text "true" reads as false.
bool truthOf(const Json& device, const char* key) {
    const auto it = device.find(key);
    return it != device.end() && it->is_boolean() && it->get<bool>();
}

// Matching is exact and case-sensitive, so "iOS" or an empty platform reaches the last return. The
// three desktop systems share one icon, although devicePlatformLabel tells them apart.
char16_t platformIcon(const QString& platform) {
    if (platform == QLatin1String("ios")) {
        return icon_glyphs::cellphoneIphone;
    }
    if (platform == QLatin1String("android")) {
        return icon_glyphs::android;
    }
    if (platform == QLatin1String("web")) {
        return icon_glyphs::web;
    }
    if (platform == QLatin1String("macos") || platform == QLatin1String("windows") ||
        platform == QLatin1String("linux")) {
        return icon_glyphs::laptop;
    }
    return icon_glyphs::cellphoneLink;
}

// Two rows stand in for the list. They use the same divider indent as the real group in listBody.
QWidget* loadingPlaceholder() {
    QList<QWidget*> rows;
    for (int i = 0; i < 2; ++i) {
        auto* leading = new QWidget;
        leading->setFixedWidth(28);
        auto* centre = new QVBoxLayout(leading);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(new SkeletonCircle(DesignTokens::kIconLarge), 0, Qt::AlignCenter);
        rows << new PlaceholderListRow(leading, true, new PlaceholderSwitchSlot);
    }
    return new SettingsPlaceholder(new PlaceholderGroup(rows, kDividerIndent));
}

} // namespace

std::vector<Json> activeDevicesInOrder(const Json& answer) {
    std::vector<Json> out;
    // Taking end() for an answer that is not an object lets one check cover a wrong type, a
    // missing key and a value that is not an array. Each gives an empty list, not an error.
    const auto list = answer.is_object() ? answer.find("devices") : answer.end();
    if (list == answer.end() || !list->is_array()) {
        return out;
    }
    for (const Json& device : *list) {
        if (device.is_object() && truthOf(device, "active")) {
            out.push_back(device);
        }
    }
    // The login text decides only when both or neither are the current device. It is compared
    // character by character, so "9" goes before "10"; text order equals time order only while the
    // values share one fixed-width format. Ties keep the order of the answer because the sort is
    // stable.
    std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
        const bool ca = truthOf(a, "is_current");
        const bool cb = truthOf(b, "is_current");
        if (ca != cb) {
            return ca;
        }
        return textOf(a, "last_login") > textOf(b, "last_login");
    });
    return out;
}

QString devicePlatformLabel(const QString& platform, const AppLocalizations& t) {
    if (platform == QLatin1String("ios")) {
        return t.deviceNotificationPlatformiOS();
    }
    if (platform == QLatin1String("android")) {
        return t.deviceNotificationPlatformAndroid();
    }
    if (platform == QLatin1String("web")) {
        return t.deviceNotificationPlatformWeb();
    }
    if (platform == QLatin1String("macos")) {
        return t.deviceNotificationPlatformMacOS();
    }
    if (platform == QLatin1String("windows")) {
        return t.deviceNotificationPlatformWindows();
    }
    if (platform == QLatin1String("linux")) {
        return t.deviceNotificationPlatformLinux();
    }
    // Also reached for a missing platform, which textOf turns into an empty string.
    return t.dashboardCalendarEventDetailSheetUnknownOrganizer();
}

QString deviceRowTitle(const Json& device, const AppLocalizations& t) {
    const QString name = textOf(device, "device_name");
    return name.isEmpty()
               ? t.deviceNotificationFallbackName(devicePlatformLabel(textOf(device, "platform"), t))
               : name;
}

QString deviceRowSubtitle(const Json& device, const AppLocalizations& t) {
    const QString label = devicePlatformLabel(textOf(device, "platform"), t);
    return truthOf(device, "is_current") ? t.deviceNotificationPlatformCurrent(label) : label;
}

DeviceNotificationSettingsScreen::DeviceNotificationSettingsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.deviceNotificationSettings"));
}

// Searches the body now on display, so the pointers go out of date when render sets the next one.
// The list is empty before build and while the placeholder shows.
QList<AppListTile*> DeviceNotificationSettingsScreen::rows() const {
    return page_ && page_->body() ? page_->body()->findChildren<AppListTile*>() : QList<AppListTile*>();
}

void DeviceNotificationSettingsScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsDevicenotificationsettingsscreenDeviceNotifications(),
                              .refresh = [this]() { return loadDevices(); }});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Needs page_, since render returns without it. Drawing first puts the placeholder up before
    // the load starts.
    render();
    tasks().start([this](TaskScope::Guard) { return loadDevices(); });
}

void DeviceNotificationSettingsScreen::refresh() {
    tasks().start([this](TaskScope::Guard) { return loadDevices(); });
}

QCoro::Task<void> DeviceNotificationSettingsScreen::loadDevices() {
    ProviderContainer* c = container();
    if (!c || !pending_.isEmpty()) {
        co_return;
    }
    // The screen can be destroyed while the request is awaited, so self is tested after the wait,
    // on success and on failure, before any member is touched.
    QPointer<DeviceNotificationSettingsScreen> self(this);
    loading_ = true;
    // Only a first load drops the old error, which brings the placeholder back on retry. With a
    // list on show, the error stays above it until the new answer is in.
    if (!devices_) {
        error_ = nullptr;
    }
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto listing = api->listDevices();
        const Json answer = co_await std::move(listing);
        if (!self) {
            co_return;
        }
        devices_ = activeDevicesInOrder(answer);
        error_ = nullptr;
    } catch (...) {
        if (!self) {
            co_return;
        }
        // A lapsed session is the session layer's to handle; a first load
        // stays on its placeholder.
        const std::exception_ptr failure = std::current_exception();
        // devices_ is left alone on failure, so a failed reload keeps the earlier rows and adds
        // the error view above them.
        error_ = isSessionUnauthorized(failure) ? nullptr : failure;
    }
    loading_ = false;
    render();
}

void DeviceNotificationSettingsScreen::setNotificationsEnabled(const QString& deviceId, bool enabled) {
    ProviderContainer* c = container();
    // pending_ is keyed by device, so a second change to the same device is refused while other
    // devices can still be switched.
    if (!c || !devices_ || loading_ || pending_.contains(deviceId)) {
        return;
    }
    // The API and the list store the opposite of the switch: turning it off passes enabled false,
    // which writes device_muted true.
    const bool muted = !enabled;
    auto setMuted = [this](const QString& id, bool value) {
        if (!devices_) {
            return;
        }
        for (Json& device : *devices_) {
            if (textOf(device, "device_id") == id) {
                device["device_muted"] = value;
            }
        }
    };
    // Marked before render so that the row is drawn disabled while its request runs.
    pending_.insert(deviceId);
    setMuted(deviceId, muted);
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, api, deviceId, muted, setMuted](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto update = api->updateDeviceNotifications(deviceId, muted);
            co_await std::move(update);
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before setMuted as well, since that lambda writes through this.
        if (!guard) {
            co_return;
        }
        // Writes back the opposite of what was requested: a failed mute set true, so false is
        // restored and the switch returns to on.
        if (failure) {
            setMuted(deviceId, !muted);
        }
        // Removed before render; otherwise the row would be drawn disabled again and stay so.
        pending_.remove(deviceId);
        render();
        if (failure) {
            showApiErrorNotification(this, failure);
        }
    });
}

// An unset devices_ means no load has succeeded yet and gives the error view or the placeholder. A
// set one, even if empty, goes to listBody.
void DeviceNotificationSettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsDevicenotificationsettingsscreenDeviceNotifications());
    if (!devices_) {
        if (error_) {
            page_->setBody(new RecoveryErrorView(
                error_, [this] { tasks().start([this](TaskScope::Guard) { return loadDevices(); }); },
                &AppLocalizations::deviceNotificationsLoadFailed));
        } else {
            page_->setBody(loadingPlaceholder());
        }
        return;
    }
    page_->setBody(listBody());
}

// Call only with devices_ set, as it is dereferenced unchecked; render makes sure of that.
QWidget* DeviceNotificationSettingsScreen::listBody() {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    if (error_) {
        auto* failure = new RecoveryErrorView(
            error_, [this] { refresh(); }, &AppLocalizations::deviceNotificationsLoadFailed);
        failure->setObjectName(QStringLiteral("deviceNotifications.failed"));
        column->addWidget(
            padded(failure, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace16}));
    }
    if (devices_->empty()) {
        // After a failed reload the error view stands alone, as an empty list from an earlier
        // answer may no longer be true.
        if (!error_) {
            EmptyStateParams empty;
            empty.title = t.settingsDevicenotificationsettingsscreenNoDevicesFound();
            empty.message = t.deviceNotificationsEmptyBody();
            empty.actionLabel = t.deviceNotificationsRefresh();
            empty.onAction = [this] { refresh(); };
            auto* state = new EmptyState(empty);
            state->setObjectName(QStringLiteral("deviceNotifications.empty"));
            column->addWidget(state);
        }
        return body;
    }
    QList<QWidget*> rows;
    for (const Json& device : *devices_) {
        const QString id = textOf(device, "device_id");
        AppListTileParams p;
        p.icon = platformIcon(textOf(device, "platform"));
        p.title = deviceRowTitle(device, t);
        p.subtitle = deviceRowSubtitle(device, t);
        // A device without device_muted shows as on, because truthOf reads the missing key as
        // false.
        p.switchValue = !truthOf(device, "device_muted");
        p.enabled = !loading_ && !pending_.contains(id);
        // The id is captured by value because the callback runs long after this loop, when the
        // list may have been replaced.
        p.onSwitchChanged = [this, id](bool on) { setNotificationsEnabled(id, on); };
        auto* row = new AppListTile(p);
        row->setObjectName(QStringLiteral("deviceNotifications.") + id);
        rows << row;
    }
    column->addWidget(AppCard::group(rows, kDividerIndent));
    return body;
}

} // namespace velquin
