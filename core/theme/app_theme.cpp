/*
 * Builds a light and a dark theme from their colour records, gives them to widget subtrees or the
 * whole application, and registers the packaged fonts. A lookup from a widget takes the nearest
 * published theme, then the one applied to the application, then the desktop's appearance. Themes
 * travel as pointers and are compared by address, so a theme in use has to stay alive and in
 * place. Font registration should come before text styles become QFonts, because each QFont takes
 * the family name held at that moment.
 */
#include "core/theme/app_theme.h"

#include "core/logging/dev_log.h"
#include "core/theme/app_style.h"
#include "core/theme/platform_settings.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QResource>
#include <QToolTip>
#include <QWidget>

#include <iterator>

namespace velquin {

namespace {

int gLoadedFontFiles = 0;

// A stored resource's bytes without a copy; the library that holds them
// stays loaded for the life of the process.
QByteArray resourceBytes(const QString& path) {
    // An unknown path gives an empty array. Uncompressed data is wrapped where it lies, while
    // compressed data has to be unpacked into a buffer of its own.
    const QResource resource(path);
    if (!resource.isValid()) {
        return {};
    }
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        return resource.uncompressedData();
    }
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                   static_cast<qsizetype>(resource.size()));
}
// Usable before any file is loaded. Each registered file that reports a family overwrites it, so
// the last such file in name order decides.
QString gFontFamily = QStringLiteral("Hanken Grotesk");

// Replaces the alpha the colour came with instead of multiplying it; the caller's colour is
// untouched because c is a copy.
QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

// The rows fill AppTextTheme by position: display, headline, title, body and label, each large,
// medium, small. Reordering the fields there would silently reassign sizes. The eleventh row, for
// example, is bodyMedium: 14 px at 1.50, a line height of 21 px.
AppTextTheme typeScale() {
    return {
        {40, 600, 1.05, -1.0}, {34, 600, 1.08, -0.8}, {28, 600, 1.10, -0.6}, {26, 600, 1.15, -0.5},
        {22, 600, 1.20, -0.4}, {19, 600, 1.25, -0.3}, {17, 600, 1.30, 0},    {16, 600, 1.35, 0},
        {16, 600, 1.40, 0},    {16, 400, 1.50, 0},    {14, 400, 1.50, 0},    {14, 400, 1.45, 0},
        {14, 600, 1.20, 0},    {13, 600, 1.30, 0},    {12, 700, 1.20, 0},
    };
}

// A translucent role over the page background, as it shows on screen.
QColor over(const QColor& top, const QColor& below) {
    // Each channel is mixed by the top colour's alpha: black at 0.25 over white gives 0.75 per
    // channel. The result is opaque, and the alpha of below is ignored, so below should be opaque
    // itself.
    const float a = top.alphaF();
    QColor out;
    out.setRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                top.blueF() * a + below.blueF() * (1 - a));
    return out;
}

// The palette the standard controls and AppStyle read. Buttons and boxes
// take the surface with primary text; filled buttons draw their tint
// themselves, so no control ever shows onTint on a light surface.
QPalette buildPalette(const AppColors& c, const AppThemeData& t) {
    QPalette p;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, c.background);
        p.setColor(g, QPalette::WindowText, c.textPrimary);
        p.setColor(g, QPalette::Base, c.surface);
        p.setColor(g, QPalette::AlternateBase, over(c.hoverFill, c.surface));
        p.setColor(g, QPalette::Text, c.textPrimary);
        p.setColor(g, QPalette::PlaceholderText, c.textTertiary);
        p.setColor(g, QPalette::Button, c.surface);
        p.setColor(g, QPalette::ButtonText, c.textPrimary);
        // Stays translucent, so whatever lies under a selection shows through; that is why
        // selected text keeps the primary text colour.
        p.setColor(g, QPalette::Highlight, withOpacity(c.tint, 0.28));
        p.setColor(g, QPalette::HighlightedText, c.textPrimary);
        p.setColor(g, QPalette::ToolTipBase, c.surfaceRaised);
        p.setColor(g, QPalette::ToolTipText, c.textPrimary);
        p.setColor(g, QPalette::Link, t.accentText);
        p.setColor(g, QPalette::LinkVisited, t.accentText);
        p.setColor(g, QPalette::BrightText, c.onSolid);
        p.setColor(g, QPalette::Light, c.surfaceRaised);
        p.setColor(g, QPalette::Midlight, c.surfaceSunken);
        p.setColor(g, QPalette::Mid, over(c.border, c.background));
        p.setColor(g, QPalette::Dark, over(c.borderStrong, c.background));
        p.setColor(g, QPalette::Shadow, over(c.shadow, c.background));
    }
    // Has to follow the loop, which gives the disabled group the same text colours as the others
    // and would overwrite these.
    p.setColor(QPalette::Disabled, QPalette::Text, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.textDisabled);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.textDisabled);
    return p;
}

} // namespace

