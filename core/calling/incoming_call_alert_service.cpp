/*
 * Runs the call alerts as coroutines over one process-wide state: a ringing flag, a counter and
 * two players that are made on first use and kept. Showing a call requests its notification
 * without waiting for it, then loads and starts the ringtone. Dismissing stops the sound first,
 * then closes the notification and records the id. A start compares the counter again once its
 * load is done, so a stop or newer start made in between wins.
 */
#include "core/calling/incoming_call_alert_service.h"

#include "core/calling/dismissed_rings.h"
#include "core/calling/media_module.h"
#include "core/desktop/desktop_notifications.h"
#include "core/logging/dev_log.h"
#include "core/utils/task_scope.h"

#include <exception>
#include <memory>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("IncomingCallAlert");

struct AlertState {
    IncomingCallAlertService::Options options;
    // True from the start of a ring until its stop, even while the tone loads or after it failed
    // to load; whether sound is heard is the player's isPlaying().
    bool ringtonePlaying = false;
    // Raised by every start and stop, so a load that ends after a stop plays nothing.
    quint64 ringGeneration = 0;
    std::unique_ptr<AlertPlayer> ringtonePlayer;
    std::unique_ptr<AlertPlayer> chimePlayer;
};

AlertState& alerts() {
    static AlertState state;
    return state;
}

FCMNotificationHandler& notifications() {
    auto* handler = alerts().options.notifications;
    return handler ? *handler : FCMNotificationHandler::instance();
}

} // namespace

void IncomingCallAlertService::configure(Options options) {
    // Players already made keep their audio output, but the sound paths and the notification
    // handler are read at each use, so those change at once.
    alerts().options = std::move(options);
}

QCoro::Task<void> IncomingCallAlertService::show(QString callId, QString title, QString body,
                                                 QString acceptLabel, QString rejectLabel) {
    // QCoro tasks run as soon as they are called, up to their first suspension. The first show()
    // has therefore raised the flag before it waits for the load, and a repeated offer right
    // behind it ends here.
    if (alerts().ringtonePlaying) {
        co_return;
    }
    // Detached so that a slow notification service does not hold back the ringtone.
    detach(showDesktopNotification(title, body, true, callId, acceptLabel, rejectLabel, std::nullopt),
           QStringLiteral("call notification"));
    auto ring = startRingtone();
    co_await ring;
    devLog(QStringLiteral("Incoming call alert shown"), kTag, {.payload = {{"callId", callId}}});
}

QCoro::Task<void> IncomingCallAlertService::showDesktopNotification(QString title, QString body, bool isCall,
                                                                    QString callId, QString acceptLabel,
                                                                    QString rejectLabel,
                                                                    std::optional<QString> payload) {
    try {
        auto& handler = notifications();
        std::optional<quint32> id;
        if (isCall) {
            auto task = handler.showCall(callId, title, body, acceptLabel, rejectLabel, payload);
            id = co_await task;
        } else {
            NotificationPresentation presentation{title, body, QString(), payload.value_or(QString())};
            auto task = handler.show(presentation);
            id = co_await task;
        }
        // A missing id becomes an exception so that a refusal and a thrown error share the one log
        // path below.
        if (!id) {
            throw std::runtime_error("the notification service refused or is absent");
        }
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to show desktop notification"), kTag, LogError::of(e));
    }
}

QCoro::Task<void> IncomingCallAlertService::startRingtone() {
    auto& s = alerts();
    if (s.ringtonePlaying) {
        co_return;
    }
    s.ringtonePlaying = true;
    // If this start takes 1 and a stop during the load raises the counter to 2, the check after
    // the wait sees 1 != 2 and does not play.
    const quint64 generation = ++s.ringGeneration;
    try {
        if (!s.ringtonePlayer) {
            s.ringtonePlayer = makeModuleAlertPlayer(s.options.audioOutput);
        }
        AlertPlayer* player = s.ringtonePlayer.get();
        auto load = player->load(s.options.ringtone);
        co_await load;
        // resetForTests() may have destroyed the player during the wait, so the pointer is only
        // compared here and used after the check.
        if (generation != s.ringGeneration || player != s.ringtonePlayer.get()) {
            co_return; // stopped while loading
        }
        player->setLooping(true);
        player->play();
    } catch (const std::exception& e) {
        // The flag stays until the next stop, so no second alert starts meanwhile.
        devError(QStringLiteral("Failed to play ringtone"), kTag, LogError::of(e));
    }
}

