// The one clean-up of a media call: named steps, each bounded, each failure
// kept for a retry, with breadcrumbs around every native release.

#include "core/calling/webrtc_call_service.h"

#include "core/logging/dev_log.h"
#include "core/utils/task_scope.h"

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("WebRTC");
constexpr qint64 kStepLimitMs = 3000;
// Shorter than kStepLimitMs, so the inner limit on switching loopback off runs out before the
// limit of the step around it.
constexpr qint64 kLoopbackOffLimitMs = 2000;

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The exception is thrown again because its message can only be read in a handler. The pointer
// must not be null.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// Waits for the shared clean-up. A failed step does not reach the caller as an exception; it shows
// in pendingCleanupSteps_ or cleanupUnconfirmed_.
QCoro::Task<void> WebRTCCallService::cleanup() {
    auto done = startCleanup();
    co_await waitFor(done);
}

void WebRTCCallService::startCleanupDetached() {
    startCleanup();
}

// Callers that arrive while a clean-up runs join it and get the same completion, so resources are
// not released twice in parallel.
std::shared_ptr<Completion> WebRTCCallService::startCleanup() {
    if (cleanupInFlight_) {
        return cleanupInFlight_;
    }
    cancelBudgetCutoff();
    budgetCutoffAt_.reset();
    budgetInstalledAt_.reset();
    // Every check of a running set-up and every old callback now fails.
    ++callGeneration_;
    auto done = std::make_shared<Completion>();
    // Stored before the body starts, because the body runs at once up to its first suspension and
    // resets this field when it ends. Stored afterwards, a finished clean-up could look like a
    // running one for good.
    cleanupInFlight_ = done;
    detach(cleanupBody(done), QStringLiteral("call cleanup"));
    return done;
}

