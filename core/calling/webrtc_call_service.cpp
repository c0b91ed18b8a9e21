/*
 * Places and answers media calls, each over one peer connection, and ends them. A set-up takes a
 * generation number and checks it after its awaits; clean-up raises that number, so an outdated
 * set-up or callback stops by itself. Local candidates wait until the call record exists, and for
 * outgoing calls so do the server's. The server event slots are borrowed for one call: the earlier
 * handlers are saved, get the events of other calls and are put back by clean-up. Hang-up, a lost
 * connection, a failed set-up and disposal all run the same shared clean-up.
 */
#include "core/calling/webrtc_call_service.h"

#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/api/job_budget_api.h"
#include "core/api/request_identity.h"
#include "core/calling/call_audio_processing.h"
#include "core/calling/call_signalling.h"
#include "core/logging/dev_log.h"
#include "core/services/receptionist_preview_recovery_store.h"
#include "core/utils/format_exception.h"
#include "core/utils/task_scope.h"
#include "core/utils/uuid.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <typeinfo>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("WebRTC");
const QString kBusy = QStringLiteral("A call is already active or being created");
const QString kEnded = QStringLiteral("Call ended before setup completed");

QString errorType(const std::exception& e) {
    // typeid gives the dynamic type of the exception, in the compiler's own spelling. The message
    // is left out of the log.
    return QString::fromLatin1(typeid(e).name());
}

QString errorType(std::exception_ptr error) {
    return LogError::of(error).type;
}

std::optional<QString> textOf(const Json& event, const char* key) {
    return wire::textAt(event, key);
}

void forward(const SSECallbacks::PayloadSlot& slot, const Json& event) {
    // An empty slot means that nobody listened before; the event is then dropped.
    if (slot) {
        slot(event);
    }
}

} // namespace

// Ids are put into request paths, so the accepted characters are limited to ASCII letters, digits
// and "_", ".", ":", "-", with a length of 1 to 256. "call:12-a" passes, "a/b" does not.
bool isValidCallId(const QString& id) {
    return !id.isEmpty() && id.size() <= 256 && wire::fullMatch(u"[A-Za-z0-9_.:-]+", id);
}

bool WebRTCCall::isPSTNCall() const {
    // "+1555" and "1555" count as phone numbers, "recording" does not. An answered call has an
    // empty destination and so counts as none; the empty test must come first because front()
    // needs a character.
    return !destination.isEmpty() &&
           (destination.startsWith(QLatin1Char('+')) || destination.front().isDigit());
}

QString CallBreadcrumbs::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("velquin_webrtc_breadcrumbs.log"));
}

// Opens and closes the file for every line and gives up silently on failure, so logging cannot
// disturb a call. An empty path turns it off.
void CallBreadcrumbs::write(const QString& message) const {
    if (path_.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Append only, never through a link that someone left in our place.
    const QByteArray path = QFile::encodeName(path_);
    // O_APPEND puts each line at the end of the file, and mode 0600 lets only the owner read a
    // newly created one.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') +
                             message + QLatin1Char('\n'))
                                .toUtf8();
    // Written through at once, so a crash of the process keeps the line; the
    // disk flush waits for flush(), off the UI thread.
    [[maybe_unused]] const auto written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}

void CallBreadcrumbs::flush() const {
    if (path_.isEmpty()) {
        return;
    }
    // The job gets a copy of the path, so it does not depend on this object still existing. fsync
    // applies to the file, not to one descriptor, and therefore covers lines written through
    // descriptors that are already closed.
    QThreadPool::globalInstance()->start([path = QFile::encodeName(path_)] {
        // Without O_CREAT, a log that was never written is not created just to be flushed.
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    });
}

WebRTCCallService::WebRTCCallService(Dependencies deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    if (deps_.budgetEvents) {
        QPointer<WebRTCCallService> self(this);
        budgetSubscription_ = deps_.budgetEvents->listen([self](const Json& event) {
            if (self) {
                self->acceptBudgetEvent(event);
            }
        });
    }
}

// Starts no clean-up: that runs in coroutines that stop once alive_ is gone. Releasing the media
// is the work of dispose, and here only requests, subscription, timer and borrowed handlers are
// dropped.
WebRTCCallService::~WebRTCCallService() {
    *alive_ = false;
    requests_->cancel(QStringLiteral("media call service ended"));
    // dispose sets the subscription to zero, so it is not cancelled a second time.
    if (deps_.budgetEvents && budgetSubscription_) {
        deps_.budgetEvents->cancel(budgetSubscription_);
    }
    cancelBudgetCutoff();
    restoreHandlers();
}