QCoro::Task<void> IncomingCallAlertService::stopRingtone() {
    auto& s = alerts();
    // Nothing here suspends, so the flag, the counter and the player are all settled when the call
    // returns its task.
    s.ringtonePlaying = false;
    ++s.ringGeneration;
    if (s.ringtonePlayer) {
        s.ringtonePlayer->stop();
    }
    co_return;
}

QCoro::Task<void> IncomingCallAlertService::dismiss(QString callId) {
    auto stop = stopRingtone();
    co_await stop;
    // The call's answer and decline buttons would act on a ring that is over.
    if (!callId.isEmpty()) {
        notifications().closeCall(callId);
    }
    DismissedRings::add(callId);
    devLog(QStringLiteral("Incoming call alert dismissed"), kTag, {.payload = {{"callId", callId}}});
}

QCoro::Task<void> IncomingCallAlertService::playSecondaryChime() {
    auto& s = alerts();
    try {
        if (!s.chimePlayer) {
            s.chimePlayer = makeModuleAlertPlayer(s.options.audioOutput);
        }
        AlertPlayer* player = s.chimePlayer.get();
        auto load = player->load(s.options.chime);
        co_await load;
        // No counter is needed: stopRingtone() leaves the chime alone, and only a reset takes its
        // player away.
        if (player == s.chimePlayer.get()) {
            player->setLooping(false);
            player->play();
        }
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to play secondary chime"), kTag, LogError::of(e));
    }
}

void IncomingCallAlertService::showGenericNotification(QString title, QString body, QString path,
                                                       QString tag) {
    // An empty path becomes no payload, while "/conversation/c1" is passed on as the payload.
    detach(showDesktopNotification(title, body, false, QString(), QString(), QString(),
                                   path.isEmpty() ? std::nullopt : std::optional(path)),
           QStringLiteral("generic notification"));
    devLog(QStringLiteral("Generic notification shown"), kTag, {.payload = {{"tag", tag}}});
}

bool IncomingCallAlertService::ringtonePlaying() {
    return alerts().ringtonePlaying;
}

AlertPlayer* IncomingCallAlertService::ringtonePlayer() {
    return alerts().ringtonePlayer.get();
}

AlertPlayer* IncomingCallAlertService::chimePlayer() {
    return alerts().chimePlayer.get();
}

void IncomingCallAlertService::resetForTests() {
    auto& s = alerts();
    s.ringtonePlaying = false;
    // Makes a start that is still loading give up instead of using a player destroyed below.
    ++s.ringGeneration;
    s.ringtonePlayer.reset();
    s.chimePlayer.reset();
}

void SystemIncomingCallAlerts::show(const QString& callId, const QString& title, const QString& body,
                                    const QString& acceptLabel, const QString& rejectLabel) {
    // The coroutine takes its strings by value, so the caller's references need not outlive this
    // call.
    detach(IncomingCallAlertService::show(callId, title, body, acceptLabel, rejectLabel),
           QStringLiteral("incoming call alert"));
}

void SystemIncomingCallAlerts::dismiss(const QString& callId) {
    detach(IncomingCallAlertService::dismiss(callId), QStringLiteral("incoming call alert dismissal"));
}

void SystemIncomingCallAlerts::playSecondaryChime() {
    detach(IncomingCallAlertService::playSecondaryChime(), QStringLiteral("secondary chime"));
}

bool SystemIncomingCallAlerts::isDismissedRing(const QString& callId) const {
    return DismissedRings::contains(callId);
}

} // namespace velquin
