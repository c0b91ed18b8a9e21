/*
 * Connects the footer's legal links to the desktop's URL opener. Installing the handler stores two
 * callbacks in LegalLinksFooter. The opening one turns the link and the widget's catalogue locale
 * into an address, checks it, and hands it to the launcher read from the container. That read
 * happens per opening, so the container given at installation must still exist whenever a link is
 * used.
 */
#include "core/i18n/legal_link_launcher.h"

#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/widgets/legal_links_footer.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace velquin {

namespace {

LegalDocument documentOf(LegalLink link) {
    switch (link) {
    case LegalLink::privacy:
        return LegalDocument::privacy;
    case LegalLink::terms:
        return LegalDocument::terms;
    case LegalLink::eula:
        return LegalDocument::eula;
    }
    return LegalDocument::privacy;
}

// A widget whose localisation lookup throws std::logic_error gets the default AppLocale, which is
// English, so a link can still be resolved.
AppLocale localeOf(const QWidget* context) {
    QString name;
    try {
        name = AppLocalizations::of(context).localeName();
    } catch (const std::logic_error&) {
        return AppLocale{};
    }
    // "pt_BR" / "zh_Hans": language, then a script or a region.
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[_-]")));
    AppLocale locale;
    locale.language = parts.value(0, QStringLiteral("en"));
    // Four characters mean a script, so "zh_Hans" fills script, while "pt_BR" fills region. A
    // third part would be ignored.
    if (parts.size() > 1) {
        (parts[1].size() == 4 ? locale.script : locale.region) = parts[1];
    }
    return locale;
}

} // namespace

const Provider<LegalLinkLauncher> legalLinkLauncherProvider(QStringLiteral("legalLinkLauncher"), [](Ref&) {
    return LegalLinkLauncher([](QString address) -> QCoro::Task<bool> {
        co_return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
    });
});

void installLegalLinkHandler(ProviderContainer& container) {
    ProviderContainer* c = &container; // the process container lives for the process
    LegalLinkHandler handler;
    handler.open = [c](LegalLink link, QWidget* context) -> QCoro::Task<bool> {
        const QString address = LegalUrls::document(documentOf(link), localeOf(context));
        const QUrl url(address, QUrl::StrictMode);
        // Strict parsing makes a malformed address invalid. Such an address, or one with a scheme
        // other than http or https, answers false and never reaches the launcher.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
            co_return false;
        }
        const LegalLinkLauncher launch = c->read(legalLinkLauncherProvider);
        // An empty std::function would throw when called, so it is answered as a failed opening.
        if (!launch) {
            co_return false;
        }
        co_return co_await launch(url.toString());
    };
    handler.reportFailure = [](QWidget* context) { showLinkFailureNotification(context); };
    LegalLinksFooter::setHandler(std::move(handler));
}

} // namespace velquin
