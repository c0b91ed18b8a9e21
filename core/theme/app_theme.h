#pragma once

#include "core/theme/ambient.h"
#include "core/theme/app_colors.h"

#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace velquin {

enum class Brightness { light, dark };

// One style of the type scale: size in logical pixels, weight, line height
// as a multiple of the size, letter spacing in logical pixels.
struct AppTextStyle {
    qreal size = 14;
    int weight = 400;
    qreal height = 1.5;
    qreal letterSpacing = 0;

    QFont font() const;
    qreal lineHeight() const { return size * height; }
    bool operator==(const AppTextStyle& other) const = default;
};

struct AppTextTheme {
    AppTextStyle displayLarge, displayMedium, displaySmall;
    AppTextStyle headlineLarge, headlineMedium, headlineSmall;
    AppTextStyle titleLarge, titleMedium, titleSmall;
    AppTextStyle bodyLarge, bodyMedium, bodySmall;
    AppTextStyle labelLarge, labelMedium, labelSmall;
    bool operator==(const AppTextTheme& other) const = default;
};

// The colour-scheme slots the standard controls read.
struct AppColorScheme {
    Brightness brightness = Brightness::light;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor surfaceTint, outline, outlineVariant;
    bool operator==(const AppColorScheme& other) const = default;
};

// Complete theme data for one brightness. colors is the registered colour
// record; a subtree theme of its own may carry none.
struct AppThemeData {
    Brightness brightness = Brightness::light;
    const AppColors* colors = nullptr;
    AppTextTheme text;
    AppColorScheme scheme;
    QColor accentText;
    // The roles as the standard controls read them (AppStyle draws from it).
    QPalette palette;
};

using ThemeScope = AmbientScope<const AppThemeData*>;

class AppTheme {
public:
    static const AppThemeData& lightTheme();
    static const AppThemeData& darkTheme();
    static const AppThemeData& forBrightness(Brightness b) {
        return b == Brightness::dark ? darkTheme() : lightTheme();
    }

    // The theme nearest the widget; the program's current theme when none is
    // published above it (a block built before it was placed). Never null.
    static const AppThemeData* of(const QWidget* context);
    // Publishes the theme for the widget's subtree and hands its palette to
    // the subtree's standard controls (drawn by AppStyle).
    static void apply(QWidget* root, const AppThemeData& theme);
    // Makes the theme the program's current one: the palette of the
    // application's own windows (menus, tool tips) and what widgets under no
    // theme read.
    static void applyToApplication(const AppThemeData& theme);
    // The program's current theme: the one last applied to the application,
    // before that the one for the desktop's appearance.
    static const AppThemeData& current();

    // The family every text style uses ("Hanken Grotesk" once loaded).
    static QString fontFamily();
    // Loads the packaged font files (once) and gives the widgets their
    // fonts; at most 1 s, failures swallowed.
    static QCoro::Task<void> preloadFonts();
    // Ahead of the first screen that shows text, for the time the start
    // waits on other things: step 0 loads the packaged font files (once),
    // each further step makes one text style's font engine (a font
    // configuration match and a face), measuring sample, a text of the
    // current language, so that its script's fallback is made too. False
    // once the step was the last.
    static bool warmFonts(int step, const QString& sample);
    // The packaged files registered so far (0 when none were packaged).
    static int loadedFontFiles();

    static AppThemeData build(const AppColors& colors, Brightness brightness);
};

// Keeps a block's colours those of the theme it stands under: restyle runs
// now and again whenever the theme or roles nearest the block differ from
// those it last ran for, checked when it joins a window (parent change,
// polish, show) and at every palette or style change. A block built before
// it was placed so takes its window's colours, even where the palettes of
// both places are the same and no palette change reaches it.
void followThemeScope(QWidget* block, std::function<void()> restyle);

struct AppTextStyles {
    // Digits of equal width. The packaged family's default digits already
    // share one advance (and Qt 6.4 cannot select OpenType features), so the
    // style itself stays as given; callers mark with it where figures must
    // line up.
    static AppTextStyle tabular(AppTextStyle style) { return style; }
};

} // namespace velquin
