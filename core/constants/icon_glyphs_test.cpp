/*
 * Checks the installed icon font against the glyph tables, so a wrong code point or an absent font
 * file shows up here and not as a blank icon.
 */
#include "core/constants/icon_glyphs.h"
#include "core/models/conversation_kind.h"
#include "core/models/velquin_capability.h"

#include <QFont>
#include <QRawFont>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(IconGlyphsTest, TheInstalledFontHasEveryGlyphThatTheTablesUse) {
    const QString family = icon_glyphs::ensureIconFontLoaded();
    ASSERT_EQ(family, icon_glyphs::kFontFamily);
    // QRawFont reads this one file, so a glyph borrowed from a fallback font cannot hide a gap.
    const QRawFont font(icon_glyphs::kFontPath, 16);
    ASSERT_TRUE(font.isValid());
    // Covers the values from 0 through sms; an enumerator placed after it would not be checked.
    for (int c = 0; c <= static_cast<int>(VelquinCapability::sms); ++c) {
        EXPECT_TRUE(font.supportsCharacter(QChar(capabilityIcon(static_cast<VelquinCapability>(c))))) << c;
    }
    for (int k = 0; k <= static_cast<int>(ConversationKind::aiChat); ++k) {
        EXPECT_TRUE(font.supportsCharacter(QChar(conversationKindIcon(static_cast<ConversationKind>(k)))))
            << k;
    }
    for (const char16_t glyph :
         {icon_glyphs::calendar, icon_glyphs::repeat, icon_glyphs::tagOutline, icon_glyphs::drag}) {
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph))) << int(glyph);
    }
}

} // namespace
} // namespace velquin