std::optional<RecordingUnavailableNotice>
WebRTCCallService::recordingUnavailableFor(const QString& callId) const {
    // The notice belongs to one call; asking with another id gives nothing, even while a notice is
    // stored.
    if (recordingUnavailableNotice_ && recordingUnavailableNotice_->callId == callId) {
        return recordingUnavailableNotice_;
    }
    return std::nullopt;
}

// Claims the service for one set-up. All refusals come before the first change, so a busy service
// is left as it was. Failed releases also refuse, since a device may still be held.
quint64 WebRTCCallService::beginCallSetup() {
    if (isDisposed_ || currentCall_ || isStartingCall_ || isSwappingInput_ || isPreparingMeetingAudio_ ||
        cleanupInFlight_ || cleanupUnconfirmed_ || !pendingCleanupSteps_.empty()) {
        throw CallStateError(kBusy);
    }
    isStartingCall_ = true;
    // Leftovers of the previous call go before the new set-up starts to collect, and listeners are
    // told that there is no budget at present.
    pendingBudgetEvents_.clear();
    setBudget(std::nullopt);
    // The new number makes every callback of an earlier call stale.
    return ++callGeneration_;
}

// The gate between two steps of a set-up, called after nearly every co_await, because a hang-up,
// an expired budget or a lost peer can come during any of them.
void WebRTCCallService::requireCallSetup(quint64 generation) {
    // The cut-off is compared with the clock as well, since the timer may not have run yet
    // although its time is up. expireBudget then stops the budget and starts the clean-up, and the
    // test below throws.
    if (currentBudget_ && budgetCutoffAt_ && budgetElapsed() >= *budgetCutoffAt_) {
        expireBudget(*currentBudget_);
    }
    if (isDisposed_ || generation != callGeneration_ || cleanupInFlight_ || peerEndedInSetup_ == generation ||
        (currentBudget_ && currentBudget_->isStopped())) {
        throw CallStateError(kEnded);
    }
}

void WebRTCCallService::updateState(WebRTCCallState state, bool connectionFailed) {
    if (!isDisposed_) {
        // Every event carries the current generation, so a listener can tell a late event of an
        // old call from one of the new call. Callers that end a call publish before the clean-up
        // raises the number.
        stateStream_.add({state, callGeneration_, connectionFailed});
    }
}

