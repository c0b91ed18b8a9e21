/*
 * Fills the light and dark role tables, blends between them and picks readable colours out of
 * them. Each table is built on first use and handed out by reference, so its callers share one
 * instance. Widgets reach their roles through the nearest theme; while a theme animates, lerp
 * returns a separate set and leaves both tables untouched. The colour arithmetic works on single
 * colours and keeps no state.
 */
#include "core/theme/app_colors.h"

#include "core/theme/app_theme.h"

#include <cmath>

namespace velquin {

namespace {

// The points are fractions of the box, so x = 0.5 at both ends makes the colour vary with height
// alone. Two equal colours, as both tables pass for the page, paint a flat ground.
AppGradient vertical(quint32 top, quint32 bottom) {
    return {{argb(top), argb(bottom)}, QPointF(0.5, 0.0), QPointF(0.5, 1.0)};
}
AppGradient diagonal(QVector<QColor> colors) {
    return {std::move(colors), QPointF(0, 0), QPointF(1, 1)};
}
AppGradient horizontal(quint32 left, quint32 right) {
    return {{argb(left), argb(right)}, QPointF(0.0, 0.5), QPointF(1.0, 0.5)};
}
// Three colours give stops at 0, 0.5 and 1. Both tables and lerp take the gradient from here, so
// it stays the same through a theme change.
AppGradient brand() {
    return diagonal({argb(0xFF00D4FF), argb(0xFF8B5CF6), argb(0xFFE91E8C)});
}

AppShadow blackShadow(qreal opacity, qreal blur, qreal dy) {
    QColor c(0, 0, 0);
    c.setAlphaF(static_cast<float>(opacity));
    return {c, blur, QPointF(0, dy), 0};
}

// Each channel, alpha included, moves on its own and is not weighted by alpha. Halfway from
// 0x14000000 to 0x14FFFFFF is a mid grey still at alpha 0x14, so a border keeps its strength while
// its colour turns.
QColor mix(const QColor& a, const QColor& b, double t) {
    auto ch = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    QColor out;
    out.setRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
                ch(a.alphaF(), b.alphaF()));
    return out;
}

// Compares at 8 bits per channel. QColor's own == also compares the colour spec and 16-bit
// channels, so a colour computed from fractions could differ from the same colour written as
// #AARRGGBB.
bool sameArgb(const QColor& a, const QColor& b) {
    return a.rgba() == b.rgba();
}

} // namespace

// The alpha of under is not read and the result is opaque. Black at 0x14 (20/255, about 0.078)
// over white leaves 0.922 of each channel, which is 235.
QColor compositeOver(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

// The order of the arguments does not matter, as the lighter one is always divided by the darker.
// White on black gives (1 + 0.05) / (0 + 0.05) = 21, equal colours give 1. Alpha is ignored: put a
// translucent colour through compositeOver first, or the ratio describes a colour nobody sees.
double contrastRatio(const QColor& a, const QColor& b) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QLinearGradient AppGradient::toQGradient(const QRectF& box) const {
    QLinearGradient g(box.left() + begin.x() * box.width(), box.top() + begin.y() * box.height(),
                      box.left() + end.x() * box.width(), box.top() + end.y() * box.height());
    g.setSpread(QGradient::PadSpread);
    const int n = static_cast<int>(colors.size());
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last colour exactly at 1, and a single colour is set at 0 to
        // avoid dividing by zero. With no colours no stop is set, and Qt then falls back to its
        // default gradient.
        g.setColorAt(n == 1 ? 0.0 : static_cast<qreal>(i) / (n - 1), colors[i]);
    }
    return g;
}

