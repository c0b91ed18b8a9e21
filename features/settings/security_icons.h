#pragma once

#include "core/constants/icon_glyphs.h"

// The glyph of each security hub tile; the pages behind the hub mark their
// rows and events with the same ones.
namespace velquin::security_icons {

inline constexpr char16_t password = icon_glyphs::keyChange;
inline constexpr char16_t email = icon_glyphs::at;
inline constexpr char16_t secondFactor = icon_glyphs::security;
inline constexpr char16_t passkeys = icon_glyphs::keyVariant;
inline constexpr char16_t devices = icon_glyphs::monitorMultiple;
inline constexpr char16_t developer = icon_glyphs::codeBraces;
inline constexpr char16_t activity = icon_glyphs::history;

} // namespace velquin::security_icons
