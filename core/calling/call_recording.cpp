// The calling engine's recording control: the toggle, the three requests,
// the confirm and fallback timers and the service's three events.

#include "core/calling/call_recording.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/calling/voip_service.h"
#include "core/logging/dev_log.h"
#include "core/models/call_experience.h"
#include "core/providers/app_providers.h"

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");

// Gives the text if it has 1 to 513 UTF-16 units and no control character, else nothing. A
// character outside the basic plane, such as an emoji, counts as two units.
std::optional<QString> boundedText(const Json& data, const char* key) {
    const auto text = wire::textAt(data, key);
    if (!text || text->isEmpty() || text->size() > 513) {
        return std::nullopt;
    }
    for (const QChar c : *text) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return text;
}

// A missing status becomes an empty string, which equals none of the statuses the callers compare,
// so such an answer takes their last branch.
QString statusOf(const Json& answer) {
    return wire::textAt(answer, "status").value_or(QString());
}

// A meeting resume refused only because the service is still settling funds.
bool isBusyFundsReserved(const std::exception_ptr& error) {
    // Rethrowing gives access to the type inside the exception_ptr. A failure of another type ends
    // in the catch-all and is not retried.
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        if (!body) {
            return false;
        }
        const auto code = wire::textAt(*body, "code");
        const auto reason = wire::textAt(*body, "reason");
        // A missing reason counts as busy: "funds_reserved" alone is retried, "funds_reserved"
        // with "credits_held" is not.
        return code == QLatin1String("funds_reserved") && (!reason || *reason == QLatin1String("busy"));
    } catch (...) {
    }
    return false;
}

} // namespace

std::optional<RecordingUnavailableNotice> recordingUnavailableNoticeFromEvent(const Json& data) {
    if (!data.is_object()) {
        return std::nullopt;
    }
    const auto callId = boundedText(data, "call_id");
    const auto reason = boundedText(data, "reason");
    if (!callId || !reason) {
        return std::nullopt;
    }
    QString direction;
    // An absent or null direction stays empty, but one that is present and not valid text rejects
    // the whole notice. contains() has to come first, as the const lookup needs an existing key.
    if (data.contains("direction") && !data["direction"].is_null()) {
        const auto given = boundedText(data, "direction");
        if (!given) {
            return std::nullopt;
        }
        direction = *given;
    }
    return RecordingUnavailableNotice{*callId, *reason, direction};
}

const StateProvider<std::optional<RecordingUnavailableNotice>>
    recordingUnavailableProvider(QStringLiteral("recordingUnavailableProvider"),
                                 [](Ref&) { return std::optional<RecordingUnavailableNotice>(); });

ProviderContainer* VoIPService::container() const {
    return appContainer();
}

// A start or pause request still out for another id notices the change when it compares its own
// callId with currentCallId_, and drops its answer.
void VoIPService::setCurrentCall(std::optional<QString> callId, std::optional<QString> destination) {
    currentCallId_ = std::move(callId);
    currentDestination_ = std::move(destination);
}

bool VoIPService::isMeetingRecorder() const {
    if (currentDestination_ == QLatin1String("recording")) {
        return true;
    }
    return deps_.media && deps_.media->currentCall() &&
           deps_.media->currentCall()->destination == QLatin1String("recording");
}

// Maps one button to four actions: not recording starts, a manual recording stops, a running
// automatic one pauses and a paused automatic one resumes. isAutoRecording is tested before
// isPaused, so a manual recording is stopped even if paused.
QCoro::Task<void> VoIPService::toggleRecording() {
    const VoIPState& s = state();
    devLog(QStringLiteral("toggleRecording called"), kTag,
           {.payload = {{"isRecording", s.isRecording},
                        {"isPaused", s.isPaused},
                        {"isAutoRecording", s.isAutoRecording},
                        {"isRecordingTogglePending", s.isRecordingTogglePending},
                        {"currentCallId", currentCallId_.value_or(QString())},
                        {"activeCallId", s.activeCallId.value_or(QString())}}});
    if (s.isRecordingTogglePending) {
        devLog(QStringLiteral("toggleRecording BLOCKED — isRecordingTogglePending is true, ignoring tap"),
               kTag);
        co_return;
    }
    if (!s.isRecording) {
        auto task = startRecording();
        co_await task;
    } else if (!s.isAutoRecording) {
        auto task = stopRecording();
        co_await task;
    } else if (!s.isPaused) {
        auto task = pauseRecording();
        co_await task;
    } else {
        auto task = resumeRecording();
        co_await task;
    }
}

