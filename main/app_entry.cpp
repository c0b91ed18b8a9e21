#include "main/app_entry.h"

#include "core/i18n/legal_link_launcher.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/services/contact_info.h"
#include "core/theme/app_theme.h"
#include "core/theme/platform_settings.h"
#include "main/app_root.h"
#include "main/client_version_start.h"
#include "main/host_bridge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace velquin {

namespace {

int onWindowEvent(void*, QWidget*, QEvent* event) {
    return handleWindowEvent(event, [] { QCoreApplication::quit(); }) ? 1 : 0;
}

void onLink(void*, const char* link) {
    routeExternalLink(AppRouter::instance(), QString::fromUtf8(link ? link : ""));
}

// The container of the whole process: created once and never disposed.
ProviderContainer& processContainer() {
    static ProviderContainer* container = [] {
        auto* c = new ProviderContainer;
        setAppContainer(c);
        return c;
    }();
    return *container;
}

} // namespace

} // namespace velquin

extern "C" QWidget* velquinAppEntry(int argc, const char* const* argv, const VelquinHostServices* host) {
    using namespace velquin;
    QStringList arguments;
    for (int i = 0; i < argc && argv; ++i) {
        arguments.append(QString::fromUtf8(argv[i] ? argv[i] : ""));
    }
    HostBridge::instance().attach(host);
    computeClientVersionAtStart();
    devLog(QStringLiteral("App starting"), QStringLiteral("Main"));
    ProviderContainer& container = processContainer();
    installIdentityHooks(container);
    installLegalLinkHandler(container);
    // Registers the packaged fonts synchronously; the task has completed when it returns.
    { auto fonts = AppTheme::preloadFonts(); }
    PlatformSettings::instance().startWatchingDesktop();
    devLog(QStringLiteral("Running app"), QStringLiteral("Main"));
    auto* root = new AppRoot(container, AppRouter::instance());
    if (host) {
        if (host->setWindowEventHook) {
            host->setWindowEventHook(host->context, &onWindowEvent, nullptr);
        }
        if (host->setLinkHandler) {
            host->setLinkHandler(host->context, &onLink, nullptr);
        }
    }
    // The link this start carries goes where a later start's link would.
    if (const QString link = startLinkOf(arguments); !link.isEmpty()) {
        routeExternalLink(AppRouter::instance(), link);
    }
    return root;
}
