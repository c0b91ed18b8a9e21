// Incoming calls: the offer, the ring and its time-out, the service's early
// candidates, answering, another device taking the ring, and the one second
// call that may wait while the line is busy.

#include "core/calling/voip_service.h"

#include "core/calling/webrtc_call_service.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/services/device_id_manager.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "l10n/app_localizations.h"

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");
const QString kAutoRecordInbound = QStringLiteral("auto_recording_inbound_enabled");

// Gives the log only the error's type, not its message text.
QString errorType(std::exception_ptr e) {
    return LogError::of(e).type;
}

// Each entry copied as a text-keyed map; anything that is not a map is left out.
Json iceServerList(const Json& value) {
    // Starting from an explicit empty array means a missing or malformed value gives an empty list
    // rather than null. For example [{"urls": "x"}, "y", 5] yields a list with just the first
    // entry.
    Json list = Json::array();
    if (value.is_array()) {
        for (const Json& entry : value) {
            if (entry.is_object()) {
                list.push_back(entry);
            }
        }
    }
    return list;
}

} // namespace

// An offer needs a call id to address it and an SDP to answer it, so if either is missing or empty
// the result is nullopt. The other fields are optional: texts fall back to an empty string, while
// bridgeId stays unset when absent.
std::optional<IncomingCallOffer> IncomingCallOffer::fromEvent(const Json& data) {
    IncomingCallOffer offer;
    offer.callId = wire::optTextAt(data, "call_id").value_or(QString());
    offer.sdp = wire::optTextAt(data, "sdp").value_or(QString());
    if (offer.callId.isEmpty() || offer.sdp.isEmpty()) {
        return std::nullopt;
    }
    offer.callerNumber = wire::optTextAt(data, "caller_number").value_or(QString());
    offer.callerName = wire::optTextAt(data, "caller_name").value_or(QString());
    if (data.contains("ice_servers")) {
        offer.iceServers = iceServerList(data["ice_servers"]);
    }
    offer.bridgeId = wire::optTextAt(data, "bridge_id");
    offer.ringTarget = IncomingRingTarget::from(data);
    return offer;
}

// Takes an offer as the primary call when the line is free or the offer repeats the pending one,
// and otherwise passes it to handleSecondaryIncomingOffer. With answering set, it only records the
// call and publishes the state, without alert or ring time-out, and a ring dismissed earlier does
// not block it.
void VoIPService::handleIncomingWebRTCOffer(IncomingCallOffer offer, bool answering) {
    devLog(QStringLiteral("Received incoming WebRTC offer"), kTag,
           {.payload = {{"callId", offer.callId},
                        {"sdpLength", int(offer.sdp.size())},
                        {"iceServers", int(offer.iceServers.size())}}});
    if (!answering && hooks_.alerts->isDismissedRing(offer.callId)) {
        devLog(QStringLiteral("Offer for a dismissed ring, ignoring"), kTag);
        return;
    }
    // The pending call's own id counts as repeated even though the state is already ringing. Call
    // A ringing and offered again therefore refreshes its SDP and servers and restarts the ring
    // time; an offer for B at that moment goes to the second-call path.
    const bool repeated = pendingCallId_ && *pendingCallId_ == offer.callId;
    const bool idle = !mediaHoldsCall() && state().status == VoIPCallStatus::disconnected;
    if (!repeated && !idle) {
        handleSecondaryIncomingOffer(offer);
        return;
    }
    // These fields are what answerCall() later reads, so they must be set before anything can lead
    // the user to answer.
    pendingCallId_ = offer.callId;
    pendingOfferSdp_ = offer.sdp;
    pendingIceServers_ = offer.iceServers;
    currentCallId_ = offer.callId;

    QString displayName = offer.callerName;
    std::optional<QString> contactId;
    if (hooks_.lookupContact) {
        const ContactLookupResult found = hooks_.lookupContact(offer.callerNumber);
        // The name in the offer wins over the contact's name, but the contact id is taken from the
        // lookup either way.
        if (displayName.isEmpty()) {
            displayName = found.displayName;
        }
        contactId = found.contactId;
    }
    VoIPState next = state().copyWith({.status = VoIPCallStatus::ringing,
                                       .activeCallId = offer.callId,
                                       .callDisplayName = displayName,
                                       .callRemoteNumber = offer.callerNumber,
                                       .isOutgoingCall = false,
                                       .isAIOrRecordingCall = false});
    // A caller with no contact needs the field removed explicitly, or the state would keep the
    // contact of an earlier call.
    next = contactId ? next.copyWith({.callContactId = *contactId})
                     : next.copyWithout(VoIPNullableField::callContactId);
    setState(std::move(next));
    if (answering) {
        return;
    }
    const AppLocalizations l10n = currentAppLocalizations();
    hooks_.alerts->show(offer.callId, l10n.incomingCallAlertTitle(), l10n.notificationFromCaller(displayName),
                        l10n.fcmNotificationAccept(), l10n.fcmNotificationReject());
    startIncomingCallRingTimeout(offer.callId);
    // The call's media stack is made while it rings, not after the click.
    deps_.media->prepareForIncomingCall();
}