// True means the service accepted the request, not that recording runs: "pending" gives true and
// leaves isRecording to onRecordingStarted(). After the await, state changes only while this
// request is still the current one.
QCoro::Task<bool> VoIPService::startRecording() {
    // Cleared before the early returns, so a skipped start does not show the code of an earlier
    // failure.
    lastRecordingStartFailure_.reset();
    if (!currentCallId_ || currentCallId_->isEmpty()) {
        devLog(QStringLiteral("startRecording SKIPPED — no currentCallId"), kTag);
        co_return false;
    }
    if (state().isRecordingTogglePending) {
        devLog(QStringLiteral("startRecording SKIPPED — toggle pending"), kTag);
        co_return false;
    }
    const QString callId = *currentCallId_;
    devLog(QStringLiteral("startRecording called"), kTag, {.payload = {{"rtcCallId", callId}}});
    // Numbers the request. A later start or pause raises the counter, and an answer with an older
    // number is then ignored.
    const quint64 generation = ++recordingToggleGeneration_;
    setState(state().copyWith({.isRecordingTogglePending = true}));
    const bool meetingResume = isMeetingRecorder() && state().isPaused;
    std::weak_ptr<bool> alive = alive_;
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        if (meetingResume) {
            auto task = requestMeetingResume(callId, generation);
            answer = co_await task;
        } else {
            auto api = deps_.api;
            auto task = api->triggerRecording(callId);
            answer = co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the first use of a member, because the engine may be gone by the time the
    // request ends.
    if (alive.expired()) {
        co_return false;
    }
    // False when the call ended or was replaced, or a newer start or pause began. A stale failure
    // is still logged, but it must not release a pending flag that now belongs to another request.
    const bool current = currentCallId_ == callId && generation == recordingToggleGeneration_;
    if (failure) {
        devError(QStringLiteral("Error starting recording"), kTag, LogError::of(failure));
        if (current) {
            lastRecordingStartFailure_ = recordingStartFailureCode(failure);
            setState(state().copyWith({.isRecordingTogglePending = false}));
        }
        co_return false;
    }
    // The answer is empty when requestMeetingResume() gave up because the state had moved on.
    if (!answer || !current) {
        co_return false;
    }
    const QString status = statusOf(*answer);
    devLog(QStringLiteral("startRecording response"), kTag, {.payload = {{"status", status}}});
    // For a paused meeting "ok" is itself the confirmation and is handled like the start event.
    // isPaused is read anew: if the event came before this answer, "ok" falls through to the
    // branch below, which then starts no timer.
    if (status == QLatin1String("ok") && isMeetingRecorder() && state().isPaused) {
        onRecordingStarted(callId);
        co_return true;
    }
    // The recording already runs, so no event is awaited. A fallback timer may still be set; when
    // it fires it finds recordingStartTime filled and does nothing.
    if (status == QLatin1String("recording_started") || status == QLatin1String("recording_resumed") ||
        status == QLatin1String("recording")) {
        onRecordingConfirmedStart();
        co_return true;
    }
    if (status == QLatin1String("pending") || status == QLatin1String("ok")) {
        // The start event can overtake the HTTP answer. It has then cleared the flag, and a timer
        // would have nothing to wait for.
        if (state().isRecordingTogglePending && (!state().isRecording || state().isPaused)) {
            startRecordingConfirmTimer();
        }
        co_return true;
    }
    setState(state().copyWith({.isRecordingTogglePending = false}));
    co_return false;
}

// Sends up to four requests, with waits of 1, 2 and 3 seconds between them, and passes on the
// first answer. Gives nullopt when the state changed during a wait, and throws the last failure
// when it is not the busy refusal or the retries are used up. The arguments are taken by value
// because the coroutine uses them across its awaits.
QCoro::Task<std::optional<Json>> VoIPService::requestMeetingResume(QString callId, quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    auto api = deps_.api;
    constexpr int kRetries = 3;
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr failure;
        try {
            auto task = api->triggerRecording(callId);
            Json body = co_await task;
            co_return std::optional<Json>(std::move(body));
        } catch (...) {
            // Kept for after the handler, because co_await is not allowed inside a catch block and
            // the retry has to wait.
            failure = std::current_exception();
        }
        // attempt counts from 0, so with kRetries at 3 the failure of the fourth request is
        // rethrown.
        if (attempt >= kRetries || !isBusyFundsReserved(failure)) {
            std::rethrow_exception(failure);
        }
        auto wait = delay(1000 * qint64(attempt + 1));
        co_await wait;
        // alive is tested first, so the members are read only if the engine still exists. The rest
        // ends the loop when its purpose is over, for example when a start event resumed the
        // meeting during the wait.
        if (alive.expired() || currentCallId_ != callId || generation != recordingToggleGeneration_ ||
            !state().isPaused || !state().isRecordingTogglePending) {
            co_return std::nullopt;
        }
    }
}

