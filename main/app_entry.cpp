#include "main/app_entry.h"

#include "core/apm/apm_service.h"
#include "core/apm/remote_log_service.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/config/env.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_auth.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/device_id_manager.h"
#include "core/services/phone_number_service.h"
#include "core/storage/secret_service_session.h"
#include "core/theme/app_theme.h"
#include "core/theme/platform_settings.h"
#include "core/utils/async_wait.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/scrolled_accessibility.h"
#include "features/auth/splash_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_assembly.h"
#include "main/app_root.h"
#include "main/app_tray.h"
#include "main/client_version_start.h"
#include "main/desktop_integration.h"
#include "main/desktop_integration_real.h"
#include "main/host_bridge.h"
#include "main/module_start.h"
#include "main/root_state.h"
#include "main/startup_milestones.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace velquin {

namespace {

// The container of the whole process: created once and never disposed.
ProviderContainer& processContainer() {
    static ProviderContainer* container = [] {
        auto* c = new ProviderContainer;
        setAppContainer(c);
        return c;
    }();
    return *container;
}

// What lives for the process once start-up made it.
struct ModuleState {
    const VelquinHostServices* host = nullptr;
    QPointer<QWidget> shell;
    // What the shell shows until the root joins it.
    QPointer<QWidget> launchView;
    QPointer<AppTray> tray;
    QPointer<RootState> root;
    QStringList arguments;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

QWidget* hostWindow() {
    const VelquinHostServices* host = moduleState().host;
    return host && host->window ? host->window(host->context) : nullptr;
}

void hideWindow() {
    if (QWidget* w = hostWindow()) {
        w->hide();
    }
}

int onWindowEvent(void*, QWidget*, QEvent* event) {
    return handleWindowEvent(event,
                             [] {
                                 if (RootState* root = moduleState().root) {
                                     root->onWindowClose();
                                 } else {
                                     hideWindow();
                                 }
                             })
               ? 1
               : 0;
}

// Finishes the completion secure storage waits on (owned by moduleContext).
void onHostKeychainSession(void* moduleContext) {
    std::unique_ptr<std::shared_ptr<Completion>> opened(
        static_cast<std::shared_ptr<Completion>*>(moduleContext));
    (*opened)->finish();
}

void onLink(void*, const char* link) {
    if (RootState* root = moduleState().root) {
        root->handleAppLink(QString::fromUtf8(link ? link : ""));
    }
}

// Reads the application's lifecycle and the system's locale changes for the root.
class PlatformEvents : public QObject {
public:
    explicit PlatformEvents(RootState* root) : QObject(root), root_(root) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { root_->onApplicationState(state); });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::LocaleChange) {
            root_->onSystemLocales({QLocale::system()});
        }
        return false;
    }

private:
    RootState* root_;
};

// Test hooks: with VELQUIN_TRACE_ROUTES or VELQUIN_QUIT_AT_ROUTE set, every
// location is written to the error output; with the latter the program ends
// once a location starts with it.
void watchRoutesForTests(AppRouter& router) {
    const QString target = qEnvironmentVariable("VELQUIN_QUIT_AT_ROUTE");
    if (target.isEmpty() && !qEnvironmentVariableIsSet("VELQUIN_TRACE_ROUTES")) {
        return;
    }
    auto report = [target](const QString& location) {
        std::fprintf(stderr, "Velquin route: %s\n", qPrintable(location));
        std::fflush(stderr);
        if (!target.isEmpty() && location.startsWith(target)) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
    };
    QObject::connect(&router, &AppRouter::locationChanged, qApp, report);
}

QCoro::Task<void> registerLinkScheme() {
    co_await desktopIntegration().registerLinkScheme();
}

QCoro::Task<void> initializeUpdater() {
    co_await desktopIntegration().initializeUpdater();
}

QCoro::Task<std::optional<QString>> storedAccessToken() {
    std::shared_ptr<AuthTokens> tokens = processContainer().read(authTokensProvider);
    co_return co_await tokens->getAccessToken();
}

QCoro::Task<std::optional<QString>> storedUserId() {
    std::shared_ptr<AuthTokens> tokens = processContainer().read(authTokensProvider);
    co_return co_await tokens->getUserId();
}