// Sets up an outgoing call: preview record, ICE servers, microphone, peer, offer, create request,
// budget, answer, call record. Any failure ends in the tail after the try block, which notifies
// the backend if the call id is known, cleans up and throws the first error on.
QCoro::Task<QString> WebRTCCallService::startCall(QString destination, std::optional<QString> callerId,
                                                  std::optional<QString> inboundAgentId,
                                                  std::optional<Json> jobTest,
                                                  SetupGenerationHook onSetupGeneration) {
    std::weak_ptr<bool> alive = alive_;
    if (destination != QLatin1String("recording")) {
        // Done before beginCallSetup, which would refuse while this clean-up is running. A
        // recording keeps the prepared audio because it is going to use it.
        co_await discardPreparedMeetingAudio();
        if (alive.expired()) {
            throw CallStateError(kEnded);
        }
    }
    const quint64 generation = beginCallSetup();
    if (onSetupGeneration) {
        // Called before the first state event, so the caller already knows the number that the
        // event carries.
        onSetupGeneration(generation);
    }
    updateState(WebRTCCallState::connecting);
    std::optional<QString> callId;
    std::exception_ptr failure;
    // Captures by reference, which works because the lambda and what it refers to live in the same
    // coroutine frame.
    const auto check = [&] {
        if (alive.expired()) {
            throw CallStateError(kEnded);
        }
        requireCallSetup(generation);
    };
    try {
        std::optional<ReceptionistPreviewReference> preview;
        if (destination == QLatin1String("inbound_agent_test")) {
            std::optional<QString> userId;
            if (deps_.signedInUserId) {
                auto userTask = deps_.signedInUserId();
                userId = co_await userTask;
            }
            check();
            if (!userId || userId->isEmpty()) {
                throw CallStateError(QStringLiteral("A signed-in account is required."));
            }
            // The record refuses an empty or malformed agent id before anything is sent.
            preview.emplace(*userId, inboundAgentId.value_or(QString()), uuidV4(),
                            Clock::instance().now().toMSecsSinceEpoch());
            // The record is prepared ahead of any request of this set-up, and the same request id
            // goes into the create request below.
            if (deps_.previewStore) {
                auto prepareTask = deps_.previewStore->prepare(*preview);
                co_await prepareTask;
            }
            check();
        }
        http::Request iceRequest;
        iceRequest.path = QStringLiteral("/me/webrtc/ice-servers");
        iceRequest.cancelToken = requests_;
        auto iceTask = deps_.http->fetch(std::move(iceRequest));
        const http::Response iceAnswer = co_await iceTask;
        check();
        // An empty list is allowed here; createPeerConnection then falls back to the configured
        // STUN server, if there is one.
        const std::vector<IceServer> servers = iceServersFrom(wire::valueAt(iceAnswer.body, "ice_servers"));

        std::shared_ptr<MediaStream> stream;
        // Taking over the prepared stream avoids a second capture of the same audio.
        if (destination == QLatin1String("recording") && meetingAudioPrepared_ && localStream_) {
            stream = localStream_;
        } else {
            auto captureTask = getUserMedia(preferredInputDeviceId_, wantsLoopback_,
                                            destination == QLatin1String("recording"));
            stream = co_await captureTask;
        }
        // From here on the stream belongs to this set-up, and discardPreparedMeetingAudio no
        // longer applies to it.
        meetingAudioPrepared_ = false;
        localStream_ = stream;
        check();
        for (const auto& track : stream->tracks()) {
            devLog(QStringLiteral("Local track"), kTag,
                   {.payload = {{"id", track->id()},
                                {"label", track->label()},
                                {"enabled", track->enabled()},
                                {"kind", track->kind()}}});
        }

        auto peerTask = createPeerConnection(servers);
        peerConnection_ = co_await peerTask;
        check();
        const auto peer = peerConnection_;
        // Tracks are added before createOffer so that the offer describes the audio to be sent.
        for (const auto& track : stream->tracks()) {
            auto addTask = peer->addTrack(track, stream);
            co_await addTask;
            check();
        }
        auto offerTask = peer->createOffer();
        const SessionDescription offer = co_await offerTask;
        check();
        // This starts the gathering of local candidates. They can arrive long before the server
        // has given the call an id, so onIceCandidate collects them in pendingLocalCandidates_.
        auto localTask = peer->setLocalDescription(offer);
        co_await localTask;
        check();
        // Has to be in place before the create request: the server can send candidates before its
        // answer to that request has been read.
        installSetupBuffer(generation);
        check();

        if (preview && deps_.previewStore) {
            // The last step before the request goes out. If the marking throws, no call is
            // created.
            auto attemptTask = deps_.previewStore->markAttempted(*preview);
            co_await attemptTask;
            check();
        }
        // A preview call keeps its record's request id; any other call draws a new key.
        const RequestOptions options =
            fundedRequestOptions(preview ? std::optional(preview->requestId()) : std::nullopt);
        Json body{{"sdp", sstr(offer.sdp)}, {"sdp_type", "offer"}, {"destination", sstr(destination)}};
        if (callerId && destination != QLatin1String("inbound_agent_test")) {
            body["caller_id"] = sstr(*callerId);
        }
        if (jobTest) {
            body["job_test"] = *jobTest;
        }
        if (inboundAgentId) {
            body["inbound_agent_id"] = sstr(*inboundAgentId);
        }
        http::Request create;
        create.method = QStringLiteral("POST");
        create.path = QStringLiteral("/me/webrtc/calls");
        create.body = std::move(body);
        options.applyTo(create);
        create.cancelToken = requests_;
        auto createTask = deps_.http->fetch(std::move(create));
        const http::Response created = co_await createTask;
        // Only the service's life is tested here, not the set-up. The server may have created the
        // call already, so its id must be read before check can throw, or the failure path could
        // not tell the backend to end it.
        if (alive.expired()) {
            throw CallStateError(kEnded);
        }
        const Json& answer = created.body;
        const auto answeredId = wire::textAt(answer, "call_id");
        if (!answeredId || !isValidCallId(*answeredId)) {
            throw FormatException(QStringLiteral("Invalid call id in the call answer"));
        }
        // From this line on a failure also sends a hang-up notice.
        callId = answeredId;
        const auto reason = wire::nonEmpty(wire::textAt(answer, "recording_unavailable"));
        // Each answered create request replaces the notice, so one from an earlier call does not
        // linger when this answer has none.
        recordingUnavailableNotice_ =
            reason ? std::optional(RecordingUnavailableNotice{*callId, *reason, QStringLiteral("outbound")})
                   : std::nullopt;
        check();
        auto budget = CallBudget::fromJson(answer);
        if (!budget) {
            throw FormatException(QStringLiteral("Missing server call budget"));
        }
        // A budget that is already used up, or a held event that stops it, starts the clean-up
        // inside this call; the check that follows ends the set-up.
        installBudget(*callId, budget);
        check();

        const std::optional<SessionDescription> remote = remoteAnswerFrom(answer);
        if (!remote) {
            throw FormatException(QStringLiteral("Invalid answer SDP in the call answer"));
        }
        auto remoteTask = peer->setRemoteDescription(*remote);
        co_await remoteTask;
        check();

        // From this line to the return there is no co_await, so no callback can slip in between
        // filling the record, draining both buffers and installing the final handlers. Adding one
        // would allow candidates to be lost or to overtake each other.
        currentCall_ = WebRTCCall{*callId, destination, peer, stream};
        // The buffer is moved out, so a later candidate goes directly to the server through
        // onIceCandidate.
        for (const auto& candidate : std::exchange(pendingLocalCandidates_, {})) {
            sendICECandidate(*callId, candidate);
        }
        for (const Json& event : std::exchange(setupIceBuffer_, {})) {
            if (textOf(event, "call_id") == callId) {
                if (addServerICECandidate(event)) {
                    devLog(QStringLiteral("Added buffered server ICE candidate"), kTag);
                }
            } else if (savedIce_) {
                // Another call's candidate: it was never ours to keep.
                forward(*savedIce_, event);
            }
        }
        // Replaces the buffering handler, but only after its contents have been dealt with.
        setupSSEListeners(*callId);
        check();
        devLog(QStringLiteral("WebRTC outbound call created: ") + *callId, kTag);
        isStartingCall_ = false;
        co_return QString(*callId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        std::rethrow_exception(failure);
    }
    if (callId) {
        // Sent without waiting for the clean-up, so the server can end the call even if a native
        // release is slow.
        detach(notifyBackendHangup(*callId), QStringLiteral("hangup notice"));
    }
    devWarn(QStringLiteral("WebRTC startCall failed (") + errorType(failure) + QLatin1Char(')'), kTag);
    updateState(WebRTCCallState::disconnected);
    co_await cleanup();
    if (!alive.expired()) {
        // Kept set until the clean-up is over; a new call cannot begin in between.
        isStartingCall_ = false;
    }
    std::rethrow_exception(failure);
}

// Mirrors startCall with the roles reversed: the offer is given, the answer is made here, and the
// id is known from the start. The budget is fetched before the microphone is opened, so a call
// without a usable one does not start a capture.
QCoro::Task<void> WebRTCCallService::answerIncomingCall(QString callId, Json iceServers, QString sdp,
                                                        SetupGenerationHook onSetupGeneration) {
    std::weak_ptr<bool> alive = alive_;
    const quint64 generation = beginCallSetup();
    if (onSetupGeneration) {
        onSetupGeneration(generation);
    }
    updateState(WebRTCCallState::connecting);
    std::exception_ptr failure;
    const auto check = [&] {
        if (alive.expired()) {
            throw CallStateError(kEnded);
        }
        requireCallSetup(generation);
    };
    try {
        // Checked inside the try block, so a bad id takes the normal failure path and releases the
        // claim made by beginCallSetup.
        if (!isValidCallId(callId)) {
            throw FormatException(QStringLiteral("Invalid incoming call identity"));
        }
        auto budgetTask = fetchIncomingCallBudget(*deps_.http, callId);
        const auto budget = co_await budgetTask;
        check();
        installBudget(callId, budget);
        check();
        // An answer pressed early in the ring sets up on the warmed engine
        // rather than racing its warm-up for the same plugins and keys.
        if (const auto warming = warmUp_; warming && !warming->isDone()) {
            // The completion is finished for a failed warm-up too, so this wait does not depend on
            // its success; the steps below initialise the engine themselves.
            co_await waitFor(warming);
            check();
        }
        auto captureTask = getUserMedia(preferredInputDeviceId_, wantsLoopback_, false);
        const auto stream = co_await captureTask;
        localStream_ = stream;
        check();
        for (const auto& track : stream->tracks()) {
            devLog(
                QStringLiteral("Local track"), kTag,
                {.payload = {{"id", track->id()}, {"label", track->label()}, {"enabled", track->enabled()}}});
        }
        auto peerTask = createPeerConnection(iceServersFrom(iceServers));
        peerConnection_ = co_await peerTask;
        check();
        const auto peer = peerConnection_;
        SessionDescription offer{QStringLiteral("offer"), sdp};
        // The remote offer has to be applied first, since createAnswer answers exactly that
        // description.
        auto remoteTask = peer->setRemoteDescription(offer);
        co_await remoteTask;
        check();
        for (const auto& track : stream->tracks()) {
            auto addTask = peer->addTrack(track, stream);
            co_await addTask;
            check();
        }
        // More than logging: logTransceivers checks the set-up after its own await and throws if
        // the call has ended.
        auto logTask = logTransceivers(peer, generation);
        co_await logTask;
        auto answerTask = peer->createAnswer();
        const SessionDescription answer = co_await answerTask;
        check();
        auto localTask = peer->setLocalDescription(answer);
        co_await localTask;
        check();
        auto logAgain = logTransceivers(peer, generation);
        co_await logAgain;

        // The password is masked before anything is logged; both the excerpt and the single lines
        // below come from the masked text.
        const QString masked = maskIcePassword(answer.sdp);
        devLog(QStringLiteral("Answer SDP: ") + masked.left(600), kTag);
        for (const QString& raw : masked.split(QLatin1Char('\n'))) {
            // SDP lines end in CR LF; trimming removes the CR left by the split, without which the
            // exact comparisons below would fail.
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1String("a=mid:")) || line.startsWith(QLatin1String("a=ssrc:")) ||
                line == QLatin1String("a=sendrecv") || line == QLatin1String("a=recvonly") ||
                line == QLatin1String("a=sendonly") || line == QLatin1String("a=inactive")) {
                devLog(QStringLiteral("Answer SDP line: ") + line, kTag);
            }
        }

        http::Request post;
        post.method = QStringLiteral("POST");
        post.path = apiPath(u"/me/webrtc/calls/{}/answer", callId);
        post.body = Json{{"sdp", sstr(answer.sdp)}, {"sdp_type", "answer"}};
        post.cancelToken = requests_;
        auto postTask = deps_.http->fetch(std::move(post));
        co_await postTask;
        check();

        // The record is made only after the server has accepted the answer, and local candidates
        // wait for it until then. The empty destination marks a call that was not placed here.
        currentCall_ = WebRTCCall{callId, QString(), peer, stream};
        if (!pendingLocalCandidates_.empty()) {
            devLog(QStringLiteral("Draining local ICE candidates: %1").arg(pendingLocalCandidates_.size()),
                   kTag);
            for (const auto& candidate : std::exchange(pendingLocalCandidates_, {})) {
                sendICECandidate(callId, candidate);
            }
        }
        setupSSEListeners(callId);
        devLog(QStringLiteral("WebRTC incoming call answered: ") + callId, kTag);
        isStartingCall_ = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        std::rethrow_exception(failure);
    }
    // Sent on every failure, because the server knew this call before the set-up began.
    // notifyBackendHangup itself drops an invalid id.
    detach(notifyBackendHangup(callId), QStringLiteral("hangup notice"));
    devWarn(QStringLiteral("WebRTC answerIncomingCall failed: ") + errorType(failure), kTag);
    updateState(WebRTCCallState::disconnected);
    co_await cleanup();
    if (!alive.expired()) {
        isStartingCall_ = false;
    }
    std::rethrow_exception(failure);
}

