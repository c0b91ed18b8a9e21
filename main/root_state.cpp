/*
 * Drives the application from its first frame to its exit: start-up session check, route changes,
 * app resume, links, language changes, tray and window close. The first-frame step looks for a
 * stored token, starts the signed-in services if there is one, then begins listening to routes; a
 * later move from a signed-out to a signed-in page resets per-user state and starts or reconnects
 * the event stream. Window, stream and exit actions go through hooks that may be left empty. Work
 * that outlives a call holds the shared mounted flag, strongly or weakly, and tests it before
 * using the container again, since unmounting clears that flag.
 */
#include "main/root_state.h"

#include <QWidget>

#include "core/api/api_client.h"
#include "core/apm/apm_service.h"
#include "core/apm/route_trace_observer.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/device_id_manager.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"
#include "core/utils/clock.h"
#include "core/utils/memory_release.h"
#include "features/conversations/first_use_checks.h"
#include "l10n/app_localizations.h"
#include "main/app_tray.h"
#include "main/contacts_server_sync.h"
#include "main/desktop_integration.h"
#include "main/root_event_callbacks.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Main");

// Hooks are optional, and invoking an empty std::function would throw, so an unset one is skipped
// here.
void call(const std::function<void()>& fn) {
    if (fn) {
        fn();
    }
}

// The pointer is taken by value so that the coroutine frame keeps the service alive until the
// connection attempt ends, even if the provider drops it meanwhile. Callers discard the task,
// which runs on by itself.
QCoro::Task<void> connectDetached(std::shared_ptr<SSEService> stream) {
    co_await stream->connect();
}

// The interactive check tells the user what it found.
QCoro::Task<void> checkForUpdates(ProviderContainer* container, std::shared_ptr<bool> mounted) {
    const std::optional<UpdateCheckResult> result = co_await desktopIntegration().checkForUpdates();
    // The root may be unmounted while the check is awaited, so the flag is tested before the
    // container is read. An empty result ends silently, without a dialog.
    if (!result || !*mounted) {
        co_return;
    }
    const AppLocalizations catalogue = *container->read(appLocalizationsProvider);
    QString title;
    QString body;
    switch (result->kind) {
    case UpdateCheckResult::Kind::available:
        title = catalogue.updateCheckAvailableTitle();
        body = catalogue.updateCheckAvailableBody(result->version);
        break;
    case UpdateCheckResult::Kind::upToDate:
        title = catalogue.updateCheckUpToDateTitle();
        body = catalogue.updateCheckUpToDateBody(result->version);
        break;
    case UpdateCheckResult::Kind::failed:
        title = catalogue.updateCheckFailedTitle();
        body = catalogue.commonConnectionErrorRetry();
        break;
    }
    co_await desktopIntegration().showMessageDialog(title, body, catalogue.dialogActionGotIt());
}

QCoro::Task<void> prefetchAiNumbersIfFullScope(ProviderContainer* container) {
    // A missing scope counts as full, so the prefetch is skipped for the restricted device
    // management scope and runs for everything else.
    const QString scope = container->read(authTokensProvider)->getScope().value_or(QStringLiteral("full"));
    if (scope == QLatin1String("device_mgmt_only")) {
        devLog(QStringLiteral("Skipping AI numbers prefetch (scope: ") + scope + QStringLiteral(")"), kTag);
        co_return;
    }
    (void)container->read(aiNumbersProvider);
}

// Nobody awaits this task, so a failure has to be caught and logged here; the other signed-in
// services start regardless of it.
QCoro::Task<void> startNotifications(ProviderContainer* container) {
    try {
        co_await desktopIntegration().initializeNotifications(container);
        devLog(QStringLiteral("FCM notification handler initialized"), kTag);
    } catch (...) {
        devError(QStringLiteral("FCM notification handler initialization failed"), kTag,
                 LogError::of(std::current_exception()));
    }
}

// Keeps the notification permission's answer fresh for the first-use guide.
QCoro::Task<void> refreshNotificationStatus() {
    try {
        co_await FirstResultNotificationStatus::refresh();
    } catch (...) {
        devWarn(QStringLiteral("Notification permission refresh failed"), kTag);
    }
}

QCoro::Task<void> markContactsLoaded(std::shared_ptr<ContactsCacheService> cache) {
    co_await cache->syncContacts();
}

// Gives the tag of the locale in effect, the value that is compared to detect a language change.
QString effectiveLocaleTag(ProviderContainer& container) {
    return container.read(localeProvider).effective().languageTag();
}

} // namespace

