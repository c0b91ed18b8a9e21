#include "main/module_start.h"

#include "core/logging/dev_log.h"
#include "core/utils/clock.h"

#include <coroutine>
#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Main");

// Shared by the task's runner and the time-out: whichever comes first resumes the waiter.
struct WithinState {
    bool finished = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    Clock::TimerId timer = 0;

    void resume() {
        if (auto h = std::exchange(waiter, {})) {
            h.resume();
        }
    }
};

QCoro::Task<void> runTracked(QCoro::Task<void> task, std::shared_ptr<WithinState> state) {
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    if (!state->timedOut) {
        Clock::instance().cancel(state->timer);
        state->resume();
    }
}

struct WithinAwaiter {
    std::shared_ptr<WithinState> state;
    bool await_ready() const noexcept { return state->finished || state->timedOut; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    void await_resume() const noexcept {}
};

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
            const bool inTime = co_await awaitWithin(steps.startPhoneNumbers(), kPhoneNumbersBoundMs);
            if (inTime) {
                devLog(QStringLiteral("Phone number service initialized"), kTag);
            } else {
                devWarn(QStringLiteral("Phone number service initialization skipped"), kTag,
                        LogError{QStringLiteral("TimeoutException"), QStringLiteral("5 s")});
            }
        } catch (...) {
            devWarn(QStringLiteral("Phone number service initialization skipped"), kTag,
                    LogError::of(std::current_exception()));
        }
    }
    if (steps.loadAiNumbersCache) {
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

QCoro::Task<bool> awaitWithin(QCoro::Task<void> task, qint64 ms) {
    auto state = std::make_shared<WithinState>();
    std::weak_ptr<WithinState> weak = state;
    state->timer = Clock::instance().schedule(ms, [weak] {
        if (auto s = weak.lock(); s && !s->finished) {
            s->timedOut = true;
            s->resume();
        }
    });
    runTracked(std::move(task), state);
    WithinAwaiter awaiter{state};
    co_await awaiter;
    if (state->timedOut && !state->finished) {
        co_return false;
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    co_return true;
}

QCoro::Task<void> firstRunLaunchAtLogin(std::shared_ptr<PreferencesStore> preferences,
                                        std::function<QCoro::Task<bool>()> enable) {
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
    const QString version = steps.packageVersion ? steps.packageVersion() : QString();
    if (steps.clientVersion) {
        steps.clientVersion(version);
    }
    // appRunner holds its own copy of the steps, so the runner outlives this frame if it must.
    ModuleStartSteps::Async runner = [steps, version, deviceId]() {
        return appRunner(steps, version, deviceId);
    };
    if (steps.runWithCrashReporting) {
        co_await steps.runWithCrashReporting(runner, version, deviceId);
    } else {
        co_await runner();
    }
}

} // namespace velquin
