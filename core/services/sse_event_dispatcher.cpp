/*
 * Parses each server event, looks its type up in a static table and runs the matching action,
 * which mostly fills a callback slot or feeds a budget stream. Incoming offers take a longer path:
 * they wait for arbitration in a coroutine while ICE candidates for the same call collect in a
 * buffer. That buffer's presence in iceBuffers_ marks the offer as pending, and removing it
 * cancels the offer. Failures while parsing or dispatching are logged here, so one bad event does
 * not reach the caller as an exception.
 */
#include "core/services/sse_event_dispatcher.h"

#include "core/apm/apm_service.h"
#include "core/logging/dev_log.h"
#include "core/models/auth_token_response.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("SSE");

// An empty std::function would throw when called, so an unassigned slot is skipped.
template <typename Fn, typename... Args> void call(const Fn& slot, Args&&... args) {
    if (slot) {
        slot(std::forward<Args>(args)...);
    }
}

// Tries call_id first and falls back to call_session_id, so an event that names the call either
// way can find its ICE buffer.
std::optional<QString> callIdOf(const Json& payload) {
    for (const char* key : {"call_id", "call_session_id"}) {
        if (auto id = wire::optTextAt(payload, key)) {
            return id;
        }
    }
    return std::nullopt;
}

} // namespace

// Holds the table's actions as static functions of one shape. The slot is a template argument, a
// pointer to a member of SSECallbacks, so one function body serves many events and reads the
// slot's current value at each call.
struct SSEEventActions {
    using D = SSEEventDispatcher;
    using Slot = SSECallbacks::PayloadSlot SSECallbacks::*;

    template <Slot slot> static void payload(D& d, const QString&, const Json& p) {
        call(d.callbacks_.*slot, p);
    }
    // The slot runs before the notification. If it throws, notify() is not reached and
    // dispatchEvent() logs the error.
    template <Slot slot> static void payloadThenNotify(D& d, const QString& type, const Json& p) {
        call(d.callbacks_.*slot, p);
        d.notify(type, p);
    }
    // An event without rtc_call_id is dropped silently.
    template <Slot slot> static void whenRecordingCall(D& d, const QString&, const Json& p) {
        if (wire::textAt(p, "rtc_call_id").has_value()) {
            call(d.callbacks_.*slot, p);
        }
    }
    template <SSECallbacks::ItemIdSlot SSECallbacks::*slot>
    static void item(D& d, const QString&, const Json& p) {
        if (const auto id = wire::optTextAt(p, "item_id")) {
            call(d.callbacks_.*slot, *id);
        }
    }
    // Dropping the buffer first withdraws a pending offer: when arbitration returns,
    // arbitrateOffer() no longer finds its buffer and raises nothing for a call that is already
    // over.
    template <Slot slot> static void endsCall(D& d, const QString&, const Json& p) {
        d.removeIceBufferOf(p);
        call(d.callbacks_.*slot, p);
    }
    static void nothing(D&, const QString&, const Json&) {}
    static void deletedBatch(D& d, const QString&, const Json& p) {
        const auto it = p.find("deleted_event_ids");
        if (it == p.end() || !it->is_array()) {
            return;
        }
        // Entries that are not strings are skipped: ["a", 5, "b"] gives a and b. If none remain,
        // the slot is not called.
        QStringList ids;
        for (const Json& entry : *it) {
            if (entry.is_string()) {
                ids.append(qstr(entry.get<std::string>()));
            }
        }
        if (!ids.isEmpty()) {
            call(d.callbacks_.onEventsDeletedBatch, ids);
        }
    }
    static void jobBudget(D& d, const QString&, const Json& p) { d.jobBudgetEvents_.add(p); }
    static void callBudget(D& d, const QString& type, const Json& p) {
        // Warning and stop events share one stream, so the copy carries the event type to tell
        // them apart.
        Json copy = p;
        copy["budget_event_type"] = sstr(type);
        d.callBudgetEvents_.add(copy);
    }
    static void offer(D& d, const QString&, const Json& p) { d.handleIncomingOffer(p); }
    // Candidates for a call whose offer is still pending are held back, because the receiver has
    // not seen that offer yet. With c1 pending, a candidate for c1 is stored while one for c2 goes
    // straight to the slot, as does one without a text call_id.
    static void ice(D& d, const QString&, const Json& p) {
        const auto it = p.find("call_id");
        if (it != p.end() && it->is_string()) {
            const auto buffer = d.iceBuffers_.constFind(qstr(it->get<std::string>()));
            if (buffer != d.iceBuffers_.constEnd()) {
                (*buffer)->push_back(p);
                return;
            }
        }
        call(d.callbacks_.onServerIceCandidate, p);
    }
    static void connected(D& d, const QString&, const Json&) {
        // Sent on every "connected" event, the first included, so listeners on the job budget
        // stream must expect this marker among the budget payloads.
        d.jobBudgetEvents_.add(Json{{"reconnected", true}});
        devLog(QStringLiteral("SSE connection confirmed by server"), kTag);
    }
};