// Completes the window hooks passed in with the two stream hooks. The service is looked up at each
// call rather than captured, so a hook works on whatever the provider holds at that moment. The
// container is kept by address and must outlive the returned hooks.
RootHooks realRootHooks(ProviderContainer& container, RootHooks window) {
    ProviderContainer* c = &container;
    window.resetStreamSession = [c] { c->read(sseServiceProvider)->resetSession(); };
    window.connectStream = [c] { connectDetached(c->read(sseServiceProvider)); };
    return window;
}

// The clock starts at construction, so a resume shortly after launch does not count as due.
ResumeRefresh::ResumeRefresh(qint64 intervalMs)
    : intervalMs_(intervalMs), lastMs_(Clock::instance().elapsedMs()) {}

// Returns true at most once per interval. With an interval of 1000 and a start at 5000, a resume
// at 5400 gives false and leaves the mark alone; one at 6000 gives true and moves the mark to
// 6000. Refused resumes do not push the next refresh back.
bool ResumeRefresh::onResumed() {
    const qint64 now = Clock::instance().elapsedMs();
    if (now - lastMs_ < intervalMs_) {
        return false;
    }
    lastMs_ = now;
    return true;
}

// Hides the window, explaining the tray first if the user has not been told yet. Each step that
// can throw has its own catch, so hiding is reached whatever fails before it. The steps are taken
// by value because they must survive the wait for the dialog.
QCoro::Task<void> closeToTray(WindowCloseSteps steps) {
    bool seen = false;
    try {
        // No preferences object, or a key never stored, reads as not yet seen.
        seen = steps.preferences && steps.preferences->getBool(kTrayHideBannerKey).value_or(false);
    } catch (...) {
        devError(QStringLiteral("Reading the tray banner preference failed"), kTag,
                 LogError{LogError::of(std::current_exception()).type, {}});
        // When the preference cannot be read, the banner is treated as seen, so a broken store
        // does not bring the dialog up at every close.
        seen = true;
    }
    if (!seen && (!steps.mounted || steps.mounted())) {
        if (steps.canShowDialog && steps.canShowDialog() && steps.showDialog) {
            try {
                co_await steps.showDialog();
            } catch (...) {
                devError(QStringLiteral("Tray banner dialog failed"), kTag,
                         LogError{LogError::of(std::current_exception()).type, {}});
            }
        }
        try {
            if (steps.preferences) {
                steps.preferences->setValue(kTrayHideBannerKey, true);
            }
        } catch (...) {
            devError(QStringLiteral("Storing the tray banner preference failed"), kTag,
                     LogError{LogError::of(std::current_exception()).type, {}});
        }
    }
    call(steps.hideWindow);
}

// Tells the backend the app language and the system language for this device. A failure is logged
// and not retried here, and the profile provider is left as it was.
QCoro::Task<void> pushLocaleToDevice(ProviderContainer* container, QString tag,
                                     std::function<bool()> mounted) {
    // Without a device id there is no record to address, so nothing is sent.
    const QString deviceId = APMService::instance().deviceId();
    if (deviceId.isEmpty()) {
        co_return;
    }
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        // QLocale names use an underscore while language tags use a hyphen: de_DE is sent as
        // de-DE.
        const QString osLocale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        co_await api->updateDeviceTokens(tag, deviceId, osLocale);
        // The request may finish after unmounting, so the flag is asked again before the container
        // is touched. A missing check counts as mounted.
        if (!mounted || mounted()) {
            container->invalidate(profileProvider);
        }
    } catch (...) {
        // The type only: the text of a refused request may echo what was sent.
        devLog(QStringLiteral("Failed to push locale to backend Device record"), kTag,
               {.payload = {{QStringLiteral("error"), LogError::of(std::current_exception()).type}}});
    }
}

RootState::RootState(ProviderContainer& container, AppRouter& router, RootHooks hooks, AppTray* tray,
                     QObject* parent)
    : QObject(parent), container_(container), router_(router), hooks_(std::move(hooks)), tray_(tray) {
    (void)container_.read(localeNotifierProvider);
    // The starting tag is the baseline for onLocaleStateChanged, so a notification that leaves the
    // language as it was at launch pushes nothing.
    localeTag_ = effectiveLocaleTag(container_);
    if (tray) {
        connect(tray, &AppTray::iconPressed, this, &RootState::onTrayIconPressed);
        connect(tray, &AppTray::itemClicked, this, [this](const QString& key) { onTrayMenuItem(key); });
    }
    // A held link waits for two conditions, a published session and a route away from the splash.
    // Either may come last, so both signals try to release it.
    connect(&router_, &AppRouter::locationChanged, this, [this] { releaseHeldLink(); });
    connect(&SessionPresence::instance(), &SessionPresence::changed, this, [this] { releaseHeldLink(); });
}

