#pragma once

#include "core/calling/incoming_call_alerts.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class AlertPlayer;
class FCMNotificationHandler;

// The process's alerts for calls and a few other events while the window
// may be hidden: the desktop notification, the looping ringtone and the
// short chime of a second call. All state is process-wide (one ringtone per
// process); every failure is logged and none reaches the caller.
class IncomingCallAlertService {
public:
    struct Options {
        // mpv's audio output ("null" in tests); empty is mpv's choice.
        QString audioOutput;
        QString ringtone = QStringLiteral(":/assets/audio/ringtone.wav");
        QString chime = QStringLiteral(":/assets/audio/chime.wav");
        // None is the process-wide notification handler.
        FCMNotificationHandler* notifications = nullptr;
    };
    // Takes effect for players made afterwards (the first sound makes them).
    static void configure(Options options);

    // The call's notification (with answer and decline) and the ringtone;
    // nothing while a ringtone plays.
    static QCoro::Task<void> show(QString callId, QString title, QString body, QString acceptLabel,
                                  QString rejectLabel);
    static QCoro::Task<void> startRingtone();
    static QCoro::Task<void> stopRingtone();
    // Stops the ringtone, withdraws the call's notification and marks the ring dismissed.
    static QCoro::Task<void> dismiss(QString callId);
    static QCoro::Task<void> playSecondaryChime();
    // A notification that opens path when clicked; requested without waiting.
    static void showGenericNotification(QString title, QString body, QString path = {}, QString tag = {});

    static bool ringtonePlaying();
    static AlertPlayer* ringtonePlayer();
    static AlertPlayer* chimePlayer();
    // Stops and forgets the players and the ringing flag.
    static void resetForTests();

private:
    static QCoro::Task<void> showDesktopNotification(QString title, QString body, bool isCall, QString callId,
                                                     QString acceptLabel, QString rejectLabel,
                                                     std::optional<QString> payload);
};

// The engine's face of the alerts above.
class SystemIncomingCallAlerts final : public IncomingCallAlerts {
public:
    void show(const QString& callId, const QString& title, const QString& body, const QString& acceptLabel,
              const QString& rejectLabel) override;
    void dismiss(const QString& callId) override;
    void playSecondaryChime() override;
    bool isDismissedRing(const QString& callId) const override;
};

} // namespace velquin