QCoro::Task<bool> refreshForRemoteLog() {
    std::shared_ptr<AuthService> auth = processContainer().read(authServiceProvider);
    const auto session = co_await auth->refreshSession();
    co_return session.has_value();
}

QCoro::Task<void> unauthorizedForRemoteLog() {
    std::shared_ptr<AuthService> auth = processContainer().read(authServiceProvider);
    co_await auth->handleUnauthorized();
}

void buildRoot() {
    ModuleState& m = moduleState();
    ProviderContainer& container = processContainer();
    AppRouter& router = AppRouter::instance();
    installAppScreens(container, router);
    RootHooks window;
    window.showWindow = [] {
        if (QWidget* w = hostWindow()) {
            w->showNormal();
        }
    };
    window.focusWindow = [] {
        if (QWidget* w = hostWindow()) {
            w->raise();
            w->activateWindow();
        }
    };
    window.hideWindow = &hideWindow;
    window.endProgram = [] {
        const VelquinHostServices* host = moduleState().host;
        if (host && host->setWindowEventHook) {
            host->setWindowEventHook(host->context, nullptr, nullptr);
        }
        QCoreApplication::quit();
    };
    window.canShowDialog = [] { return moduleState().shell && moduleState().shell->isVisible(); };
    auto* root = new RootState(container, router, realRootHooks(container, window), m.tray, m.shell);
    m.root = root;
    new PlatformEvents(root);
    watchRoutesForTests(router);
    AppRoot* view = assembleAppWindow(container, router, root, m.shell);
    if (m.shell) {
        delete m.launchView;
        m.shell->layout()->addWidget(view);
    }
    const VelquinHostServices* host = m.host;
    if (host && host->setLinkHandler) {
        host->setLinkHandler(host->context, &onLink, nullptr);
    }
    // The link this start carries goes where a later start's link would.
    if (const QString link = startLinkOf(m.arguments); !link.isEmpty()) {
        root->handleAppLink(link);
    }
}

// Once the splash is on screen the start waits on the keychain; the font
// engines that the first screen with text needs are made meanwhile.
class WarmFontsAfterFirstFrame : public QObject {
public:
    WarmFontsAfterFirstFrame(QWidget* view, QString sample)
        : QObject(view), view_(view), sample_(std::move(sample)) {
        qApp->installEventFilter(this);
    }
    ~WarmFontsAfterFirstFrame() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        if (event->type() == QEvent::Paint && widget && widget->isVisible() &&
            widget->window()->isVisible() && (widget == view_ || view_->isAncestorOf(widget))) {
            qApp->removeEventFilter(this);
            warmStep(0);
        }
        return false;
    }

private:
    // One step a turn of the event loop, so that what the start waits for
    // is taken up as soon as it arrives. The steps end with the launch view:
    // once the root has taken its place, its screens make what they show.
    void warmStep(int step) {
        QTimer::singleShot(0, this, [this, step] {
            if (AppTheme::warmFonts(step, sample_)) {
                warmStep(step + 1);
            }
        });
    }

    QWidget* view_;
    QString sample_;
};

// The first frame shows the splash: its view stands in the shell, in the
// theme and language the root will start in, until the root (which opens on
// the splash screen) takes its place.
QWidget* makeLaunchView(ProviderContainer& container) {
    themeModeProvider.notifier(container)->loadStored();
    const Brightness brightness = AppRoot::brightnessFor(container.read(themeModeProvider),
                                                         PlatformSettings::instance().appearance().dark);
    auto* view = new SplashView;
    view->setObjectName(QStringLiteral("splash"));
    AppTheme::apply(view, AppTheme::forBrightness(brightness));
    const QString label = container.read(appLocalizationsProvider)->splashLoadingLabel();
    view->progress()->setAccessibleName(label);
    new WarmFontsAfterFirstFrame(view, label);
    return view;
}