RootState::~RootState() {
    unmount();
}

// Runs its body once: the destructor calls it again after an explicit unmount and returns at the
// flag. Clearing the flag first makes pending timers, queued calls and suspended coroutines that
// share it give up.
void RootState::unmount() {
    if (!*mounted_) {
        return;
    }
    *mounted_ = false;
    if (listeningToRoutes_) {
        // With no slot named, this drops every locationChanged connection to this object,
        // including the one made in the constructor for held links.
        disconnect(&router_, &AppRouter::locationChanged, this, nullptr);
        listeningToRoutes_ = false;
    }
    RouteTraceObserver::instance().detach();
}

// Matches by prefix, so subpages and queries count too: /login?next=x is signed out, /home is not.
// A path outside this list, even an empty one, is treated as signed in, so a new signed-out page
// has to be added here.
bool RootState::isSignedOutLocation(const QString& location) {
    static const QStringList prefixes{
        QStringLiteral("/splash"),
        QStringLiteral("/login"),
        QStringLiteral("/signup"),
        QStringLiteral("/verify"),
        QStringLiteral("/forgot"),
        QStringLiteral("/reset"),
        QStringLiteral("/device-challenge"),
        QStringLiteral("/device-management"),
        QStringLiteral("/mfa"),
    };
    for (const QString& prefix : prefixes) {
        if (location.startsWith(prefix)) {
            return true;
        }
    }
    return false;
}

QCoro::Task<void> RootState::afterFirstFrame() {
    // A local copy of the flag stays readable if this object is destroyed during the await below;
    // members may be used again only after it has been tested.
    std::shared_ptr<bool> mounted = mounted_;
    if (!*mounted) {
        co_return;
    }
    RouteTraceObserver::instance().attach(router_.routeSource());
    std::shared_ptr<AuthTokens> tokens = container_.read(authTokensProvider);
    std::optional<QString> token;
    try {
        token = co_await tokens->getAccessToken();
    } catch (...) {
        // An unreadable store counts as no session: the user signs in again.
        devError(QStringLiteral("Reading the stored session failed"), kTag,
                 LogError{LogError::of(std::current_exception()).type, {}});
    }
    if (!*mounted) {
        co_return;
    }
    // The splash screen publishes the signed-in flag and picks the first
    // screen; the root only locks to device management or starts the
    // signed-in services.
    const bool hasToken = token && !token->isEmpty();
    // A token limited to device management gets neither the services nor a normal start: it is
    // held on its own page and the gate records that destination.
    if (hasToken && tokens->getScope() == QStringLiteral("device_mgmt_only")) {
        if (router_.currentPath() != QLatin1String("/device-management")) {
            router_.go(QStringLiteral("/device-management"));
        }
        PostAuthGate::instance().set(PostAuthDestination::deviceManagement);
    } else if (hasToken) {
        // Marks the start as already signed in, so leaving the splash for the first page is not
        // taken for a fresh sign-in, which would reset the providers just loaded.
        wasOnSignedOutRoute_ = false;
        initAuthDependentServices();
    }
    // Connected last, so the navigation and the service start above do not pass through
    // onRouteChange.
    connect(&router_, &AppRouter::locationChanged, this, [this] { onRouteChange(); });
    listeningToRoutes_ = true;
}

// Compares the new location with the previous one. From /home to /login memory is released; from
// /home to another signed-in page likewise; from /login to /home user state is reset and the
// stream restarted; between two signed-out pages nothing happens.
void RootState::onRouteChange() {
    if (!*mounted_) {
        return;
    }
    const bool signedOut = isSignedOutLocation(router_.currentLocation());
    if (signedOut && !wasOnSignedOutRoute_) {
        // The signed-in frame is torn down.
        releaseMemoryLater();
    }
    if (!signedOut && !wasOnSignedOutRoute_) {
        // The page left behind has gone, and with it what it held.
        releaseMemoryLater();
    }
    if (!signedOut && wasOnSignedOutRoute_) {
        devLog(QStringLiteral("Unauth\u2192auth transition \u2014 resetting user-scoped providers"), kTag);
        // The order matters: the previous user's providers go first, then the stream session, and
        // only then is a connection made, so that it starts from the new user's state.
        AuthService::resetUserScopedProviders(container_);
        // The previous user's lists and caches are gone.
        releaseMemoryLater();
        call(hooks_.resetStreamSession);
        // The services are set up once per root. A second sign-in therefore just reconnects the
        // stream, while the first one runs the full setup, which schedules its own connection.
        if (authServicesStarted_) {
            call(hooks_.connectStream);
        } else {
            initAuthDependentServices();
        }
    }
    // Updated last, because the tests above need the previous value.
    wasOnSignedOutRoute_ = signedOut;
}

