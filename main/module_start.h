#pragma once

// The module's start-up as an ordered list of named steps. The real steps
// reach the window, the tray, the telemetry and the services; tests hand in
// steps that record themselves, so the order and the bounds are checked
// without any of them.

#include "core/storage/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace velquin {

class AppRoot;
class AppRouter;
class ProviderContainer;
class RootState;

// The program's window as a user gets it: the root with the title bar in
// its slot and the call layer over the routed pages. The start builds it
// here, and so does every test that looks at the window a user gets; the
// packaged fonts it is shown in come from AppTheme::preloadFonts.
AppRoot* assembleAppWindow(ProviderContainer& container, AppRouter& router, RootState* state = nullptr,
                           QWidget* shell = nullptr);

struct ModuleStartSteps {
    using Async = std::function<QCoro::Task<void>()>;

    // main, in order.
    std::function<void()> prepareWindow;
    Async launchAtLogin;
    std::function<void()> registerLinkScheme; // not awaited
    std::function<void()> setUpTray;          // a failure is ignored
    std::function<void()> initializeUpdater;  // not awaited
    std::function<QCoro::Task<QString>()> deviceId;
    std::function<QString()> packageVersion;
    std::function<void(const QString& version)> clientVersion;
    // Where telemetry reads the stored session: crash reporting binds the
    // stored user as it starts, so this comes before it.
    std::function<void()> telemetryCredentials;
    // Runs the runner inside crash and trace reporting.
    std::function<QCoro::Task<void>(Async runner, QString version, QString deviceId)> runWithCrashReporting;

    // appRunner, in order.
    std::function<void()> connectRemoteLog;
    std::function<QCoro::Task<void>(QString version, QString deviceId)> initializeRemoteLog;
    Async startPhoneNumbers; // bounded by phoneNumbersBoundMs
    Async loadAiNumbersCache;
    std::function<void()> buildRoot;
    Async preloadFonts;
    std::function<void()> run;
};

inline constexpr qint64 kPhoneNumbersBoundMs = 5000;

// Runs main and, inside crash reporting, appRunner. A failing or late
// phone-number start is logged and start-up goes on.
QCoro::Task<void> runModuleStart(ModuleStartSteps steps);

// Completes true when task finished within ms on the process clock, false
// when the time ran out first (the task goes on); rethrows its failure.
QCoro::Task<bool> awaitWithin(QCoro::Task<void> task, qint64 ms);

// First start: switch launch-at-login on once and remember the outcome;
// later starts touch nothing.
QCoro::Task<void> firstRunLaunchAtLogin(std::shared_ptr<PreferencesStore> preferences,
                                        std::function<QCoro::Task<bool>()> enable);

inline const QString kLaunchAtLoginInitializedKey = QStringLiteral("launch_at_login_initialized");
inline const QString kLaunchAtLoginEnabledKey = QStringLiteral("launch_at_login_enabled");

} // namespace velquin