// Starts the single ring timer. A timer that is still running is cancelled first, so a repeated
// offer gets the full ring time again.
void VoIPService::startIncomingCallRingTimeout(const QString& callId) {
    cancelRingTimeout();
    ringTimeoutTimer_ = new ClockTimer(scope());
    ringTimeoutTimer_->setSingleShot(true);
    ClockTimer* timer = ringTimeoutTimer_;
    // The handler keeps its own pointer to the timer and clears the member before the deferred
    // delete, so a later cancelRingTimeout() cannot touch a timer that is already on its way out.
    QObject::connect(timer, &ClockTimer::timeout, scope(), [this, timer, callId] {
        ringTimeoutTimer_ = nullptr;
        timer->deleteLater();
        // A call that was answered or ended, or an outgoing one that is ringing, must not be hung
        // up by this timer.
        if (state().status != VoIPCallStatus::ringing || state().isOutgoingCall) {
            return;
        }
        devLog(QStringLiteral("Incoming call ring timeout — auto-declining"), kTag,
               {.payload = {{"callId", callId}, {"timeoutSeconds", int(kIncomingRingTimeoutMs / 1000)}}});
        // hangup() is a coroutine and a timer slot cannot await it, so it runs as a task of the
        // service.
        tasks().start([this](TaskScope::Guard) { return hangup(); });
    });
    ringTimeoutTimer_->start(kIncomingRingTimeoutMs);
}

void VoIPService::cancelRingTimeout() {
    if (ringTimeoutTimer_) {
        ringTimeoutTimer_->stop();
        ringTimeoutTimer_->deleteLater();
        ringTimeoutTimer_ = nullptr;
    }
}

// Routes a remote candidate by call id: to the second call's buffer, to the primary call's buffer
// while there is no peer connection, or straight to the media service. Candidates without an id,
// or for a call that is neither, are dropped.
void VoIPService::handleServerICECandidate(const Json& event) {
    const QString callId = wire::optTextAt(event, "call_id").value_or(QString());
    if (callId.isEmpty()) {
        return;
    }
    // The waiting call has no media of its own yet, so its candidates are kept apart until it is
    // accepted or promoted.
    if (isSecondaryCallId(callId)) {
        secondaryBufferedIce_.push_back(event);
        devLog(QStringLiteral("Buffered server ICE candidate for secondary callId"), kTag);
        return;
    }
    // A pending call takes precedence over the active id. Once answerCall() has cleared
    // pendingCallId_, the active id takes over, so candidates keep arriving for the answered call.
    const std::optional<QString> target = pendingCallId_ ? pendingCallId_ : state().activeCallId;
    if (!target || *target != callId) {
        return;
    }
    const auto& call = deps_.media->currentCall();
    if (!call || !call->peerConnection) {
        // answerCall() drains this buffer after the media service has finished answering.
        bufferedServerIce_.push_back(event);
        devLog(QStringLiteral("Buffered server ICE candidate (PC not ready) for ") + callId, kTag);
        return;
    }
    deps_.media->addServerICECandidate(event);
    devLog(QStringLiteral("Added server ICE candidate for ") + callId, kTag);
}

void VoIPService::handleOfferAvailableHint(const QString& callId) {
    if (callId != pendingCallId_) {
        devLog(QStringLiteral("Ignoring offer-available hint for unrelated call"), kTag,
               {.payload = {{"hintCallId", callId}, {"pending", pendingCallId_.value_or(QString())}}});
    }
}

