#pragma once

// Shared pieces of the kit's widget tests: a themed, localised window and
// pixel helpers that compare drawn colours with the roles.

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/theme/platform_settings.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QListView>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velquin::lists_testing {

// The rows a list view shows, top to bottom, each checked to be laid out at
// the height its delegate gives: the next row begins where it ends.
inline std::vector<QModelIndex> shownRowsEndToEnd(const QListView* view, const char* where) {
    std::vector<QModelIndex> shown;
    const int rows = view->model() ? view->model()->rowCount() : 0;
    for (int y = 0; y < view->viewport()->height();) {
        const QModelIndex at = view->indexAt(QPoint(1, y));
        if (!at.isValid())
            break;
        const QRect r = view->visualRect(at);
        if (at.row() + 1 < rows) {
            EXPECT_EQ(view->visualRect(view->model()->index(at.row() + 1, 0)).top(), r.bottom() + 1)
                << where << ": row " << at.row() << " laid out at its height";
        }
        shown.push_back(at);
        y = r.bottom() + 1;
    }
    return shown;
}

inline int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

inline QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
                            top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

inline QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// The smallest distance of any pixel in the area to the colour.
inline int inkNear(const QImage& image, QRect area, const QColor& ink) {
    area = area.intersected(image.rect());
    int best = 1000;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::min(best, distance(image.pixelColor(x, y), ink));
    return best;
}

// Runs posted work, timers due now and deferred deletions.
inline void settle(int turns = 4) {
    for (int i = 0; i < turns; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A top-level window as a screen sees it: theme, metrics, catalogue.
struct ThemedWindow {
    QWidget window;
    explicit ThemedWindow(Brightness brightness = Brightness::light, QSize size = QSize(390, 700),
                          AppLocale locale = AppLocale{}) {
        window.resize(size);
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(locale));
    }
    const AppColors& colors() const { return AppColors::of(&window); }
    QImage shot(QWidget* w = nullptr) {
        settle();
        return (w ? w : &window)->grab().toImage();
    }
};

// Sets the platform's reduced-motion (and 24-hour) flags for one test.
class ScopedAppearance {
public:
    explicit ScopedAppearance(PlatformAppearance next) : before_(PlatformSettings::instance().appearance()) {
        PlatformSettings::instance().setAppearance(next);
    }
    ~ScopedAppearance() { PlatformSettings::instance().setAppearance(before_); }

private:
    PlatformAppearance before_;
};

inline PlatformAppearance reducedMotion() {
    PlatformAppearance a = PlatformSettings::instance().appearance();
    a.disableAnimations = true;
    return a;
}

} // namespace velquin::lists_testing
