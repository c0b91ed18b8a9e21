#pragma once

// What a user reads, measured from pixels: the ink a widget paints against
// the ground it stands on, and the program's current look set for one test
// (the theme and language a widget under no scope takes).

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace velquin::testing {

struct PaintedInk {
    QColor ground; // the colour most of the area shows
    QColor ink;    // the pixel that stands out most from it
    double contrast = 1;
};

// The strongest ink in area of image against the area's ground.
inline PaintedInk paintedInk(const QImage& image, QRect area) {
    PaintedInk out;
    area = area.intersected(image.rect());
    if (area.isEmpty()) {
        return out;
    }
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    out.ground = QColor::fromRgb(ground);
    out.ink = out.ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrastRatio(QColor::fromRgb(it.key()), out.ground);
        if (c > out.contrast) {
            out.contrast = c;
            out.ink = QColor::fromRgb(it.key());
        }
    }
    return out;
}

// The widget's ink as it shows in its window (what lies behind a
// transparent widget counts as its ground).
inline PaintedInk paintedInk(QWidget* widget, QMargins inset = {}) {
    QApplication::processEvents();
    QWidget* window = widget->window();
    const QImage image = window->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const QRect box = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()) - inset;
    return paintedInk(image, QRect((box.topLeft() * dpr), box.size() * dpr));
}

// The program's theme and language for the life of the object: what a
// widget built before it is placed starts from. The previous ones come back
// at the end.
class ScopedProgramLook {
public:
    ScopedProgramLook(const AppThemeData& theme, const AppLocalizations& catalogue)
        : theme_(&AppTheme::current()), catalogue_(AppLocalizations::current()),
          palette_(QApplication::palette()), tipPalette_(QToolTip::palette()) {
        AppTheme::applyToApplication(theme);
        AppLocalizations::setCurrent(catalogue);
    }
    ~ScopedProgramLook() {
        AppTheme::applyToApplication(*theme_);
        AppLocalizations::setCurrent(catalogue_);
        QApplication::setPalette(palette_);
        QToolTip::setPalette(tipPalette_);
    }
    ScopedProgramLook(const ScopedProgramLook&) = delete;
    ScopedProgramLook& operator=(const ScopedProgramLook&) = delete;

private:
    const AppThemeData* theme_;
    AppLocalizations catalogue_;
    QPalette palette_, tipPalette_;
};

} // namespace velquin::testing