void RootState::releaseMemoryLater() {
    // Once the page change and its deferred deletions are through; off the
    // UI thread, since giving back tens of megabytes takes a few milliseconds.
    std::weak_ptr<bool> alive = mounted_;
    // The timer holds the flag weakly, so it neither prolongs its life nor fires work after the
    // root is unmounted or destroyed.
    Clock::instance().schedule(kReleaseMemoryDelayMs, [alive] {
        if (auto m = alive.lock(); m && *m) {
            QThreadPool::globalInstance()->start(releaseFreedMemory);
        }
    });
}

// Starts what needs a session. The guard is set before anything else, so repeated calls do
// nothing. The tasks are launched without waiting for one another, and the container pointer they
// receive must stay valid while they run.
void RootState::initAuthDependentServices() {
    if (authServicesStarted_ || !*mounted_) {
        return;
    }
    authServicesStarted_ = true;
    ProviderContainer* container = &container_;

    devLog(QStringLiteral("Setting up FCM callbacks"), kTag);
    startNotifications(container);

    RootEventContext context;
    context.container = container;
    context.deviceId = [container]() {
        return container->read(deviceIdManagerProvider)->getOrCreateDeviceId();
    };
    AppRouter* router = &router_;
    context.go = [router](const QString& location) { router->go(location); };
    // Callbacks are installed before the delayed first connection below, so the events it brings
    // find their handlers in place.
    installRootEventCallbacks(*container_.read(sseServiceProvider), context);

    prefetchAiNumbersIfFullScope(container);
    refreshNotificationStatus();
    markContactsLoaded(contactsCacheProvider.notifier(container_));
    (void)container_.read(contactsPermissionProvider);

    std::weak_ptr<bool> alive = mounted_;
    Clock::instance().schedule(kContactsSyncDelayMs, [alive, container] {
        if (auto m = alive.lock(); m && *m) {
            syncContactsWithServer(container);
        }
    });
    // The hook is copied so that the timer does not reach into this object.
    std::function<void()> connectStream = hooks_.connectStream;
    Clock::instance().schedule(kFirstStreamConnectDelayMs, [alive, connectStream] {
        if (auto m = alive.lock(); m && *m) {
            devLog(QStringLiteral("Initial SSE connection"), kTag);
            call(connectStream);
        }
    });
}

// Every activation asks for a stream connection and a fresh permission status, since the user can
// change that permission in the system settings while away. The wallet availability is invalidated
// less often, as ResumeRefresh allows. Going hidden leaves the stream alone, and the inactive
// state is ignored.
void RootState::onApplicationState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        devLog(QStringLiteral("App resumed - connecting SSE"), kTag);
        call(hooks_.connectStream);
        if (resumeRefresh_.onResumed()) {
            container_.invalidate(walletServiceAvailabilityProvider);
        }
        refreshNotificationStatus();
    } else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        devLog(QStringLiteral("App paused (web/desktop) - keeping SSE connected"), kTag);
    }
}

void RootState::onSystemLocales(const QList<QLocale>& locales) {
    // The list is checked for emptiness because first() requires an element; just the user's top
    // preference is followed.
    if (!*mounted_ || locales.isEmpty()) {
        return;
    }
    const QString tag = locales.first().bcp47Name();
    container_.read(localeNotifierProvider)->mirrorDeviceLocale(parseBcp47(tag));
}

// A hook, when set, overrides the answer of the real tray. Without hook or tray the answer is no,
// which makes closing the window end the program.
bool RootState::trayAvailable() const {
    if (hooks_.trayAvailable) {
        return hooks_.trayAvailable();
    }
    return tray_ && tray_->available();
}

void RootState::endProgram() {
    // The icon is removed before the hook runs, as the program may be gone once the hook has done
    // its work.
    if (tray_) {
        tray_->remove();
    }
    call(hooks_.endProgram);
}

