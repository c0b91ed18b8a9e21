// Placing a call, ending it, and its keypad tones.

#include "core/calling/voip_service.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/apm/apm_span.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/webrtc_call_service.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/services/method_channel.h"
#include "core/services/phone_number_service.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "l10n/app_localizations.h"

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");
const QString kAudioRouteChannel = QStringLiteral("velquin/audio_route");
const QString kAutoRecordOutbound = QStringLiteral("auto_recording_outbound_enabled");
const QString kRefusedCallerIds = QStringLiteral("prepaid_refused_caller_ids");

// These four destinations reach the media service exactly as written, while placeCall turns other
// destinations into an AI type or a dial identity first. They also count as internal, so they skip
// caller ID selection and use the "ai" audio type.
bool isFixedInternal(const QString& destination) {
    return destination == QLatin1String("ai") || destination == QLatin1String("recording") ||
           destination == QLatin1String("job_test") || destination == QLatin1String("inbound_agent_test");
}

// Reduces an exception to its type, so the logs that use it name the kind of failure without
// repeating its message text.
QString errorType(std::exception_ptr e) {
    return LogError::of(e).type;
}

// Runs detached, so it owns everything it uses: the client, the request and the call id are taken
// by value and stay in the coroutine frame. A failure of the fetch ends here as a warning, since
// nobody waits for the result.
QCoro::Task<void> postHangup(std::shared_ptr<ApiClient> api, http::Request request, QString callId) {
    try {
        auto task = api->httpClient().fetch(std::move(request));
        co_await task;
        devLog(QStringLiteral("Posted hangup for secondary callId"), kTag, {.payload = {{"callId", callId}}});
    } catch (...) {
        devWarn(QStringLiteral("Hangup POST failed for secondary callId — best-effort"), kTag, std::nullopt,
                {{"callId", callId}, {"error", errorType(std::current_exception())}});
    }
}

} // namespace

void VoIPService::setCallFlowHooks(CallFlowHooks hooks) {
    hooks_ = std::move(hooks);
    // resetCallState calls through alerts without a null check, so a hook set that brings none
    // gets the do-nothing implementation. Other hooks may stay empty and are tested before each
    // use.
    if (!hooks_.alerts) {
        hooks_.alerts = std::make_shared<NullIncomingCallAlerts>();
    }
}

bool VoIPService::mediaHoldsCall() const {
    return deps_.media && deps_.media->currentCall().has_value();
}

