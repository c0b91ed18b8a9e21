// Local media of the media call service: capture, input swap, mute, keypad
// digits, the level poll and meeting audio.

#include "core/calling/call_audio_processing.h"
#include "core/calling/webrtc_call_service.h"

#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/logging/dev_log.h"
#include "core/utils/task_scope.h"

#include <algorithm>
#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("WebRTC");
const QString kLevelsTag = QStringLiteral("AudioLevels");
const QString kBusy = QStringLiteral("A call is already active or being created");
// Also the pause between two capture state queries in prepareMeetingAudio.
constexpr qint64 kLevelPollMs = 50;
constexpr qint64 kCaptureStartLimitMs = 5000;

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

void WebRTCCallService::setPreferredInputDeviceId(std::optional<QString> id) {
    // An empty id is stored as no id, so the default device has a single form here.
    preferredInputDeviceId_ = id && !id->isEmpty() ? id : std::nullopt;
}

// The flag follows the native side: it changes to the new mode only after the channel has
// answered. A failed switch to loopback clears it, while a failed switch back leaves it set, so
// clean-up still knows there is loopback to turn off. Either failure is thrown on.
QCoro::Task<void> WebRTCCallService::setNativeLoopbackMode(bool on) {
    std::weak_ptr<bool> alive = alive_;
    MethodChannel channel(deps_.loopbackChannel);
    try {
        auto task =
            channel.invokeMethod(QStringLiteral("setMode"),
                                 QVariantMap{{QStringLiteral("mode"),
                                              on ? QStringLiteral("loopback") : QStringLiteral("physical")}});
        co_await task;
        if (!alive.expired()) {
            nativeLoopbackActive_ = on;
        }
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("native setMode(loopback=%1) failed: %2").arg(flag(on), LogError::of(e).type),
                kTag);
        if (on && !alive.expired()) {
            nativeLoopbackActive_ = false;
        }
        throw;
    }
}