// Answers the pending call in steps: stop the ring, choose the audio route, let the media service
// answer, feed it the buffered candidates, then move the call from pending to current. The call
// can end or be replaced at either await, so ownership is checked again after each one.
QCoro::Task<void> VoIPService::answerCall() {
    if (answerInProgress_) {
        devLog(QStringLiteral("answerCall() already in progress, ignoring"), kTag);
        co_return;
    }
    if (!pendingCallId_) {
        devLog(QStringLiteral("No pending incoming callId, cannot answer"), kTag);
        co_return;
    }
    // The service may be destroyed while this coroutine is suspended. The weak pointer is a local,
    // so it can be tested without touching the service's members.
    std::weak_ptr<bool> alive = alive_;
    // Copied because pendingCallId_ may be reset or point to another call by the time an await
    // returns.
    const QString callId = *pendingCallId_;
    answerInProgress_ = true;
    hooks_.alerts->dismiss(state().activeCallId.value_or(QString()));
    // Stopped before the first await, so the ring time-out cannot hang up a call the user has just
    // accepted.
    cancelRingTimeout();
    // The order matters: alive is tested first, and the members are read only if the service still
    // exists.
    const auto stillPending = [&] { return !alive.expired() && mounted() && pendingCallId_ == callId; };
    try {
        auto route = selectPreferredAudioRouteForCallType(false);
        co_await route;
        if (!stillPending()) {
            // Leaving here skips the reset at the end of the function, so the flag is cleared now;
            // otherwise every later answerCall() would return as already in progress.
            if (!alive.expired()) {
                answerInProgress_ = false;
            }
            co_return;
        }
        devLog(QStringLiteral("Answering incoming call via WebRTC"), kTag, {.payload = {{"callId", callId}}});
        // The listener is in place before the answer starts, so a state the
        // answer publishes is not lost; it keeps only this answer's states.
        auto generation = std::make_shared<quint64>(0);
        listenToMediaCall(generation, true);
        // The callback writes the media side's number for this answer into the counter the
        // listener was given, which starts at 0. It holds its own copy of the shared pointer, so
        // the counter outlives this coroutine if need be.
        auto answer = deps_.media->answerIncomingCall(callId, pendingIceServers_.value_or(Json::array()),
                                                      pendingOfferSdp_.value_or(QString()),
                                                      [generation](quint64 g) { *generation = g; });
        co_await answer;
        // The call may have been ended while the media side was answering. Going on would publish
        // a connecting state for a call that is gone.
        if (!stillPending()) {
            if (!alive.expired()) {
                answerInProgress_ = false;
            }
            co_return;
        }
        if (!bufferedServerIce_.empty()) {
            devLog(QStringLiteral("Draining ") + QString::number(bufferedServerIce_.size()) +
                       QStringLiteral(" buffered server ICE candidates"),
                   kTag);
            // The buffer is emptied before the loop, and only candidates of this call are used.
            // With two events for call A and one for B, answering A adds two and drops the third.
            const std::vector<Json> buffered = std::exchange(bufferedServerIce_, {});
            for (const Json& event : buffered) {
                if (wire::optTextAt(event, "call_id") == callId) {
                    deps_.media->addServerICECandidate(event);
                }
            }
        }
        currentCallId_ = callId;
        // From here the call counts as answered: another answerCall() finds nothing pending, and a
        // bridge message can no longer dismiss it as a ring.
        pendingCallId_.reset();
        pendingBridgeId_.reset();
        pendingOfferSdp_.reset();
        pendingIceServers_.reset();
        const bool autoRecord = deps_.preferences->value(kAutoRecordInbound).toBool();
        // Automatic recording needs both the user's setting and a call that can be recorded. With
        // the setting on but recording unavailable, isAutoRecording is false and no fallback timer
        // starts.
        const bool unavailable = deps_.media->recordingUnavailableFor(callId).has_value();
        // Answered is not yet live: the call connects (and its clock starts)
        // when its media does, which may have happened during the answer.
        VoIPState answered = state().copyWith({.isAutoRecording = autoRecord && !unavailable});
        if (!callHasConnected_) {
            answered = answered.copyWith({.status = VoIPCallStatus::connecting});
        }
        setState(std::move(answered));
        devLog(QStringLiteral("Call answered (autoRecordInbound=") +
                   (autoRecord ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'),
               kTag);
        if (autoRecord && !unavailable) {
            devLog(
                QStringLiteral("Auto recording enabled for inbound calls - waiting for backend notification"),
                kTag);
            if (hooks_.startRecordingFallbackTimer) {
                hooks_.startRecordingFallbackTimer();
            }
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (alive.expired()) {
            co_return;
        }
        devWarn(QStringLiteral("Error answering call: ") + errorType(failure), kTag);
        // The media side's own end of this answer may have reset the call
        // already; a call ended or replaced meanwhile is not this failure's.
        bool ended = false;
        try {
            // Rethrown only to learn its type. CallStateError is treated as the call having ended,
            // which is not reported to the user as a failed answer.
            std::rethrow_exception(failure);
        } catch (const CallStateError&) {
            ended = true;
        } catch (...) {
        }
        // The failure belongs to this answer if the call is still pending, or if nothing is
        // pending and the state is already disconnected. For example, a media error that reset the
        // call first is still reported, while a failure that surfaces when another call is pending
        // is not.
        const bool ours = pendingCallId_ == callId ||
                          (!pendingCallId_ && state().status == VoIPCallStatus::disconnected && !ended);
        // Reset only while this call is still the pending one, so that a newer call is left alone.
        if (pendingCallId_ == callId) {
            answerInProgress_ = false;
            resetCallState();
        }
        // The ring is gone with the reset; the user pressed Accept and hears why nothing came of it.
        if (ours && !ended && hooks_.reportAnswerFailure) {
            hooks_.reportAnswerFailure(failure);
        }
    }
    if (!alive.expired()) {
        answerInProgress_ = false;
    }
}

// Moves only from connecting to ringing, so a late ringing event cannot push a connected or ended
// call back.
void VoIPService::handleCallRinging() {
    if (state().status == VoIPCallStatus::connecting) {
        setState(state().copyWith({.status = VoIPCallStatus::ringing}));
    }
}

// Stops the local ring when another device has acted on the same bridged call. The result is true
// only if the call was actually reset here.
QCoro::Task<bool> VoIPService::dismissIncomingIfMatchesBridge(std::optional<QString> bridgeId,
                                                              std::optional<QString> actorDeviceId) {
    // An empty id never matches, so two calls that both lack a bridge id are not mistaken for the
    // same one.
    if (!bridgeId || bridgeId->isEmpty() || !pendingBridgeId_ || *pendingBridgeId_ != *bridgeId) {
        co_return false;
    }
    std::weak_ptr<bool> alive = alive_;
    // Without an actor id, or without a device id source, the message is treated as coming from
    // another device.
    if (actorDeviceId && !actorDeviceId->isEmpty() && deps_.deviceIds) {
        auto deviceIds = deps_.deviceIds;
        auto idTask = deviceIds->getOrCreateDeviceId();
        const QString own = co_await idTask;
        if (alive.expired() || !mounted()) {
            co_return false;
        }
        // This device's own action comes back as a message too; acting on it would reset the call
        // the user has just answered here.
        if (*actorDeviceId == own) {
            devLog(QStringLiteral("bridge_id matched but actor is this device — ignoring"), kTag,
                   {.payload = {{"bridgeId", *bridgeId}, {"actorDeviceId", *actorDeviceId}}});
            co_return false;
        }
    }
    // The device id lookup may have let the ring change.
    if (pendingBridgeId_ != bridgeId) {
        co_return false;
    }
    const auto status = state().status;
    // Connecting is included because an answer may still be under way here. A call already
    // connected is left running.
    if (status == VoIPCallStatus::ringing || status == VoIPCallStatus::connecting) {
        devLog(QStringLiteral("Dismissing incoming call (other device acted): bridge_id matched"), kTag);
        resetCallState();
        co_return true;
    }
    devLog(QStringLiteral("bridge_id matched but call not ringing — skipping dismiss"), kTag,
           {.payload = {{"bridgeId", *bridgeId}, {"status", voipCallStatusText(status)}}});
    co_return false;
}

bool VoIPService::isOtherRingCallId(const std::optional<QString>& callId) const {
    // No native call interface presents rings on this platform.
    (void)callId;
    return false;
}

// ---- the second call ----

bool VoIPService::isSecondaryCallId(const std::optional<QString>& callId) const {
    return callId && !callId->isEmpty() && secondary_ && secondary_->callId == *callId;
}

// Clears the internal record and its candidates together, so candidates of one waiting call never
// reach the next. The published secondaryIncoming is separate, and callers clear it through
// setState.
void VoIPService::clearSecondaryFields() {
    secondary_.reset();
    secondaryBufferedIce_.clear();
}

// Keeps one waiting call at most. It is held in two places: secondary_ has what is needed to
// answer it, and the published state has what the banner shows.
void VoIPService::handleSecondaryIncomingOffer(const IncomingCallOffer& offer) {
    if (secondary_ && secondary_->callId == offer.callId) {
        // A repeated offer only fills gaps. An SDP, server list or bridge id already held is kept,
        // and neither the chime nor the banner is repeated.
        if (!secondary_->offerSdp) {
            secondary_->offerSdp = offer.sdp;
        }
        if (!secondary_->iceServers) {
            secondary_->iceServers = offer.iceServers;
        }
        if (!secondary_->bridgeId && offer.bridgeId) {
            secondary_->bridgeId = offer.bridgeId;
        }
        devLog(QStringLiteral("Secondary offer dedupe — same callId, refreshed SDP/ICE"), kTag);
        return;
    }
    // With A active and B waiting, an offer for C is hung up at once and B stays as it was.
    if (secondary_) {
        devLog(QStringLiteral("Third incoming call while secondary pending — auto-declining"), kTag,
               {.payload = {{"newCallId", offer.callId}, {"pendingSecondaryCallId", secondary_->callId}}});
        postHangupForCall(offer.callId);
        return;
    }
    secondary_ = SecondaryOffer{.callId = offer.callId,
                                .ringTarget = offer.ringTarget,
                                .bridgeId = offer.bridgeId,
                                .offerSdp = offer.sdp,
                                .iceServers = offer.iceServers,
                                .callerNumber = offer.callerNumber,
                                .callerName = offer.callerName};
    std::optional<QString> displayName;
    std::optional<QString> contactId;
    if (hooks_.lookupContact) {
        const ContactLookupResult found = hooks_.lookupContact(offer.callerNumber);
        displayName = found.displayName;
        contactId = found.contactId;
    }
    // The caller's name from the offer replaces the contact's name, as for a primary call.
    if (!offer.callerName.isEmpty()) {
        displayName = offer.callerName;
    }
    setState(
        state().copyWith({.secondaryIncoming = SecondaryIncomingCall{.callId = offer.callId,
                                                                     .bridgeId = offer.bridgeId,
                                                                     .callerNumber = offer.callerNumber,
                                                                     .callerName = offer.callerName,
                                                                     .displayName = displayName,
                                                                     .contactId = contactId,
                                                                     .receivedAt = Clock::instance().now(),
                                                                     .isQuieted = false}}));
    hooks_.alerts->playSecondaryChime();
    showSecondaryBanner();
    devLog(QStringLiteral("Secondary incoming call banner queued"), kTag);
}

// Shows the banner at once if there is a router, and otherwise waits for the next frame. The
// waiting call may be gone by then, so the callback checks again and reads the id from secondary_
// at that moment.
void VoIPService::showSecondaryBanner() {
    std::weak_ptr<bool> alive = alive_;
    auto show = [this, alive] {
        if (alive.expired() || !secondary_) {
            return;
        }
        if (!hooks_.router || !hooks_.showSecondaryBanner) {
            devLog(QStringLiteral("Secondary banner skipped — no navigator context"), kTag);
            return;
        }
        hooks_.showSecondaryBanner(secondary_->callId);
    };
    if (hooks_.router || !hooks_.afterNextFrame) {
        show();
    } else {
        hooks_.afterNextFrame(show);
    }
}

// Does not wait for the banner to close. Code that must wait for it awaits the hook directly.
void VoIPService::dismissSecondaryBanner(bool animated) {
    if (hooks_.dismissSecondaryBanner) {
        detach(hooks_.dismissSecondaryBanner(animated), QStringLiteral("secondary banner"));
    }
}

// Leaves the call waiting and only marks it. The mark also counts later:
// promoteSecondaryToPrimaryIfActiveEnded() dismisses a quieted call instead of letting it ring.
void VoIPService::quietSecondaryCall() {
    const auto& record = state().secondaryIncoming;
    if (!record || record->isQuieted) {
        return;
    }
    devLog(QStringLiteral("Quieting secondary call"), kTag);
    setState(state().copyWith({.secondaryIncoming = record->quieted()}));
}

QCoro::Task<void> VoIPService::declineSecondaryCall() {
    if (!secondary_) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    const QString callId = secondary_->callId;
    devLog(QStringLiteral("Declining secondary call"), kTag);
    // Sent before the banner's closing is awaited, so the caller is not kept waiting for an
    // animation.
    postHangupForCall(callId);
    if (hooks_.dismissSecondaryBanner) {
        auto dismiss = hooks_.dismissSecondaryBanner(true);
        co_await dismiss;
    }
    // Another call may have taken the waiting place during the await; its record must not be
    // cleared in place of the declined one.
    if (alive.expired() || !mounted() || !isSecondaryCallId(callId)) {
        co_return;
    }
    clearSecondaryFields();
    setState(state().copyWithClearedSecondaryIncoming());
}

// Ends the active call, installs the waiting one as the pending call and answers it through
// answerCall(), so both kinds of call share one answering path.
QCoro::Task<void> VoIPService::acceptSecondaryByEndingActive() {
    if (secondaryAcceptInProgress_) {
        devLog(QStringLiteral("acceptSecondaryByEndingActive already in progress"), kTag);
        co_return;
    }
    if (!secondary_) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    // While this is set, promoteSecondaryToPrimaryIfActiveEnded() returns at once. Without it, the
    // end of the active call could make the accepted call ring again.
    secondaryAcceptInProgress_ = true;
    // A full copy, since secondary_ may be cleared or changed while the banner closes and the
    // active call ends.
    const SecondaryOffer taken = *secondary_;
    const auto displayFor = [&]() -> std::pair<QString, std::optional<QString>> {
        ContactLookupResult found;
        if (hooks_.lookupContact) {
            found = hooks_.lookupContact(taken.callerNumber.value_or(QString()));
        }
        const QString name = taken.callerName.value_or(QString());
        return {name.isEmpty() ? found.displayName : name, found.contactId};
    };
    try {
        devLog(QStringLiteral("Accepting secondary by ending active"), kTag);
        if (hooks_.dismissSecondaryBanner) {
            auto dismiss = hooks_.dismissSecondaryBanner(false);
            co_await dismiss;
            if (alive.expired()) {
                co_return;
            }
        }
        auto end = hangup();
        co_await end;
        if (alive.expired() || !mounted()) {
            co_return;
        }
        // These are the values answerCall() works from, so they are installed only after hangup()
        // has finished with the old call.
        pendingCallId_ = taken.callId;
        currentCallId_ = taken.callId;
        pendingBridgeId_ = taken.bridgeId;
        pendingOfferSdp_ = taken.offerSdp;
        pendingIceServers_ = taken.iceServers;
        // The candidates that came while it waited (the reset keeps them).
        bufferedServerIce_ = secondaryBufferedIce_;
        const auto [displayName, contactId] = displayFor();
        VoIPState next = state().copyWith({.status = VoIPCallStatus::ringing,
                                           .activeCallId = taken.callId,
                                           .callDisplayName = displayName,
                                           .callRemoteNumber = taken.callerNumber.value_or(QString()),
                                           .isOutgoingCall = false,
                                           .isAIOrRecordingCall = false});
        next = contactId ? next.copyWith({.callContactId = *contactId})
                         : next.copyWithout(VoIPNullableField::callContactId);
        setState(std::move(next));
        // Must follow the copy of the buffered candidates above, because it empties that buffer.
        // Until it runs, new candidates for this id are still sorted to the second call.
        clearSecondaryFields();
        setState(state().copyWithClearedSecondaryIncoming());
        auto answer = answerCall();
        co_await answer;
    } catch (...) {
        if (!alive.expired()) {
            devError(QStringLiteral("Error accepting secondary by ending active"), kTag,
                     LogError::of(std::current_exception()));
        }
    }
    if (!alive.expired()) {
        secondaryAcceptInProgress_ = false;
    }
}

// Turns the waiting call into an ordinary ringing one once the line is free. It needs an SDP, an
// approved ring target and a call that was not quieted.
QCoro::Task<void> VoIPService::promoteSecondaryToPrimaryIfActiveEnded() {
    if (secondaryAcceptInProgress_ || !secondary_) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    // Without an SDP there is nothing to answer, so the record is dropped along with its
    // candidates. If the offer arrives later, it enters as a new call.
    if (!secondary_->offerSdp) {
        devLog(
            QStringLiteral("Promote skipped — secondary has no SDP yet; clearing seed and waiting for SSE"),
            kTag);
        dismissSecondaryBanner(true);
        clearSecondaryFields();
        setState(state().copyWithClearedSecondaryIncoming());
        co_return;
    }
    const QString callId = secondary_->callId;
    std::optional<IncomingRingTarget> approved;
    if (secondary_->ringTarget && hooks_.approveRing) {
        auto ask = hooks_.approveRing(*secondary_->ringTarget);
        approved = co_await ask;
    }
    // The approval may take a while. In that time the waiting call can be declined, replaced or
    // accepted, and each of these ends the promotion.
    if (alive.expired() || !mounted() || !isSecondaryCallId(callId) || secondaryAcceptInProgress_) {
        co_return;
    }
    // Read after the approval, so a call quieted while that was pending is respected.
    const bool quieted = state().secondaryIncoming && state().secondaryIncoming->isQuieted;
    // No approval also covers a call with no ring target or a missing approveRing hook. The call
    // is dismissed on this device, and no hang-up is sent for it.
    if (!approved || quieted) {
        dismissSecondaryIfMatches(callId, std::nullopt);
        co_return;
    }
    // The line was taken again during the approval, so the second call keeps waiting with its
    // record and banner untouched.
    if (state().status != VoIPCallStatus::disconnected || mediaHoldsCall()) {
        co_return;
    }
    devLog(QStringLiteral("Promoting secondary to primary after active call ended"), kTag);
    dismissSecondaryBanner(true);
    const SecondaryOffer offer = *secondary_;
    // Taken out before clearSecondaryFields(), which would discard them. The record is cleared
    // before the offer is handed on, so from then on the id belongs to the primary call.
    std::vector<Json> carried = std::exchange(secondaryBufferedIce_, {});
    clearSecondaryFields();
    setState(state().copyWithClearedSecondaryIncoming());
    // Goes through the normal entry, so the call gets its alert, its ring time-out and its media
    // preparation like any first call.
    handleIncomingWebRTCOffer(IncomingCallOffer{.callId = offer.callId,
                                                .callerName = offer.callerName.value_or(QString()),
                                                .callerNumber = offer.callerNumber.value_or(QString()),
                                                .iceServers = offer.iceServers.value_or(Json::array()),
                                                .sdp = *offer.offerSdp,
                                                .ringTarget = approved,
                                                .bridgeId = offer.bridgeId});
    if (!carried.empty()) {
        const auto count = carried.size();
        // Added to whatever is already buffered, where answerCall() will find them.
        for (Json& event : carried) {
            bufferedServerIce_.push_back(std::move(event));
        }
        devLog(QStringLiteral("Migrated ") + QString::number(count) +
                   QStringLiteral(" buffered ICE candidates from secondary to primary"),
               kTag);
    }
}

// Withdraws the waiting call when either id names it; with no match nothing changes. No hang-up is
// sent.
void VoIPService::dismissSecondaryIfMatches(const std::optional<QString>& callId,
                                            const std::optional<QString>& bridgeId) {
    if (!secondary_) {
        return;
    }
    const bool byId = callId && !callId->isEmpty() && *callId == secondary_->callId;
    // The bridge id is tried only when the call id did not match, so the log shows a single
    // reason. For example, a different call id with the same bridge id still dismisses the call.
    const bool byBridge = !byId && bridgeId && !bridgeId->isEmpty() && secondary_->bridgeId == bridgeId;
    if (!byId && !byBridge) {
        return;
    }
    devLog(QStringLiteral("Dismissing secondary banner (matched by id/bridge)"), kTag,
           {.payload = {{"matchedCallId", byId},
                        {"matchedBridgeId", byBridge},
                        {"secondaryCallId", secondary_->callId}}});
    dismissSecondaryBanner(true);
    clearSecondaryFields();
    setState(state().copyWithClearedSecondaryIncoming());
}

} // namespace velquin
