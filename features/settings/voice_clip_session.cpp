/*
 * Records one voice clip at a time and plays it, or a recording from an address, through a player
 * made on first use. Recorder and player results end up in recording_, clip_, playing_,
 * durationMs_ and positionMs_, and changed() then tells the page to draw itself again. Position
 * reports take a lighter path that only moves the cards' sliders and labels. Since the page or the
 * session can be deleted during a wait, the coroutines hold QPointers and test them before going
 * on.
 */
#include "features/settings/voice_clip_session.h"

#include "core/logging/dev_log.h"
#include "core/utils/task_scope.h"

#include "core/errors/error_utils.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/settings/voice_clip_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace velquin {

// Returns true only when call finished without throwing and the page still exists, so a caller may
// touch the page after a true result. An error is shown on the page and not passed on.
QCoro::Task<bool> runWhileBusy(QWidget* page, std::function<void(bool)> setBusy,
                               std::function<QCoro::Task<void>()> call) {
    QPointer<QWidget> self(page);
    setBusy(true);
    bool done = false;
    try {
        // call stays in this coroutine's frame until the end, which keeps the captures alive if it
        // wraps a coroutine lambda.
        auto running = call();
        co_await std::move(running);
        done = true;
    } catch (...) {
        if (self) {
            showApiErrorNotification(self, std::current_exception());
        }
    }
    // setBusy is not called for a deleted page, whose widgets it may well use.
    if (self) {
        setBusy(false);
    }
    co_return done&& self;
}

void showVoiceClipSilentNotice(QWidget* page) {
    if (page) {
        AppNotificationOverlay::show(page, localizationsOrEnglish(page).voiceClipNoSound(),
                                     {.isError = true});
    }
}

VoiceClipSession::VoiceClipSession(QString fileName, QString logTag, QObject* parent)
    : QObject(parent), fileName_(std::move(fileName)), logTag_(std::move(logTag)) {}

// Replaces the callbacks of any page followed before, so a session serves one page at a time.
// render is stored without a page check, so it must itself cope with the page being gone while the
// session lives on. limitNotice is asked for its text only when the limit is reached.
void VoiceClipSession::follow(QWidget* page, std::function<void()> render, QStringList cards,
                              std::function<QString()> limitNotice) {
    QPointer<QWidget> shown(page);
    onChanged = std::move(render);
    onPosition = [this, shown, cards] {
        for (const QString& name : cards) {
            showVoicePlayerPosition(shown, name, positionMs_);
        }
    };
    onLimit = [shown, limitNotice] {
        if (shown) {
            AppNotificationOverlay::show(shown, limitNotice());
        }
    };
    onSilent = [shown] { showVoiceClipSilentNotice(shown); };
}

// The callbacks are removed before stop(), which may report a state. Their QPointer is not yet
// null while this destructor runs, so they would otherwise reach changed() on a session being
// destroyed.
VoiceClipSession::~VoiceClipSession() {
    cancelLimit();
    if (player_) {
        player_->onState = nullptr;
        player_->onPosition = nullptr;
        player_->onDuration = nullptr;
        player_->stop();
    }
}

void VoiceClipSession::changed() {
    if (onChanged) {
        onChanged();
    }
}

void VoiceClipSession::cancelLimit() {
    if (limit_) {
        Clock::instance().cancel(*limit_);
        limit_.reset();
    }
}

// A failed attempt leaves player_ empty, so the next call tries again. The callbacks are set once
// here and stay with the player for the whole session.
bool VoiceClipSession::ensurePlayer() {
    if (player_) {
        return true;
    }
    try {
        player_ = makeRecordingPlayer();
    } catch (...) {
        devError(QStringLiteral("Audio player unavailable"), logTag_, LogError::of(std::current_exception()));
        return false;
    }
    if (!player_) {
        return false;
    }
    QPointer<VoiceClipSession> self(this);
    player_->onState = [self](RecordingPlayerState state) {
        if (!self) {
            return;
        }
        // A completed state counts as not playing even when state.playing is still set, so the
        // card goes back to its play glyph.
        self->playing_ = state.playing && state.processing != PlayerProcessing::completed;
        if (state.processing == PlayerProcessing::completed) {
            // The end goes back to the start, paused.
            self->positionMs_ = 0;
            self->player_->seek(0);
            self->player_->pause();
        }
        self->changed();
    };
    // Does not call changed(): position reports would otherwise redraw the whole page again and
    // again during playback.
    player_->onPosition = [self](qint64 ms) {
        if (self) {
            self->positionMs_ = ms;
            if (self->onPosition) {
                self->onPosition();
            }
        }
    };
    player_->onDuration = [self](std::optional<qint64> ms) {
        if (self && ms) {
            self->durationMs_ = *ms;
            self->changed();
        }
    };
    return true;
}