// Guards and wraps placeCall: one placement at a time, and one place that decides which endings
// the caller hears of. A refusal by the two guards below is a plain return without an exception,
// even when surfaceStartupErrors is set.
QCoro::Task<void> VoIPService::makeCall(QString destination, MakeCallOptions options) {
    devLog(QStringLiteral("makeCall called"), kTag,
           {.payload = {{"hasJobTest", options.jobTest.has_value()},
                        {"hasInboundAgentId", options.inboundAgentId.has_value()},
                        {"postCallHandoff", options.postCallHandoff
                                                ? first_result_handoff::source(*options.postCallHandoff)
                                                : QStringLiteral("none")}}});
    // Both sources are asked because they can differ: the media service may already hold a call
    // while the state still says connecting or ringing.
    if (state().status == VoIPCallStatus::connected || mediaHoldsCall()) {
        devLog(QStringLiteral("Already in a call"), kTag);
        co_return;
    }
    // A second placement before the first reached the media call would
    // overwrite the first one's number and name.
    if (placingCall_) {
        devLog(QStringLiteral("Call placement already in progress, ignoring"), kTag);
        co_return;
    }
    // Set before the first suspension, so on the single UI thread no second makeCall can slip in
    // between the check and this line.
    placingCall_ = true;
    std::weak_ptr<bool> alive = alive_;
    // hangup() raises this counter before it waits for anything, so comparing the two values later
    // shows whether the user hung up meanwhile. If it reads 4 here and 5 after placeCall, the
    // failure is dropped instead of rethrown.
    const quint64 hangupsBefore = hangupsAsked_;
    std::exception_ptr failure;
    try {
        auto task = placeCall(destination, options);
        co_await task;
    } catch (...) {
        // Kept rather than rethrown at once, so that placingCall_ is cleared on the failing path
        // too. Were it left set, every later placement would be ignored.
        failure = std::current_exception();
    }
    // The weak pointer expires with the engine. From then on no member may be touched, not even to
    // clear placingCall_, so the coroutine just ends.
    if (alive.expired()) {
        co_return;
    }
    placingCall_ = false;
    // A set-up the user hung up ends with the engine's "ended" failure: that
    // call was not refused, and nobody is told it could not start.
    if (failure && hangupsBefore != hangupsAsked_) {
        devLog(QStringLiteral("The call was hung up during its set-up"), kTag);
        co_return;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // A call that ended while it was set up, without the engine raising and
    // without the user hanging up, did not start: the caller says so. A
    // missing caller id has its own explanation in the state.
    if (options.surfaceStartupErrors && mounted() && hangupsBefore == hangupsAsked_ &&
        state().status == VoIPCallStatus::disconnected && !state().showNoCallerIdError && !mediaHoldsCall()) {
        devWarn(QStringLiteral("The call ended during its set-up"), kTag);
        throw CallStateError(QStringLiteral("The call ended before it started"));
    }
}

QCoro::Task<void> VoIPService::callInternalAI() {
    auto task = makeCall(QStringLiteral("ai"), {.callerId = QString()});
    co_await task;
}

// Works in stages: classify the destination, register if needed, pick a caller ID, start the media
// call, then publish its id and recording choice. Other code runs during each wait, so the waits
// before further state changes are followed by a gone() check. Failures after registration meet in
// the catch block at the end, which undoes what had been set up.
QCoro::Task<void> VoIPService::placeCall(QString destination, MakeCallOptions options) {
    std::weak_ptr<bool> alive = alive_;
    // The order matters: mounted() reads the engine itself, so it may be asked only once alive
    // shows that the engine still exists.
    const auto gone = [&] { return alive.expired() || !mounted(); };

    // Classification and the name shown.
    const std::optional<QString> aiType = isFixedInternal(destination) || !hooks_.aiNumberType
                                              ? std::nullopt
                                              : hooks_.aiNumberType(destination);
    // Internal covers the fixed destinations and real numbers that the hook recognises as an AI
    // type. It decides the caller ID step, the audio type, the trace name and automatic recording.
    const bool internal = isFixedInternal(destination) || aiType.has_value();
    const AppLocalizations l10n = currentAppLocalizations();
    QString displayName;
    std::optional<QString> contactId;
    if (destination == QLatin1String("job_test")) {
        displayName = l10n.jobsTestCallDisplayName();
    } else if (destination == QLatin1String("inbound_agent_test")) {
        displayName = l10n.inboundAgentDetailTitle();
    } else if (destination == QLatin1String("ai") || aiType == QLatin1String("ai")) {
        displayName = l10n.usageHistoryTypeAiTalk();
    } else if (destination == QLatin1String("recording") || aiType == QLatin1String("recording")) {
        displayName = l10n.voipServiceCallerVoiceMemo();
    } else if (hooks_.lookupContact) {
        const ContactLookupResult found = hooks_.lookupContact(destination);
        displayName = found.displayName;
        contactId = found.contactId;
    } else {
        displayName = PhoneNumberService::formatForDisplay(destination);
    }
    // Built once and applied up to twice: before a registration, so that the call shows as
    // connecting while that runs, and again when the set-up proper begins.
    const VoIPStateChanges showing{.status = VoIPCallStatus::connecting,
                                   .callDisplayName = displayName,
                                   .callRemoteNumber = destination,
                                   .callContactId = contactId,
                                   .isOutgoingCall = true,
                                   .isAIOrRecordingCall = internal};

    if (!isConnected_) {
        devLog(QStringLiteral("WebSocket not connected, attempting to connect..."), kTag);
        reconnectAttempts_ = 0;
        setState(state().copyWith(showing));
        auto registration = tryRegisterDevice();
        // The failure comes back as a value, not as an exception, so it can be inspected after the
        // wait and handed both to the hook and to the caller.
        const std::exception_ptr refused = (co_await registration).failure;
        if (gone()) {
            co_return;
        }
        // Not registered is a failure to start like any later one: the
        // caller hears of it, so the screen that started the call can say so.
        if (refused) {
            devLog(QStringLiteral("Failed to connect WebSocket, cannot make call"), kTag);
            // This branch lies before the try block because there is little to undo yet: this
            // placement has pushed no route, opened no span and stored no hand-off. Putting the
            // state back to idle is enough.
            setState(state().idle());
            if (hooks_.reportStartRefusal) {
                hooks_.reportStartRefusal(refused);
            }
            if (options.surfaceStartupErrors) {
                std::rethrow_exception(refused);
            }
            co_return;
        }
    }

    setState(state().copyWith(showing));
    try {
        QString chosenCallerId;
        if (internal) {
            devLog(QStringLiteral("AI/Recording call - no caller ID needed"), kTag);
        } else {
            auto resolve = resolvePstnCallerId(options.callerId);
            const OutboundCallerIdPick pick = co_await resolve;
            if (gone()) {
                co_return;
            }
            if (!pick.callerId) {
                devWarn(QStringLiteral("ERROR: No selectable caller ID for PSTN call"), kTag);
                if (hooks_.setRefusedCallerIdChoice) {
                    // The refused number is handed over before the error flag goes up below. The
                    // placement then ends without an exception; makeCall recognises this case by
                    // the flag and does not report a second error.
                    hooks_.setRefusedCallerIdChoice(pick.refusedCallerId);
                }
                VoIPState idle = state().idle();
                idle.showNoCallerIdError = true;
                setState(std::move(idle));
                co_return;
            }
            chosenCallerId = *pick.callerId;
        }
        const QString converted = PhoneNumberService::webRTCDialIdentity(chosenCallerId);
        devLog(QStringLiteral("Caller ID selection complete"), kTag);
        // Read before the state may change below, because startCall falls back to it when the
        // conversion yields nothing. In that case the state also keeps its earlier caller ID.
        const std::optional<QString> previousCallerId = state().currentCallerId;
        if (!converted.isEmpty() && converted != previousCallerId) {
            devLog(QStringLiteral("Switching caller ID"), kTag);
            setState(state().copyWith({.currentCallerId = converted}));
        }

        // Only the number part is dialled. The extension waits in the state until
        // onOutboundConnected plays it, while callRemoteNumber and currentDestination_ keep the
        // destination as it was entered.
        const auto [number, extension] = PhoneNumberService::splitDtmfExtension(destination);
        if (!extension.isEmpty()) {
            devLog(QStringLiteral("DTMF extension detected"), kTag);
        }
        QString mediaDestination = destination;
        // There are three outcomes: a fixed destination stays as it is, a number with an AI type
        // is replaced by that type, and any other number becomes its dial identity without the
        // extension.
        if (!isFixedInternal(destination)) {
            if (aiType) {
                mediaDestination = *aiType;
                devLog(QStringLiteral("Routing as '") + *aiType + QLatin1Char('\''), kTag);
            } else {
                mediaDestination = PhoneNumberService::webRTCDialIdentity(number);
            }
        }

        devLog(QStringLiteral("Placing call"), kTag);
        // The audio session learns the call type before the media call starts. A failure of the
        // native call is logged inside, so it does not stop the placement.
        auto callType = setCallTypeForAudioSession(internal);
        co_await callType;
        if (gone()) {
            co_return;
        }
        // Stored only after the early exits above, so a placement that ends there leaves no
        // hand-off behind. resetCallState opens it later, provided the call really connected.
        postCallHandoff_ = options.postCallHandoff;
        pushCallRoute();

        const QString operation = internal ? QStringLiteral("call:internal") : QStringLiteral("call:pstn");
        const LinkedTransaction trace = hooks_.startTrace
                                            ? hooks_.startTrace(operation)
                                            : APMService::instance().startLinkedTransaction(operation);
        // The span stays open for the whole call. resetCallState finishes it normally, and the
        // catch block below finishes it as an error when the set-up fails.
        callSpan_ = trace.span;
        devLog(QStringLiteral("Starting WebRTC call"), kTag,
               {.payload = {{"traceId", trace.traceId}, {"operation", operation}, {"internal", internal}}});

        // The listener is in place before the set-up starts, so a state
        // published during its last steps is not lost.
        auto generation = std::make_shared<quint64>(0);
        listenToMediaCall(generation, false);
        const std::optional<QString> startCallerId =
            converted.isEmpty() ? previousCallerId : std::optional<QString>(converted);
        // The callback writes the generation of this set-up into the cell shared with the
        // listener. The cell holds 0 until then, and the listener drops events whose generation
        // differs from it, such as late ones from an earlier call.
        auto start = deps_.media->startCall(mediaDestination, startCallerId, options.inboundAgentId,
                                            options.jobTest, [generation](quint64 g) { *generation = g; });
        const QString callId = co_await start;
        if (gone()) {
            co_return;
        }
        currentCallId_ = callId;
        currentDestination_ = destination;

        // Internal calls are marked for automatic recording without asking. For phone calls the
        // saved preference decides, and a notice that recording is unavailable for this call
        // overrides it. onOutboundConnected later reads the result from the state.
        bool autoRecording = internal;
        if (!internal) {
            autoRecording = deps_.preferences->value(kAutoRecordOutbound).toBool();
            if (auto notice = deps_.media->recordingUnavailableFor(callId)) {
                if (hooks_.publishRecordingUnavailable) {
                    hooks_.publishRecordingUnavailable(*notice);
                }
                autoRecording = false;
            }
        }
        // The call may have ended during its last set-up steps; it is not
        // brought back. One that already rings or connected keeps that status.
        if (state().status == VoIPCallStatus::disconnected) {
            co_return;
        }
        // Either branch settles the extension field: without an extension it is cleared, so one
        // left from earlier cannot be played into this call.
        VoIPState next = state().copyWith({.activeCallId = callId, .isAutoRecording = autoRecording});
        next = extension.isEmpty() ? next.copyWithout(VoIPNullableField::pendingDtmfExtension)
                                   : next.copyWith({.pendingDtmfExtension = extension});
        setState(std::move(next));
        auto route = selectPreferredAudioRouteForCallType(internal);
        co_await route;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (gone()) {
            co_return;
        }
        postCallHandoff_.reset();
        // The state goes idle only when the media service neither holds nor is starting a call.
        // Otherwise the screen would show no call while one is still there.
        if (!mediaHoldsCall() && !deps_.media->isStartingCall()) {
            setState(state().idle());
        }
        devWarn(QStringLiteral("Error placing call: ") + errorType(failure), kTag, std::nullopt,
                {{"hasCall", mediaHoldsCall()}, {"isStartingCall", deps_.media->isStartingCall()}});
        // The hook hears of each failure that reaches this point, whether or not the caller asked
        // for exceptions. With surfaceStartupErrors set, the same failure also travels up through
        // makeCall.
        if (hooks_.reportStartRefusal) {
            hooks_.reportStartRefusal(failure);
        }
        if (callSpan_) {
            callSpan_->finish(QStringLiteral("internal_error"));
            callSpan_.reset();
        }
        if (options.surfaceStartupErrors) {
            // The route is taken down here because the caller, who receives the exception, shows
            // the error itself. Without surfaceStartupErrors the failure ends in this block and
            // the route is left as it is.
            popCallRoute();
            std::rethrow_exception(failure);
        }
    }
}

// Keeps a single subscription: the previous one is cancelled before the new one is stored. The
// incoming flag picks the reaction, as an answered call needs just its connection and its end,
// while a placed call also shows ringing and starts its recording and keypad steps.
void VoIPService::listenToMediaCall(std::shared_ptr<quint64> generation, bool incoming) {
    if (callStateSubscription_) {
        deps_.media->stateStream().cancel(std::exchange(callStateSubscription_, 0));
    }
    std::weak_ptr<bool> alive = alive_;
    callStateSubscription_ =
        deps_.media->stateStream().listen([this, alive, generation, incoming](const WebRTCCallStateEvent& e) {
            // The alive test comes first because the other two may read an engine that is gone.
            // With generation 7 in the cell, a late "disconnected" from call 6 is ignored here and
            // cannot reset call 7.
            if (alive.expired() || !mounted() || e.generation != *generation) {
                return;
            }
            if (incoming) {
                if (e.state == WebRTCCallState::connected) {
                    onIncomingConnected();
                } else if (e.state == WebRTCCallState::disconnected) {
                    devLog(QStringLiteral("Incoming WebRTC call disconnected"), kTag);
                    // Answered, but its connection was never made: the user hears why.
                    const bool neverConnected = e.connectionFailed && !callHasConnected_;
                    if (hooks_.resetRecordingState) {
                        hooks_.resetRecordingState();
                    }
                    // neverConnected had to be worked out before this call, which clears
                    // callHasConnected_. The failure is reported afterwards, so the hook runs once
                    // the ended call has been cleaned up.
                    resetCallState();
                    if (neverConnected && hooks_.reportAnswerFailure) {
                        hooks_.reportAnswerFailure(std::make_exception_ptr(CallConnectionFailed()));
                    }
                }
                return;
            }
            switch (e.state) {
            case WebRTCCallState::ringing:
                setState(state().copyWith({.status = VoIPCallStatus::ringing}));
                break;
            case WebRTCCallState::connected:
                onOutboundConnected();
                break;
            case WebRTCCallState::disconnected:
                devLog(QStringLiteral("WebRTC call disconnected"), kTag);
                // resetCallState calls this hook as well, but it can return early when there is
                // nothing to reset or a reset is already running. Calling it here clears the
                // recording state in those cases too, so the hook must tolerate running twice for
                // one call.
                if (hooks_.resetRecordingState) {
                    hooks_.resetRecordingState();
                }
                resetCallState();
                break;
            case WebRTCCallState::connecting:
                break;
            }
        });
}

// The call's media flows: the call is live from here, its clock with it, and
// its devices are listed.
void VoIPService::markConnected() {
    // A single reading of the clock feeds both callConnectedAt_ and the state's callStartTime, so
    // the two agree exactly.
    const QDateTime now = Clock::instance().now();
    callConnectedAt_ = now;
    // resetCallState opens the first result only if this is set, and an incoming call that fails
    // while it is unset is reported as never connected.
    callHasConnected_ = true;
    setState(state().copyWith({.status = VoIPCallStatus::connected,
                               .isLoopbackActive = deps_.media->nativeLoopbackActive(),
                               .callStartTime = now}));
    devLog(QStringLiteral("WebRTC call connected"), kTag);
    if (hooks_.refreshAudioDevices) {
        hooks_.refreshAudioDevices();
    }
}

void VoIPService::onIncomingConnected() {
    // Without this check a repeated connected event would restart the call clock and list the
    // devices again.
    if (!callHasConnected_) {
        markConnected();
    }
}

void VoIPService::onOutboundConnected() {
    markConnected();
    devLog(QStringLiteral("connected handler: recording state check"), kTag);
    const VoIPState& s = state();
    // An internal call marked for automatic recording counts as recording at once. An outgoing
    // phone call with automatic recording starts the fallback timer instead. Nothing happens when
    // automatic recording is off or a recording already runs.
    if (s.isAIOrRecordingCall && s.isAutoRecording && !s.isRecording) {
        devLog(QStringLiteral("connected: AI/voice-memo path → _onRecordingConfirmedStart"), kTag);
        if (hooks_.confirmRecordingStart) {
            hooks_.confirmRecordingStart();
        }
    } else if (!s.isAutoRecording || s.isRecording || !s.isOutgoingCall) {
        devLog(QStringLiteral("connected: no recording state update branch taken"), kTag);
    } else {
        devLog(QStringLiteral("connected: PSTN path → _startRecordingFallbackTimer"), kTag);
        if (hooks_.startRecordingFallbackTimer) {
            hooks_.startRecordingFallbackTimer();
        }
    }
    if (s.pendingDtmfExtension && !s.pendingDtmfExtension->isEmpty()) {
        // The extension is played after a delay, not at the moment of connection. The task belongs
        // to the engine's scope, and both the status and the extension are read again after the
        // wait, because the call may have ended or the extension changed meanwhile.
        tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
            const bool waited = co_await delay(kDtmfAfterConnectMs, guard.token());
            if (!waited || !guard) {
                co_return;
            }
            const auto pending = state().pendingDtmfExtension;
            if (state().status == VoIPCallStatus::connected && pending && !pending->isEmpty()) {
                auto play = processDtmfExtension(*pending);
                co_await play;
            }
        });
    }
}