const QHash<QString, SSEEventDispatcher::Action>& SSEEventDispatcher::table() {
    using A = SSEEventActions;
    using C = SSECallbacks;
    // Built once, on first use. Types mapped to nothing are known and ignored on purpose; without
    // their rows each one would be logged as unknown.
    static const QHash<QString, Action> actions = {
        {QStringLiteral("recording_started"), &A::whenRecordingCall<&C::onRecordingStarted>},
        {QStringLiteral("recording_stopped"), &A::whenRecordingCall<&C::onRecordingStopped>},
        {QStringLiteral("recording_unavailable"), &A::payload<&C::onRecordingUnavailable>},
        {QStringLiteral("transcript_chunk"), &A::payload<&C::onTranscriptChunk>},
        {QStringLiteral("transcript_tool_started"), &A::payload<&C::onTranscriptToolActivity>},
        {QStringLiteral("transcript_tool_activity"), &A::payload<&C::onTranscriptToolActivity>},
        {QStringLiteral("transcript_web_search"), &A::nothing},
        {QStringLiteral("action_created"), &A::payload<&C::onActionCreated>},
        {QStringLiteral("action_updated"), &A::payload<&C::onActionUpdated>},
        {QStringLiteral("action_deleted"), &A::item<&C::onActionDeleted>},
        {QStringLiteral("event_created"), &A::payloadThenNotify<&C::onEventCreated>},
        {QStringLiteral("event_updated"), &A::payload<&C::onEventUpdated>},
        {QStringLiteral("event_deleted"), &A::item<&C::onEventDeleted>},
        {QStringLiteral("events_deleted_batch"), &A::deletedBatch},
        {QStringLiteral("items_sync"), &A::payloadThenNotify<&C::onItemsSync>},
        {QStringLiteral("job_status"), &A::payloadThenNotify<&C::onJobStatus>},
        {QStringLiteral("job_budget"), &A::jobBudget},
        {QStringLiteral("preferred_number_changed"), &A::payload<&C::onPreferredNumberChanged>},
        {QStringLiteral("device_removed"), &A::payload<&C::onDeviceRemoved>},
        {QStringLiteral("sms_received"), &A::payloadThenNotify<&C::onSmsMessage>},
        {QStringLiteral("sms_sent"), &A::payload<&C::onSmsMessage>},
        {QStringLiteral("call_incoming"), &A::nothing},
        {QStringLiteral("call_answered"), &A::endsCall<&C::onCallAnswered>},
        {QStringLiteral("call_declined"), &A::endsCall<&C::onCallDeclined>},
        {QStringLiteral("token_revoked"), &A::payload<&C::onTokenRevoked>},
        {QStringLiteral("call_ended"), &A::endsCall<&C::onCallEnded>},
        {QStringLiteral("voicemail_received"), &A::payloadThenNotify<&C::onVoicemailReceived>},
        {QStringLiteral("webrtc_offer"), &A::offer},
        {QStringLiteral("webrtc_offer_available"), &A::payload<&C::onOfferAvailable>},
        {QStringLiteral("webrtc_ice"), &A::ice},
        {QStringLiteral("call_ringing"), &A::payload<&C::onCallRinging>},
        {QStringLiteral("call_connected"), &A::payload<&C::onCallConnected>},
        {QStringLiteral("budget_warning"), &A::callBudget},
        {QStringLiteral("budget_stopped"), &A::callBudget},
        {QStringLiteral("contact_created"), &A::payload<&C::onContactChanged>},
        {QStringLiteral("contact_updated"), &A::payload<&C::onContactChanged>},
        {QStringLiteral("contact_deleted"), &A::payload<&C::onContactChanged>},
        {QStringLiteral("conversation_created"), &A::payload<&C::onConversationCreated>},
        {QStringLiteral("conversation_updated"), &A::payload<&C::onConversationUpdated>},
        {QStringLiteral("conversation_deleted"), &A::item<&C::onConversationDeleted>},
        {QStringLiteral("subscription_updated"), &A::payload<&C::onSubscriptionUpdated>},
        {QStringLiteral("call_phase_changed"), &A::payload<&C::onCallPhaseChanged>},
        {QStringLiteral("ai_added_to_call"), &A::payload<&C::onAIAddedToCall>},
        {QStringLiteral("ai_dropped_from_call"), &A::payload<&C::onAIDroppedFromCall>},
        {QStringLiteral("connected"), &A::connected},
        {QStringLiteral("heartbeat"), &A::nothing},
    };
    return actions;
}