QCoro::Task<void> RootState::onWindowClose() {
    // Hidden without a tray icon the window could never be brought back.
    if (!trayAvailable()) {
        endProgram();
        co_return;
    }
    WindowCloseSteps steps;
    steps.preferences = container_.read(preferencesProvider);
    std::shared_ptr<bool> mounted = mounted_;
    // The closure owns a share of the flag instead of pointing at this object, so it can still be
    // asked after the root is destroyed.
    steps.mounted = [mounted] { return *mounted; };
    steps.canShowDialog = hooks_.canShowDialog;
    const AppLocalizations catalogue = *container_.read(appLocalizationsProvider);
    // The texts are copied out now, so the dialog can be opened later without the catalogue.
    const QString title = catalogue.dialogTrayHideBannerTitle();
    const QString body = catalogue.dialogTrayHideBannerBody();
    const QString button = catalogue.dialogActionGotIt();
    steps.showDialog = [title, body, button]() {
        return desktopIntegration().showMessageDialog(title, body, button);
    };
    steps.hideWindow = hooks_.hideWindow;
    co_await closeToTray(std::move(steps));
}

void RootState::onTrayIconPressed() {
    if (tray_ && tray_->menu() && tray_->available()) {
        tray_->menu()->popup(QCursor::pos());
    }
}

// The key is taken by value: the signal's argument may be gone by the time the coroutine resumes
// after a wait. Unknown keys are ignored.
QCoro::Task<void> RootState::onTrayMenuItem(QString key) {
    if (key == QLatin1String("open")) {
        call(hooks_.showWindow);
        call(hooks_.focusWindow);
    } else if (key == QLatin1String("check_updates")) {
        // The window is brought up first so that the result dialog does not appear over a hidden
        // application.
        call(hooks_.showWindow);
        call(hooks_.focusWindow);
        co_await checkForUpdates(&container_, mounted_);
    } else if (key == QLatin1String("quit")) {
        endProgram();
    }
}

// Any published session value is enough, signed in or not; an empty one means the start has not
// decided yet.
bool RootState::startSettled() const {
    // The splash publishes the session, then leaves for the screen it chose.
    return SessionPresence::instance().present().has_value() &&
           !router_.currentPath().startsWith(QLatin1String("/splash"));
}

// Takes a link from outside. Text that does not parse strictly as a URL, or has no scheme, is
// dropped.
void RootState::handleAppLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return;
    }
    // Integration returns are offered first and do not wait for the start to settle; a link
    // consumed here is never held or routed.
    if (desktopIntegration().receiveIntegrationReturn(url)) {
        return;
    }
    if (!startSettled()) {
        heldLink_ = url; // the latest one wins
        return;
    }
    followLink(url);
}

// The session state helps choose the route. A link with no matching route leaves the current page
// as it is.
void RootState::followLink(const QUrl& link) {
    if (const auto location = externalLinkRoute(link, SessionPresence::instance().present())) {
        router_.go(*location);
    }
}

void RootState::releaseHeldLink() {
    if (!heldLink_.isValid() || !*mounted_ || !startSettled()) {
        return;
    }
    // Taking the link empties the slot, so a second signal finds an invalid URL and the link is
    // not followed twice.
    const QUrl link = std::exchange(heldLink_, QUrl());
    // Not inside the navigation that settled the start.
    QPointer<RootState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, link] {
            // The call is queued, so the root may have been unmounted or deleted by then. The
            // pointer is tested first because the flag is reached through it.
            if (self && *self->mounted_) {
                self->followLink(link);
            }
        },
        Qt::QueuedConnection);
}

// Applies a catalogue to the texts outside the pages: tray menu, window title and notification
// buttons. It has to run again for each new language.
void RootState::refreshTrayMenu(const AppLocalizations& catalogue) {
    const QString product = catalogue.phoneContactsviewVelquinSectionHeader();
    if (tray_) {
        tray_->setUp(product, trayMenuItems(catalogue, desktopIntegration().offersUpdateCheck()));
    }
    // The title is set on the top-level window holding the parent widget; with no parent, or one
    // that is not a widget, this is skipped.
    if (auto* shell = qobject_cast<QWidget*>(parent())) {
        shell->window()->setWindowTitle(product);
    }
    // The notification buttons follow the language.
    desktopIntegration().refreshNotificationCategories();
}

void RootState::onLocaleStateChanged() {
    const QString tag = effectiveLocaleTag(container_);
    if (tag == localeTag_) {
        return;
    }
    // Stored before the push is queued, so further notifications with the same tag stop above.
    // Going from en to de and back to en queues two pushes, each carrying its own copy of the tag.
    localeTag_ = tag;
    std::shared_ptr<bool> mounted = mounted_;
    ProviderContainer* container = &container_;
    // After the frame, as the language change is drawn first.
    QMetaObject::invokeMethod(
        this,
        [container, tag, mounted] {
            if (*mounted) {
                pushLocaleToDevice(container, tag, [mounted] { return *mounted; });
            }
        },
        Qt::QueuedConnection);
}

} // namespace velquin