// Gathers the candidates for pickOutboundCallerId: the requested number, the account's numbers,
// the refused ones, the one in the state and the saved preference. A pick without a callerId makes
// placeCall stop with the "no caller ID" error.
QCoro::Task<OutboundCallerIdPick> VoIPService::resolvePstnCallerId(std::optional<QString> requested) {
    std::weak_ptr<bool> alive = alive_;
    auto prefs = deps_.preferences;
    const QString savedText = prefs->value(caller_id_keys::preferredCallerId).toString();
    const std::optional<QString> saved = savedText.isEmpty() ? std::nullopt : std::optional(savedText);
    // The caller ID in the state counts as a candidate only if it starts with a plus sign;
    // anything else is treated as if there were none.
    const auto currentId = state().currentCallerId;
    const std::optional<QString> current =
        currentId && currentId->startsWith(QLatin1Char('+')) ? currentId : std::nullopt;
    auto numbersTask = outboundCallerNumbers();
    const std::optional<std::vector<ProfileRegisteredNumber>> numbers = co_await numbersTask;
    if (alive.expired()) {
        co_return OutboundCallerIdPick{};
    }
    // Read after the wait for the numbers, so a refusal recorded during that wait is already taken
    // into account.
    const QStringList refused = prefs->value(kRefusedCallerIds).toStringList();
    const OutboundCallerIdPick pick = pickOutboundCallerId(requested, numbers, refused, current, saved);
    devLog(QStringLiteral("PSTN call - caller ID resolved"), kTag,
           {.payload = {{"numbersKnown", numbers.has_value()}}});
    // The pick becomes the saved preference only when the account's numbers are known and neither
    // the request nor the saved value was usable. A one-time choice or a working preference is
    // therefore not overwritten.
    if (pick.callerId && numbers && !isUsableCallerIdCandidate(requested) &&
        !isUsableCallerIdCandidate(saved)) {
        prefs->setValue(caller_id_keys::preferredCallerId, *pick.callerId);
    }
    co_return pick;
}