// QFont has no line height, so code that lays out text must take it from lineHeight(). Pixel sizes
// are whole numbers: 14.5 would become 15.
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
    // Keeps the address, not a copy, so the colour record must outlive the theme.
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
    // The container steps run differently per brightness. From lowest to high, dark goes sunken,
    // background, surface, raised; light goes surface, surface, background, sunken.
    s.surfaceContainerLowest = dark ? c.surfaceSunken : c.surface;
    s.surfaceContainerLow = dark ? c.background : c.surface;
    s.surfaceContainer = dark ? c.surface : c.background;
    s.surfaceContainerHigh = s.surfaceContainerHighest = dark ? c.surfaceRaised : c.surfaceSunken;
    s.surfaceTint = Qt::transparent;
    s.outline = c.borderStrong;
    s.outlineVariant = c.border;
    // Comes after accentText is set, since buildPalette reads it from t for the link colours.
    t.palette = buildPalette(c, t);
    return t;
}

// Built on the first call and kept at one address for the rest of the process, which lets
// ThemeFollower detect a theme change by comparing pointers.
const AppThemeData& AppTheme::lightTheme() {
    static const AppThemeData t = build(AppColors::light(), Brightness::light);
    return t;
}

const AppThemeData& AppTheme::darkTheme() {
    static const AppThemeData t = build(AppColors::dark(), Brightness::dark);
    return t;
}

namespace {
// Null until applyToApplication runs. It does not own the theme it points to.
const AppThemeData* gCurrentTheme = nullptr;
} // namespace

const AppThemeData& AppTheme::current() {
    if (gCurrentTheme) {
        return *gCurrentTheme;
    }
    // Asked anew on each call, so the answer can change with the desktop's appearance until a
    // theme is applied to the application.
    return forBrightness(PlatformSettings::instance().appearance().dark ? Brightness::dark
                                                                        : Brightness::light);
}

const AppThemeData* AppTheme::of(const QWidget* context) {
    if (auto* scope = ThemeScope::nearest(context)) {
        // A nearest scope that holds null falls through to the current theme; scopes further up
        // are not tried.
        if (scope->value()) {
            return scope->value();
        }
    }
    return &current();
}

void AppTheme::apply(QWidget* root, const AppThemeData& theme) {
    AppStyle::install();
    // Publish before setting the palette: the palette change makes followers below look up their
    // theme, and in the reverse order they would find the old one and skip their restyle. Only the
    // pointer is published, so the theme must outlive its use in this subtree.
    ThemeScope::publish(root, &theme);
    // Every widget below without a palette of its own receives a palette
    // change event and repaints from the new roles; nothing is rebuilt.
    root->setPalette(theme.palette);
}

namespace {

// Runs a block's restyle callback when its theme or colour record changes. The block is its
// QObject parent, so both are deleted together and block_ needs no null check. Records are
// compared by address; editing one in place goes unnoticed.
class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* block, std::function<void()> restyle)
        : QObject(block), block_(block), restyle_(std::move(restyle)) {
        block->installEventFilter(this);
        // Records the present theme before the first restyle. Otherwise a palette or style change
        // caused by the callback itself would look like a new theme and run it again from within.
        seen();
        restyle_();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == block_) {
            switch (event->type()) {
            case QEvent::ParentChange:
            case QEvent::Polish:
            case QEvent::Show:
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                // Many of these events arrive without a theme change, and seen() filters them out.
                // It also stores the new pointers before restyle_ runs, so events the callback
                // triggers do not recurse.
                if (seen()) {
                    restyle_();
                }
                break;
            default:
                break;
            }
        }
        // Never consumes the event, so the block still handles it as usual.
        return false;
    }

