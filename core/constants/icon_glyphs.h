#pragma once

#include <QChar>
#include <QString>

// Code points of the program's line-icon font, Material Design Icons
// (SIL Open Font License; Debian package fonts-materialdesignicons-webfont).
// Every glyph the program draws from the font is named here, nowhere else.
namespace velquin::icon_glyphs {

// The installed font file, loaded at run time.
inline const QString kFontPath =
    QStringLiteral("/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf");
inline const QString kFontFamily = QStringLiteral("Material Design Icons");

inline constexpr char16_t headset = 0xF2CE;            // receptionist
inline constexpr char16_t assistant = 0xF064;          // AI assistant
inline constexpr char16_t noteText = 0xF39E;           // live call notes
inline constexpr char16_t microphoneOutline = 0xF36E;  // recordings
inline constexpr char16_t bullhorn = 0xF0E6;           // outreach campaigns
inline constexpr char16_t phone = 0xF3F2;              // calls
inline constexpr char16_t messageTextOutline = 0xF36A; // text messages
inline constexpr char16_t phoneIncoming = 0xF3F7;
inline constexpr char16_t phoneOutgoing = 0xF3FB;
inline constexpr char16_t phoneMissed = 0xF3FA;
inline constexpr char16_t voicemail = 0xF57D;
inline constexpr char16_t messageProcessing = 0xF366; // AI chat
inline constexpr char16_t close = 0xF156;
inline constexpr char16_t alertCircleOutline = 0xF5D6; // warning-circle
inline constexpr char16_t checkCircleOutline = 0xF5E1;
inline constexpr char16_t chevronLeft = 0xF141;
inline constexpr char16_t chevronRight = 0xF142;
inline constexpr char16_t refresh = 0xF450; // retry
inline constexpr char16_t eye = 0xF208;     // show password
inline constexpr char16_t eyeOff = 0xF209;  // hide password

inline QString glyph(char16_t codePoint) {
    return QString(QChar(codePoint));
}

// Registers the font with the application once; the family to draw with, or
// an empty text when the file is missing (icons then fall back to no glyph).
QString ensureIconFontLoaded();

} // namespace velquin::icon_glyphs