// An empty optional means that the numbers are unknown: no hook, a failed load, or no data. That
// differs from a known but empty list, and the caller passes the difference on to the selection.
QCoro::Task<std::optional<std::vector<ProfileRegisteredNumber>>> VoIPService::outboundCallerNumbers() {
    if (!hooks_.registeredNumbers) {
        co_return std::nullopt;
    }
    // The answer is shared with the loading task, and the hook is copied, so the load does not
    // depend on the engine's members while it runs. The wait is bounded because the user is
    // waiting for the call to be placed.
    auto answer = std::make_shared<std::optional<RegisteredNumbersData>>();
    auto load = hooks_.registeredNumbers;
    try {
        auto bounded = runBounded(
            [answer, load]() -> QCoro::Task<void> {
                auto task = load();
                *answer = co_await task;
            },
            kRegisteredNumbersWaitMs);
        co_await bounded;
    } catch (...) {
        devWarn(QStringLiteral("PSTN call - registered numbers unavailable: ") +
                    errorType(std::current_exception()),
                kTag);
        co_return std::nullopt;
    }
    if (!*answer) {
        co_return std::nullopt;
    }
    co_return std::vector<ProfileRegisteredNumber>((*answer)->registeredNumbers);
}

// Every internal call uses "ai" here, recordings and test calls included. Failures are logged and
// dropped, because a call can go on without this setting.
QCoro::Task<void> VoIPService::setCallTypeForAudioSession(bool internal) {
    const QString type = internal ? QStringLiteral("ai") : QStringLiteral("pstn");
    devLog(QStringLiteral("Setting call type for audio session: ") + type, kTag);
    try {
        const MethodChannel channel(kAudioRouteChannel);
        auto call = channel.invokeMethod(QStringLiteral("setCallType"),
                                         QVariantMap{{QStringLiteral("callType"), type}});
        co_await call;
    } catch (...) {
        devLog(QStringLiteral("Error setting call type: ") + errorType(std::current_exception()), kTag);
    }
}

