#pragma once

// Glyphs of the line-icon font (see icon_glyphs.h) that job templates name by
// key. Kept apart so that the large shared table does not grow by a set only
// the template screens draw.
namespace velquin::template_icon_glyphs {

inline constexpr char16_t silverware = 0xF4A3;
inline constexpr char16_t accountCardDetails = 0xF5D2; // identification card
inline constexpr char16_t accountCheck = 0xF008;
inline constexpr char16_t stethoscope = 0xF4D9;
inline constexpr char16_t closeCircle = 0xF159;
inline constexpr char16_t packageVariant = 0xF3D6;
inline constexpr char16_t fileDocument = 0xF219;
inline constexpr char16_t pill = 0xF402;
inline constexpr char16_t calendarCheck = 0xF0EF;
inline constexpr char16_t currencyUsd = 0xF1B3;
inline constexpr char16_t verified = 0xF565; // shield with check mark
inline constexpr char16_t school = 0xF474;
inline constexpr char16_t car = 0xF10B;
inline constexpr char16_t home = 0xF2DC;
inline constexpr char16_t bank = 0xF070;
inline constexpr char16_t calendar = 0xF0ED;
inline constexpr char16_t phone = 0xF3F2;
inline constexpr char16_t accountMultiple = 0xF00E;
inline constexpr char16_t briefcase = 0xF0D6;
inline constexpr char16_t bullhorn = 0xF0E6;
inline constexpr char16_t email = 0xF1EE;
inline constexpr char16_t clipboardText = 0xF14E;
inline constexpr char16_t star = 0xF4CE;
inline constexpr char16_t heart = 0xF2D1;
inline constexpr char16_t thumbUp = 0xF513; // the font has no handshake
inline constexpr char16_t note = 0xF39A;
inline constexpr char16_t check = 0xF12C;
inline constexpr char16_t earth = 0xF1E7;
inline constexpr char16_t gift = 0xF2A1;
inline constexpr char16_t wrench = 0xF5B7;
inline constexpr char16_t lightbulb = 0xF335;
inline constexpr char16_t bell = 0xF09A;
inline constexpr char16_t tag = 0xF4F9;
inline constexpr char16_t informationOutline = 0xF2FD;

} // namespace velquin::template_icon_glyphs
