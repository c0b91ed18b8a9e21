/*
 * Turns a raw desktop setting into the theme for a title bar, using stateless functions in which a
 * missing value gives Unchanged, so a failed read does not switch the bar.
 */
#include "host/title_bar_theme.h"

namespace velquin::host {

TitleBarTheme themeFromAppsUseLightTheme(std::optional<std::uint32_t> value) {
    if (!value) {
        return TitleBarTheme::Unchanged;
    }
    return *value == 0 ? TitleBarTheme::Dark : TitleBarTheme::Light;
}

TitleBarTheme themeFromColorScheme(std::optional<std::uint32_t> value) {
    if (!value) {
        return TitleBarTheme::Unchanged;
    }
    switch (*value) {
    case 1:
        return TitleBarTheme::Dark;
    case 0: // no preference: the desktop's default, which is light
    case 2:
        return TitleBarTheme::Light;
    default:
        return TitleBarTheme::Unchanged;
    }
}

const char* titleBarThemeName(TitleBarTheme theme) {
    switch (theme) {
    case TitleBarTheme::Dark:
        return "dark";
    case TitleBarTheme::Light:
        return "light";
    case TitleBarTheme::Unchanged:
        break;
    }
    // Sits after the switch so that a value outside the enumerators still returns a name.
    return "unchanged";
}

} // namespace velquin::host
