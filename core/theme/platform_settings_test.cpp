/*
 * Checks that portal values land in the right fields and that listeners are told of real changes
 * only, with no session bus involved. The first test passes one appearance through a chain of
 * calls, so its later checks rest on earlier ones. The second works on the shared instance and
 * puts the original appearance back at the end.
 */
#include "core/theme/platform_settings.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(PlatformSettingsTest, PortalSettingsFoldIntoTheAppearance) {
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    PlatformAppearance a;
    // Wrapped in a QDBusVariant as on the bus; the calls after it pass bare values, which must
    // work as well.
    a = PlatformSettings::applyPortalSetting(a, appearance, QStringLiteral("color-scheme"),
                                             QVariant::fromValue(QDBusVariant(QVariant(1u))));
    EXPECT_TRUE(a.dark);
    a = PlatformSettings::applyPortalSetting(a, appearance, QStringLiteral("color-scheme"), QVariant(2u));
    EXPECT_FALSE(a.dark);
    a = PlatformSettings::applyPortalSetting(a, gnome, QStringLiteral("enable-animations"), QVariant(false));
    EXPECT_TRUE(a.disableAnimations);
    a = PlatformSettings::applyPortalSetting(a, gnome, QStringLiteral("text-scaling-factor"), QVariant(1.25));
    EXPECT_EQ(a.textScale, 1.25);
    // A scale of 0 is refused, so the 1.25 from the call before must survive.
    a = PlatformSettings::applyPortalSetting(a, gnome, QStringLiteral("text-scaling-factor"), QVariant(0.0));
    EXPECT_EQ(a.textScale, 1.25);
    a = PlatformSettings::applyPortalSetting(a, gnome, QStringLiteral("clock-format"),
                                             QVariant(QStringLiteral("24h")));
    EXPECT_TRUE(a.alwaysUse24HourFormat);
    a = PlatformSettings::applyPortalSetting(a, appearance, QStringLiteral("contrast"), QVariant(1u));
    EXPECT_TRUE(a.highContrast);
    const PlatformAppearance before = a;
    EXPECT_EQ(PlatformSettings::applyPortalSetting(a, gnome, QStringLiteral("unknown"), QVariant(3)), before);
}

TEST(PlatformSettingsTest, NotifiesOnlyOnChange) {
    PlatformSettings& settings = PlatformSettings::instance();
    const PlatformAppearance original = settings.appearance();
    int changes = 0;
    // Declared after the counter and so destroyed before it: the connection to the long-lived
    // instance ends while the captured counter still exists.
    QObject guard;
    QObject::connect(&settings, &PlatformSettings::changed, &guard, [&] { ++changes; });
    PlatformAppearance next = original;
    // Flipping the flag gives a real difference whatever the instance held before.
    next.dark = !original.dark;
    settings.setAppearance(next);
    // The same appearance again must not notify, so the count stays at 1.
    settings.setAppearance(next);
    EXPECT_EQ(changes, 1);
    settings.setAppearance(original);
    EXPECT_EQ(changes, 2);
}

} // namespace