// Resuming uses the same request as starting. The recorded time survives because isRecording stays
// true during a pause, which onRecordingConfirmedStart() takes as the sign to continue the clock.
QCoro::Task<void> VoIPService::resumeRecording() {
    devLog(QStringLiteral("Resuming recording (accumulated: %1s)").arg(recordedBeforePauseMs_ / 1000), kTag);
    auto task = startRecording();
    co_await task;
}

QCoro::Task<void> VoIPService::stopRecording() {
    if (!state().isRecording) {
        devLog(QStringLiteral("stopRecording SKIPPED — not recording"), kTag);
        co_return;
    }
    if (state().isRecordingTogglePending) {
        devLog(QStringLiteral("stopRecording SKIPPED — toggle pending"), kTag);
        co_return;
    }
    // Without a call id there is nothing to request, so the flags are cleared locally.
    if (!currentCallId_ || currentCallId_->isEmpty()) {
        setState(state().copyWith({.isRecording = false, .isPaused = false}));
        co_return;
    }
    devLog(QStringLiteral("stopRecording called"), kTag);
    setState(state().copyWith({.isRecordingTogglePending = true}));
    std::weak_ptr<bool> alive = alive_;
    try {
        auto api = deps_.api;
        auto task = api->stopRecording(*currentCallId_);
        const Json answer = co_await task;
        if (alive.expired()) {
            co_return;
        }
        const QString status = statusOf(answer);
        if (status == QLatin1String("pending")) {
            startRecordingConfirmTimer();
        } else if (status == QLatin1String("recording_stopped")) {
            onRecordingConfirmedStop();
        } else {
            setState(state().copyWith({.isRecordingTogglePending = false}));
        }
    } catch (const std::exception& e) {
        if (alive.expired()) {
            co_return;
        }
        devWarn(QStringLiteral("Error stopping recording: ") + LogError::of(e).type, kTag);
        // A failed stop shows the recording as stopped, while a failed pause leaves it shown as
        // running.
        setState(
            state().copyWith({.isRecording = false, .isPaused = false, .isRecordingTogglePending = false}));
    }
}