// Errors go to the caller. The session's own state moves to recording only after the recorder has
// started, so a failed start keeps clip_ as it was, though playback has been stopped by then.
QCoro::Task<void> VoiceClipSession::startRecording() {
    QPointer<VoiceClipSession> self(this);
    if (recording_) {
        co_return;
    }
    const std::optional<QString> path = privateVoiceClipPath(fileName_);
    if (!path) {
        throw VoiceRecorderUnavailable("no private folder for the clip");
    }
    if (!recorder_) {
        recorder_ = makeVoiceRecorder();
    }
    stopPlayback();
    auto starting = recorder_->start(*path);
    co_await std::move(starting);
    if (!self) {
        co_return;
    }
    recording_ = true;
    clip_.reset();
    durationMs_ = 0;
    positionMs_ = 0;
    cancelLimit();
    limit_ = Clock::instance().schedule(kLimitMs, [self] {
        if (!self || !self->recording_) {
            return;
        }
        // The timer has already fired, so its id is dropped before stopRecording gets to
        // cancelLimit.
        self->limit_.reset();
        // The session comes in as a parameter because parameters are copied into the coroutine's
        // frame. A capture would live in the lambda object, which is gone once this callback
        // returns, while the stop is still being awaited.
        auto stopAtLimit = [](QPointer<VoiceClipSession> s) -> QCoro::Task<void> {
            try {
                auto stopping = s->stopRecording();
                co_await std::move(stopping);
                // A silent recording ends without an exception but leaves clip_ empty, so the user
                // gets the silence notice and not the limit notice as well.
                if (s && s->clip_ && s->onLimit) {
                    s->onLimit();
                }
            } catch (...) {
                if (s && s->onStopFailed) {
                    s->onStopFailed(std::current_exception());
                }
            }
        };
        detach(stopAtLimit(self), QStringLiteral("Voice clip limit"));
    });
    changed();
}

// After the permission wait only the page is checked, so the session must live at least as long as
// the page. A refused permission ends here without a notice.
QCoro::Task<void> VoiceClipSession::startRecordingFor(QWidget* page, QString failureText) {
    QPointer<QWidget> self(page);
    if (recording_) {
        co_return;
    }
    auto asking = ensureMicrophonePermission(MicrophonePermissionContext::voiceMemo);
    const bool allowed = co_await std::move(asking);
    if (!self || !allowed) {
        co_return;
    }
    try {
        auto starting = startRecording();
        co_await std::move(starting);
    } catch (...) {
        devError(QStringLiteral("Failed to start recording"), logTag_,
                 LogError::of(std::current_exception()));
        if (self) {
            AppNotificationOverlay::show(self, failureText, {.isError = true});
        }
    }
}

// Ends in one of three ways: with clip_ set to the recorder's path, with an empty clip_ and
// onSilent for a recording without sound, or with the error passed on. recording_ goes back to
// false in each of them, so a new recording can start.
QCoro::Task<void> VoiceClipSession::stopRecording() {
    QPointer<VoiceClipSession> self(this);
    // Cancelled before the wait, so the limit cannot ask for a second stop while the recorder is
    // still finishing.
    cancelLimit();
    if (!recorder_ || !recording_) {
        co_return;
    }
    try {
        auto stopping = recorder_->stop();
        const std::optional<QString> path = co_await std::move(stopping);
        if (!self) {
            co_return;
        }
        recording_ = false;
        clip_ = path;
        changed();
    } catch (const VoiceClipSilent&) {
        devInfo(QStringLiteral("Recording without sound dropped"), logTag_);
        if (self) {
            recording_ = false;
            clip_.reset();
            changed();
            if (onSilent) {
                onSilent();
            }
        }
    } catch (...) {
        devError(QStringLiteral("Error stopping recorder"), logTag_, LogError::of(std::current_exception()));
        if (self) {
            recording_ = false;
            changed();
        }
        throw;
    }
}

// clip_ is cleared first, so a redraw set off by stopPlayback already shows no clip. The last
// changed() is needed for a clip that was never played, where stopPlayback has nothing to report.
void VoiceClipSession::discardClip() {
    clip_.reset();
    stopPlayback();
    changed();
}

// Works as a toggle: a call during playback stops it and resets the times, and the next one loads
// the clip from the start. Errors are only logged.
QCoro::Task<void> VoiceClipSession::playClip() {
    QPointer<VoiceClipSession> self(this);
    if (!clip_ || !ensurePlayer()) {
        co_return;
    }
    if (playing_) {
        stopPlayback();
        co_return;
    }
    try {
        auto loading = player_->loadLocalFile(*clip_);
        co_await std::move(loading);
        if (self) {
            player_->play();
        }
    } catch (...) {
        devError(QStringLiteral("Error playing recorded file"), logTag_,
                 LogError::of(std::current_exception()));
    }
}

// Unlike playClip this throws, both when there is no player and when the address is refused, which
// is tested before the player sees it.
QCoro::Task<void> VoiceClipSession::loadUrl(QString url) {
    if (!ensurePlayer()) {
        throw std::runtime_error("no audio player");
    }
    if (!isPlayableRecordingUrl(url)) {
        throw std::runtime_error("refused audio address");
    }
    auto loading = player_->load(url);
    co_await std::move(loading);
}

QCoro::Task<void> VoiceClipSession::playUrl(QString url) {
    QPointer<VoiceClipSession> self(this);
    auto loading = loadUrl(url);
    co_await std::move(loading);
    if (self) {
        player_->play();
    }
}

void VoiceClipSession::play() {
    if (player_) {
        player_->play();
    }
}

void VoiceClipSession::pause() {
    if (player_) {
        player_->pause();
    }
}

void VoiceClipSession::stopPlayback() {
    if (player_ && player_->state().processing != PlayerProcessing::idle) {
        player_->stop();
    }
    // Redraws only when there was something to reset. The duration is tested too, because a paused
    // clip has playing_ false but still shows its length.
    if (playing_ || durationMs_ != 0) {
        playing_ = false;
        durationMs_ = 0;
        positionMs_ = 0;
        changed();
    }
}

// Widened before multiplying, as an int would overflow above 2147483 seconds. positionMs_ is left
// alone here and follows when the player reports its new position.
void VoiceClipSession::seekSeconds(int seconds) {
    if (player_) {
        player_->seek(qint64(seconds) * 1000);
    }
}

} // namespace velquin