private:
    // Whether the theme or roles nearest the block changed since last asked.
    bool seen() {
        const AppThemeData* theme = AppTheme::of(block_);
        const AppColors* colors = &AppColors::of(block_);
        const bool changed = theme != theme_ || colors != colors_;
        theme_ = theme;
        colors_ = colors;
        return changed;
    }

    QWidget* block_;
    std::function<void()> restyle_;
    const AppThemeData* theme_ = nullptr;
    const AppColors* colors_ = nullptr;
};

} // namespace

void followThemeScope(QWidget* block, std::function<void()> restyle) {
    // A null block or an empty callback is ignored; calling an empty std::function would throw.
    if (block && restyle) {
        new ThemeFollower(block, std::move(restyle));
    }
}

void AppTheme::applyToApplication(const AppThemeData& theme) {
    AppStyle::install();
    // Set before the palettes, so widgets that react to the palette change already read the new
    // theme through current(). The theme must live until another replaces it.
    gCurrentTheme = &theme;
    // Pop-ups and tool tips are windows of their own: they read the
    // application palette.
    QApplication::setPalette(theme.palette);
    QToolTip::setPalette(theme.palette);
}

QString AppTheme::fontFamily() {
    return gFontFamily;
}

int AppTheme::loadedFontFiles() {
    return gLoadedFontFiles;
}

namespace {

void registerPackagedFonts() {
    static bool registered = false;
    if (registered) {
        return;
    }
    // Set before the loop, so files that fail are not tried again and a later call from warmFonts
    // or preloadFonts adds nothing twice.
    registered = true;
    const QDir dir(QStringLiteral(":/fonts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFontFromData(resourceBytes(dir.filePath(name)));
        // A file that fails is logged and skipped; the remaining ones still load, and the count
        // covers successes only.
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
}

} // namespace

bool AppTheme::warmFonts(int step, const QString& sample) {
    const AppTextTheme& t = lightTheme().text;
    // The styles the sign-in screens show; the others are made when a
    // screen first shows them.
    const AppTextStyle* styles[] = {&t.bodyMedium,     &t.titleMedium,  &t.labelLarge, &t.bodySmall,
                                    &t.labelMedium,    &t.titleSmall,   &t.bodyLarge,  &t.labelSmall,
                                    &t.headlineMedium, &t.headlineLarge};
    constexpr int kStyles = static_cast<int>(std::size(styles));
    try {
        if (step <= 0) {
            registerPackagedFonts();
        } else if (step <= kStyles) {
            (void)QFontMetricsF(styles[step - 1]->font()).horizontalAdvance(QStringLiteral("Ag09") + sample);
        }
    } catch (...) {
        devWarn(QStringLiteral("Font warm-up failed"), QStringLiteral("Theme"));
        // Also ends the sequence, as a caller that loops while the result is true stops here.
        return false;
    }
    // With ten styles, step 9 returns true and step 10 false. A higher step measures nothing and
    // returns false too.
    return step < kStyles;
}

QCoro::Task<void> AppTheme::preloadFonts() {
    // Qt registers application fonts synchronously, so the 1 s bound of the
    // start-up holds by construction; failures only leave the fallback font.
    try {
        registerPackagedFonts();
        (void)lightTheme();
        (void)darkTheme();
        // Runs after registration so that the widget fonts can use the loaded family, and only
        // when AppStyle is the application's style.
        if (qApp && qobject_cast<AppStyle*>(QApplication::style())) {
            AppStyle::applyApplicationFonts();
        }
    } catch (...) {
        devWarn(QStringLiteral("Font preload failed"), QStringLiteral("Theme"));
    }
    co_return;
}

} // namespace velquin