SSEEventDispatcher::SSEEventDispatcher(std::shared_ptr<NotificationDelivery> arbiter)
    : arbiter_(std::move(arbiter)) {}

// A waiting arbitrateOffer() holds a weak pointer to this flag and checks it on resuming, before
// it touches the callbacks or buffers again.
SSEEventDispatcher::~SSEEventDispatcher() {
    *alive_ = false;
}

void SSEEventDispatcher::dispatchEvent(const QString& type, const std::optional<QString>& id,
                                       QByteArrayView data) {
    // Runs before parsing, so heartbeats and even malformed events count as activity.
    if (activityHook_) {
        activityHook_();
    }
    devLog(QStringLiteral("SSE event received: ") + type, kTag,
           {.payload = {{QStringLiteral("id"), id ? QVariant(*id) : QVariant()}}});
    Json object;
    try {
        // The view need not end in a null byte, so its length is passed along. Bad input comes
        // back as a discarded value, which the next check turns into an error.
        object = wire::parse(std::string_view(data.data(), size_t(data.size())));
        if (object.is_discarded()) {
            throw JsonTypeError("event data is not JSON or nests too deep");
        }
        if (!object.is_object()) {
            throw JsonTypeError("event data is not a JSON object");
        }
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to parse SSE event data"), kTag, LogError::of(e));
        return;
    }
    try {
        // Accepts both a wrapped and a bare payload: {"data":{"call_id":"c1"}} and
        // {"call_id":"c1"} give the action the same object. A "data" that is present but not an
        // object, null included, is an error and not a bare payload.
        const auto inner = object.find("data");
        if (inner == object.end()) {
            act(type, object);
        } else {
            if (!inner->is_object()) {
                throw JsonTypeError("event payload is not a JSON object");
            }
            act(type, *inner);
        }
    } catch (const std::exception& e) {
        // Slots run arbitrary code inside this try, so whatever they throw ends this event alone.
        devError(QStringLiteral("SSE event dispatch error"), kTag, LogError::of(e));
    } catch (...) {
        devError(QStringLiteral("SSE event dispatch error"), kTag,
                 LogError{QStringLiteral("unknown"), QString()});
    }
}

