#pragma once

// A themed window for the kit's widget tests: theme, window metrics (whose
// accessibility settings a test can change) and a catalogue.

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/shaped_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace velquin::kit_testing {

struct KitWindow {
    explicit KitWindow(Brightness brightness = Brightness::light,
                       Qt::LayoutDirection direction = Qt::LeftToRight, int width = 390,
                       l10n::CatalogueLocale locale = l10n::CatalogueLocale::En)
        : catalogue(locale) {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(width, 600);
        window.setLayoutDirection(direction);
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        installLocalizationScope(&window, catalogue);
        // Fixed metrics: only the test changes them (the platform's watcher
        // would take its own settings again on every resize).
        MediaData metrics = MediaData::of(&window);
        metrics.size = QSizeF(window.size());
        media = MediaScope::publish(&window, metrics);
        window.setAutoFillBackground(true);
    }

    const AppColors& colors() const { return AppColors::of(&window); }

    // Changes the window's metrics as the platform would.
    template <typename F> void changeMedia(F edit) {
        MediaData next = media->value();
        edit(next);
        media->set(next);
        QApplication::processEvents();
    }

    void show() {
        window.show();
        QApplication::processEvents();
    }

    // The widget as drawn over the window's background.
    QImage shot(QWidget* w) {
        QApplication::processEvents();
        return window.grab(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())).toImage();
    }

    AppLocalizations catalogue;
    QWidget window;
    MediaScope* media = nullptr;
};

inline int colorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// top composited over an opaque under.
inline QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

// How wide the ink of a control's label is: the columns of its middle band
// that hold a pixel far from the fill beside the label (the button's face,
// or the page behind a text button). The outer 8 pixels, where a focus
// ring or a border is drawn, do not count. 0 when nothing is painted there.
inline int labelInkSpan(const QImage& shot) {
    constexpr int edge = 8;
    const int y0 = shot.height() / 3;
    const int y1 = shot.height() * 2 / 3;
    const QColor fill = shot.pixelColor(edge, shot.height() / 2);
    int first = -1;
    int last = -1;
    for (int x = edge; x < shot.width() - edge; ++x) {
        for (int y = y0; y < y1; ++y) {
            if (colorDistance(shot.pixelColor(x, y), fill) > 120) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// A page as screens build one: a field, then the control (built parentless
// and placed here), shown in the active window, the keyboard brought to the
// control by Tab from the field. Returns the field.
inline QLineEdit* tabToControlOnPage(KitWindow& kit, QWidget* control) {
    auto* column = new QVBoxLayout(&kit.window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    column->addWidget(control);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    return field;
}

// Where a switch's thumb is painted: true when it stands at the track's
// visual right end. Reads the two end spots of the track in a shot of the
// switch against the track's own fill (above the middle, where no thumb
// reaches) and takes the one that stands out from it, whatever the thumb's
// colour.
inline bool switchKnobPaintedRight(const QImage& shot) {
    const int trackLeft = (shot.width() - DesignTokens::kSwitchTrackWidth) / 2;
    const int trackTop = (shot.height() - DesignTokens::kSwitchTrackHeight) / 2;
    const int radius = DesignTokens::kSwitchTrackHeight / 2;
    const int y = trackTop + radius;
    const QColor fill = shot.pixelColor(trackLeft + DesignTokens::kSwitchTrackWidth / 2, trackTop + 5);
    const QColor left = shot.pixelColor(trackLeft + radius, y);
    const QColor right = shot.pixelColor(trackLeft + DesignTokens::kSwitchTrackWidth - radius, y);
    return colorDistance(right, fill) > colorDistance(left, fill);
}

// Where a text drawn alone appears in a shot: the text is shaped by
// itself (font, direction, colour) and its ink looked for, pixel for pixel
// within a small tolerance, among the shot's ink; the left edge of its ink
// in the shot, or -1 when it is not painted there as it reads alone.
inline int findPaintedText(const QImage& shot, const QString& text, const QFont& font,
                           Qt::LayoutDirection direction, const QColor& ground, const QColor& pen) {
    const ShapedLine line(text, font, direction);
    const int w = static_cast<int>(std::ceil(line.advance())) + 2;
    const int h = shot.height();
    QImage alone(w, h, QImage::Format_ARGB32_Premultiplied);
    alone.fill(ground);
    {
        QPainter p(&alone);
        p.setPen(pen);
        line.draw(&p, QRectF(0, 0, line.advance(), h), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    const auto ink = [&ground](const QImage& img, int x, int y) {
        return colorDistance(img.pixelColor(x, y), ground) > 200;
    };
    int left = w;
    int right = -1;
    int top = h;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (ink(alone, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return -1;
    }
    const int rw = right - left + 1;
    const int rh = bottom - top + 1;
    int inkCount = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            inkCount += ink(alone, x, y) ? 1 : 0;
        }
    }
    const int tolerance = std::max(2, inkCount / 25);
    for (int oy = 0; oy + rh <= shot.height(); ++oy) {
        for (int ox = 0; ox + rw <= shot.width(); ++ox) {
            int wrong = 0;
            for (int y = 0; y < rh && wrong <= tolerance; ++y) {
                for (int x = 0; x < rw && wrong <= tolerance; ++x) {
                    wrong += ink(alone, left + x, top + y) != ink(shot, ox + x, oy + y) ? 1 : 0;
                }
            }
            if (wrong <= tolerance) {
                return ox;
            }
        }
    }
    return -1;
}

// The columns of a shot that hold ink (far from the ground): first and last,
// or -1, -1.
inline std::pair<int, int> inkColumns(const QImage& shot, const QColor& ground) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (colorDistance(shot.pixelColor(x, y), ground) > 200) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The control that has the keyboard, for a failure's message: its class and
// names, or "nothing".
inline std::string focusedControlName() {
    const QWidget* f = QApplication::focusWidget();
    return f ? (QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName() +
                QLatin1Char(' ') + f->accessibleName())
                   .toStdString()
             : std::string("nothing");
}

inline QAccessibleInterface* accessibleOf(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

} // namespace velquin::kit_testing
