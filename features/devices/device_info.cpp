/*
 * Turns one device entry of the JSON answer into a DeviceInfo and derives from its platform and
 * name the label, title and glyph a device row shows.
 */
#include "features/devices/device_info.h"

#include "core/constants/icon_glyphs.h"
#include "l10n/app_localizations.h"

namespace velquin {

// Missing fields never fail the read: text becomes an empty string and flags become false. An
// entry without "active" is therefore inactive, and isRemovable() is false for it.
DeviceInfo DeviceInfo::fromJson(const Json& entry) {
    DeviceInfo d;
    d.deviceId = wire::textAt(entry, "device_id").value_or(QString());
    d.platform = wire::textAt(entry, "platform").value_or(QString());
    d.deviceName = wire::textAt(entry, "device_name").value_or(QString());
    d.active = wire::booleanAt(entry, "active").value_or(false);
    d.isCurrent = wire::booleanAt(entry, "is_current").value_or(false);
    // An empty "last_login" leaves lastLogin unset, the same as a missing one, and the tile then
    // has no subtitle.
    if (wire::nonEmpty(wire::textAt(entry, "last_login"))) {
        d.lastLogin = wire::dateTimeAt(entry, "last_login");
    }
    return d;
}

// Platforms match exactly and in lower case: "ios" is recognised, "iOS" is not.
QString DeviceInfo::platformLabel(const AppLocalizations& t) const {
    if (platform == QLatin1String("ios"))
        return t.deviceNotificationPlatformiOS();
    if (platform == QLatin1String("android"))
        return t.deviceNotificationPlatformAndroid();
    if (platform == QLatin1String("web"))
        return t.deviceNotificationPlatformWeb();
    if (platform == QLatin1String("macos"))
        return t.deviceNotificationPlatformMacOS();
    if (platform == QLatin1String("windows"))
        return t.deviceNotificationPlatformWindows();
    if (platform == QLatin1String("linux"))
        return t.deviceNotificationPlatformLinux();
    return t.dashboardCalendarEventDetailSheetUnknownOrganizer();
}

// The device's own name wins. With an empty name and platform "linux", the fallback text is built
// around the Linux label.
QString DeviceInfo::displayName(const AppLocalizations& t) const {
    if (!deviceName.isEmpty()) {
        return deviceName;
    }
    return t.deviceNotificationFallbackName(platformLabel(t));
}

char16_t DeviceInfo::icon() const {
    if (platform == QLatin1String("ios"))
        return icon_glyphs::cellphoneIphone;
    if (platform == QLatin1String("android"))
        return icon_glyphs::android;
    if (platform == QLatin1String("web"))
        return icon_glyphs::web;
    // The three desktop systems share one glyph; an empty or unknown platform gets the
    // linked-phone glyph below.
    if (platform == QLatin1String("macos") || platform == QLatin1String("windows") ||
        platform == QLatin1String("linux"))
        return icon_glyphs::laptop;
    return icon_glyphs::cellphoneLink;
}

} // namespace velquin
