#include "main/app_root.h"

#include "core/adaptive/media_data.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/theme/platform_settings.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Widgets that translate themselves listen for the language change event.
void announceLanguageChange(QWidget* root) {
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(root, &change);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QEvent e(QEvent::LanguageChange);
        QCoreApplication::sendEvent(w, &e);
    }
}

} // namespace

Brightness AppRoot::brightnessFor(ThemeMode mode, bool desktopPrefersDark) {
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return desktopPrefersDark ? Brightness::dark : Brightness::light;
}

AppRoot::AppRoot(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("app.root"));
    installWindowMetrics(this);

    // The frame wrappers, outermost first, around the router view.
    routerView_ = new RouterView(router);
    auto* canvas = new AppRouteCanvas(routerView_);
    auto* margin = new DuoTopMargin(canvas);
    auto* lock = new PhoneOrientationLock(margin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lock);

    // The locale state is loaded once; the catalogue follows every change.
    (void)container_.read(localeNotifierProvider);
    container_.watch(appLocalizationsProvider, this,
                     [this](const std::shared_ptr<const AppLocalizations>& catalogue) {
                         if (catalogue) {
                             applyCatalogue(*catalogue);
                         }
                     });

    container_.watch(themeModeProvider, this, [this](ThemeMode mode) {
        mode_ = mode;
        applyTheme();
    });
    connect(&PlatformSettings::instance(), &PlatformSettings::changed, this, [this] { applyTheme(); });

    // The router starts from the platform's default route "/", which is "/splash".
    if (router.stack().empty()) {
        router.go(QStringLiteral("/"));
    }
}

void AppRoot::applyTheme() {
    const Brightness next = brightnessFor(mode_, PlatformSettings::instance().appearance().dark);
    if (themed_ && next == brightness_) {
        return;
    }
    themed_ = true;
    brightness_ = next;
    const AppThemeData& theme = AppTheme::forBrightness(next);
    AppTheme::applyToApplication(theme);
    AppTheme::apply(this, theme);
}

void AppRoot::applyCatalogue(const AppLocalizations& catalogue) {
    installLocalizationScope(this, catalogue);
    const Qt::LayoutDirection direction =
        catalogue.localeName().startsWith(QLatin1String("ar")) ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    QGuiApplication::setLayoutDirection(direction);
    announceLanguageChange(this);
}

bool handleWindowEvent(QEvent* event, const std::function<void()>& endProgram) {
    if (!event || event->type() != QEvent::Close) {
        return false;
    }
    devLog(QStringLiteral("Window closed: quitting"), QStringLiteral("Main"));
    if (endProgram) {
        endProgram();
    }
    return true;
}

QString startLinkOf(const QStringList& arguments) {
    static const QRegularExpression link(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    for (const QString& argument : arguments) {
        if (link.match(argument).hasMatch()) {
            return argument;
        }
    }
    return QString();
}

void routeExternalLink(AppRouter& router, const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    if (const auto location = externalLinkRoute(url, SessionPresence::instance().present())) {
        router.go(*location);
    }
}

} // namespace velquin