// Safe to repeat in the sense that a running warm-up is not started twice; after a finished one, a
// new call begins another.
void WebRTCCallService::prepareForIncomingCall() {
    if (isDisposed_ || !deps_.engine) {
        return;
    }
    if (warmUp_ && !warmUp_->isDone()) {
        return;
    }
    auto done = std::make_shared<Completion>();
    // Stored before the coroutine starts, so an answer pressed right away finds the warm-up and
    // waits for it.
    warmUp_ = done;
    auto warm = [](std::shared_ptr<MediaEngine> engine,
                   std::shared_ptr<Completion> done) -> QCoro::Task<void> {
        try {
            auto init = CallAudioProcessing::ensureWebRTCInitialized(engine);
            co_await init;
            auto task = engine->prewarm();
            co_await task;
        } catch (...) {
            // Finished before the error is thrown on; otherwise an answer waiting for the warm-up
            // would hang.
            done->finish();
            throw;
        }
        done->finish();
    };
    detach(warm(deps_.engine, done), QStringLiteral("media warm-up"));
}

QCoro::Task<void> WebRTCCallService::logTransceivers(std::shared_ptr<PeerConnection> peer,
                                                     quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    auto task = peer->transceivers();
    const auto transceivers = co_await task;
    if (alive.expired()) {
        // Thrown without touching the service, which no longer exists at this point.
        throw CallStateError(kEnded);
    }
    requireCallSetup(generation);
    for (const auto& t : transceivers) {
        devLog(QStringLiteral("Transceiver"), kTag,
               {.payload = {{"mid", t.mid},
                            {"direction", t.direction},
                            {"senderTrack", t.senderTrackId},
                            {"receiverTrack", t.receiverTrackId}}});
    }
}

