/*
 * Pins the theme's colours, type scale, font family, spacing and drawn pixels to literal values,
 * so a deliberate change to one of these needs the same change here. The colour tests read the
 * shared light and dark palettes directly, while the lookup test reaches them through widgets,
 * where the nearest published theme decides. TokensTest publishes screen data and the island's
 * footprint on a root widget and reads the derived spacing through its child. ThemedWindowTest
 * joins the parts: it applies a theme to a shown window, grabs it and compares pixels with the
 * roles. Steps inside a test often build on what was published before them, so their order
 * matters.
 */
#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/root_frame.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tools/testing/painted_ink.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velquin;

namespace {

// Packs a colour as 0xAARRGGBB so that it compares with the hex tables; precision beyond eight
// bits a channel is dropped.
quint32 rgba(const QColor& c) {
    return c.rgba();
}

TEST(AppColorsTest, BothInstancesCarryTheTableValues) {
    const AppColors& l = AppColors::light();
    const AppColors& d = AppColors::dark();
    // The role is a pointer to member, so one row checks the same role in both palettes.
    struct Row {
        QColor AppColors::*role;
        quint32 light;
        quint32 dark;
    };
    // The whole role table, in declaration order.
    const Row rows[] = {
        {&AppColors::background, 0xFFF5F6F7, 0xFF111315},
        {&AppColors::surface, 0xFFFFFFFF, 0xFF1B1D20},
        {&AppColors::surfaceRaised, 0xFFFFFFFF, 0xFF26282C},
        {&AppColors::surfaceSunken, 0xFFEBEDF0, 0xFF0C0E10},
        {&AppColors::surfaceTinted, 0xFFE6EFF1, 0xFF17272B},
        {&AppColors::border, 0x14000000, 0x14FFFFFF},
        {&AppColors::borderStrong, 0x29000000, 0x29FFFFFF},
        {&AppColors::textPrimary, 0xFF17191C, 0xFFFFFFFF},
        {&AppColors::textSecondary, 0xFF454A52, 0xCCFFFFFF},
        {&AppColors::textTertiary, 0xFF646B75, 0xA3FFFFFF},
        {&AppColors::textDisabled, 0xFF979CA4, 0x4DFFFFFF},
        {&AppColors::tint, 0xFF087E98, 0xFF00D4FF},
        {&AppColors::tintForeground, 0xFF0E7490, 0xFF6EE7FF},
        {&AppColors::tintSoft, 0x1F087E98, 0x2900D4FF},
        {&AppColors::onTint, 0xFFFFFFFF, 0xFF111315},
        {&AppColors::success, 0xFF059669, 0xFF34D399},
        {&AppColors::warning, 0xFFD97706, 0xFFFBBF24},
        {&AppColors::warningForeground, 0xFFB45309, 0xFFFCD34D},
        {&AppColors::warningSoft, 0x1AB45309, 0x26FBBF24},
        {&AppColors::error, 0xFFDC2626, 0xFFF87171},
        {&AppColors::successForeground, 0xFF047857, 0xFF6EE7B7},
        {&AppColors::errorForeground, 0xFFB91C1C, 0xFFFCA5A5},
        {&AppColors::destructive, 0xFFDC2626, 0xFFDC2626},
        {&AppColors::affirmative, 0xFF047857, 0xFF047857},
        {&AppColors::onSolid, 0xFFFFFFFF, 0xFFFFFFFF},
        {&AppColors::accent, 0xFF087E98, 0xFF06B6D4},
        {&AppColors::onAccent, 0xFFFFFFFF, 0xFFFFFFFF},
        {&AppColors::hoverFill, 0x0A000000, 0x14FFFFFF},
        {&AppColors::selectedFill, 0x14000000, 0x14FFFFFF},
        {&AppColors::shadow, 0x12000000, 0x4D000000},
        {&AppColors::scrim, 0x66000000, 0xB3000000},
        {&AppColors::brandCyan, 0xFF00D4FF, 0xFF00D4FF},
        {&AppColors::brandPink, 0xFFE91E8C, 0xFFE91E8C},
        {&AppColors::brandViolet, 0xFF8B5CF6, 0xFF8B5CF6},
    };
    // Catches a row dropped from the table. A role newly added to AppColors goes unnoticed until
    // it gets a row and this count is raised.
    EXPECT_EQ(std::size(rows), 34u);
    for (const Row& r : rows) {
        // The zero-based row stands in for the role's name, which a member pointer cannot print: a
        // failure at row 11 is tint.
        const int at = static_cast<int>(&r - rows);
        EXPECT_EQ(rgba(l.*r.role), r.light) << "row " << at;
        EXPECT_EQ(rgba(d.*r.role), r.dark) << "row " << at;
    }
    // The gradients: stops and the alignments they run between.
    struct GradientRow {
        AppGradient AppColors::*gradient;
        std::vector<quint32> light, dark;
        QPointF begin, end;
    };
    const GradientRow gradients[] = {
        {&AppColors::backgroundGradient,
         {0xFFF5F6F7, 0xFFF5F6F7},
         {0xFF111315, 0xFF111315},
         {0.5, 0},
         {0.5, 1}},
        {&AppColors::brandGradient,
         {0xFF00D4FF, 0xFF8B5CF6, 0xFFE91E8C},
         {0xFF00D4FF, 0xFF8B5CF6, 0xFFE91E8C},
         {0, 0},
         {1, 1}},
        {&AppColors::tintGradient, {0xFF087E98, 0xFF087E98}, {0xFF00D4FF, 0xFF00D4FF}, {0, 0}, {1, 1}},
        {&AppColors::accentGradient, {0xFF087E98, 0xFF06B6D4}, {0xFF00D4FF, 0xFF6EE7FF}, {0, 0.5}, {1, 0.5}},
    };
    for (const GradientRow& g : gradients) {
        // Pointers let both palettes share the checks below without copying a palette or a stop
        // list.
        for (const auto& [colors, expected] : {std::pair(&l, &g.light), std::pair(&d, &g.dark)}) {
            const AppGradient& actual = colors->*g.gradient;
            std::vector<quint32> stops;
            for (const QColor& c : actual.colors) {
                stops.push_back(rgba(c));
            }
            EXPECT_EQ(stops, *expected);
            EXPECT_EQ(actual.begin, g.begin);
            EXPECT_EQ(actual.end, g.end);
        }
    }
    // An ASSERT, because the next lines index the light list and must not run if it is empty.
    ASSERT_EQ(l.cardShadow.size(), 1);
    // The tolerance is finer than eight bits of alpha: 0.12 rounded to 31/255 is about 0.1216 and
    // would fail.
    EXPECT_NEAR(l.cardShadow[0].color.alphaF(), 0.12, 1e-4);
    EXPECT_EQ(l.cardShadow[0].blurRadius, 20);
    EXPECT_NEAR(d.cardShadow[0].color.alphaF(), 0.18, 1e-4);
    EXPECT_EQ(d.cardShadow[0].offset, QPointF(0, 6));
    EXPECT_TRUE(l.flatShadow.isEmpty());
    EXPECT_EQ(l.brandGradient.colors.size(), 3);
    EXPECT_EQ(rgba(d.accentGradient.colors.last()), 0xFF6EE7FFu);
}

TEST(AppColorsTest, LerpBlendsColoursAndSwitchesGradientsHalfway) {
    const AppColors& l = AppColors::light();
    const AppColors& d = AppColors::dark();
    // Gradients and shadow lists are not blended but taken whole from one side. 0.49 is just short
    // of the switch, and 0.5 itself already belongs to the other palette.
    const AppColors before = l.lerp(&d, 0.49);
    EXPECT_EQ(before.backgroundGradient, l.backgroundGradient);
    EXPECT_EQ(before.accentGradient, l.accentGradient);
    EXPECT_EQ(before.cardShadow, l.cardShadow);
    const AppColors half = l.lerp(&d, 0.5);
    EXPECT_EQ(half.backgroundGradient, d.backgroundGradient);
    EXPECT_EQ(half.tintGradient, d.tintGradient);
    EXPECT_EQ(half.cardShadow, d.cardShadow);
    // #F5F6F7 and #111315 meet at #838485 (within a rounding step).
    EXPECT_NEAR(half.background.red(), (0xF5 + 0x11) / 2.0, 1.0);
    EXPECT_NEAR(half.background.blue(), (0xF7 + 0x15) / 2.0, 1.0);
    // The brand stops are the same in both palettes, so this holds on either side of the switch.
    EXPECT_EQ(half.brandGradient, l.brandGradient);
    EXPECT_TRUE(half.flatShadow.isEmpty());
    EXPECT_EQ(l.lerp(&d, 0.0).surface, l.surface);
    // Compared as packed values, so a blend that ends a fraction off within eight bits still
    // passes.
    EXPECT_EQ(rgba(l.lerp(&d, 1.0).surface), rgba(d.surface));
    // NaN is not less than 0.5, so the expected side is the one past the switch.
    EXPECT_EQ(l.lerp(&d, std::nan("")).accentGradient, d.accentGradient);
    // Another kind of extension: the receiver itself.
    EXPECT_EQ(l.lerp(nullptr, 0.7), l);
}

TEST(AppColorsTest, ForegroundForMapsAccentsByExactValue) {
    const AppColors& l = AppColors::light();
    const AppColors& d = AppColors::dark();
    // An accent used as a fill maps to its readable text partner; a colour that is already a
    // foreground, as in the next check, comes back unchanged.
    EXPECT_EQ(l.foregroundFor(l.success), l.successForeground);
    EXPECT_EQ(l.foregroundFor(l.warningForeground), l.warningForeground);
    // In light, accent and tint are both 0xFF087E98. In dark they differ, so the next line needs
    // accent to be matched in its own right.
    EXPECT_EQ(l.foregroundFor(l.accent), l.tintForeground);
    EXPECT_EQ(d.foregroundFor(d.accent), d.tintForeground);
    // error and destructive share one value in light only.
    EXPECT_EQ(l.foregroundFor(l.destructive), l.errorForeground);
    // Dark error is 0xFFF87171 while destructive stays 0xFFDC2626, so nothing matches and the
    // input is returned.
    EXPECT_EQ(d.foregroundFor(d.destructive), d.destructive);
    // Alpha is part of the match: tintSoft has the red, green and blue of tint but alpha 0x1F, so
    // it is not mapped. The half-transparent tint below is the same case.
    EXPECT_EQ(l.foregroundFor(l.tintSoft), l.tintSoft);
    QColor faded = l.tint;
    faded.setAlphaF(0.5f);
    EXPECT_EQ(rgba(l.foregroundFor(faded)), rgba(faded));
}

TEST(AppColorsTest, RolesAndTonesFollowTheNearestTheme) {
    QWidget root;
    // Declared after root so that it is destroyed first and leaves root's child list; otherwise
    // root would delete an object that lives on the stack.
    QWidget child(&root);
    // Under no theme: the program's current one, whichever it is.
    for (Brightness program : {Brightness::dark, Brightness::light}) {
        velquin::testing::ScopedProgramLook look(AppTheme::forBrightness(program),
                                                 AppLocalizations::current());
        EXPECT_EQ(AppTheme::of(&child), &AppTheme::forBrightness(program));
        EXPECT_EQ(&AppColors::of(&child),
                  program == Brightness::dark ? &AppColors::dark() : &AppColors::light());
        // A null context has no ancestors to search and also ends at the program's theme.
        EXPECT_EQ(&AppColors::of(nullptr), &AppColors::of(&child));
        EXPECT_EQ(rgba(appIconToneOf(AppIconTone::green, &child)),
                  program == Brightness::dark ? 0xFF7ACBA4u : 0xFF227552u);
    }
    // The program is dark while root gets the light theme, so a light answer can only have come
    // from root.
    velquin::testing::ScopedProgramLook look(AppTheme::darkTheme(), AppLocalizations::current());
    AppTheme::apply(&root, AppTheme::lightTheme());
    EXPECT_EQ(&AppColors::of(&child), &AppColors::light());
    EXPECT_EQ(rgba(appIconToneOf(AppIconTone::green, &child)), 0xFF227552u);
    // A subtree theme without colours reads the dark roles, even under light.
    static const AppThemeData bare = [] {
        AppThemeData t = AppTheme::build(AppColors::light(), Brightness::dark);
        t.colors = nullptr;
        return t;
    }();
    // The child's own theme wins over the light one on root, and its null colours do not send the
    // lookup further up.
    ThemeScope::publish(&child, &bare);
    EXPECT_EQ(&AppColors::of(&child), &AppColors::dark());
    EXPECT_EQ(rgba(appIconToneOf(AppIconTone::green, &child)), 0xFF7ACBA4u);
}

TEST(AppThemeTest, TypeScaleSchemeAndAccentText) {
    const AppThemeData& l = AppTheme::lightTheme();
    const AppThemeData& d = AppTheme::darkTheme();
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(l.text.displayLarge, (AppTextStyle{40, 600, 1.05, -1.0}));
    EXPECT_EQ(l.text.headlineSmall, (AppTextStyle{19, 600, 1.25, -0.3}));
    EXPECT_EQ(l.text.bodySmall, (AppTextStyle{14, 400, 1.45, 0}));
    EXPECT_EQ(l.text.labelSmall, (AppTextStyle{12, 700, 1.20, 0}));
    // The style's first two numbers reach the font as pixel size and weight: 12 is pixels, not
    // points, and 700 is QFont::Bold.
    EXPECT_EQ(l.text.labelSmall.font().weight(), QFont::Bold);
    EXPECT_EQ(l.text.labelSmall.font().pixelSize(), 12);
    // Accent text comes from different roles: tintForeground in light, but the plain tint in dark.
    EXPECT_EQ(l.accentText, AppColors::light().tintForeground);
    EXPECT_EQ(d.accentText, AppColors::dark().tint);
    EXPECT_EQ(l.scheme.surfaceContainerLowest, AppColors::light().surface);
    // The lowest container is not the same role in both themes: surface in light, surfaceSunken in
    // dark.
    EXPECT_EQ(d.scheme.surfaceContainerLowest, AppColors::dark().surfaceSunken);
    EXPECT_EQ(d.scheme.surfaceContainerHighest, AppColors::dark().surfaceRaised);
    EXPECT_EQ(l.scheme.outline, AppColors::light().borderStrong);
    EXPECT_EQ(&AppTheme::lightTheme(), &l); // built once
}

TEST(AppThemeTest, PackagedFontsLoadAndNameTheFamily) {
    velquin::testing::run(AppTheme::preloadFonts());
    // A lower bound, so the number of packaged files may change without touching this test.
    EXPECT_GE(AppTheme::loadedFontFiles(), 1);
    EXPECT_EQ(AppTheme::fontFamily(), QStringLiteral("Hanken Grotesk"));
}

class TokensTest : public ::testing::Test {
protected:
    // Starts from a fresh MediaData on each call, so an inset or reduced motion from an earlier
    // call does not carry over.
    void publish(QSizeF size, bool reduceMotion = false, qreal bottomInset = 0) {
        MediaData m;
        m.size = size;
        m.disableAnimations = reduceMotion;
        m.viewPadding.setBottom(bottomInset);
        MediaScope::publish(&root, m);
    }
    // Values are published here and read through child, so each check also covers the walk up to
    // the parent.
    QWidget root;
    QWidget child{&root};
};

TEST_F(TokensTest, MotionIsZeroUnderReducedMotion) {
    publish({1200, 800});
    EXPECT_EQ(DesignTokens::motionDuration(&child), 220);
    EXPECT_EQ(DesignTokens::motionDuration(&child, 300), 300);
    publish({1200, 800}, true);
    // Reduced motion overrides an explicit duration as well as the default one.
    EXPECT_EQ(DesignTokens::motionDuration(&child, 300), 0);
    EXPECT_EQ(DesignTokens::motionDuration(&child), 0);
}

TEST_F(TokensTest, BottomClearancesFollowTheSizeClass) {
    publish({500, 800});
    EXPECT_EQ(DesignTokens::islandFootprint(&child), 84); // no scope, no catalogue yet
    // The floor decides here: 0 + 84 + 16 is 100, below 120. A floating button then adds 68,
    // giving 188.
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child), 120);
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child, true), 188);
    // From here on the scope replaces the fallback of 84, so the checks of that fallback have to
    // come first. 90 + 16 is 106, still under the floor.
    NavBarFootprintScope::publish(&root, NavBarFootprint{90});
    EXPECT_EQ(DesignTokens::islandFootprint(&child), 90);
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child), 120);
    publish({500, 800}, false, 40);
    // The inset lifts the sum over the floor: 40 + 90 + 16 is 146. The button offset has no such
    // floor: 40 + 90 + 12 is 142.
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child), 146);
    EXPECT_EQ(DesignTokens::fabBottomOffset(&child), 142);
    publish({700, 800}, false, 10);
    // At width 700 the window is no longer compact and the footprint of 90 drops out: 10 + 24, or
    // 10 + 96 with a floating button.
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child), 34);
    EXPECT_EQ(DesignTokens::adaptiveBottomPadding(&child, true), 106);
    NavBarFootprintScope::publish(&root, NavBarFootprint{0});
    publish({700, 800});
    // The button offset reads the footprint in every size class, so only a published 0 brings it
    // down to the bare gap of 12.
    EXPECT_EQ(DesignTokens::fabBottomOffset(&child), 12);
}

