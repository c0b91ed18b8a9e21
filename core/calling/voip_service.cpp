#include "core/calling/voip_service.h"

#include "core/api/api_client.h"
#include "core/calling/audio_devices.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/webrtc_call_service.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/services/device_id_manager.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"

#include <QGuiApplication>
#include <QLocale>

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");

QString lifecycleName(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        return QStringLiteral("resumed");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationSuspended:
        return QStringLiteral("paused");
    }
    return {};
}

// A stored caller id of ten or more digits becomes "+" and its digits;
// shorter ones and identities with letters stay as stored.
QString seedCallerId(const QString& stored) {
    if (stored.isEmpty()) {
        return stored;
    }
    QString digits;
    for (const QChar c : stored) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            return stored;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return digits.size() >= 10 ? QStringLiteral("+") + digits : stored;
}

} // namespace

VoIPService::VoIPService(Dependencies deps) : StateNotifier(VoIPState{}), deps_(std::move(deps)) {
    hooks_.alerts = std::make_shared<NullIncomingCallAlerts>();
}

VoIPService::~VoIPService() {
    *alive_ = false;
    stopMediaListeners();
}

void VoIPService::initialize() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycleConnection_ =
            QObject::connect(app, &QGuiApplication::applicationStateChanged, scope(),
                             [this](Qt::ApplicationState s) { didChangeAppLifecycleState(s); });
    }
    devLog(QStringLiteral("Skipping CallKit listener setup - not supported on this platform"), kTag);
    setupAudioLevelsListener();
    startHealthCheck();
    tasks().start([this](TaskScope::Guard) { return refreshAudioInputDevices(); });
    // Devices plugged in, or a sound server started, after this first list.
    if (deps_.audioDevices) {
        std::weak_ptr<bool> alive = alive_;
        deviceWatch_ = deps_.audioDevices->watchChanges([this, alive] {
            if (!alive.expired() && mounted()) {
                onAudioDevicesChanged();
            }
        });
    }
    devLog(QStringLiteral("initFCMTokenSync called"), kTag);
    devLog(QStringLiteral("FCM token sync skipped - not supported on this platform"), kTag);
}

void VoIPService::dispose() {
    QObject::disconnect(lifecycleConnection_);
    deviceWatch_.reset();
    if (deps_.media && callStateSubscription_) {
        deps_.media->stateStream().cancel(std::exchange(callStateSubscription_, 0));
    }
    ringTimeoutTimer_ = nullptr; // owned by the scope, which goes below
    stopMediaListeners();
    if (healthCheckTimer_) {
        healthCheckTimer_->stop();
        healthCheckTimer_ = nullptr; // owned by the scope, which goes below
    }
    StateNotifier::dispose();
}

QCoro::Task<bool> VoIPService::registerDevice() {
    auto attempt = tryRegisterDevice();
    const Registration registration = co_await attempt;
    co_return !registration.failure;
}

QCoro::Task<VoIPService::Registration> VoIPService::tryRegisterDevice() {
    if (isConnected_) {
        devLog(QStringLiteral("Already connected - skipping registration"), kTag);
        co_return Registration{};
    }
    std::weak_ptr<bool> alive = alive_;
    const auto ended = [] {
        return Registration{std::make_exception_ptr(CallStateError(QStringLiteral("Engine disposed")))};
    };
    std::exception_ptr failure;
    try {
        devLog(QStringLiteral("Starting registration"), kTag);
        auto prefs = deps_.preferences;
        auto idTask = deps_.deviceIds->getOrCreateDeviceId();
        const QString deviceId = co_await idTask;
        if (alive.expired()) {
            co_return ended();
        }
        devLog(QStringLiteral("Skipping FCM token registration - not supported on this platform"), kTag);
        const QString storedLocale = prefs->value(QStringLiteral("app_locale")).toString();
        const QString appLocale =
            storedLocale.isEmpty() ? resolvedDeviceLocale().languageTag() : storedLocale;
        const QString osLocale = QLocale::system().bcp47Name();
        auto api = deps_.api;
        auto registerTask = api->registerDevice(appLocale, deviceId, osLocale, QStringLiteral("production"));
        co_await registerTask;
        if (alive.expired()) {
            co_return ended();
        }
        if (deps_.invalidateProfile) {
            deps_.invalidateProfile();
        }
        prefs->setValue(QStringLiteral("device_registered"), true);
        QString stored = prefs->value(caller_id_keys::preferredCallerId).toString();
        if (stored.isEmpty()) {
            stored = prefs->value(QStringLiteral("sipNumber")).toString();
        }
        isConnected_ = true;
        setState(state().copyWith({.currentCallerId = seedCallerId(stored)}));
        devLog(QStringLiteral("Registration complete"), kTag);
        co_return Registration{};
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error during registration: ") + LogError::of(e).type, kTag);
        failure = std::current_exception();
    }
    co_return Registration{failure};
}

