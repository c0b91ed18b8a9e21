#pragma once

#include "core/calling/voip_state.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class ClockTimer;
class DeviceIdManager;
class WebRTCCallService;

// The calling engine: the device's registration with the service, its
// health check, the reaction to the application coming back, and the small
// operations other parts call. Everything runs on the UI thread.
class VoIPService : public StateNotifier<VoIPState> {
public:
    struct Dependencies {
        std::shared_ptr<ApiClient> api;
        WebRTCCallService* media = nullptr;
        std::shared_ptr<PreferencesStore> preferences;
        std::shared_ptr<DeviceIdManager> deviceIds;
        // Makes the profile be read again after a registration.
        std::function<void()> invalidateProfile;
    };

    static constexpr qint64 healthCheckIntervalMs = 60000;
    static constexpr qint64 reconnectStepMs = 2000;

    explicit VoIPService(Dependencies deps);
    ~VoIPService() override;

    // Observes the application and starts the health check (after the first frame).
    void initialize();
    void dispose() override;

    QCoro::Task<bool> registerDevice();
    QCoro::Task<void> validateSession();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    QCoro::Task<void> setPreferredCallerId(QString number);
    void setActiveConversationId(const QString& conversationId);
    bool hasActiveCall() const;

    bool isConnected() const { return isConnected_; }
    int reconnectAttempts() const { return reconnectAttempts_; }
    LevelHysteresis& userSpeech() { return userSpeech_; }
    LevelHysteresis& assistantSpeech() { return assistantSpeech_; }

private:
    void startHealthCheck();
    void attemptAutoReconnect();

    Dependencies deps_;
    bool isConnected_ = false;
    int reconnectAttempts_ = 0;
    ClockTimer* healthCheckTimer_ = nullptr;
    QMetaObject::Connection lifecycleConnection_;
    LevelHysteresis userSpeech_ = LevelHysteresis::userSpeech();
    LevelHysteresis assistantSpeech_ = LevelHysteresis::assistantSpeech();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