// Creates the peer and ties its callbacks to the current generation. The caller stores the result;
// no member refers to the peer before that.
QCoro::Task<std::shared_ptr<PeerConnection>>
WebRTCCallService::createPeerConnection(std::vector<IceServer> servers) {
    const quint64 generation = callGeneration_;
    std::weak_ptr<bool> alive = alive_;
    PeerConfiguration configuration;
    configuration.iceServers = std::move(servers);
    // The fallback is used only when the server named no ICE server and a URI is configured. A
    // list with one entry or more is taken as it is.
    if (configuration.iceServers.empty() && !deps_.fallbackStunUri.isEmpty()) {
        configuration.iceServers.push_back(IceServer{{deps_.fallbackStunUri}, {}, {}});
    }
    auto initTask = CallAudioProcessing::ensureWebRTCInitialized(deps_.engine);
    co_await initTask;
    auto createTask = deps_.engine->createPeerConnection(configuration);
    std::shared_ptr<PeerConnection> peer = co_await createTask;
    // Without a service there is nobody to report to, so the peer goes back without callbacks.
    if (alive.expired()) {
        co_return peer;
    }
    QPointer<WebRTCCallService> self(this);
    // Shared by all callbacks below. A late report from an earlier call fails the generation test
    // and changes nothing in the present one.
    const auto live = [self, generation] {
        return self && !self->isDisposed_ && self->callGeneration_ == generation;
    };
    // Weak, because the peer holds these callbacks; a strong pointer would form a cycle and keep
    // the peer alive.
    std::weak_ptr<PeerConnection> weakPeer = peer;
    PeerConnection::Callbacks callbacks;
    callbacks.onIceCandidate = [self, live](IceCandidate candidate) {
        if (!live()) {
            return;
        }
        // The record serves as the switch: before it exists there is no confirmed id to send
        // under, so the candidate waits for the drain in the set-up.
        if (self->currentCall_) {
            self->sendICECandidate(self->currentCall_->callId, std::move(candidate));
        } else {
            self->pendingLocalCandidates_.push_back(std::move(candidate));
        }
    };
    callbacks.onConnectionState = [self, live, weakPeer, generation](PeerConnectionState state) {
        if (!live()) {
            return;
        }
        devLog(QStringLiteral("WebRTC connection state: ") + peerConnectionStateText(state), kTag);
        // A disconnected state ends the call just as a failed one does; there is no wait for a
        // reconnect.
        if (state == PeerConnectionState::closed || state == PeerConnectionState::failed ||
            state == PeerConnectionState::disconnected) {
            // A set-up under way fails at its next step, even one that ends
            // before the call is ended below: it never reports a started call.
            if (self->isStartingCall_) {
                self->peerEndedInSetup_ = generation;
            }
            // The call ends once this callback has returned: ending it
            // disposes the peer connection and the callbacks that run here.
            QMetaObject::invokeMethod(
                self.data(),
                [self, live] {
                    // Tested again because a hang-up may have run between queuing and now; the
                    // call would otherwise be ended twice.
                    if (!live()) {
                        return;
                    }
                    // The service still holds a call this side lost: it hears of its
                    // end (a set-up under way sends its own notice when it fails).
                    if (self->currentCall_ && !self->isStartingCall_) {
                        detach(self->notifyBackendHangup(self->currentCall_->callId),
                               QStringLiteral("hangup notice"));
                    }
                    // The second argument marks this end as a connection failure, unlike a normal
                    // hang-up.
                    self->updateState(WebRTCCallState::disconnected, true);
                    self->startCleanupDetached();
                },
                Qt::QueuedConnection);
        } else if (state == PeerConnectionState::connected) {
            // For a phone number the media path can be up while the phone is still ringing. With
            // "+1555" on record, connected is therefore published by the server's event in
            // setupSSEListeners and not here.
            if (!(self->currentCall_ && self->currentCall_->isPSTNCall())) {
                self->updateState(WebRTCCallState::connected);
            }
            if (auto peer = weakPeer.lock()) {
                self->startAudioLevelsPolling(peer);
            }
            self->scheduleAudioProcessingReport(generation);
        }
    };
    callbacks.onIceConnectionState = [live](QString state) {
        if (live()) {
            devLog(QStringLiteral("WebRTC ICE state: ") + state, kTag);
        }
    };
    callbacks.onTrack = [live](QString kind) {
        if (live()) {
            devLog(QStringLiteral("WebRTC remote track received: ") + kind, kTag);
        }
    };
    peer->setCallbacks(std::move(callbacks));
    peer->setOutputDevice(outputDeviceId_);
    co_return peer;
}

