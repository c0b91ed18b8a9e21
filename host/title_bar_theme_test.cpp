/*
 * Checks how raw light or dark settings become title bar themes, how a scheme is unpacked from a
 * D-Bus reply, and how window coordinates scale with DPI. The mapping and scaling tests loop over
 * tables and print the input when a case fails. One watcher test claims the portal's name on the
 * session bus and answers as the portal; the other needs that name to be unowned, so the first has
 * to release it. Both collect the watcher's signals in a local vector and wait on it with a time
 * limit.
 */
#include "host/title_bar_theme.h"
#include "host/window_placement.h"

#include "host/color_scheme_watcher.h"

#include "tools/testing/test_support.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <vector>

namespace velquin::host {
namespace {

TEST(TitleBarTheme, FollowsAppsUseLightTheme) {
    struct Case {
        std::optional<std::uint32_t> value;
        TitleBarTheme theme;
    };
    // The 7 shows that the test is for zero or non-zero, not for equality with 1.
    const Case cases[] = {
        {0u, TitleBarTheme::Dark},
        {1u, TitleBarTheme::Light},
        {7u, TitleBarTheme::Light},
        {std::nullopt, TitleBarTheme::Unchanged},
    };
    for (const Case& c : cases) {
        // 999 is just the label printed for a missing value; it is not passed to the function.
        EXPECT_EQ(themeFromAppsUseLightTheme(c.value), c.theme) << (c.value ? *c.value : 999);
    }
}

TEST(TitleBarTheme, FollowsPortalColorScheme) {
    struct Case {
        std::optional<std::uint32_t> value;
        TitleBarTheme theme;
    };
    const Case cases[] = {
        {1u, TitleBarTheme::Dark},
        {2u, TitleBarTheme::Light},
        {0u, TitleBarTheme::Light},
        {3u, TitleBarTheme::Unchanged},
        {std::nullopt, TitleBarTheme::Unchanged},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(themeFromColorScheme(c.value), c.theme) << (c.value ? *c.value : 999);
    }
}

TEST(TitleBarTheme, ReadsTheSchemeThroughNestedVariants) {
    // Read() answers v(v(u)); ReadOne() and SettingChanged carry v(u).
    const QVariant once = QVariant::fromValue(QDBusVariant(QVariant(1u)));
    const QVariant twice = QVariant::fromValue(QDBusVariant(once));
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(once), 1u);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(twice), 1u);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(QVariant(2u)), 2u);
    // A string inside the variant has to give nothing rather than a number, and -1 below must not
    // wrap round to 4294967295.
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(
                  QVariant::fromValue(QDBusVariant(QVariant(QStringLiteral("dark"))))),
              std::nullopt);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(QVariant(-1)), std::nullopt);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(QVariant()), std::nullopt);
}

// A stand-in appearance portal on the session bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Starts at 1 so that the watcher's first read maps to Dark, which differs from the Light sent
    // later.
    std::uint32_t scheme = 1;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant(QString()));
        }
        // The portal wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
    }
};

TEST(ColorSchemeWatcher, ReadsThePortalAndFollowsItsChanges) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    FakePortal portal;
    // A bus name has one owner at a time, so this fails when a real portal holds it, and the test
    // skips rather than talk to that portal.
    if (!bus.registerService(service)) {
        GTEST_SKIP() << "a portal already runs on this bus";
    }
    ASSERT_TRUE(bus.registerObject(path, &portal, QDBusConnection::ExportAllSlots));

    ColorSchemeWatcher watcher;
    std::vector<TitleBarTheme> themes;
    // Connected before start() so that the first read cannot be missed.
    QObject::connect(
        &watcher, &ColorSchemeWatcher::colorSchemeRead,
        [&](std::optional<std::uint32_t> scheme) { themes.push_back(themeFromColorScheme(scheme)); });
    watcher.start();
    // The first read must be in before a change is sent, otherwise the order Dark, Light checked
    // at the end would not be certain.
    EXPECT_TRUE(velquin::testing::waitUntil([&] { return themes.size() == 1; }, 3000));

    auto change = [&](const QString& group, std::uint32_t value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(value)));
        bus.send(signal);
    };
    // Sent ahead of the real change on the same connection, so it arrives first. If the watcher
    // took it, its 1 would add a second Dark and the final comparison would fail.
    change(QStringLiteral("org.gnome.desktop.interface"), 1); // another group: ignored
    change(QStringLiteral("org.freedesktop.appearance"), 2);
    EXPECT_TRUE(velquin::testing::waitUntil([&] { return themes.size() >= 2; }, 3000));
    EXPECT_EQ(themes, (std::vector<TitleBarTheme>{TitleBarTheme::Dark, TitleBarTheme::Light}));

    // The session bus connection is shared within the process and outlives this test, while the
    // portal object is a local. Giving up the name also lets the next test find no portal.
    bus.unregisterObject(path);
    bus.unregisterService(service);
}

TEST(ColorSchemeWatcher, NoPortalLeavesTheTitleBarUnchanged) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        GTEST_SKIP() << "a portal runs on this bus";
    }
    ColorSchemeWatcher watcher;
    std::vector<std::optional<std::uint32_t>> reads;
    QObject::connect(&watcher, &ColorSchemeWatcher::colorSchemeRead,
                     [&](std::optional<std::uint32_t> scheme) { reads.push_back(scheme); });
    watcher.start();
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return !reads.empty(); }, 4000));
    EXPECT_EQ(reads.front(), std::nullopt);
}

TEST(WindowPlacement, ScalesByMonitorDpiAndTruncates) {
    struct Case {
        unsigned dpi;
        DeviceRect rect;
    };
    // The base rectangle is the 96 DPI row. At 120 DPI the offset is 10 * 120 / 96 = 12.5, cut to
    // 12, while the width is exactly 1280 * 120 / 96 = 1600.
    const Case cases[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}}, // 12.5 truncated
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}}, // 17.5 truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleForDpi(kWindowX, kWindowY, kWindowWidth, kWindowHeight, c.dpi), c.rect) << c.dpi;
    }
}

} // namespace
} // namespace velquin::host

#include "title_bar_theme_test.moc"