QCoro::Task<void> WebRTCCallService::cleanupBody(std::shared_ptr<Completion> done) {
    // Expires when the service is destroyed. After each co_await it must be tested before a member
    // is touched.
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        // Steps left by an earlier clean-up run first. They are moved out of the member because a
        // step that fails again is appended to it, where it waits for the next clean-up instead of
        // prolonging this loop.
        for (auto& step : std::exchange(pendingCleanupSteps_, {})) {
            auto retry = cleanupStep(step.label, step.action, step.bounded);
            co_await retry;
            if (alive.expired()) {
                break;
            }
        }
        // One pass is not always enough: while it awaits, an interrupted set-up can resume and
        // store a stream or peer before its own check fails. The loop repeats until nothing is
        // owned.
        while (!alive.expired()) {
            auto pass = cleanupOwnedResources();
            co_await pass;
            if (alive.expired() ||
                !(currentCall_ || peerConnection_ || localStream_ || pendingInputStream_)) {
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.expired()) {
        if (failure) {
            // From here on beginCallSetup and swapInputDevice refuse to work, since it is not
            // known what was released.
            cleanupUnconfirmed_ = true;
            devWarn(QStringLiteral("WebRTC cleanup unconfirmed: ") + describe(failure), kTag);
        }
        if (cleanupInFlight_ == done) {
            cleanupInFlight_.reset();
        }
    }
    // Runs even when the service is gone, as waiters hold the completion themselves. It comes
    // after the reset above so that they resume with no clean-up marked as running.
    done->finish();
}

// Turns a failure into a stored retry, so the caller goes on with the next release. The action is
// a by-value parameter, which keeps the closure and its captures alive for as long as the
// coroutine it made is running.
QCoro::Task<void> WebRTCCallService::cleanupStep(QString label, std::function<QCoro::Task<void>()> action,
                                                 bool bounded) {
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        if (bounded) {
            auto task = runBounded(action, kStepLimitMs);
            co_await task;
        } else {
            auto task = action();
            co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !alive.expired()) {
        pendingCleanupSteps_.push_back({bounded, label, action});
        devWarn(QStringLiteral("WebRTC %1 unconfirmed: %2").arg(label, describe(failure)), kTag);
    }
}

// Each track is a step of its own, so a retry repeats just the track that failed. The stream is
// disposed of even when a track did not stop.
QCoro::Task<void> WebRTCCallService::cleanupStream(std::shared_ptr<MediaStream> stream) {
    QPointer<WebRTCCallService> self(this);
    auto stopTracks = [self, stream]() -> QCoro::Task<void> {
        for (const auto& track : stream->tracks()) {
            if (!self) {
                co_return;
            }
            auto step = self->cleanupStep(
                QStringLiteral("stop track"), [track]() { return track->stop(); }, true);
            co_await step;
        }
    };
    // Not bounded as a whole, because every track inside has its own limit: three slow tracks may
    // take 3 × 3000 = 9000 ms, which one limit of 3000 ms would cut short.
    auto stopStep = cleanupStep(QStringLiteral("stop local tracks"), stopTracks, false);
    co_await stopStep;
    if (!self) {
        co_return;
    }
    auto disposeStep = cleanupStep(
        QStringLiteral("dispose local stream"), [stream]() { return stream->dispose(); }, true);
    co_await disposeStep;
}

QCoro::Task<void> WebRTCCallService::cleanupOwnedResources() {
    std::weak_ptr<bool> alive = alive_;
    // Ownership is taken out of the members before the first co_await, so hangup, mute and
    // callbacks that run in between find no call.
    const std::optional<WebRTCCall> call = std::exchange(currentCall_, std::nullopt);
    // A finished set-up has its peer and stream in the call record; an interrupted one has them
    // only in the members.
    const auto peer = call ? call->peerConnection : peerConnection_;
    const auto stream = call ? call->stream : localStream_;
    const auto pendingInput = std::exchange(pendingInputStream_, nullptr);

    if (currentBudget_ && (!call || currentBudget_->callId == call->callId)) {
        setBudget(currentBudget_->stopped(QStringLiteral("connection_closed")));
    }
    const bool loopback = nativeLoopbackActive_;
    stopAudioLevelsPolling();
    levelsStream_.add(AudioLevels{});
    peerConnection_.reset();
    localStream_.reset();
    pendingLocalCandidates_.clear();
    pendingBudgetEvents_.clear();
    wantsLoopback_ = false;
    meetingAudioPrepared_ = false;
    restoreHandlers();

    if (peer) {
        // Callbacks go first, since closing a connection can report state changes of its own.
        auto detachStep = cleanupStep(
            QStringLiteral("detach peer callbacks"), [peer]() { return peer->clearCallbacks(); }, true);
        co_await detachStep;
        if (alive.expired()) {
            co_return;
        }
    }
    const bool hasCall = call.has_value();
    // These flags describe the call record alone. A set-up that failed before the record existed
    // logs false for all three, though its peer and stream are still released below.
    const QString flags = QStringLiteral("hasCall=%1 hasStream=%2 hasPeerConnection=%3 nativeLoopback=%4")
                              .arg(flag(hasCall), flag(hasCall && call->stream),
                                   flag(hasCall && call->peerConnection), flag(loopback));
    devLog(QStringLiteral("cleanup: start ") + flags, kTag);
    breadcrumb(QStringLiteral("cleanup start ") + flags);

    if (loopback) {
        QPointer<WebRTCCallService> self(this);
        auto off = [self]() -> QCoro::Task<void> {
            if (!self) {
                co_return;
            }
            self->breadcrumb(QStringLiteral("cleanup native loopback disable begin"));
            auto bounded = runBounded(
                [self]() -> QCoro::Task<void> {
                    if (self) {
                        // A failure is thrown on, which makes cleanupStep keep the step for a
                        // retry.
                        auto task = self->setNativeLoopbackMode(false);
                        co_await task;
                    }
                },
                kLoopbackOffLimitMs);
            co_await bounded;
            devLog(QStringLiteral("cleanup: native loopback disabled"), kTag);
            if (self) {
                self->breadcrumb(QStringLiteral("cleanup native loopback disable complete"));
            }
        };
        auto step = cleanupStep(QStringLiteral("disable native loopback"), off, true);
        co_await step;
        if (alive.expired()) {
            co_return;
        }
    }
    if (peer || stream) {
        if (stream) {
            auto release = cleanupStream(stream);
            co_await release;
            if (alive.expired()) {
                co_return;
            }
        }
        // Copied so that the closures below need no service pointer; a stored retry can run them
        // long after this pass.
        const CallBreadcrumbs crumbs = deps_.breadcrumbs;
        auto close = [peer, crumbs]() -> QCoro::Task<void> {
            // The begin and complete lines form a pair: a log that stops after a begin line names
            // the native call in which the process ended.
            crumbs.write(QStringLiteral("cleanup peer connection close begin"));
            if (peer) {
                auto task = peer->close();
                co_await task;
            }
            devLog(QStringLiteral("cleanup: peer connection closed"), kTag);
            crumbs.write(QStringLiteral("cleanup peer connection close complete"));
        };
        auto closeStep = cleanupStep(QStringLiteral("close peer"), close, true);
        co_await closeStep;
        if (alive.expired()) {
            co_return;
        }
        auto dispose = [peer, crumbs]() -> QCoro::Task<void> {
            crumbs.write(QStringLiteral("cleanup peer connection dispose begin"));
            if (peer) {
                auto task = peer->dispose();
                co_await task;
            }
            devLog(QStringLiteral("cleanup: peer connection disposed"), kTag);
            crumbs.write(QStringLiteral("cleanup peer connection dispose complete"));
        };
        auto disposeStep = cleanupStep(QStringLiteral("dispose peer"), dispose, true);
        co_await disposeStep;
        if (alive.expired()) {
            co_return;
        }
    }
    // Set when a swap was interrupted before its new stream was adopted. The comparison avoids
    // releasing one stream twice.
    if (pendingInput && pendingInput != stream) {
        auto release = cleanupStream(pendingInput);
        co_await release;
        if (alive.expired()) {
            co_return;
        }
    }
    breadcrumb(QStringLiteral("cleanup remote renderer dispose complete"));
    devLog(QStringLiteral("cleanup: complete"), kTag);
    breadcrumb(QStringLiteral("cleanup complete"));
    deps_.breadcrumbs.flush();
}

} // namespace velquin