// Prepares the engine, sets the loopback mode, selects the device and then captures. The mode has
// to be right before the capture starts, and if the capture fails, a mode changed here is put
// back.
QCoro::Task<std::shared_ptr<MediaStream>> WebRTCCallService::getUserMedia(std::optional<QString> deviceId,
                                                                          bool wantsLoopback,
                                                                          bool isMeetingRecording) {
    std::weak_ptr<bool> alive = alive_;
    auto engine = deps_.engine;
    auto initTask = CallAudioProcessing::ensureWebRTCInitialized(engine);
    co_await initTask;
    // The recorder's own microphone path applies only to a recording without loopback; a recording
    // of computer audio uses the ordinary capture.
    const bool recorderCapture = isMeetingRecording && !wantsLoopback;
    const bool before = nativeLoopbackActive_;
    bool switched = false;
    if (wantsLoopback != nativeLoopbackActive_) {
        auto switchTask = setNativeLoopbackMode(wantsLoopback);
        co_await switchTask;
        switched = true;
    }
    // The recorder path skips the engine's device selection and passes the device in the
    // constraints below instead.
    if (!recorderCapture && deviceId && !deviceId->isEmpty()) {
        devLog(QStringLiteral("Selecting audio input device"), kTag);
        try {
            auto selectTask = engine->selectAudioInput(*deviceId);
            co_await selectTask;
            devLog(QStringLiteral("Selected audio input device"), kTag);
        } catch (const std::exception& e) {
            // A failed selection does not end the capture, which still carries the device id in
            // its request.
            devWarn(QStringLiteral("Selecting audio input device failed"), kTag, LogError::of(e));
        }
    }
    // An ideal value is a preference, so a device that cannot deliver 48 kHz is not refused for
    // it.
    Json extra{{"sampleRate", Json{{"ideal", 48000}}}};
    if (recorderCapture) {
        extra["velquinWindowsRecorderCapture"] = true;
        if (deviceId) {
            extra["velquinWindowsRecorderDeviceId"] = sstr(*deviceId);
        }
    }
    CaptureRequest request;
    request.deviceId = deviceId;
    request.audioConstraints = buildCallAudioConstraints(CallAudioProcessing::policy(), extra);
    std::exception_ptr failure;
    try {
        auto captureTask = engine->getUserMedia(std::move(request));
        auto stream = co_await captureTask;
        if (recorderCapture) {
            devInfo(QStringLiteral("Windows meeting recorder microphone started"), kTag);
        }
        co_return stream;
    } catch (...) {
        // The exception is kept and handled below because co_await is not allowed inside a catch
        // handler. The other coroutines that clean up after a failure use the same pattern.
        failure = std::current_exception();
    }
    // For example, with loopback off before and wanted now, a failed capture sends the mode back
    // to physical. If the mode already matched, nothing was switched and nothing is undone.
    if (switched && !alive.expired()) {
        try {
            auto back = setNativeLoopbackMode(before);
            // An error while switching back is swallowed, so the caller gets the capture error
            // that caused it.
            co_await back;
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

// Guards the swap and decides what a failure means: a swap that fails midway ends the whole call,
// because it is no longer certain which microphone the peer is sending.
QCoro::Task<void> WebRTCCallService::swapInputDevice(std::optional<QString> deviceId, bool wantsLoopback,
                                                     bool muted) {
    if (isDisposed_ || isStartingCall_ || isSwappingInput_ || cleanupInFlight_ || cleanupUnconfirmed_ ||
        !pendingCleanupSteps_.empty()) {
        throw CallStateError(kBusy);
    }
    std::weak_ptr<bool> alive = alive_;
    // The swap takes no new generation, it only remembers the current one. A clean-up that starts
    // meanwhile raises the number and makes the next check throw.
    const quint64 generation = callGeneration_;
    isSwappingInput_ = true;
    std::exception_ptr failure;
    try {
        auto task = swapInput(std::move(deviceId), wantsLoopback, muted, generation);
        co_await task;
        if (!alive.expired()) {
            isSwappingInput_ = false;
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        std::rethrow_exception(failure);
    }
    // Published before the clean-up raises the generation, so the event still carries the number
    // of the call that is ending.
    updateState(WebRTCCallState::disconnected);
    // Copied now, because the clean-up empties currentCall_.
    const auto callId = currentCall_ ? std::optional(currentCall_->callId) : std::nullopt;
    co_await cleanup();
    if (!alive.expired()) {
        if (callId) {
            detach(notifyBackendHangup(*callId), QStringLiteral("hangup notice"));
        }
        // Cleared only after the clean-up, so beginCallSetup keeps refusing until the old devices
        // have been dealt with.
        isSwappingInput_ = false;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> WebRTCCallService::swapInput(std::optional<QString> deviceId, bool wantsLoopback,
                                               bool muted, quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    // The service's life is tested first, since requireCallSetup reads its members.
    const auto check = [&] {
        if (alive.expired()) {
            throw CallStateError(QStringLiteral("Call ended before setup completed"));
        }
        requireCallSetup(generation);
    };
    if (deviceId && deviceId->isEmpty()) {
        deviceId.reset();
    }
    // Without a peer connection there is no track to replace; the choice is kept for the next
    // capture.
    if (!peerConnection_) {
        setPreferredInputDeviceId(deviceId);
        wantsLoopback_ = wantsLoopback;
        co_return;
    }
    const auto oldStream = localStream_;
    const auto peer = peerConnection_;
    devLog(QStringLiteral("swapInputDevice: start deviceId=%1 muted=%2 wantsLoopback=%3 oldLoopback=false "
                          "oldNativeLoopback=%4")
               .arg(deviceId.value_or(QStringLiteral("default")), flag(muted), flag(wantsLoopback),
                    flag(nativeLoopbackActive_)),
           kTag);
    check();
    std::shared_ptr<MediaStream> stream;
    try {
        // A recording keeps its recorder capture across a swap, unless the new input is loopback.
        const bool recording = currentCall_ && currentCall_->destination == QLatin1String("recording");
        auto captureTask = getUserMedia(deviceId, wantsLoopback, recording);
        stream = co_await captureTask;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("swapInputDevice: getUserMedia failed: ") + LogError::of(e).type, kTag);
        throw;
    }
    // Kept apart from localStream_, which still names the old stream. A clean-up during the
    // replacement can then find and release both.
    pendingInputStream_ = stream;
    check();
    const auto tracks = stream->tracks();
    if (tracks.empty()) {
        throw CallStateError(QStringLiteral("No audio track in swapped-in stream"));
    }
    const auto track = tracks.front();
    // Set before the track is handed to the peer, so a muted user is not heard while the
    // replacement completes.
    track->setEnabled(!muted);
    auto replaceTask = peer->replaceAudioTrack(track);
    co_await replaceTask;
    check();
    // The member and the call record have to change together: mute and clean-up read the record's
    // stream, the next swap reads the member.
    localStream_ = stream;
    if (currentCall_) {
        currentCall_->stream = stream;
    }
    // The stream has its final owner now; left here as well, it would be listed as an input still
    // pending.
    pendingInputStream_.reset();
    track->setEnabled(!muted);
    // The preference follows only after the peer has taken the track, so a failed swap does not
    // change what the next call captures.
    setPreferredInputDeviceId(deviceId);
    wantsLoopback_ = wantsLoopback;
    // The old stream is released after the replacement, so the sender is not left holding a
    // stopped track.
    if (oldStream && oldStream != stream) {
        auto release = cleanupStream(oldStream);
        co_await release;
    }
    check();
    // cleanupStream does not throw when a release fails, it stores the step. Here that becomes an
    // error, and swapInputDevice ends the call rather than keep two inputs open.
    if (!pendingCleanupSteps_.empty()) {
        throw CallStateError(QStringLiteral("Input cleanup unconfirmed"));
    }
    devLog(QStringLiteral("swapInputDevice: mic swapped to %1 (loopback=%2)")
               .arg(deviceId.value_or(QStringLiteral("default")), flag(nativeLoopbackActive_)),
           kTag);
}

// Disables the tracks without stopping them, so unmuting needs no new capture. Before the call
// record exists it does nothing.
void WebRTCCallService::setMicrophoneMuted(bool muted) {
    if (!currentCall_ || !currentCall_->stream) {
        return;
    }
    for (const auto& track : currentCall_->stream->tracks()) {
        track->setEnabled(!muted);
    }
}

// The choice outlives the call: createPeerConnection applies the stored device to every new peer.
void WebRTCCallService::setOutputDevice(std::optional<QString> deviceId) {
    outputDeviceId_ = deviceId && !deviceId->isEmpty() ? deviceId : std::nullopt;
    if (peerConnection_) {
        peerConnection_->setOutputDevice(outputDeviceId_);
    }
}

// A failed request is only logged, so the caller cannot tell from the result whether the digits
// were sent.
QCoro::Task<void> WebRTCCallService::sendDTMF(QString digits) {
    if (!currentCall_ || !isValidCallId(currentCall_->callId)) {
        co_return;
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = apiPath(u"/me/webrtc/calls/{}/dtmf", currentCall_->callId);
    request.body = Json{{"digits", sstr(digits)}};
    request.cancelToken = requests_;
    try {
        auto task = deps_.http->fetch(std::move(request));
        co_await task;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("WebRTC DTMF failed (%1)").arg(LogError::of(e).type), kTag);
    }
}

void WebRTCCallService::startAudioLevelsPolling(std::shared_ptr<PeerConnection> peer) {
    // A second connected state would otherwise leave two timers feeding the same stream.
    stopAudioLevelsPolling();
    levelPoll_ = new ClockTimer(this);
    levelPoll_->setInterval(kLevelPollMs);
    // Peaks since startMs. Microphone levels of 0.1, 0.4 and 0.2 within one window are logged as a
    // peak of 0.4000 with 3 samples.
    struct Window {
        double micPeak = 0;
        double speakerPeak = 0;
        int samples = 0;
        qint64 startMs = 0;
    };
    auto window = std::make_shared<Window>();
    window->startMs = Clock::instance().elapsedMs();
    // Weak, so the poll does not keep a connection alive that clean-up has let go.
    std::weak_ptr<PeerConnection> weakPeer = peer;
    QPointer<WebRTCCallService> self(this);
    // Free of captures: every tick is a coroutine of its own, and its parameters stay valid in the
    // frame even if the timer and its slot are deleted during the read. A slow read can overlap
    // the next tick, which is why the window is shared.
    auto tick = [](QPointer<WebRTCCallService> self, std::weak_ptr<PeerConnection> weakPeer,
                   std::shared_ptr<Window> window) -> QCoro::Task<void> {
        auto peer = weakPeer.lock();
        if (!peer || !self) {
            co_return;
        }
        try {
            auto task = peer->audioLevels();
            const AudioLevels levels = co_await task;
            if (!self) {
                co_return;
            }
            self->levelsStream_.add(levels);
            window->micPeak = std::max(window->micPeak, levels.micLevel);
            window->speakerPeak = std::max(window->speakerPeak, levels.speakerLevel);
            ++window->samples;
            const qint64 now = Clock::instance().elapsedMs();
            // At one tick per 50 ms a window holds about 20 samples; failed or slow reads make it
            // fewer.
            if (now - window->startMs >= 1000) {
                devLog(QStringLiteral("levels 1s peak"), kLevelsTag,
                       {.payload = {{"micPeak", QString::number(window->micPeak, 'f', 4)},
                                    {"speakerPeak", QString::number(window->speakerPeak, 'f', 4)},
                                    {"samples", window->samples}},
                        .sendRemote = false});
                *window = Window{.startMs = now};
            }
        } catch (...) {
            // A failed read skips one sample.
        }
    };
    connect(levelPoll_, &ClockTimer::timeout, this, [self, weakPeer, window, tick] {
        detach(tick(self, weakPeer, window), QStringLiteral("level poll"));
    });
    levelPoll_->start();
}

void WebRTCCallService::stopAudioLevelsPolling() {
    if (levelPoll_) {
        levelPoll_->stop();
        // Deleted later because the stop may come from code that the timer itself is running.
        levelPoll_->deleteLater();
        levelPoll_ = nullptr;
    }
}

// Starts computer audio ahead of a recording. On success the stream stays in localStream_ with
// meetingAudioPrepared_ set, and startCall takes it over for the destination "recording". On
// failure everything is cleaned up and the error is thrown on.
QCoro::Task<void> WebRTCCallService::prepareMeetingAudio() {
    if (isDisposed_ || currentCall_ || isStartingCall_ || isPreparingMeetingAudio_ || cleanupInFlight_) {
        throw CallStateError(kBusy);
    }
    std::weak_ptr<bool> alive = alive_;
    isPreparingMeetingAudio_ = true;
    const quint64 generation = callGeneration_;
    // Clean-up sets this back to false, so a failed preparation does not leave the next call
    // asking for loopback.
    wantsLoopback_ = true;
    std::exception_ptr failure;
    try {
        auto captureTask = getUserMedia(preferredInputDeviceId_, true, false);
        auto stream = co_await captureTask;
        if (alive.expired()) {
            co_return;
        }
        localStream_ = stream;
        const qint64 startedAt = Clock::instance().elapsedMs();
        MethodChannel channel(deps_.loopbackChannel);
        // A capture stream can exist before sound is flowing, so the native state is polled.
        // "starting" is tolerated for up to 5000 ms; any state other than that and "capturing"
        // fails at once.
        while (!alive.expired() && !isDisposed_ && callGeneration_ == generation) {
            auto stateTask = channel.invokeMethod(QStringLiteral("captureState"));
            const QString state = (co_await stateTask).toString();
            if (state == QLatin1String("capturing")) {
                break;
            }
            if (state != QLatin1String("starting") ||
                Clock::instance().elapsedMs() - startedAt >= kCaptureStartLimitMs) {
                throw CallStateError(QStringLiteral("Windows computer audio capture unavailable"));
            }
            co_await delay(kLevelPollMs);
        }
        if (alive.expired()) {
            co_return;
        }
        // The loop also ends when a clean-up has raised the generation, so reaching this line does
        // not yet mean success. Loopback must still be on as well.
        if (!isDisposed_ && callGeneration_ == generation && nativeLoopbackActive_) {
            meetingAudioPrepared_ = true;
            isPreparingMeetingAudio_ = false;
            co_return;
        }
        throw CallStateError(QStringLiteral("Computer audio preparation ended"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        std::rethrow_exception(failure);
    }
    co_await cleanup();
    if (!alive.expired()) {
        isPreparingMeetingAudio_ = false;
    }
    std::rethrow_exception(failure);
}

// Prepared audio that a call or a set-up has taken over is left alone; that call's own clean-up
// releases it.
QCoro::Task<void> WebRTCCallService::discardPreparedMeetingAudio() {
    if (meetingAudioPrepared_ && !currentCall_ && !isStartingCall_) {
        co_await cleanup();
    }
}

} // namespace velquin
