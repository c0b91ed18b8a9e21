#pragma once

// For the tool-server page tests. One form of a page for the look tests:
// theme, width and catalogue on the test window; the grabbed image goes to
// VELQUIN_SCREENSHOT_DIR when set.

#include "core/adaptive/media_data.h"
#include "core/router/router_view.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QDir>
#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

namespace velquin::testing {

struct LookShot {
    const char* name;
    bool dark;
    int width;
    const char* locale;
    bool rtl() const { return QLatin1String(locale) == QLatin1String("ar"); }
};

inline AppLocalizations applyLook(QWidget& window, RouterView* view, const LookShot& shot, int height) {
    AppTheme::apply(&window, shot.dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    const AppLocalizations t = lookupAppLocalizations(AppLocale{QString::fromLatin1(shot.locale)});
    installLocalizationScope(&window, t);
    window.setLayoutDirection(shot.rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    window.resize(shot.width, height);
    view->setGeometry(0, 0, shot.width, height);
    QCoreApplication::processEvents();
    // A resize publishes the window's metrics again; pages still arrive without motion.
    MediaData m = MediaData::of(&window);
    m.disableAnimations = true;
    MediaScope::publish(&window, m);
    return t;
}

inline QImage grabLook(QWidget& window, const LookShot& shot) {
    const QImage image = window.grab().toImage();
    if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
    }
    return image;
}

// The browser opener of the sign-in flows: it takes every address and keeps it.
inline ProviderOverride recordingBrowserOpener(QList<QUrl>& opened) {
    return kitBrowserOpenerProvider.overrideWithValue(BrowserOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    }));
}

} // namespace velquin::testing