QCoro::Task<void> VoIPService::selectPreferredAudioRouteForCallType(bool internal) {
    std::weak_ptr<bool> alive = alive_;
    const QString type = internal ? QStringLiteral("ai") : QStringLiteral("pstn");
    devLog(QStringLiteral("Selecting preferred audio route for call type: ") + type, kTag);
    // placeCall has already set the type before the start; it is set once more here, so that the
    // route is chosen for the right type after the media call has been set up.
    auto callType = setCallTypeForAudioSession(internal);
    co_await callType;
    try {
        const MethodChannel channel(kAudioRouteChannel);
        auto call = channel.invokeMethod(QStringLiteral("selectPreferredAudioRouteForCallType"),
                                         QVariantMap{{QStringLiteral("callType"), type}});
        co_await call;
    } catch (...) {
        devLog(QStringLiteral("Error setting preferred audio route: ") + errorType(std::current_exception()),
               kTag);
    }
    if (alive.expired()) {
        co_return;
    }
    // No native side here: internal calls start on the speaker, phone calls off it.
    setState(state().copyWith({.isSpeakerOn = internal}));
    devLog(QStringLiteral("Audio route preference set for ") + type + QStringLiteral(" call, isSpeakerOn: ") +
               (internal ? QStringLiteral("true") : QStringLiteral("false")),
           kTag);
}