void WebRTCCallService::scheduleAudioProcessingReport(quint64 generation) {
    QPointer<WebRTCCallService> self(this);
    // Asked for the target at the time of use, not now. If the call has ended or another has
    // begun, it gives nothing.
    auto source = [self, generation]() -> std::optional<CallAudioReportTarget> {
        if (!self || self->isDisposed_ || self->callGeneration_ != generation || !self->currentCall_) {
            return std::nullopt;
        }
        return CallAudioReportTarget{self->currentCall_->callId, self->currentCall_->isPSTNCall()};
    };
    auto engine = deps_.engine;
    // Holds the engine itself, so the read does not need the service.
    auto read = [engine]() -> QCoro::Task<Json> {
        auto task = engine->audioProcessingState();
        co_return co_await task;
    };
    detach(CallAudioProcessingReporter::instance().reportCallStart(std::move(source), std::move(read),
                                                                   requests_),
           QStringLiteral("audio processing report"));
}

// Sends without waiting and logs a failure instead of ending the call, since a connection can
// succeed with the other candidates.
void WebRTCCallService::sendICECandidate(QString callId, IceCandidate candidate) {
    if (!isValidCallId(callId)) {
        devWarn(QStringLiteral("Failed to send ICE candidate: invalid call id"), kTag);
        return;
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = apiPath(u"/me/webrtc/calls/{}/ice", callId);
    Json body{{"candidate", sstr(candidate.candidate)}};
    // Absent values are sent as explicit nulls, so both keys are present in every request.
    body["sdp_mid"] = candidate.sdpMid ? Json(sstr(*candidate.sdpMid)) : Json(nullptr);
    body["sdp_mline_index"] = candidate.sdpMLineIndex ? Json(*candidate.sdpMLineIndex) : Json(nullptr);
    request.body = std::move(body);
    request.cancelToken = requests_;
    // The coroutine gets the client as a plain pointer, so the client must outlive the requests
    // started here.
    auto* http = deps_.http;
    auto send = [](http::HttpClient* client, http::Request r) -> QCoro::Task<void> {
        try {
            auto task = client->fetch(std::move(r));
            co_await task;
        } catch (const std::exception& e) {
            devWarn(QStringLiteral("Failed to send ICE candidate: ") + errorType(e), kTag);
        }
    };
    detach(send(http, std::move(request)), QStringLiteral("ice candidate"));
}

// True means that the candidate was handed to the peer, not that the peer accepted it; the outcome
// goes to the detached task.
bool WebRTCCallService::addServerICECandidate(const Json& event) {
    if (!currentCall_ || !currentCall_->peerConnection) {
        return false;
    }
    detach(currentCall_->peerConnection->addIceCandidate(serverIceCandidateFrom(event)),
           QStringLiteral("server candidate"));
    return true;
}

void WebRTCCallService::installSetupBuffer(quint64 generation) {
    auto& slot = deps_.callbacks->onServerIceCandidate;
    // The slot is saved only once. A second save would store this service's own handler as the
    // earlier one, and restoreHandlers would put that back.
    if (!savedIce_) {
        savedIce_ = slot;
    }
    QPointer<WebRTCCallService> self(this);
    const auto previous = *savedIce_;
    setupIceBuffer_.clear();
    // Every candidate is held until the call record exists, also those that
    // arrive while the answer is applied (the call id is known by then, but
    // there is no call to add them to); the set-up adds them in order.
    slot = [self, generation, previous](const Json& event) {
        // If the set-up has ended but this handler is still called, the event goes to the earlier
        // handler instead of into a buffer that nobody drains.
        if (!self || self->isDisposed_ || self->callGeneration_ != generation) {
            forward(previous, event);
            return;
        }
        self->setupIceBuffer_.push_back(event);
    };
}

// Takes over the four event slots for the call. A slot already saved is skipped: after
// installSetupBuffer the candidate slot holds the buffer, and the true earlier handler is in
// savedIce_.
void WebRTCCallService::setupSSEListeners(const QString& callId) {
    auto& cb = *deps_.callbacks;
    if (!savedIce_) {
        savedIce_ = cb.onServerIceCandidate;
    }
    if (!savedRinging_) {
        savedRinging_ = cb.onCallRinging;
    }
    if (!savedConnected_) {
        savedConnected_ = cb.onCallConnected;
    }
    if (!savedEnded_) {
        savedEnded_ = cb.onCallEnded;
    }
    QPointer<WebRTCCallService> self(this);
    const quint64 generation = callGeneration_;
    // Events that are not this call's go on to the handler in force before.
    const auto make = [self, generation, callId](const char* key, SSECallbacks::PayloadSlot previous,
                                                 std::function<void(WebRTCCallService&, const Json&)> act) {
        return [self, generation, callId, key, previous, act](const Json& event) {
            if (!self || self->isDisposed_ || self->callGeneration_ != generation ||
                textOf(event, key) != callId) {
                forward(previous, event);
                return;
            }
            act(*self, event);
        };
    };
    cb.onServerIceCandidate = make("call_id", *savedIce_, [](WebRTCCallService& s, const Json& event) {
        if (s.addServerICECandidate(event)) {
            devLog(QStringLiteral("Added server ICE candidate"), kTag);
        }
    });
    cb.onCallRinging = make("call_id", *savedRinging_, [](WebRTCCallService& s, const Json&) {
        s.updateState(WebRTCCallState::ringing);
    });
    cb.onCallConnected = make("call_id", *savedConnected_, [](WebRTCCallService& s, const Json&) {
        s.updateState(WebRTCCallState::connected);
    });
    cb.onCallEnded = make("call_session_id", *savedEnded_, [](WebRTCCallService& s, const Json&) {
        // The state goes out first, while the generation is still that of this call.
        s.updateState(WebRTCCallState::disconnected);
        s.startCleanupDetached();
    });
}

// Puts back only what was saved and forgets it in the same step. A second call therefore changes
// no slot and cannot overwrite a handler that someone installed in the meantime.
void WebRTCCallService::restoreHandlers() {
    if (!deps_.callbacks) {
        return;
    }
    auto& cb = *deps_.callbacks;
    if (savedIce_) {
        cb.onServerIceCandidate = *std::exchange(savedIce_, std::nullopt);
    }
    if (savedRinging_) {
        cb.onCallRinging = *std::exchange(savedRinging_, std::nullopt);
    }
    if (savedConnected_) {
        cb.onCallConnected = *std::exchange(savedConnected_, std::nullopt);
    }
    if (savedEnded_) {
        cb.onCallEnded = *std::exchange(savedEnded_, std::nullopt);
    }
    setupIceBuffer_.clear();
}

QCoro::Task<void> WebRTCCallService::hangup() {
    std::weak_ptr<bool> alive = alive_;
    if (currentCall_) {
        // Copied because the clean-up empties the record before the notice needs the id.
        const QString callId = currentCall_->callId;
        devLog(QStringLiteral("WebRTC hangup: ") + callId, kTag);
        breadcrumb(QStringLiteral("hangup start callId=%1 useNative=false").arg(callId));
        updateState(WebRTCCallState::disconnected);
        // Devices are released before the backend is told, so a slow or failing request does not
        // keep the microphone open.
        co_await cleanup();
        if (alive.expired()) {
            co_return;
        }
        auto notice = notifyBackendHangup(callId);
        co_await notice;
        if (!alive.expired()) {
            breadcrumb(QStringLiteral("hangup complete"));
            deps_.breadcrumbs.flush();
        }
        co_return;
    }
    // Without a call record there may still be work to stop. The clean-up raises the generation,
    // and the interrupted set-up or swap then fails at its next check and publishes the end
    // itself.
    if (isStartingCall_ || isSwappingInput_ || cleanupInFlight_ || !pendingCleanupSteps_.empty()) {
        co_await cleanup();
    }
}

void WebRTCCallService::cleanupResources() {
    // Here the clean-up starts first. If none was running, it raises the generation at once: a
    // call with number 7 is reported as disconnected with number 8, where hangup would report 7.
    startCleanupDetached();
    updateState(WebRTCCallState::disconnected);
}

// Tells the backend that a call is over and swallows errors, so callers can run it detached or
// await it without handling a failure.
QCoro::Task<void> WebRTCCallService::notifyBackendHangup(QString callId) {
    if (!isValidCallId(callId)) {
        co_return;
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = apiPath(u"/me/webrtc/calls/{}/hangup", callId);
    // Short limits, since hangup waits for this request before it returns.
    request.sendTimeoutMs = 3000;
    request.receiveTimeoutMs = 3000;
    request.cancelToken = requests_;
    try {
        auto task = deps_.http->fetch(std::move(request));
        co_await task;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("WebRTC hangup notification failed: ") + errorType(e), kTag);
    }
}

void WebRTCCallService::dispose() {
    if (isDisposed_) {
        return;
    }
    // Set first, so that state events and peer callbacks caused by the steps below are dropped.
    // The clean-up does not look at this flag and still runs; it continues after dispose returns
    // and needs the service to exist until it is done.
    isDisposed_ = true;
    if (deps_.budgetEvents && budgetSubscription_) {
        deps_.budgetEvents->cancel(std::exchange(budgetSubscription_, 0));
    }
    budgetStream_.close();
    startCleanupDetached();
    stateStream_.close();
}

QString peerConnectionStateText(PeerConnectionState state) {
    // There is no default case, so a compiler can warn when a state is added without a text. The
    // empty result after the switch covers values outside the enumeration.
    switch (state) {
    case PeerConnectionState::newState:
        return QStringLiteral("new");
    case PeerConnectionState::connecting:
        return QStringLiteral("connecting");
    case PeerConnectionState::connected:
        return QStringLiteral("connected");
    case PeerConnectionState::disconnected:
        return QStringLiteral("disconnected");
    case PeerConnectionState::failed:
        return QStringLiteral("failed");
    case PeerConnectionState::closed:
        return QStringLiteral("closed");
    }
    return {};
}

} // namespace velquin
