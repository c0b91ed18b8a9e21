#include "core/theme/app_theme.h"

#include "core/logging/dev_log.h"

#include <QDir>
#include <QFontDatabase>
#include <QWidget>

namespace velquin {

namespace {

int gLoadedFontFiles = 0;
QString gFontFamily = QStringLiteral("Hanken Grotesk");

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 4);
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

AppTextTheme typeScale() {
    return {
        {40, 600, 1.05, -1.0}, {34, 600, 1.08, -0.8}, {28, 600, 1.10, -0.6}, {26, 600, 1.15, -0.5},
        {22, 600, 1.20, -0.4}, {19, 600, 1.25, -0.3}, {17, 600, 1.30, 0},    {16, 600, 1.35, 0},
        {16, 600, 1.40, 0},    {16, 400, 1.50, 0},    {14, 400, 1.50, 0},    {14, 400, 1.45, 0},
        {14, 600, 1.20, 0},    {13, 600, 1.30, 0},    {12, 700, 1.20, 0},
    };
}

QString fontCss(const AppTextStyle& s) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
        .arg(AppTheme::fontFamily())
        .arg(s.size)
        .arg(s.weight);
}

QString buildStyleSheet(const AppColors& c, const AppThemeData& t) {
    const AppTextTheme& x = t.text;
    QString s;
    s += QStringLiteral("QWidget { color: %1; %2 }\n").arg(css(c.textPrimary), fontCss(x.bodyMedium));
    // Filled buttons: tint with onTint, radius 12, at least 48 by 48.
    s += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                        " min-height: 48px; min-width: 48px; padding: 0 16px; %3 }\n")
             .arg(css(c.tint), css(c.onTint), fontCss(x.labelLarge));
    s += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
             .arg(css(c.surfaceSunken), css(c.textDisabled));
    s += QStringLiteral("QPushButton[variant=\"outlined\"] { background: transparent; color: %1;"
                        " border: 1px solid %2; }\n")
             .arg(css(c.textPrimary), css(c.borderStrong));
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none; }\n")
             .arg(css(t.accentText));
    s += QStringLiteral("QPushButton[variant=\"destructive\"] { background: %1; color: %2; }\n")
             .arg(css(c.destructive), css(c.onSolid));
    s += QStringLiteral("QPushButton:hover[variant=\"outlined\"], QPushButton:hover[variant=\"text\"] { "
                        "background: %1; }\n")
             .arg(css(c.hoverFill));
    // Icon buttons: circular, at least 48 by 48.
    s += QStringLiteral("QToolButton { background: transparent; color: %1; border: none; border-radius: 24px;"
                        " min-width: 48px; min-height: 48px; }\n"
                        "QToolButton:hover { background: %2; }\n")
             .arg(css(c.textPrimary), css(c.hoverFill));
    // Inputs carry no border of their own; fields that show one draw it.
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit { background: transparent; color: %1; border: none;"
             " selection-background-color: %2; selection-color: %1; %3 }\n")
             .arg(css(c.textPrimary), css(withOpacity(c.tint, 0.28)), fontCss(x.bodyLarge));
    s += QStringLiteral("QLabel { background: transparent; }\n");
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                        " padding: 6px 10px; %4 }\n")
             .arg(css(c.surfaceRaised), css(c.textPrimary), css(c.borderStrong), fontCss(x.bodySmall));
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; %4 }\n"
                        "QMenu::item:selected { background: %5; }\n")
             .arg(css(c.surfaceRaised), css(c.textPrimary), css(c.border), fontCss(x.bodyMedium),
                  css(c.hoverFill));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(css(c.surfaceRaised));
    s += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; background: %1;"
                        " max-height: 1px; border: none; }\n")
             .arg(css(c.border));
    s += QStringLiteral(
             "QProgressBar { background: %1; border: none; border-radius: 2px; color: transparent; }\n"
             "QProgressBar::chunk { background: %2; border-radius: 2px; }\n")
             .arg(css(c.surfaceSunken), css(c.tint));
    s += QStringLiteral("QCheckBox, QRadioButton { color: %1; }\n").arg(css(c.textPrimary));
    s += QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }\n");
    return s;
}