// The values are matched to the members of AppColors by position alone. Neighbours mostly share
// the type QColor, so a swapped or misplaced line still compiles and silently recolours other
// roles: a new member needs its value at the same place here and in dark().
const AppColors& AppColors::light() {
    static const AppColors c{argb(0xFFF5F6F7),
                             argb(0xFFFFFFFF),
                             argb(0xFFFFFFFF),
                             argb(0xFFEBEDF0),
                             argb(0xFFE6EFF1),
                             argb(0x14000000),
                             argb(0x29000000),
                             argb(0xFF17191C),
                             argb(0xFF454A52),
                             argb(0xFF646B75),
                             argb(0xFF979CA4),
                             argb(0xFF087E98),
                             argb(0xFF0E7490),
                             argb(0x1F087E98),
                             argb(0xFFFFFFFF),
                             argb(0xFF059669),
                             argb(0xFFD97706),
                             argb(0xFFB45309),
                             argb(0x1AB45309),
                             argb(0xFFDC2626),
                             argb(0xFF047857),
                             argb(0xFFB91C1C),
                             argb(0xFFDC2626),
                             argb(0xFF047857),
                             argb(0xFFFFFFFF),
                             argb(0xFF087E98),
                             argb(0xFFFFFFFF),
                             argb(0x0A000000),
                             argb(0x14000000),
                             argb(0x12000000),
                             argb(0x66000000),
                             vertical(0xFFF5F6F7, 0xFFF5F6F7),
                             brand(),
                             diagonal({argb(0xFF087E98), argb(0xFF087E98)}),
                             horizontal(0xFF087E98, 0xFF06B6D4),
                             argb(0xFF00D4FF),
                             argb(0xFFE91E8C),
                             argb(0xFF8B5CF6),
                             {blackShadow(0.12, 20, 4)},
                             {},
                             argb(0x24000000)};
    return c;
}

// Many roles are translucent white instead of fixed greys, so they take on the surface beneath
// them. Code that needs the visible colour, such as a contrast check, has to composite them over
// their ground.
const AppColors& AppColors::dark() {
    static const AppColors c{argb(0xFF111315),
                             argb(0xFF1B1D20),
                             argb(0xFF26282C),
                             argb(0xFF0C0E10),
                             argb(0xFF17272B),
                             argb(0x14FFFFFF),
                             argb(0x29FFFFFF),
                             argb(0xFFFFFFFF),
                             argb(0xCCFFFFFF),
                             argb(0xA3FFFFFF),
                             argb(0x4DFFFFFF),
                             argb(0xFF00D4FF),
                             argb(0xFF6EE7FF),
                             argb(0x2900D4FF),
                             argb(0xFF111315),
                             argb(0xFF34D399),
                             argb(0xFFFBBF24),
                             argb(0xFFFCD34D),
                             argb(0x26FBBF24),
                             argb(0xFFF87171),
                             argb(0xFF6EE7B7),
                             argb(0xFFFCA5A5),
                             argb(0xFFDC2626),
                             argb(0xFF047857),
                             argb(0xFFFFFFFF),
                             argb(0xFF06B6D4),
                             argb(0xFFFFFFFF),
                             argb(0x14FFFFFF),
                             argb(0x14FFFFFF),
                             argb(0x4D000000),
                             argb(0xB3000000),
                             vertical(0xFF111315, 0xFF111315),
                             brand(),
                             diagonal({argb(0xFF00D4FF), argb(0xFF00D4FF)}),
                             horizontal(0xFF00D4FF, 0xFF6EE7FF),
                             argb(0xFF00D4FF),
                             argb(0xFFE91E8C),
                             argb(0xFF8B5CF6),
                             {blackShadow(0.18, 28, 6)},
                             {},
                             argb(0x2EFFFFFF)};
    return c;
}