QCoro::Task<void> VoIPService::validateSession() {
    try {
        if (deps_.media && deps_.media->currentCall()) {
            devLog(QStringLiteral("Skipping session validation - active call in progress"), kTag);
            co_return;
        }
        if (isConnected_) {
            devLog(QStringLiteral("VoIP session is valid."), kTag);
            co_return;
        }
        devLog(QStringLiteral("Not connected - attempting registration"), kTag);
        auto task = registerDevice();
        co_await task;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error validating session: ") + LogError::of(e).type, kTag);
    }
}

void VoIPService::didChangeAppLifecycleState(Qt::ApplicationState lifecycle) {
    devLog(QStringLiteral("App lifecycle state changed"), kTag,
           {.payload = {{"state", lifecycleName(lifecycle)},
                        {"hasActiveCall", bool(deps_.media && deps_.media->currentCall())},
                        {"status", voipCallStatusText(state().status)},
                        {"isConnected", isConnected_}}});
    if (lifecycle != Qt::ApplicationActive) {
        return;
    }
    devLog(QStringLiteral("App resumed - validating VoIP session..."), kTag);
    tasks().start([this](TaskScope::Guard) { return validateSession(); });
    devLog(QStringLiteral("[FCM_SYNC] syncFCMToken called"), kTag, {.payload = {{"force", false}}});
    devLog(QStringLiteral("[FCM_SYNC] skipped - not supported on this platform"), kTag);
}

void VoIPService::startHealthCheck() {
    if (healthCheckTimer_) {
        healthCheckTimer_->stop();
    } else {
        healthCheckTimer_ = new ClockTimer(scope());
        QObject::connect(healthCheckTimer_, &ClockTimer::timeout, scope(), [this] {
            if (isConnected_) {
                return;
            }
            devLog(QStringLiteral(
                       "Health check: Disconnected but supposedly registered. Attempting reconnect..."),
                   kTag);
            reconnectAttempts_ = 0;
            attemptAutoReconnect();
        });
    }
    devLog(QStringLiteral("Starting VoIP health check timer"), kTag);
    healthCheckTimer_->setInterval(healthCheckIntervalMs);
    healthCheckTimer_->start();
}

void VoIPService::attemptAutoReconnect() {
    const int attempt = ++reconnectAttempts_;
    devLog(QStringLiteral("Scheduling reconnect attempt ") + QString::number(attempt), kTag);
    tasks().start([this, attempt](TaskScope::Guard guard) -> QCoro::Task<void> {
        co_await delay(reconnectStepMs * attempt, guard.token());
        if (guard && !isConnected_) {
            auto task = registerDevice();
            co_await task;
        }
    });
}

QCoro::Task<void> VoIPService::setPreferredCallerId(QString number) {
    if (number.startsWith(QLatin1String("gencred"))) {
        devLog(QStringLiteral("Refusing to save gencred as preferred_caller_id"), kTag);
        co_return;
    }
    try {
        deps_.preferences->setValue(caller_id_keys::preferredCallerId, number);
        if (state().currentCallerId != number) {
            setState(state().copyWith({.currentCallerId = number}));
            devLog(QStringLiteral("Updated preferred caller ID"), kTag);
        }
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error saving preferred caller ID: ") + LogError::of(e).type, kTag);
    }
}

void VoIPService::setActiveConversationId(const QString& conversationId) {
    if (!conversationId.isEmpty() && state().activeConversationId != conversationId) {
        setState(state().copyWith({.activeConversationId = conversationId}));
    }
}

bool VoIPService::hasActiveCall() const {
    const auto status = state().status;
    return status == VoIPCallStatus::connected || status == VoIPCallStatus::ringing ||
           (deps_.media && deps_.media->currentCall());
}

} // namespace velquin