QPalette buildPalette(const AppColors& c, const AppThemeData& t) {
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.textPrimary);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceSunken);
    p.setColor(QPalette::Text, c.textPrimary);
    p.setColor(QPalette::PlaceholderText, c.textTertiary);
    p.setColor(QPalette::Button, c.tint);
    p.setColor(QPalette::ButtonText, c.onTint);
    p.setColor(QPalette::Highlight, withOpacity(c.tint, 0.28));
    p.setColor(QPalette::HighlightedText, c.textPrimary);
    p.setColor(QPalette::ToolTipBase, c.surfaceRaised);
    p.setColor(QPalette::ToolTipText, c.textPrimary);
    p.setColor(QPalette::Link, t.accentText);
    p.setColor(QPalette::BrightText, c.onSolid);
    p.setColor(QPalette::Disabled, QPalette::Text, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.textDisabled);
    return p;
}

} // namespace

QFont AppTextStyle::font() const {
    QFont f(AppTheme::fontFamily());
    f.setPixelSize(qRound(size));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

AppThemeData AppTheme::build(const AppColors& c, Brightness brightness) {
    AppThemeData t;
    t.brightness = brightness;
    t.colors = &c;
    t.text = typeScale();
    const bool dark = brightness == Brightness::dark;
    t.accentText = dark ? c.tint : c.tintForeground;
    AppColorScheme& s = t.scheme;
    s.brightness = brightness;
    s.primary = s.secondary = s.tertiary = c.tint;
    s.onPrimary = s.onSecondary = s.onTertiary = c.onTint;
    s.primaryContainer = s.secondaryContainer = s.tertiaryContainer = c.tintSoft;
    s.onPrimaryContainer = s.onSecondaryContainer = s.onTertiaryContainer = c.textPrimary;
    s.error = c.error;
    s.onError = c.onSolid;
    s.surface = c.surface;
    s.onSurface = c.textPrimary;
    s.onSurfaceVariant = c.textSecondary;
    s.surfaceContainerLowest = dark ? c.surfaceSunken : c.surface;
    s.surfaceContainerLow = dark ? c.background : c.surface;
    s.surfaceContainer = dark ? c.surface : c.background;
    s.surfaceContainerHigh = s.surfaceContainerHighest = dark ? c.surfaceRaised : c.surfaceSunken;
    s.surfaceTint = Qt::transparent;
    s.outline = c.borderStrong;
    s.outlineVariant = c.border;
    t.palette = buildPalette(c, t);
    t.styleSheet = buildStyleSheet(c, t);
    return t;
}

const AppThemeData& AppTheme::lightTheme() {
    static const AppThemeData t = build(AppColors::light(), Brightness::light);
    return t;
}

const AppThemeData& AppTheme::darkTheme() {
    static const AppThemeData t = build(AppColors::dark(), Brightness::dark);
    return t;
}

const AppThemeData* AppTheme::of(const QWidget* context) {
    if (auto* scope = ThemeScope::nearest(context)) {
        return scope->value();
    }
    return nullptr;
}

void AppTheme::apply(QWidget* root, const AppThemeData& theme) {
    ThemeScope::publish(root, &theme);
    root->setPalette(theme.palette);
    root->setStyleSheet(theme.styleSheet);
}

QString AppTheme::fontFamily() {
    return gFontFamily;
}

int AppTheme::loadedFontFiles() {
    return gLoadedFontFiles;
}

QCoro::Task<void> AppTheme::preloadFonts() {
    // Qt registers application fonts synchronously, so the 1 s bound of the
    // start-up holds by construction; failures only leave the fallback font.
    try {
        const QDir dir(QStringLiteral(":/fonts"));
        for (const QString& name : dir.entryList({QStringLiteral("*.woff2")}, QDir::Files, QDir::Name)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
            if (id < 0) {
                devWarn(QStringLiteral("Font file not loaded"), QStringLiteral("Theme"), std::nullopt,
                        {{QStringLiteral("file"), name}});
                continue;
            }
            ++gLoadedFontFiles;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                gFontFamily = families.first();
            }
        }
        (void)lightTheme();
        (void)darkTheme();
    } catch (...) {
        devWarn(QStringLiteral("Font preload failed"), QStringLiteral("Theme"));
    }
    co_return;
}

} // namespace velquin
