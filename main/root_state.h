#pragma once

// The one object that lives as long as the window and ties the process-wide
// platform services to the module: lifecycle, system locales, the close
// button, the tray, deep links, what runs after the first frame, the
// signed-out to signed-in transition and the signed-in services.

#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "main/app_tray.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace velquin {

class AppLocalizations;
class AppRouter;

// What the root reaches outside the module's state. Unset members do nothing;
// realRootHooks fills the stream members with the event-stream service.
struct RootHooks {
    std::function<void()> resetStreamSession;
    std::function<void()> connectStream;
    std::function<void()> showWindow;
    std::function<void()> focusWindow;
    std::function<void()> hideWindow;
    // Tray "quit": the close is no longer intercepted and the process ends.
    std::function<void()> endProgram;
    // Whether a dialog can be shown (the navigator has a live view).
    std::function<bool()> canShowDialog;
    // Whether the desktop shows tray icons; unset asks the system.
    std::function<bool()> trayAvailable;
};

RootHooks realRootHooks(ProviderContainer& container, RootHooks window);

// The service-availability refresh on resume: at most once per interval,
// counted from creation.
class ResumeRefresh {
public:
    explicit ResumeRefresh(qint64 intervalMs = 60000);
    // True when the refresh is due now (and counts it as done).
    bool onResumed();

private:
    qint64 intervalMs_;
    qint64 lastMs_;
};

// The close button: the first time the "still running" dialog and its
// preference, then the window hides. A failing preference read or write is
// logged and the window still hides.
struct WindowCloseSteps {
    std::shared_ptr<PreferencesStore> preferences;
    std::function<bool()> mounted;
    std::function<bool()> canShowDialog;
    std::function<QCoro::Task<void>()> showDialog;
    std::function<void()> hideWindow;
};
QCoro::Task<void> closeToTray(WindowCloseSteps steps);
inline const QString kTrayHideBannerKey = QStringLiteral("has_seen_tray_hide_banner");

// PUT of the device record with the new app language, then the profile is
// re-read. A failure is logged with its type only.
QCoro::Task<void> pushLocaleToDevice(ProviderContainer* container, QString tag,
                                     std::function<bool()> mounted);

class RootState : public QObject {
    Q_OBJECT
public:
    // tray: the process's tray (may be null); the root rebuilds its menu.
    RootState(ProviderContainer& container, AppRouter& router, RootHooks hooks, AppTray* tray,
              QObject* parent = nullptr);
    ~RootState() override;

    // A location is signed-out when it starts with one of the nine prefixes.
    static bool isSignedOutLocation(const QString& location);

    // Route observer, stored session, then the route listener.
    QCoro::Task<void> afterFirstFrame();
    void onRouteChange();
    void initAuthDependentServices();

    void onApplicationState(Qt::ApplicationState state);
    void onSystemLocales(const QList<QLocale>& locales);
    // With a tray the window hides to it; without one the close ends the program.
    QCoro::Task<void> onWindowClose();
    void onTrayIconPressed();
    QCoro::Task<void> onTrayMenuItem(QString key);
    // A link that arrives before the splash has settled the session (the
    // start link) waits for it and is then followed through the redirects.
    void handleAppLink(const QString& link);
    bool holdsLink() const { return heldLink_.isValid(); }
    void refreshTrayMenu(const AppLocalizations& catalogue);
    // A change of the locale state: the push runs when the UI language changed.
    void onLocaleStateChanged();

    bool authServicesStarted() const { return authServicesStarted_; }
    bool wasOnSignedOutRoute() const { return wasOnSignedOutRoute_; }
    const QString& localeTag() const { return localeTag_; }
    AppTray* tray() const { return tray_; }
    // The window is torn down: the delayed steps and listeners do nothing after it.
    void unmount();
    bool mounted() const { return *mounted_; }

    static constexpr qint64 kContactsSyncDelayMs = 2000;
    static constexpr qint64 kFirstStreamConnectDelayMs = 3000;
    static constexpr qint64 kReleaseMemoryDelayMs = 2000;

private:
    bool startSettled() const;
    // Hands the memory of a torn-down session back to the system.
    void releaseMemoryLater();
    void followLink(const QUrl& link);
    void releaseHeldLink();
    void endProgram();
    bool trayAvailable() const;

    ProviderContainer& container_;
    AppRouter& router_;
    RootHooks hooks_;
    QPointer<AppTray> tray_;
    ResumeRefresh resumeRefresh_;
    bool authServicesStarted_ = false;
    bool wasOnSignedOutRoute_ = true;
    bool listeningToRoutes_ = false;
    QString localeTag_;
    QUrl heldLink_;
    std::shared_ptr<bool> mounted_ = std::make_shared<bool>(true);
};

} // namespace velquin