void VoIPService::pushCallRoute() {
    if (callRouteActive_) {
        devLog(QStringLiteral("Call route already active, skipping push"), kTag);
        return;
    }
    if (!hooks_.router) {
        devLog(QStringLiteral("No navigator context available for /call route"), kTag);
        return;
    }
    try {
        hooks_.router->push(QStringLiteral("/call"));
        // Set only after push has returned. If it throws, the flag stays false, popCallRoute later
        // leaves the navigation alone, and the call itself goes on.
        callRouteActive_ = true;
        devLog(QStringLiteral("Pushed /call route for trace context"), kTag);
    } catch (...) {
        devWarn(QStringLiteral("Failed to push /call route: ") + errorType(std::current_exception()), kTag);
    }
}

// Has three cases. On /call with a screen beneath, it pops; on /call with nothing beneath, it goes
// to /dashboard; on any other screen, it goes to the location already shown, which keeps the user
// there while the old stack is dropped.
void VoIPService::popCallRoute() {
    if (!callRouteActive_) {
        devLog(QStringLiteral("Call route not active, skipping pop"), kTag);
        return;
    }
    if (hooks_.router) {
        AppRouter& router = *hooks_.router;
        try {
            const QString path = router.currentPath();
            if (path == QLatin1String("/call")) {
                if (router.canPop()) {
                    router.pop();
                    devLog(QStringLiteral("Popped /call route"), kTag);
                } else {
                    router.go(QStringLiteral("/dashboard"));
                    devLog(QStringLiteral("No route to pop to, navigated to /dashboard"), kTag);
                }
            } else {
                devLog(QStringLiteral("Clearing navigation stack after call"), kTag);
                router.go(router.currentLocation());
                devLog(QStringLiteral("Cleared navigation stack"), kTag);
            }
        } catch (...) {
            devWarn(QStringLiteral("Failed to pop /call route: ") + errorType(std::current_exception()),
                    kTag);
        }
    }
    // Cleared even when there was no router or the navigation threw. Otherwise the next call would
    // take its route for active and skip the push.
    callRouteActive_ = false;
}

bool VoIPService::canStartMeetingRecording() const {
    // The status alone is not enough: the media service may be setting up a call, or still hold
    // one, while the state already reads disconnected.
    return mounted() && !meetingStartInProgress_ && state().status == VoIPCallStatus::disconnected &&
           !mediaHoldsCall() && !deps_.media->isStartingCall();
}

void VoIPService::requestMeetingDisplayShare() {
    (void)canStartMeetingRecording();
}

