/*
 * Keeps one process-wide copy of the desktop's appearance settings, filled from the settings
 * portal over the session bus. startWatchingDesktop() subscribes to the portal's change signal,
 * then asks for the current values without waiting for them. Replies and signals take the same
 * path: applyPortalSetting() changes a copy of the appearance, and setAppearance() stores it and
 * emits changed() if it differs.
 */
#include "core/theme/platform_settings.h"

#include "core/logging/dev_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace velquin {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");

// The portal wraps values in one or two variant layers.
QVariant unwrap(QVariant value) {
    // Stops at the first value that is not a QDBusVariant, or after three layers; 1 wrapped twice
    // takes two turns, and a bare 1 comes back as it is.
    for (int i = 0;
         i < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++i) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}
} // namespace

PlatformSettings& PlatformSettings::instance() {
    static PlatformSettings settings;
    return settings;
}

void PlatformSettings::setAppearance(const PlatformAppearance& appearance) {
    if (appearance == appearance_) {
        return;
    }
    // Stored before the signal goes out, so a slot that calls appearance() sees the new value.
    appearance_ = appearance;
    Q_EMIT changed(appearance_);
}

// Works on its own copy and touches neither the bus nor the instance, so it can be called with
// plain values; a key that matches no branch returns the copy unchanged.
PlatformAppearance PlatformSettings::applyPortalSetting(PlatformAppearance current, const QString& nameSpace,
                                                        const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (nameSpace == kAppearance && key == QLatin1String("color-scheme")) {
        // 1 = prefers dark, 2 = prefers light, 0 = no preference.
        current.dark = value.toUInt() == 1;
    } else if (nameSpace == kAppearance && key == QLatin1String("contrast")) {
        // Only 1 turns high contrast on; another number, or a value that is not a number, turns it
        // off.
        current.highContrast = value.toUInt() == 1;
    } else if (nameSpace == kGnomeInterface && key == QLatin1String("enable-animations")) {
        // The desktop says whether animations are on, the field whether they are off, hence the
        // negation.
        current.disableAnimations = !value.toBool();
    } else if (nameSpace == kGnomeInterface && key == QLatin1String("text-scaling-factor")) {
        const double scale = value.toDouble();
        if (scale > 0.0) {
            current.textScale = scale;
        }
    } else if (nameSpace == kGnomeInterface && key == QLatin1String("clock-format")) {
        current.alwaysUse24HourFormat = value.toString() == QLatin1String("24h");
    } else if (nameSpace == kGnomeA11y && key == QLatin1String("high-contrast")) {
        // Writes the same field as the portal's contrast key, so the one folded last decides.
        current.highContrast = value.toBool();
    }
    return current;
}

void PlatformSettings::readPortal(const QString& nameSpace, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << nameSpace << key;
    // Returns at once, with 2000 ms for the reply; as a child of this object the watcher cannot
    // outlive it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key]() {
        // Deleted later because the watcher is still emitting finished() and its reply is read
        // just below.
        watcher->deleteLater();
        QDBusPendingReply<QVariant> reply = *watcher;
        if (reply.isError()) {
            // No portal, or a desktop without this setting: keep what we have.
            return;
        }
        // Folds into the appearance as it is now, not as it was when the call was sent, so other
        // fields that changed meanwhile are kept.
        setAppearance(applyPortalSetting(appearance_, nameSpace, key, reply.value()));
    });
}

void PlatformSettings::onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                              const QDBusVariant& value) {
    setAppearance(applyPortalSetting(appearance_, nameSpace, key, value.variant()));
}

void PlatformSettings::startWatchingDesktop() {
    if (watching_) {
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Leaves watching_ false, so a later call checks the bus again.
    if (!bus.isConnected()) {
        devDebug(QStringLiteral("No session bus: desktop appearance settings unavailable"),
                 QStringLiteral("Theme"));
        return;
    }
    watching_ = true;
    // Subscribed before the reads, so a change made while they are under way is still heard.
    // SLOT() is matched by name and argument types at run time: renaming the slot or changing its
    // parameters would compile but no longer connect.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    readPortal(kAppearance, QStringLiteral("color-scheme"));
    readPortal(kAppearance, QStringLiteral("contrast"));
    readPortal(kGnomeInterface, QStringLiteral("enable-animations"));
    readPortal(kGnomeInterface, QStringLiteral("text-scaling-factor"));
    readPortal(kGnomeInterface, QStringLiteral("clock-format"));
}

} // namespace velquin