ModuleStartSteps realSteps() {
    ModuleStartSteps s;
    s.prepareWindow = [] {
        if (QWidget* w = hostWindow()) {
            w->setMinimumSize(1024, 768);
            // The caption is the title bar's own; the edges still resize.
            w->setWindowFlag(Qt::FramelessWindowHint, true);
            new WindowEdgeResizer(w);
        }
        const VelquinHostServices* host = moduleState().host;
        if (host && host->setWindowEventHook) {
            host->setWindowEventHook(host->context, &onWindowEvent, nullptr);
        }
    };
    s.launchAtLogin = [] {
        return firstRunLaunchAtLogin(processContainer().read(preferencesProvider),
                                     desktopIntegration().enableLaunchAtLogin);
    };
    s.registerLinkScheme = [] { registerLinkScheme(); };
    s.setUpTray = [] {
        // No language is chosen yet: the menu starts in English.
        auto* tray = new AppTray(qApp);
        moduleState().tray = tray;
        const AppLocalizations english = lookupAppLocalizations(AppLocale{});
        tray->setUp(QStringLiteral("Velquin"),
                    trayMenuItems(english, desktopIntegration().offersUpdateCheck()));
    };
    s.initializeUpdater = [] { initializeUpdater(); };
    s.deviceId = [] { return processContainer().read(deviceIdManagerProvider)->getOrCreateDeviceId(); };
    s.packageVersion = [] { return Env::appVersion(); };
    s.clientVersion = [](const QString&) { computeClientVersionAtStart(); };
    s.runWithCrashReporting = [](ModuleStartSteps::Async runner, QString version, QString deviceId) {
        return APMService::instance().initializeAndRun(std::move(runner), std::move(version),
                                                       std::move(deviceId));
    };
    s.telemetryCredentials = [] { setTelemetryAuthSources({&storedAccessToken, &storedUserId}); };
    s.connectRemoteLog = [] {
        (void)processContainer();
        RemoteLogService::instance().setSessionHooks({&refreshForRemoteLog, &unauthorizedForRemoteLog});
    };
    s.initializeRemoteLog = [](QString version, QString deviceId) {
        return RemoteLogService::instance().initialize(std::move(version), std::move(deviceId));
    };
    s.startPhoneNumbers = [] { return PhoneNumberService::init(); };
    s.loadAiNumbersCache = [] { return processContainer().read(aiNumbersCacheProvider)->loadFromPrefs(); };
    s.buildRoot = &buildRoot;
    s.preloadFonts = [] { return AppTheme::preloadFonts(); };
    s.run = [] {
        PlatformSettings::instance().startWatchingDesktop();
        // After the first frame of the root.
        QTimer::singleShot(0, qApp, [] {
            if (RootState* root = moduleState().root) {
                root->afterFirstFrame();
            }
        });
    };
    return s;
}

} // namespace

} // namespace velquin

extern "C" QWidget* velquinAppEntry(int argc, const char* const* argv, const VelquinHostServices* host) {
    using namespace velquin;
    ModuleState& m = moduleState();
    installKitAccessibility();
    for (int i = 0; i < argc && argv; ++i) {
        m.arguments.append(QString::fromUtf8(argv[i] ? argv[i] : ""));
    }
    m.host = host;
    watchStartupMilestonesFromEnvironment();
    HostBridge::instance().attach(host);
    // The keychain's session: the host opens it from its first line, or it
    // opens here while the first frame is made.
    if (host && host->version >= 3 && host->whenKeychainSessionSettled) {
        host->whenKeychainSessionSettled(
            host->context, &onHostKeychainSession,
            new std::shared_ptr<Completion>(secretServiceSessionOpenedElsewhere()));
    } else {
        openSecretServiceSessionEarly();
    }
    // Parsed while the stored session and the telemetry start.
    PhoneNumberService::preload();
    // The keys every start reads, one after another, while it decides where
    // to go: read together now, as the first frame is made.
    processContainer()
        .read(secureStorageProvider)
        ->readAhead({DeviceIdManager::storageKey, auth_keys::token, auth_keys::userId});
    RemoteLogService::instance().prepareStore();
    // The view the host shows at once; the root joins it when start-up built it.
    auto* shell = new QWidget;
    shell->setObjectName(QStringLiteral("app.shell"));
    auto* layout = new QVBoxLayout(shell);
    layout->setContentsMargins(0, 0, 0, 0);
    m.shell = shell;
    m.launchView = makeLaunchView(processContainer());
    layout->addWidget(m.launchView);
    desktopIntegration() = realDesktopIntegration(&hostWindow, [] { return moduleState().shell.data(); });
    runModuleStart(realSteps());
    return shell;
}