// Prepares the computer's audio if asked, places the "recording" call through makeCall, then
// discards the preparation. The first failure is carried in a variable because C++ allows no
// co_await inside a catch handler, and the discard has to be awaited.
QCoro::Task<void> VoIPService::startMeetingRecording(bool includeComputerAudio) {
    if (!canStartMeetingRecording()) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    meetingStartInProgress_ = true;
    std::exception_ptr failure;
    try {
        if (includeComputerAudio) {
            try {
                auto prepare = deps_.media->prepareMeetingAudio();
                co_await prepare;
            } catch (...) {
                // Whatever went wrong in the preparation is replaced by this one type, so the
                // caller can tell a computer audio problem from a call that could not start.
                throw MeetingComputerAudioStartFailure();
            }
        }
        if (!alive.expired() && mounted()) {
            auto call =
                makeCall(QStringLiteral("recording"), {.callerId = QString(), .surfaceStartupErrors = true});
            co_await call;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        co_return;
    }
    if (includeComputerAudio) {
        try {
            // Runs after success as well as after failure. If the discard itself throws, its
            // exception replaces an earlier one.
            auto discard = deps_.media->discardPreparedMeetingAudio();
            co_await discard;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (alive.expired()) {
        co_return;
    }
    // Released only after the discard has finished, so a second start cannot prepare new audio
    // while the old one is still being dropped.
    meetingStartInProgress_ = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// placeCall sets the refused number and the error flag together, so they are cleared together.
void VoIPService::clearNoCallerIdError() {
    if (hooks_.setRefusedCallerIdChoice) {
        hooks_.setRefusedCallerIdChoice(std::nullopt);
    }
    setState(state().copyWith({.showNoCallerIdError = false}));
}

// ---- teardown ----

QCoro::Task<void> VoIPService::hangup() {
    std::weak_ptr<bool> alive = alive_;
    // If the count is 2 here and the media call's end report runs resetCallState during the wait,
    // it reads 3 afterwards and the reset below is skipped. A second reset could wipe a waiting
    // call that has been promoted in between.
    const quint64 resetsBefore = resetsDone_;
    // Raised before the wait, so a placement still in progress sees the hang-up as soon as its own
    // set-up ends.
    ++hangupsAsked_;
    devLog(QStringLiteral("hangup() called"), kTag,
           {.payload = {{"hasCall", mediaHoldsCall()}, {"status", voipCallStatusText(state().status)}}});
    try {
        devLog(QStringLiteral("Hanging up via WebRTC"), kTag);
        auto task = deps_.media->hangup();
        co_await task;
    } catch (...) {
        // A failing media hang-up does not stop the clean-up: the recording and call state are
        // still reset below.
        devWarn(QStringLiteral("Error ending call: ") + errorType(std::current_exception()), kTag);
    }
    if (alive.expired() || !mounted()) {
        co_return;
    }
    devLog(QStringLiteral("Calling _resetRecordingState and _resetCallState"), kTag);
    if (hooks_.resetRecordingState) {
        hooks_.resetRecordingState();
    }
    // The media call's end report may have reset the call already, and a
    // waiting second call may ring since: that call is not the one hung up.
    if (resetsDone_ == resetsBefore) {
        resetCallState();
    } else {
        devLog(QStringLiteral("Call already reset during hangup, keeping the state"), kTag);
    }
    devLog(QStringLiteral("hangup() completed"), kTag);
}

void VoIPService::resetCallState() {
    // The hooks, the media clean-up and the state listeners called below may lead back here, for
    // instance through a disconnected event. The flag turns such a nested call into a no-op.
    if (resetInProgress_) {
        devLog(QStringLiteral("resetCallState already in progress, skipping"), kTag);
        return;
    }
    // All four conditions must hold to skip. A state that is already disconnected but still has
    // the call route up, or an offer pending, goes through the full reset.
    if (state().status == VoIPCallStatus::disconnected && !pendingCallId_ && !mediaHoldsCall() &&
        !callRouteActive_) {
        devLog(QStringLiteral("resetCallState called but already disconnected, skipping"), kTag);
        return;
    }
    resetInProgress_ = true;
    std::optional<FirstResultHandoff> handoff;
    // Copied before the member is cleared, and only for a call that connected; a hand-off from a
    // call that was never live is dropped.
    if (callHasConnected_) {
        handoff = postCallHandoff_;
    }
    postCallHandoff_.reset();
    devLog(QStringLiteral("resetCallState called"), kTag,
           {.payload = {{"status", voipCallStatusText(state().status)},
                        {"hasCall", mediaHoldsCall()},
                        {"callRouteActive", callRouteActive_}}});
    if (mediaHoldsCall()) {
        devLog(QStringLiteral("Safety cleanup: WebRTC still active during resetCallState"), kTag);
        deps_.media->cleanupResources();
    }
    // Done while the state still describes the ending call, since the id is read from it.
    hooks_.alerts->dismiss(state().activeCallId.value_or(QString()));
    cancelRingTimeout();
    try {
        if (callSpan_) {
            callSpan_->finish();
            callSpan_.reset();
        }
        popCallRoute();
        if (hooks_.resetRecordingState) {
            hooks_.resetRecordingState();
        }
        callConnectedAt_.reset();
        callHasConnected_ = false;
        pendingCallId_.reset();
        pendingBridgeId_.reset();
        pendingOfferSdp_.reset();
        pendingIceServers_.reset();
        bufferedServerIce_.clear();
        const VoIPCallStatus previous = state().status;
        devLog(QStringLiteral("Resetting state to disconnected"), kTag,
               {.payload = {{"previous", voipCallStatusText(previous)}}});
        userSpeech_.reset();
        assistantSpeech_.reset();
        VoIPState idle = state().idle();
        // A second call may be ringing while this one ends. Its entry is carried over into the
        // idle state, so that resetting the first call does not hide it.
        idle.secondaryIncoming = state().secondaryIncoming;
        setState(std::move(idle));
        devLog(QStringLiteral("State reset complete"), kTag,
               {.payload = {{"status", voipCallStatusText(state().status)}}});
    } catch (...) {
        // If the flag stayed set after an exception, every later reset would return at the first
        // check.
        resetInProgress_ = false;
        throw;
    }
    resetInProgress_ = false;
    // Counted only once the reset is complete, which is what hangup() relies on when it compares
    // the numbers.
    ++resetsDone_;
    // Started last, when the state is idle and the reset flag is down, so a waiting call is
    // promoted into clean fields rather than being wiped by the reset.
    tasks().start([this](TaskScope::Guard) { return promoteSecondaryToPrimaryIfActiveEnded(); });
    if (handoff) {
        std::weak_ptr<bool> alive = alive_;
        // The closure may run after the engine is gone, so it carries its own copy of the hand-off
        // and tests alive before touching anything. Without the afterNextFrame hook it runs
        // immediately.
        auto open = [this, alive, handoff = *handoff] {
            if (!alive.expired()) {
                openFirstResult(handoff);
            }
        };
        if (hooks_.afterNextFrame) {
            hooks_.afterNextFrame(open);
        } else {
            open();
        }
    }
}

void VoIPService::openFirstResult(FirstResultHandoff handoff) {
    if (!hooks_.router) {
        devLog(QStringLiteral("No navigator context for first-result handoff"), kTag);
        return;
    }
    hooks_.router->go(first_result_handoff::activityRoute(handoff));
    devLog(
        QStringLiteral("Opened first result in Activity"), kTag,
        {.payload = {{"source", first_result_handoff::source(handoff)},
                     {"capability", velquin_capability::wireId(first_result_handoff::capability(handoff))}}});
}

void VoIPService::postHangupForCall(const QString& callId) {
    // The id becomes part of the request path, so an invalid one is turned away before the path is
    // built.
    if (!isValidCallId(callId)) {
        devWarn(QStringLiteral("Hangup POST refused for an invalid callId"), kTag);
        return;
    }
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = apiPath(u"/me/webrtc/calls/{}/hangup", callId);
    // Not owned by the engine: a decline still reaches the service when the
    // engine goes right after it.
    detach(postHangup(deps_.api, std::move(request), callId), QStringLiteral("hangup notice"));
}

// ---- keypad tones ----

std::vector<DtmfStep> dtmfExtensionSteps(const QString& extension) {
    // Turns the extension into steps. "12,3;45" gives tone 1, tone 2, a pause, tone 3 and a wait
    // whose rest is "45". Characters outside 0 to 9, star, hash, comma and semicolon, such as
    // spaces or dashes, are skipped.
    std::vector<DtmfStep> steps;
    for (qsizetype i = 0; i < extension.size(); ++i) {
        const QChar c = extension.at(i);
        if (c == QLatin1Char(',')) {
            steps.push_back({DtmfStep::Kind::pause, {}, std::nullopt});
        } else if (c == QLatin1Char(';')) {
            // Everything after the first semicolon is kept unparsed for the confirmation and the
            // loop ends. A semicolon at the very end gives a wait without a rest.
            const QString rest = extension.mid(i + 1);
            steps.push_back({DtmfStep::Kind::wait, {}, rest.isEmpty() ? std::nullopt : std::optional(rest)});
            break;
        } else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
                   c == QLatin1Char('#')) {
            steps.push_back({DtmfStep::Kind::tone, c, std::nullopt});
        }
    }
    return steps;
}

// Failures are logged and not passed on, so one tone that cannot be sent does not stop the rest of
// an extension.
QCoro::Task<void> VoIPService::sendDTMF(QString digits) {
    try {
        auto task = deps_.media->sendDTMF(digits);
        co_await task;
        devLog(QStringLiteral("DTMF sent"), kTag);
    } catch (...) {
        devWarn(QStringLiteral("Error sending DTMF (") + errorType(std::current_exception()) +
                    QLatin1Char(')'),
                kTag);
    }
}

QCoro::Task<void> VoIPService::processDtmfExtension(QString extension) {
    if (extension.isEmpty() || !mediaHoldsCall()) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    devLog(QStringLiteral("Processing DTMF extension"), kTag);
    // Held locally, so the waits below can be ended by the engine's scope without reading the
    // engine again.
    const CancelTokenPtr token = tasks().token();
    for (const DtmfStep& step : dtmfExtensionSteps(extension)) {
        // Checked before each step, because the call can end during the pause or gap of the step
        // before; the remaining tones are then dropped.
        if (alive.expired() || !mounted() || state().status != VoIPCallStatus::connected) {
            co_return;
        }
        switch (step.kind) {
        case DtmfStep::Kind::pause: {
            // The engine's token ends the wait when the engine goes.
            const bool waited = co_await delay(kDtmfPauseMs, token);
            if (!waited) {
                co_return;
            }
            break;
        }
        case DtmfStep::Kind::wait: {
            // The rest goes into pendingDtmfExtension in the same update that raises the flag,
            // then this run ends. confirmDtmfWait picks the rest up from there; with no rest the
            // field is cleared, and confirming just lowers the flag.
            VoIPState next = state().copyWith({.isWaitingForDtmfConfirmation = true});
            next = step.rest ? next.copyWith({.pendingDtmfExtension = *step.rest})
                             : next.copyWithout(VoIPNullableField::pendingDtmfExtension);
            setState(std::move(next));
            devLog(QStringLiteral("DTMF extension waiting for confirmation"), kTag);
            co_return;
        }
        case DtmfStep::Kind::tone: {
            auto send = sendDTMF(QString(step.tone));
            co_await send;
            if (alive.expired()) {
                co_return;
            }
            const bool waited = co_await delay(kDtmfToneGapMs, token);
            if (!waited) {
                co_return;
            }
            break;
        }
        }
    }
    if (alive.expired() || !mounted()) {
        co_return;
    }
    // Reached only when all steps ran without a wait or an early exit, so nothing is left to play
    // or confirm.
    setState(state()
                 .copyWithout(VoIPNullableField::pendingDtmfExtension)
                 .copyWith({.isWaitingForDtmfConfirmation = false}));
}

void VoIPService::confirmDtmfWait() {
    // Each confirmation plays up to the next semicolon. With "1;2;3" the first run plays 1 and
    // stores "2;3", the first confirmation plays 2 and stores "3", and the second plays 3. The
    // rest is copied into the task, as the state may change before it is used.
    const auto pending = state().pendingDtmfExtension;
    if (pending && !pending->isEmpty()) {
        setState(state().copyWith({.isWaitingForDtmfConfirmation = false}));
        tasks().start([this, rest = *pending](TaskScope::Guard) { return processDtmfExtension(rest); });
        return;
    }
    setState(state()
                 .copyWith({.isWaitingForDtmfConfirmation = false})
                 .copyWithout(VoIPNullableField::pendingDtmfExtension));
}

} // namespace velquin