void SSEEventDispatcher::act(const QString& type, const Json& payload) {
    const auto& actions = table();
    const auto it = actions.constFind(type);
    if (it == actions.constEnd()) {
        devLog(QStringLiteral("Unknown SSE event type: ") + type, kTag);
        return;
    }
    (*it)(*this, type, payload);
}

void SSEEventDispatcher::notify(const QString& type, const Json& payload) {
    call(callbacks_.onNotifiableEvent, type, payload, streamOwner_);
}

void SSEEventDispatcher::removeIceBufferOf(const Json& payload) {
    if (const auto callId = callIdOf(payload)) {
        iceBuffers_.remove(*callId);
    }
}

void SSEEventDispatcher::handleIncomingOffer(const Json& payload) {
    const auto callIt = payload.find("call_id");
    // Without a stream owner or a non-empty text call_id, the offer can be neither arbitrated nor
    // matched to its candidates, so it is dropped.
    if (!streamOwner_ || callIt == payload.end() || !callIt->is_string() ||
        callIt->get<std::string>().empty()) {
        return;
    }
    const QString callId = qstr(callIt->get<std::string>());
    if (iceBuffers_.contains(callId)) {
        return; // this call's offer is already being arbitrated
    }
    std::optional<IncomingRingTarget> target;
    try {
        target = IncomingRingTarget::from(payload, streamOwner_);
    } catch (...) {
        APMService::instance().captureException(std::current_exception(), QStringLiteral("uncaught"));
        return;
    }
    // No ring target means there is nothing to arbitrate. Leaving before a buffer exists keeps
    // later candidates from being held for good.
    if (!target) {
        return;
    }
    // The buffer must be in the map before arbitration starts: candidates may arrive during the
    // wait, and arbitrateOffer() takes a missing buffer as a cancelled offer.
    auto buffer = std::make_shared<std::vector<Json>>();
    iceBuffers_.insert(callId, buffer);
    arbitrateOffer(payload, callId, buffer, *target);
}

// Takes its arguments by value because the caller's payload is gone once the coroutine waits; the
// copies live in the coroutine frame. The returned task is not awaited, so errors are kept in
// failure and reported at the end.
QCoro::Task<void> SSEEventDispatcher::arbitrateOffer(Json payload, QString callId, IceBuffer buffer,
                                                     IncomingRingTarget target) {
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    std::optional<IncomingRingTarget> approved;
    try {
        approved = co_await target.approved(arbiter_);
    } catch (...) {
        failure = std::current_exception();
    }
    // Compares the buffer pointer, not just the call id. If c1 ends during the wait and is offered
    // again, the map holds a new buffer under c1, and the older run must neither raise its offer
    // nor remove that buffer.
    auto stillMine = [&]() {
        const auto it = iceBuffers_.constFind(callId);
        return it != iceBuffers_.constEnd() && *it == buffer;
    };
    if (alive.expired() || !*alive.lock()) {
        co_return;
    }
    if (!failure && approved && stillMine()) {
        try {
            Json offer = payload;
            // Kept in a named variable because items() refers to the object it is called on, which
            // must last through the loop.
            const Json metadata = approved->metadata();
            for (const auto& [key, value] : metadata.items()) {
                // Approved metadata wins over a payload field of the same name.
                offer[key] = value;
            }
            call(callbacks_.onIncomingOffer, offer);
            // Replayed after the offer and in order of arrival, so the receiver knows the call
            // before its first candidate.
            for (const Json& candidate : *buffer) {
                call(callbacks_.onServerIceCandidate, candidate);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (alive.expired() || !*alive.lock()) {
        co_return;
    }
    // From here on, candidates for this call go straight to their slot. If the offer was refused
    // or failed, the held ones are discarded with the buffer.
    if (stillMine()) {
        iceBuffers_.remove(callId);
    }
    if (failure) {
        APMService::instance().captureException(failure, QStringLiteral("uncaught"));
    }
}

} // namespace velquin