// A themed window drawn in both brightnesses: the page background and a
// filled button take their role colours.
class ThemedWindowTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(ThemedWindowTest, DrawsRoleColoursAtKnownPixels) {
    const AppThemeData& theme = AppTheme::forBrightness(GetParam());
    const AppColors& colors = *theme.colors;
    QWidget window;
    window.resize(1024, 768);
    AppTheme::apply(&window, theme);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* button = new QPushButton(QStringLiteral("OK"));
    button->setFixedSize(240, 48);
    layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* outlined = new QPushButton(QStringLiteral("OK"));
    outlined->setProperty("variant", QStringLiteral("outlined"));
    outlined->setFixedSize(240, 48);
    layout->addWidget(outlined, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    auto* canvas = new AppRouteCanvas(content);
    auto* frame = new DuoTopMargin(canvas, &window);
    // The window has no layout of its own, so the frame is sized by hand.
    frame->setGeometry(window.rect());
    window.show();
    // Lets the pending show, layout and paint events run before the grab.
    QApplication::processEvents();

    const QImage image = window.grab().toImage();
    // Far from both buttons, which sit at the top left, so only the page background can be here.
    EXPECT_EQ(image.pixelColor(900, 700).rgba(), colors.background.rgba());
    // Half-way down the 48 pixel button and 20 pixels in, clear of the label centred near 120.
    const QPoint buttonAt = button->mapTo(&window, QPoint(20, 24));
    EXPECT_EQ(image.pixelColor(buttonAt).rgba(), colors.tint.rgba());
    // The outlined button is transparent inside its outline.
    const QPoint outlinedAt = outlined->mapTo(&window, QPoint(20, 24));
    EXPECT_EQ(image.pixelColor(outlinedAt).rgba(), colors.background.rgba());
    EXPECT_EQ(StatusBand::endClearanceOf(button), 0);
}

// Light runs as case 0 and dark as case 1, which is how a failure's test name ends.
INSTANTIATE_TEST_SUITE_P(LightAndDark, ThemedWindowTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
