#include "features/auth/auth_action_button.h"

#include "core/constants/icon_glyphs.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace velquin {
namespace {

struct BusyCase {
    const char* name;
    AuthActionButton::Kind kind;
    std::optional<char16_t> glyph;
    const char* variant;
    bool labelStaysWhileBusy;
    int spinnerSize;
};

QWidget* spinnerOf(AuthActionButton& button) {
    return button.findChild<QWidget*>();
}

TEST(AuthActionButtonTest, BusyReplacesTheGlyphOrElseTheLabelAndKeepsTheName) {
    const BusyCase cases[] = {
        {"filled submit", AuthActionButton::Kind::filled, std::nullopt, "filled", false, 20},
        {"outlined with a glyph", AuthActionButton::Kind::outlined, icon_glyphs::google, "outlined", true,
         20},
        {"outlined without a glyph", AuthActionButton::Kind::outlined, std::nullopt, "outlined", false, 20},
        {"text action", AuthActionButton::Kind::text, std::nullopt, "text", false, 16},
    };
    for (const BusyCase& c : cases) {
        AuthActionButton button(c.kind, QStringLiteral("auth.test"), c.glyph);
        button.resize(320, 48);
        button.setLabel(QStringLiteral("Continue"));
        EXPECT_EQ(button.objectName(), QStringLiteral("auth.test")) << c.name;
        EXPECT_EQ(button.property("variant").toString(), QLatin1String(c.variant)) << c.name;
        EXPECT_EQ(button.icon().isNull(), !c.glyph) << c.name;
        ASSERT_NE(spinnerOf(button), nullptr) << c.name;
        EXPECT_TRUE(spinnerOf(button)->isHidden()) << c.name;

        button.setBusy(true);
        EXPECT_TRUE(button.isBusy()) << c.name;
        EXPECT_FALSE(spinnerOf(button)->isHidden()) << c.name;
        EXPECT_EQ(spinnerOf(button)->size(), QSize(c.spinnerSize, c.spinnerSize)) << c.name;
        EXPECT_EQ(button.text(), c.labelStaysWhileBusy ? QStringLiteral("Continue") : QString()) << c.name;
        EXPECT_TRUE(button.icon().isNull()) << c.name;
        EXPECT_EQ(button.accessibleName(), QStringLiteral("Continue")) << c.name;

        button.setBusy(false);
        EXPECT_TRUE(spinnerOf(button)->isHidden()) << c.name;
        EXPECT_EQ(button.text(), QStringLiteral("Continue")) << c.name;
        EXPECT_EQ(button.icon().isNull(), !c.glyph) << c.name;
    }
}

TEST(AuthActionButtonTest, TheSpinnerStandsWhereTheGlyphStoodInEitherDirection) {
    AuthActionButton plain(AuthActionButton::Kind::filled, QStringLiteral("auth.plain"));
    plain.resize(320, 48);
    plain.setLabel(QStringLiteral("Sign in"));
    plain.setBusy(true);
    EXPECT_EQ(spinnerOf(plain)->geometry().center(), plain.rect().center()) << "no glyph: centred";

    AuthActionButton glyphed(AuthActionButton::Kind::outlined, QStringLiteral("auth.glyph"));
    glyphed.setGlyph(icon_glyphs::apple);
    glyphed.resize(320, 48);
    glyphed.setLabel(QStringLiteral("Continue with Apple"));
    glyphed.setBusy(true);
    EXPECT_LT(spinnerOf(glyphed)->geometry().right(), glyphed.width() / 2) << "before the label";
    glyphed.setLayoutDirection(Qt::RightToLeft);
    EXPECT_GT(spinnerOf(glyphed)->geometry().left(), glyphed.width() / 2) << "before it, right to left";
    EXPECT_EQ(glyphed.text(), QStringLiteral("Continue with Apple"));
}

TEST(AuthActionButtonTest, ALabelLongerThanTheButtonIsShortenedNotCut) {
    AuthActionButton button(AuthActionButton::Kind::text, QStringLiteral("auth.long"));
    const QString label = QStringLiteral("Use a backup code instead of the code from your phone");
    button.setLabel(label);
    const int whole = button.sizeHint().width();
    button.setAttribute(Qt::WA_DontShowOnScreen);
    button.show();
    button.resize(whole / 2, 48);
    QApplication::processEvents();
    ASSERT_EQ(button.width(), whole / 2);
    EXPECT_NE(button.text(), label);
    EXPECT_TRUE(button.text().endsWith(QChar(0x2026)));
    EXPECT_LE(button.fontMetrics().horizontalAdvance(button.text()), whole / 2);
    EXPECT_EQ(button.accessibleName(), label) << "read out whole";
    EXPECT_EQ(button.toolTip(), label);
    EXPECT_EQ(button.sizeHint().width(), whole) << "it still asks for the whole label";
    button.resize(whole, 48);
    QApplication::processEvents();
    EXPECT_EQ(button.text(), label);
    EXPECT_TRUE(button.toolTip().isEmpty());
}

} // namespace
} // namespace velquin
