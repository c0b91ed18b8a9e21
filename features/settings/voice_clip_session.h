#pragma once

// The recorder, the player and the 15-second limit behind the voice pages
// (voicemail greeting, voice-recognition sample): one clip at a time in the
// user's private clip folder, one player for the clip and the stored audio.

#include "core/media/recording_player.h"
#include "core/media/voice_recorder.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velquin {

// One service call of a page with its busy flag held: setBusy(true), the
// call, any failure through the shared error notice, setBusy(false). Nothing
// touches the page once it is gone. True when the call succeeded.
QCoro::Task<bool> runWhileBusy(QWidget* page, std::function<void(bool)> setBusy,
                               std::function<QCoro::Task<void>()> call);

// The error notice of a recording that held no sound and was dropped.
void showVoiceClipSilentNotice(QWidget* page);

class VoiceClipSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLimitMs = 15000;

    VoiceClipSession(QString fileName, QString logTag, QObject* parent = nullptr);
    ~VoiceClipSession() override;

    bool recording() const { return recording_; }
    bool playing() const { return playing_; }
    bool hasSource() const { return durationMs_ > 0; }
    qint64 durationMs() const { return durationMs_; }
    qint64 positionMs() const { return positionMs_; }
    const std::optional<QString>& clip() const { return clip_; }

    // Starts a clip (throws when the input cannot start); the limit stops it.
    QCoro::Task<void> startRecording();
    // The microphone check, then a clip; a start that fails is logged and
    // shown to the user as failureText.
    QCoro::Task<void> startRecordingFor(QWidget* page, QString failureText);
    // Stops the clip and keeps it; throws when the recorder failed. A clip
    // without sound is not kept: onSilent tells the user instead.
    QCoro::Task<void> stopRecording();
    void discardClip();
    // The clip, or audio from the service (https only, never with the session).
    QCoro::Task<void> playClip();
    QCoro::Task<void> playUrl(QString url);
    QCoro::Task<void> loadUrl(QString url);
    void play();
    void pause();
    void stopPlayback();
    void seekSeconds(int seconds);

    // The ties of a page: every change renders it, the position moves the
    // named player cards in place, the limit shows limitNotice and a clip
    // without sound says so.
    void follow(QWidget* page, std::function<void()> render, QStringList cards,
                std::function<QString()> limitNotice);

    // Every change of the flags, the clip or the length.
    std::function<void()> onChanged;
    // The position moved while playing (at most five times a second).
    std::function<void()> onPosition;
    // The limit stopped a recording (after the clip was kept).
    std::function<void()> onLimit;
    // Stopping at the limit failed.
    std::function<void(std::exception_ptr)> onStopFailed;
    // The recording held no sound and was dropped.
    std::function<void()> onSilent;

private:
    bool ensurePlayer();
    void changed();
    void cancelLimit();

    QString fileName_;
    QString logTag_;
    std::unique_ptr<VoiceRecorder> recorder_;
    std::unique_ptr<RecordingPlayer> player_;
    bool recording_ = false;
    bool playing_ = false;
    qint64 durationMs_ = 0;
    qint64 positionMs_ = 0;
    std::optional<QString> clip_;
    std::optional<Clock::TimerId> limit_;
};

} // namespace velquin