QCoro::Task<void> VoIPService::pauseRecording() {
    if (!state().isRecording) {
        devLog(QStringLiteral("pauseRecording SKIPPED — not recording"), kTag);
        co_return;
    }
    if (state().isRecordingTogglePending) {
        devLog(QStringLiteral("pauseRecording SKIPPED — toggle pending"), kTag);
        co_return;
    }
    if (!currentCallId_ || currentCallId_->isEmpty()) {
        co_return;
    }
    const QString callId = *currentCallId_;
    devLog(QStringLiteral("pauseRecording called"), kTag);
    const quint64 generation = ++recordingToggleGeneration_;
    setState(state().copyWith({.isRecordingTogglePending = true}));
    std::weak_ptr<bool> alive = alive_;
    std::optional<Json> answer;
    std::exception_ptr failure;
    try {
        auto api = deps_.api;
        auto task = api->pauseRecording(callId);
        answer = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // isPaused is already set if the stop event came before this answer. confirmRecordingPause()
    // has then counted the segment and released the flag, so nothing is left to do.
    if (alive.expired() || currentCallId_ != callId || generation != recordingToggleGeneration_ ||
        state().isPaused) {
        co_return;
    }
    if (failure) {
        devWarn(QStringLiteral("Error pausing recording: ") + LogError::of(failure).type, kTag);
        setState(state().copyWith({.isRecordingTogglePending = false}));
        co_return;
    }
    const QString status = statusOf(*answer);
    // Here "recording_stopped" is a pause, as it is in onRecordingStopped() for an automatic
    // recording. A plain "ok" confirms the pause for a meeting; for other calls the stop event has
    // to follow.
    if (status == QLatin1String("paused") || status == QLatin1String("recording_stopped") ||
        (status == QLatin1String("ok") && isMeetingRecorder())) {
        confirmRecordingPause();
    } else if (status == QLatin1String("pending") || status == QLatin1String("ok")) {
        startRecordingConfirmTimer();
    } else {
        setState(state().copyWith({.isRecordingTogglePending = false}));
    }
}

// Bounds the wait for an event after a "pending" or "ok" answer. A new timer replaces the old one,
// so at most one runs.
void VoIPService::startRecordingConfirmTimer() {
    cancelRecordingConfirmTimer();
    std::weak_ptr<bool> alive = alive_;
    recordingConfirmTimer_ = Clock::instance().schedule(recordingConfirmTimeoutMs, [this, alive] {
        if (alive.expired()) {
            return;
        }
        recordingConfirmTimer_ = 0;
        if (!state().isRecordingTogglePending) {
            return;
        }
        devWarn(QStringLiteral("Recording toggle timed out — no SSE confirmation in 5s"), kTag, std::nullopt,
                {{"isRecording", state().isRecording},
                 {"isPaused", state().isPaused},
                 {"currentCallId", currentCallId_.value_or(QString())},
                 {"activeCallId", state().activeCallId.value_or(QString())}});
        // Nothing but the flag is released. If the start event arrives after this,
        // onRecordingStarted() still finds isRecording false and confirms the recording.
        setState(state().copyWith({.isRecordingTogglePending = false}));
    });
}

void VoIPService::cancelRecordingConfirmTimer() {
    if (recordingConfirmTimer_) {
        Clock::instance().cancel(recordingConfirmTimer_);
        recordingConfirmTimer_ = 0;
    }
}

// Shows an automatic recording as running when no start has been confirmed in time. This is an
// assumption, marked in recordingStartedByFallback_ so that a later refusal can undo it.
void VoIPService::startRecordingFallbackTimer() {
    cancelRecordingFallbackTimer();
    std::weak_ptr<bool> alive = alive_;
    recordingFallbackTimer_ = Clock::instance().schedule(recordingFallbackMs, [this, alive] {
        if (alive.expired()) {
            return;
        }
        recordingFallbackTimer_ = 0;
        const VoIPState& s = state();
        const auto callId = currentCallId_ ? currentCallId_ : s.activeCallId;
        // Each test is a reason not to assume a recording: it is manual, its start is already
        // known, the call is not connected, or the service refused it.
        if (!s.isAutoRecording || s.recordingStartTime || s.status != VoIPCallStatus::connected ||
            isRecordingUnavailable(callId)) {
            return;
        }
        devLog(QStringLiteral("Recording fallback timer triggered - starting recording UI without FCM "
                              "notification"),
               kTag);
        const QDateTime now = Clock::instance().now();
        recordingSegmentStartedAt_ = now;
        recordedBeforePauseMs_ = 0;
        recordingStartedByFallback_ = true;
        setState(s.copyWith({.isRecording = true, .isPaused = false, .recordingStartTime = now}));
    });
}

void VoIPService::cancelRecordingFallbackTimer() {
    if (recordingFallbackTimer_) {
        Clock::instance().cancel(recordingFallbackTimer_);
        recordingFallbackTimer_ = 0;
    }
}

void VoIPService::onRecordingStarted(const QString& callId) {
    const VoIPState& s = state();
    devLog(QStringLiteral("SSE recording_started for call: ") + callId, kTag,
           {.payload = {{"isRecording", s.isRecording},
                        {"isPaused", s.isPaused},
                        {"isRecordingTogglePending", s.isRecordingTogglePending}}});
    if (callId != s.activeCallId && callId != currentCallId_) {
        devLog(QStringLiteral("Call ID mismatch - ignoring"), kTag);
        return;
    }
    cancelRecordingConfirmTimer();
    cancelRecordingFallbackTimer();
    // A repeated event for a running recording must not reach onRecordingConfirmedStart(): that
    // would set the start to now minus the time before the last pause and lose the running
    // segment. After 20 s without a pause the clock would fall back to 0.
    if (!s.isRecording || s.isPaused || s.isRecordingTogglePending) {
        onRecordingConfirmedStart();
        devLog(QStringLiteral("Recording confirmed via SSE"), kTag);
    } else {
        devLog(QStringLiteral("Recording already active — SSE is confirmation, skipping"), kTag);
    }
}

void VoIPService::onRecordingConfirmedStart() {
    recordingStartedByFallback_ = false;
    const bool wasRecording = state().isRecording;
    const QDateTime now = Clock::instance().now();
    recordingSegmentStartedAt_ = now;
    QDateTime startTime = now;
    if (!wasRecording) {
        recordedBeforePauseMs_ = 0;
    } else {
        // Moves the start back by the time already recorded. With 10 s recorded and a resume at
        // second 40, the start becomes second 30, so now minus start gives 10 s and the pause is
        // not counted.
        startTime = now.addMSecs(-recordedBeforePauseMs_);
    }
    setState(state().copyWith({.isRecording = true,
                               .isPaused = false,
                               .recordingStartTime = startTime,
                               .isRecordingTogglePending = false}));
}

void VoIPService::onRecordingStopped(const QString& callId) {
    devLog(QStringLiteral("SSE recording_stopped for call: ") + callId, kTag);
    if (callId != state().activeCallId && callId != currentCallId_) {
        devLog(QStringLiteral("Call ID mismatch - ignoring"), kTag);
        return;
    }
    // The event has two meanings: for a running automatic recording it is a pause that can be
    // resumed, otherwise it ends the recording.
    if (!state().isAutoRecording || !state().isRecording) {
        devLog(QStringLiteral("Recording stop — NOT auto-pause path"), kTag);
        cancelRecordingConfirmTimer();
        onRecordingConfirmedStop();
        devLog(QStringLiteral("Recording stop confirmed via SSE"), kTag);
        return;
    }
    confirmRecordingPause();
    devLog(QStringLiteral("Recording pause confirmed via SSE"), kTag);
}

// recordingStartTime and the recorded total keep their values; the next confirmed start finds
// isRecording false and sets both anew.
void VoIPService::onRecordingConfirmedStop() {
    setState(state().copyWith({.isRecording = false, .isPaused = false, .isRecordingTogglePending = false}));
}

// May be called twice for one pause, by the answer and by the event; the early return makes the
// second call do nothing.
void VoIPService::confirmRecordingPause() {
    if (state().isPaused) {
        return;
    }
    cancelRecordingConfirmTimer();
    if (recordingSegmentStartedAt_) {
        recordedBeforePauseMs_ += recordingSegmentStartedAt_->msecsTo(Clock::instance().now());
    }
    recordingSegmentStartedAt_.reset();
    // isRecording stays true, which tells a later start that it is a resume.
    setState(state().copyWith({.isPaused = true, .isRecordingTogglePending = false}));
}

void VoIPService::onRecordingUnavailable(const Json& data) {
    const auto notice = recordingUnavailableNoticeFromEvent(data);
    if (!notice) {
        return;
    }
    devLog(QStringLiteral("SSE recording_unavailable"), kTag,
           {.payload = {
                {"callId", notice->callId}, {"reason", notice->reason}, {"direction", notice->direction}}});
    // Published before the id check, so the views also learn of a refusal for another call.
    publishRecordingUnavailable(notice);
    if (notice->callId != state().activeCallId && notice->callId != currentCallId_) {
        return;
    }
    cancelRecordingFallbackTimer();
    if (state().isAIOrRecordingCall) {
        return;
    }
    VoIPState next = state();
    // Undoes what the fallback timer showed without confirmation. onRecordingConfirmedStart()
    // clears the mark, so a recording it confirmed runs on.
    if (next.isRecording && recordingStartedByFallback_) {
        recordingStartedByFallback_ = false;
        recordingSegmentStartedAt_.reset();
        recordedBeforePauseMs_ = 0;
        next = next.copyWithNullRecordingStartTime().copyWith({.isRecording = false, .isPaused = false});
    }
    // From here the toggle treats a recording of this call as manual: it starts and stops instead
    // of pausing.
    setState(next.copyWith({.isAutoRecording = false}));
}

void VoIPService::publishRecordingUnavailable(std::optional<RecordingUnavailableNotice> notice) {
    // The member takes its copy before notice is moved into the provider; the other order would
    // store a moved-from value. Without a container the member alone holds the notice.
    recordingUnavailable_ = notice;
    if (auto* c = container()) {
        recordingUnavailableProvider.set(*c, std::move(notice));
    }
}

bool VoIPService::isRecordingUnavailable(const std::optional<QString>& callId) const {
    return callId && recordingUnavailable_ && recordingUnavailable_->callId == *callId;
}

void VoIPService::resetRecordingState() {
    // Emptying the id makes a start or pause answer that is still out stale, since it no longer
    // equals the callId of the request.
    currentCallId_.reset();
    currentDestination_.reset();
    recordingSegmentStartedAt_.reset();
    recordedBeforePauseMs_ = 0;
    cancelRecordingConfirmTimer();
    cancelRecordingFallbackTimer();
    recordingStartedByFallback_ = false;
    publishRecordingUnavailable(std::nullopt);
    setState(state().copyWithNullRecordingStartTime().copyWith({.isRecording = false, .isPaused = false}));
}

// The subscription id is zeroed even without a media service, so a second call has nothing left to
// cancel.
void VoIPService::stopMediaListeners() {
    if (audioLevelsSubscription_ && deps_.media) {
        deps_.media->audioLevelsStream().cancel(audioLevelsSubscription_);
    }
    audioLevelsSubscription_ = 0;
    cancelRecordingConfirmTimer();
    cancelRecordingFallbackTimer();
}

} // namespace velquin
