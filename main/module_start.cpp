/*
 * Carries start-up through a chain of optional steps, where an empty one is skipped.
 * runModuleStart does the first part, then wraps appRunner in a callable and gives it to crash
 * reporting, or awaits it directly when there is none. Three set-up steps and the phone-number
 * start may fail without stopping the chain; an exception from another step leaves through the
 * awaiting coroutine and the steps after it do not run. The window assembly, the time limit and
 * the first-start switch are separate functions that callers can use on their own.
 */
#include "main/module_start.h"

#include "core/logging/dev_log.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/router_view.h"
#include "core/utils/async_wait.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "main/app_root.h"
#include "main/call_window.h"

#include <QVBoxLayout>

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Main");

// Covers only what the step throws while it is being called; work it leaves running is out of
// reach. The log gets the exception's type without its message, and no type when the thrown object
// is not a std::exception.
void guarded(const QString& what, const std::function<void()>& step) {
    if (!step) {
        return;
    }
    try {
        step();
    } catch (const std::exception& e) {
        devWarn(what + QStringLiteral(" failed"), kTag, LogError{LogError::of(e).type, {}});
    } catch (...) {
        devWarn(what + QStringLiteral(" failed"), kTag);
    }
}

// Takes its arguments by value, so they live in the coroutine's frame across each suspension.
QCoro::Task<void> appRunner(ModuleStartSteps steps, QString version, QString deviceId) {
    if (steps.connectRemoteLog) {
        steps.connectRemoteLog();
    }
    if (steps.initializeRemoteLog) {
        co_await steps.initializeRemoteLog(version, deviceId);
    }
    devLog(QStringLiteral("App starting"), kTag);
    if (steps.startPhoneNumbers) {
        try {
            // Three outcomes: true in time, false once 5000 ms have passed, or the library's own
            // exception, caught below. None of them stops start-up.
            const bool inTime = co_await awaitWithin(steps.startPhoneNumbers(), kPhoneNumbersBoundMs);
            if (inTime) {
                devLog(QStringLiteral("Phone number service initialized"), kTag);
            } else {
                // The "5 s" is plain text, so it has to be changed together with
                // kPhoneNumbersBoundMs.
                devWarn(QStringLiteral("Phone number service initialization skipped"), kTag,
                        LogError{QStringLiteral("TimeoutException"), QStringLiteral("5 s")});
            }
        } catch (...) {
            devWarn(QStringLiteral("Phone number service initialization skipped"), kTag,
                    LogError::of(std::current_exception()));
        }
    }
    if (steps.loadAiNumbersCache) {
        // Neither bounded nor guarded: the root is not built until this has finished, and not at
        // all if it throws.
        co_await steps.loadAiNumbersCache();
        devLog(QStringLiteral("AI numbers cache loaded"), kTag);
    }
    if (steps.buildRoot) {
        steps.buildRoot();
    }
    if (steps.preloadFonts) {
        co_await steps.preloadFonts();
    }
    devLog(QStringLiteral("Running app"), kTag);
    if (steps.run) {
        steps.run();
    }
}

} // namespace

AppRoot* assembleAppWindow(ProviderContainer& container, AppRouter& router, RootState* state,
                           QWidget* shell) {
    auto* view = new AppRoot(container, router, state, shell);
    auto* titleBar = new QVBoxLayout(view->titleBarSlot());
    titleBar->setContentsMargins(0, 0, 0, 0);
    // Adding it to the layout makes the slot its parent, so the title bar is deleted with the
    // view.
    titleBar->addWidget(createDesktopTitleBar(container, router, view->routerView()));
    // The call layer covers the routed pages only: the title bar stays usable during a call.
    new CallWindow(container, router, view->routerView(), view);
    return view;
}

QCoro::Task<bool> awaitWithin(QCoro::Task<void> task, qint64 ms) {
    // A QCoro task can be moved but not copied. Behind a shared pointer it can be captured by a
    // lambda that is itself copyable.
    auto held = std::make_shared<QCoro::Task<void>>(std::move(task));
    try {
        // The lambda gives the task away, so it can be called only once.
        auto bounded = runBounded([held] { return std::move(*held); }, ms);
        co_await std::move(bounded);
    } catch (const StepTimedOut&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> firstRunLaunchAtLogin(std::shared_ptr<PreferencesStore> preferences,
                                        std::function<QCoro::Task<bool>()> enable) {
    // Without a store nothing happens, not even the call to enable. A flag stored as false counts
    // as a first start, like a missing one.
    if (!preferences || preferences->getBool(kLaunchAtLoginInitializedKey).value_or(false)) {
        co_return;
    }
    bool enabled = false;
    if (enable) {
        try {
            enabled = co_await enable();
        } catch (...) {
            enabled = false;
        }
    }
    preferences->setValue(kLaunchAtLoginEnabledKey, enabled);
    // Written after the attempt, whatever its outcome: a refusal is not tried again at the next
    // start, but a start that ends while enable is still out counts as first again.
    preferences->setValue(kLaunchAtLoginInitializedKey, true);
}

QCoro::Task<void> runModuleStart(ModuleStartSteps steps) {
    if (steps.prepareWindow) {
        steps.prepareWindow();
    }
    if (steps.launchAtLogin) {
        co_await steps.launchAtLogin();
    }
    guarded(QStringLiteral("Link scheme registration"), steps.registerLinkScheme);
    guarded(QStringLiteral("Tray set-up"), steps.setUpTray);
    guarded(QStringLiteral("Update checker"), steps.initializeUpdater);
    QString deviceId;
    if (steps.deviceId) {
        deviceId = co_await steps.deviceId();
    }
    // Without this step the version is an empty string, and the later steps receive it as such.
    const QString version = steps.packageVersion ? steps.packageVersion() : QString();
    if (steps.clientVersion) {
        steps.clientVersion(version);
    }
    if (steps.telemetryCredentials) {
        steps.telemetryCredentials();
    }
    // appRunner holds its own copy of the steps, so the runner outlives this frame if it must.
    ModuleStartSteps::Async runner = [steps, version, deviceId]() {
        return appRunner(steps, version, deviceId);
    };
    if (steps.runWithCrashReporting) {
        // From here crash reporting decides when the runner is called; appRunner's steps happen
        // only if it does so.
        co_await steps.runWithCrashReporting(runner, version, deviceId);
    } else {
        co_await runner();
    }
}

} // namespace velquin
