#include "host/title_bar_theme.h"
#include "host/window_placement.h"

#include "host/color_scheme_watcher.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

namespace velquin::host {
namespace {

TEST(TitleBarTheme, FollowsAppsUseLightTheme) {
    struct Case {
        std::optional<std::uint32_t> value;
        TitleBarTheme theme;
    };
    const Case cases[] = {
        {0u, TitleBarTheme::Dark},
        {1u, TitleBarTheme::Light},
        {7u, TitleBarTheme::Light},
        {std::nullopt, TitleBarTheme::Unchanged},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(
                  QVariant::fromValue(QDBusVariant(QVariant(QStringLiteral("dark"))))),
              std::nullopt);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(QVariant(-1)), std::nullopt);
    EXPECT_EQ(ColorSchemeWatcher::schemeFromReply(QVariant()), std::nullopt);
}

TEST(WindowPlacement, ScalesByMonitorDpiAndTruncates) {
    struct Case {
        unsigned dpi;
        DeviceRect rect;
    };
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