// Returns a copy, so neither end of the blend changes. With no other table the result is this one,
// whatever t is.
AppColors AppColors::lerp(const AppColors* other, double t) const {
    if (!other) {
        return *this;
    }
    AppColors out = *this;
    // Lists the QColor members to blend. One that is missing here would keep this table's value
    // through the whole animation and jump only when the other table takes over, so a new colour
    // role must be added.
    QColor AppColors::*const roles[] = {
        &AppColors::background,      &AppColors::surface,       &AppColors::surfaceRaised,
        &AppColors::surfaceSunken,   &AppColors::surfaceTinted, &AppColors::border,
        &AppColors::borderStrong,    &AppColors::textPrimary,   &AppColors::textSecondary,
        &AppColors::textTertiary,    &AppColors::textDisabled,  &AppColors::tint,
        &AppColors::tintForeground,  &AppColors::tintSoft,      &AppColors::onTint,
        &AppColors::success,         &AppColors::warning,       &AppColors::warningForeground,
        &AppColors::warningSoft,     &AppColors::error,         &AppColors::successForeground,
        &AppColors::errorForeground, &AppColors::destructive,   &AppColors::affirmative,
        &AppColors::onSolid,         &AppColors::accent,        &AppColors::onAccent,
        &AppColors::hoverFill,       &AppColors::selectedFill,  &AppColors::shadow,
        &AppColors::scrim,           &AppColors::brandCyan,     &AppColors::brandPink,
        &AppColors::brandViolet,     &AppColors::skeleton};
    for (auto role : roles) {
        out.*role = mix(this->*role, other->*role, t);
    }
    // Gradients and the card shadow do not blend: they switch halfway (a NaN
    // fraction counts as past halfway).
    const bool takeOther = std::isnan(t) || t >= 0.5;
    // The test is >=, so t = 0.5 already takes the other side. The three gradients and the shadow
    // list come from one pick and therefore switch in the same frame.
    const AppColors& pick = takeOther ? *other : *this;
    out.backgroundGradient = pick.backgroundGradient;
    out.tintGradient = pick.tintGradient;
    out.accentGradient = pick.accentGradient;
    out.cardShadow = pick.cardShadow;
    out.brandGradient = brand();
    out.flatShadow = {};
    return out;
}

// Roles are recognised by value, not by name: in the light table 0xFF087E98 is both tint and
// accent, and either gives 0xFF0E7490. The first match wins where roles share a value. Alpha
// counts too, so tintSoft is no match for tint and comes back unchanged, like any colour outside
// these groups.
QColor AppColors::foregroundFor(const QColor& color) const {
    if (sameArgb(color, success) || sameArgb(color, successForeground)) {
        return successForeground;
    }
    if (sameArgb(color, warning) || sameArgb(color, warningForeground)) {
        return warningForeground;
    }
    if (sameArgb(color, error) || sameArgb(color, errorForeground)) {
        return errorForeground;
    }
    if (sameArgb(color, tint) || sameArgb(color, accent) || sameArgb(color, tintForeground)) {
        return tintForeground;
    }
    return color;
}

// Decides by the page colour, so it also works on a blended set that is neither table. The light
// page has a lightness of about 0.96 and the dark one about 0.07; blending from light to dark, the
// choice flips near t = 0.52.
QColor AppColors::accentText() const {
    return background.lightnessF() < 0.5 ? tint : tintForeground;
}

// The reference is to the theme's own roles, not to a copy. Painting code asks again on each paint
// instead of storing it, which is how it picks up a new theme.
const AppColors& AppColors::of(const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    if (theme && theme->colors) {
        return *theme->colors;
    }
    return dark();
}

QColor appIconToneLight(AppIconTone tone) {
    switch (tone) {
    case AppIconTone::blue:
        return argb(0xFF2764C5);
    case AppIconTone::violet:
        return argb(0xFF7350B8);
    case AppIconTone::green:
        return argb(0xFF227552);
    case AppIconTone::amber:
        return argb(0xFF976311);
    case AppIconTone::rose:
        return argb(0xFFAE4667);
    }
    // Reached only by a value outside the enum, which gets the blue tone. The switch has no
    // default, so a compiler can warn when a new tone is left out.
    return argb(0xFF2764C5);
}

QColor appIconToneDark(AppIconTone tone) {
    switch (tone) {
    case AppIconTone::blue:
        return argb(0xFF82B1FF);
    case AppIconTone::violet:
        return argb(0xFFC0A3F2);
    case AppIconTone::green:
        return argb(0xFF7ACBA4);
    case AppIconTone::amber:
        return argb(0xFFE4B763);
    case AppIconTone::rose:
        return argb(0xFFEA93AE);
    }
    return argb(0xFF82B1FF);
}

QColor appIconToneOf(AppIconTone tone, const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    // Having no theme counts as not dark and gives the light tone.
    const bool dark = theme && theme->brightness == Brightness::dark;
    return dark ? appIconToneDark(tone) : appIconToneLight(tone);
}

} // namespace velquin
