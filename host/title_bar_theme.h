#pragma once

// How the main window's title bar follows the desktop's light or dark mode.
// Kept free of any toolkit so the Windows and Linux hosts share it.

#include <cstdint>
#include <optional>

namespace velquin::host {

enum class TitleBarTheme { Dark, Light, Unchanged };

// Windows: the current user's "AppsUseLightTheme" value, or nothing when it
// could not be read. 0 asks for a dark title bar, any other value a light one.
TitleBarTheme themeFromAppsUseLightTheme(std::optional<std::uint32_t> value);

// Linux: the freedesktop appearance portal's "color-scheme" (0 no preference,
// 1 prefer dark, 2 prefer light), or nothing when the portal did not answer.
// A value the portal does not define leaves the title bar as it is.
TitleBarTheme themeFromColorScheme(std::optional<std::uint32_t> value);

const char* titleBarThemeName(TitleBarTheme theme);

} // namespace velquin::host
