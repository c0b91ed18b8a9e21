#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPointF>
#include <QVector>

class QWidget;

namespace velquin {

// A linear gradient as the theme names it: evenly spaced colours between two
// alignments of the painted box (0..1 on both axes); clamped at its ends.
struct AppGradient {
    QVector<QColor> colors;
    QPointF begin; // fraction of the box
    QPointF end;

    // The gradient laid over a box of the given size.
    QLinearGradient toQGradient(const QRectF& box) const;
    bool operator==(const AppGradient& other) const = default;
};

struct AppShadow {
    QColor color;
    qreal blurRadius = 0;
    QPointF offset;
    qreal spread = 0;
    bool operator==(const AppShadow& other) const = default;
};

// The named colour roles; exactly two instances exist (light and dark), the
// in-between ones come from lerp while the theme animates.
struct AppColors {
    QColor background;
    QColor surface;
    QColor surfaceRaised;
    QColor surfaceSunken;
    QColor surfaceTinted;
    QColor border;
    QColor borderStrong;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textDisabled;
    QColor tint;
    QColor tintForeground;
    QColor tintSoft;
    QColor onTint;
    QColor success;
    QColor warning;
    QColor warningForeground;
    QColor warningSoft;
    QColor error;
    QColor successForeground;
    QColor errorForeground;
    QColor destructive;
    QColor affirmative;
    QColor onSolid;
    QColor accent;
    QColor onAccent;
    QColor hoverFill;
    QColor selectedFill;
    QColor shadow;
    QColor scrim;
    AppGradient backgroundGradient;
    AppGradient brandGradient;
    AppGradient tintGradient;
    AppGradient accentGradient;
    QColor brandCyan;
    QColor brandPink;
    QColor brandViolet;
    QVector<AppShadow> cardShadow;
    QVector<AppShadow> flatShadow;
    // Loading shapes where onAccent at the skeleton opacity would not stand
    // out from the theme's grounds (see skeletonColors).
    QColor skeleton;

    static const AppColors& light();
    static const AppColors& dark();

    // Between this and other at t: colours channel by channel; gradients and
    // the card shadow switch at t = 0.5; brand gradient and flat shadow fixed.
    AppColors lerp(const AppColors* other, double t) const;

    // The legible text colour for content drawn in or on an accent colour.
    QColor foregroundFor(const QColor& color) const;
    // The accent as text (a link, a text action) on the page, its surfaces
    // and the soft tint: tintForeground in the light roles, tint in the dark
    // ones. On the solid tint, text takes onTint instead.
    QColor accentText() const;

    // The roles of the theme nearest the widget (the program's current theme
    // under none); the dark roles when that theme carries none.
    static const AppColors& of(const QWidget* context);

    bool operator==(const AppColors& other) const = default;
};

// top drawn over an opaque under.
QColor compositeOver(const QColor& top, const QColor& under);
// The contrast ratio of two opaque colours after their relative luminance
// (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

enum class AppIconTone { blue, violet, green, amber, rose };

QColor appIconToneLight(AppIconTone tone);
QColor appIconToneDark(AppIconTone tone);
// The tone for the brightness of the theme nearest the widget.
QColor appIconToneOf(AppIconTone tone, const QWidget* context);

// #AARRGGBB as the roles table writes it.
inline QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

} // namespace velquin
