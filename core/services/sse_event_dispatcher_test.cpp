/*
 * Drives a dispatcher and a real ring arbitration with scripted answers, and checks which
 * callbacks run, in which order and with which arguments. The fixture supplies the arbitration's
 * service, signed-in user and device id as lambdas over its own fields, so a test steers the
 * outcome by changing a field. Most events are handled within the dispatch call and can be
 * compared at once. An accepted offer stays pending until the test moves the manual clock by 1000
 * ms and lets the event loop run, and in that window the tests send candidates, end the call or
 * sign the user out.
 */
#include "core/services/sse_event_dispatcher.h"

#include "core/logging/dev_log.h"
#include "core/logging/telemetry_auth.h"
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// Every slot writes "slot <argument>" to one list, so order and arguments show.
class SSEEventDispatcherTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the clock outlives its override, and the
    // dispatcher goes first, while the lists its slots write to still exist.
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::vector<std::string> calls;
    std::vector<QString> logLines;
    // What the arbitration's service answers, after 1 s on the clock.
    Json answer = Json{{"allowed", true}};
    // Read each time the arbitration asks for the user, so a test can change it while an offer is
    // pending. It starts equal to the stream owner set in SetUp.
    std::optional<QString> signedInUser = QStringLiteral("u1");
    // Counts requests that reached the service. The lambda raises it before its first suspension,
    // so a test can read it right after dispatching an offer, without moving the clock.
    int fetches = 0;
    std::shared_ptr<NotificationDelivery> arbiter;
    std::unique_ptr<SSEEventDispatcher> dispatcher;

    void SetUp() override {
        TelemetryAuthBoundary::clear();
        // The writer is global and captures this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines.push_back(e.line); });
        arbiter = std::make_shared<NotificationDelivery>(
            [this](NotificationDeliveryQuery q) -> QCoro::Task<Json> {
                ++fetches;
                EXPECT_EQ(q.channel, "in_app_call");
                // Suspends here until the test advances the clock, which keeps the offer pending
                // and its candidates held.
                co_await delay(1000);
                // The answer is read after the delay, so what counts is the field's value when the
                // clock moves, not when the offer was dispatched.
                co_return Json(answer);
            },
            [this]() -> QCoro::Task<std::optional<QString>> {
                co_return std::optional<QString>(signedInUser);
            },
            []() -> QCoro::Task<QString> { co_return QStringLiteral("dev-1"); });
        dispatcher = std::make_unique<SSEEventDispatcher>(arbiter);
        dispatcher->setStreamOwner(QStringLiteral("u1"));
        bindAll();
    }
    void TearDown() override { setLocalDevLogWriter({}); }

    void record(const char* slot, const std::string& arg) { calls.push_back(std::string(slot) + " " + arg); }

    // Fills the slots before each test body runs. A test that needs another behaviour, such as a
    // throwing or an empty slot, overwrites that one member afterwards.
    void bindAll() {
        SSECallbacks& c = dispatcher->callbacks();
// The macro turns the member's name into the recorded text, so the name in the list cannot differ
// from the slot that ran. The dump is compact with sorted keys, which is why the expected strings
// list their keys alphabetically.
#define BIND_PAYLOAD(name) c.name = [this](const Json& p) { record(#name, p.dump()); }
#define BIND_ITEM(name) c.name = [this](const QString& id) { record(#name, id.toStdString()); }
        BIND_PAYLOAD(onRecordingStarted);
        BIND_PAYLOAD(onRecordingStopped);
        BIND_PAYLOAD(onRecordingUnavailable);
        BIND_PAYLOAD(onTranscriptChunk);
        BIND_PAYLOAD(onTranscriptToolActivity);
        BIND_PAYLOAD(onActionCreated);
        BIND_PAYLOAD(onActionUpdated);
        BIND_ITEM(onActionDeleted);
        BIND_PAYLOAD(onEventCreated);
        BIND_PAYLOAD(onEventUpdated);
        BIND_ITEM(onEventDeleted);
        BIND_PAYLOAD(onItemsSync);
        BIND_PAYLOAD(onJobStatus);
        BIND_PAYLOAD(onPreferredNumberChanged);
        BIND_PAYLOAD(onDeviceRemoved);
        BIND_PAYLOAD(onSmsMessage);
        BIND_PAYLOAD(onCallAnswered);
        BIND_PAYLOAD(onCallDeclined);
        BIND_PAYLOAD(onCallEnded);
        BIND_PAYLOAD(onVoicemailReceived);
        BIND_PAYLOAD(onContactChanged);
        BIND_PAYLOAD(onConversationCreated);
        BIND_PAYLOAD(onConversationUpdated);
        BIND_ITEM(onConversationDeleted);
        BIND_PAYLOAD(onTokenRevoked);
        BIND_PAYLOAD(onSubscriptionUpdated);
        BIND_PAYLOAD(onCallPhaseChanged);
        BIND_PAYLOAD(onAIAddedToCall);
        BIND_PAYLOAD(onAIDroppedFromCall);
        BIND_PAYLOAD(onIncomingOffer);
        BIND_PAYLOAD(onOfferAvailable);
        BIND_PAYLOAD(onServerIceCandidate);
        BIND_PAYLOAD(onCallRinging);
        BIND_PAYLOAD(onCallConnected);
#undef BIND_PAYLOAD
#undef BIND_ITEM
        c.onEventsDeletedBatch = [this](const QStringList& ids) {
            record("onEventsDeletedBatch", ids.join(QLatin1Char(',')).toStdString());
        };
        // Records the type and the stream owner, with "-" for no owner, and leaves the payload out
        // because the slot's own entry already shows it.
        c.onNotifiableEvent = [this](const QString& type, const Json&, const std::optional<QString>& owner) {
            record("onNotifiableEvent",
                   type.toStdString() + "/" + owner.value_or(QStringLiteral("-")).toStdString());
        };
    }

    // Serializes the object first, so each test also passes through the dispatcher's parsing. The
    // byte array is a temporary that dies when the call returns, so a pending offer cannot rely on
    // these bytes.
    void dispatch(const QString& type, const Json& data) {
        dispatcher->dispatchEvent(type, std::nullopt, QByteArray::fromStdString(data.dump()));
    }

    // Matches the beginning of a line, so details that follow the message don't matter. The lines
    // are not cleared within a test, so a match may stem from an earlier event of the same test.
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.startsWith(text); });
    }
};

// Runs one event per row on a single dispatcher and compares the complete list of calls, so an
// extra call fails a row just as a missing one does.
TEST_F(SSEEventDispatcherTest, EachTypeReachesItsSlot) {
    struct Case {
        const char* type;
        Json payload;
        std::vector<std::string> expected;
    };
    const Json p = {{"k", 1}};
    // An empty expected list means that no slot runs, for instance when recording_started lacks
    // rtc_call_id or action_deleted lacks item_id. Where a notification follows, it comes after
    // the type's own slot. A batch keeps only its string ids: "a", 1, "b" arrives as a,b, and a
    // batch left without ids is not delivered.
    const std::vector<Case> cases = {
        {"recording_started", {{"rtc_call_id", "c"}}, {R"(onRecordingStarted {"rtc_call_id":"c"})"}},
        {"recording_started", p, {}},
        {"recording_stopped", {{"rtc_call_id", "c"}}, {R"(onRecordingStopped {"rtc_call_id":"c"})"}},
        {"recording_unavailable", p, {R"(onRecordingUnavailable {"k":1})"}},
        {"transcript_chunk", p, {R"(onTranscriptChunk {"k":1})"}},
        {"transcript_tool_started", p, {R"(onTranscriptToolActivity {"k":1})"}},
        {"transcript_tool_activity", p, {R"(onTranscriptToolActivity {"k":1})"}},
        {"transcript_web_search", p, {}},
        {"action_created", p, {R"(onActionCreated {"k":1})"}},
        {"action_updated", p, {R"(onActionUpdated {"k":1})"}},
        {"action_deleted", {{"item_id", "a1"}}, {"onActionDeleted a1"}},
        {"action_deleted", p, {}},
        {"event_created", p, {R"(onEventCreated {"k":1})", "onNotifiableEvent event_created/u1"}},
        {"event_updated", p, {R"(onEventUpdated {"k":1})"}},
        {"event_deleted", {{"item_id", "e1"}}, {"onEventDeleted e1"}},
        {"events_deleted_batch", {{"deleted_event_ids", {"a", 1, "b"}}}, {"onEventsDeletedBatch a,b"}},
        {"events_deleted_batch", {{"deleted_event_ids", Json::array()}}, {}},
        {"events_deleted_batch", {{"deleted_event_ids", {1}}}, {}},
        {"events_deleted_batch", {{"deleted_event_ids", "a"}}, {}},
        {"items_sync", p, {R"(onItemsSync {"k":1})", "onNotifiableEvent items_sync/u1"}},
        {"job_status", p, {R"(onJobStatus {"k":1})", "onNotifiableEvent job_status/u1"}},
        {"preferred_number_changed", p, {R"(onPreferredNumberChanged {"k":1})"}},
        {"device_removed", p, {R"(onDeviceRemoved {"k":1})"}},
        {"sms_received", p, {R"(onSmsMessage {"k":1})", "onNotifiableEvent sms_received/u1"}},
        {"sms_sent", p, {R"(onSmsMessage {"k":1})"}},
        {"call_incoming", p, {}},
        {"call_answered", p, {R"(onCallAnswered {"k":1})"}},
        {"call_declined", p, {R"(onCallDeclined {"k":1})"}},
        {"token_revoked", p, {R"(onTokenRevoked {"k":1})"}},
        {"call_ended", p, {R"(onCallEnded {"k":1})"}},
        {"voicemail_received",
         p,
         {R"(onVoicemailReceived {"k":1})", "onNotifiableEvent voicemail_received/u1"}},
        {"webrtc_offer_available", p, {R"(onOfferAvailable {"k":1})"}},
        {"webrtc_ice", {{"call_id", "c9"}}, {R"(onServerIceCandidate {"call_id":"c9"})"}},
        {"call_ringing", p, {R"(onCallRinging {"k":1})"}},
        {"call_connected", p, {R"(onCallConnected {"k":1})"}},
        {"contact_created", p, {R"(onContactChanged {"k":1})"}},
        {"contact_updated", p, {R"(onContactChanged {"k":1})"}},
        {"contact_deleted", p, {R"(onContactChanged {"k":1})"}},
        {"conversation_created", p, {R"(onConversationCreated {"k":1})"}},
        {"conversation_updated", p, {R"(onConversationUpdated {"k":1})"}},
        {"conversation_deleted", {{"item_id", "v1"}}, {"onConversationDeleted v1"}},
        {"subscription_updated", p, {R"(onSubscriptionUpdated {"k":1})"}},
        {"call_phase_changed", p, {R"(onCallPhaseChanged {"k":1})"}},
        {"ai_added_to_call", p, {R"(onAIAddedToCall {"k":1})"}},
        {"ai_dropped_from_call", p, {R"(onAIDroppedFromCall {"k":1})"}},
        {"heartbeat", p, {}},
        {"Job_Status", p, {}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so a failure names its own type and doesn't carry over into the
        // next row.
        calls.clear();
        dispatch(QString::fromLatin1(c.type), c.payload);
        EXPECT_EQ(calls, c.expected) << c.type << " " << c.payload.dump();
    }
    // Type names are matched with their case: job_status has a slot, Job_Status is logged as
    // unknown.
    EXPECT_TRUE(logged(QStringLiteral("Unknown SSE event type: Job_Status")));
}

// Both forms must give the same payload: {"data":{"job_id":"j"}} is unwrapped, and {"job_id":"j"}
// has no data member and is taken as it is.
TEST_F(SSEEventDispatcherTest, PayloadIsTheDataMemberOrTheWholeObject) {
    dispatch(QStringLiteral("job_status"), {{"data", {{"job_id", "j"}}}});
    dispatch(QStringLiteral("job_status"), {{"job_id", "j"}});
    EXPECT_EQ(calls,
              (std::vector<std::string>{R"(onJobStatus {"job_id":"j"})", "onNotifiableEvent job_status/u1",
                                        R"(onJobStatus {"job_id":"j"})", "onNotifiableEvent job_status/u1"}));
}

// Covers two stages of failure. Broken JSON and an array at the top level fail as unreadable data,
// while a text in data or a number as item_id parses and fails only when the event is acted on.
// Neither may throw out of dispatchEvent.
TEST_F(SSEEventDispatcherTest, BadDataIsLoggedAndDropped) {
    int activity = 0;
    dispatcher->setActivityHook([&]() { ++activity; });
    dispatcher->dispatchEvent(QStringLiteral("job_status"), QStringLiteral("9"), "{not json");
    dispatcher->dispatchEvent(QStringLiteral("job_status"), std::nullopt, "[1]");
    EXPECT_TRUE(logged(QStringLiteral("Failed to parse SSE event data")));
    dispatch(QStringLiteral("job_status"), {{"data", "text"}});
    dispatch(QStringLiteral("action_deleted"), {{"item_id", 5}});
    EXPECT_TRUE(logged(QStringLiteral("SSE event dispatch error")));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(activity, 4) << "every event is a sign of life, even one that cannot be read";
    // The event with id 9 is the one with broken JSON, so the line about its arrival must be
    // written even when the data cannot be parsed.
    EXPECT_TRUE(logged(QStringLiteral("SSE event received: job_status | id=9")));
}

TEST_F(SSEEventDispatcherTest, DeeplyNestedDataIsDroppedAsBadInput) {
    for (const char* type : {"budget_warning", "webrtc_offer"}) {
        // The brackets are balanced, so this is well-formed JSON and only its depth of 20000
        // arrays makes it bad input. Code that walks such a value recursively, as copying or
        // dumping does, would need stack for every level, so it has to be refused during parsing.
        const QByteArray deep =
            "{\"data\":{\"call_id\":" + QByteArray(20000, '[') + QByteArray(20000, ']') + "}}";
        dispatcher->dispatchEvent(QString::fromLatin1(type), std::nullopt, deep);
    }
    EXPECT_TRUE(logged(QStringLiteral("Failed to parse SSE event data")));
    EXPECT_TRUE(calls.empty());
}

// The slot runs before the notification and inside the same error handling, so its exception ends
// that event alone. The second event shows that the dispatcher still works, and that an empty
// slot, unlike a throwing one, doesn't suppress the notification.
TEST_F(SSEEventDispatcherTest, ACallbackThatThrowsSkipsTheNotificationAndTheStreamGoesOn) {
    dispatcher->callbacks().onJobStatus = [](const Json&) { throw std::runtime_error("boom"); };
    dispatch(QStringLiteral("job_status"), {{"k", 1}});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged(QStringLiteral("SSE event dispatch error")));
    dispatcher->callbacks().onJobStatus = nullptr;
    dispatch(QStringLiteral("job_status"), {{"k", 1}});
    EXPECT_EQ(calls, (std::vector<std::string>{"onNotifiableEvent job_status/u1"}))
        << "an empty slot is skipped silently";
}

// Budget events go to the two broadcasts and bypass the slots. The call broadcast adds
// budget_event_type, since both types share one stream and a listener could not tell them apart
// otherwise. A connected event reaches the job listeners as {"reconnected":true}.
TEST_F(SSEEventDispatcherTest, BudgetStreams) {
    std::vector<Json> jobBudget;
    std::vector<Json> callBudget;
    dispatcher->jobBudgetEvents().listen([&](const Json& j) { jobBudget.push_back(j); });
    dispatcher->callBudgetEvents().listen([&](const Json& j) { callBudget.push_back(j); });
    dispatch(QStringLiteral("job_budget"), {{"spent", 3}});
    dispatch(QStringLiteral("connected"), Json::object());
    dispatch(QStringLiteral("budget_stopped"), {{"data", {{"call_id", "c"}}}});
    dispatch(QStringLiteral("budget_warning"), {{"left", 1}});
    EXPECT_EQ(jobBudget, (std::vector<Json>{{{"spent", 3}}, {{"reconnected", true}}}));
    EXPECT_EQ(callBudget, (std::vector<Json>{{{"call_id", "c"}, {"budget_event_type", "budget_stopped"}},
                                             {{"left", 1}, {"budget_event_type", "budget_warning"}}}));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged(QStringLiteral("SSE connection confirmed by server")));
}

// An offer that passes the checks made before the request: it names this device, has a call id and
// carries no user_id, so the stream's owner applies.
Json offer(const char* callId = "c1") {
    return {{"call_id", callId}, {"device_id", "dev-1"}, {"sdp", "v=0"}, {"presentation_receipt", "r0"}};
}

// The candidates of c1 wait for the answer, while the one for another call has no buffer and
// passes at once. After the approval the list grows from one entry to four: the offer, then n 1
// and n 2.
TEST_F(SSEEventDispatcherTest, ApprovedOfferComesFirstThenItsHeldCandidatesInOrder) {
    answer = {{"allowed", true}, {"presentation_receipt", "r1"}};
    dispatch(QStringLiteral("webrtc_offer"), offer());
    dispatch(QStringLiteral("webrtc_ice"), {{"call_id", "c1"}, {"n", 1}});
    dispatch(QStringLiteral("webrtc_ice"), {{"call_id", "other"}});
    dispatch(QStringLiteral("webrtc_ice"), {{"call_id", "c1"}, {"n", 2}});
    EXPECT_EQ(calls, (std::vector<std::string>{R"(onServerIceCandidate {"call_id":"other"})"}));
    EXPECT_TRUE(dispatcher->hasIceBuffer(QStringLiteral("c1")));
    clock.advance(1000);
    // Has to be an ASSERT, because the lines below index the list up to 3.
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4; }));
    // The receipt r1 from the answer has replaced the offer's own r0, and the user id and
    // notification kind have been added.
    EXPECT_EQ(calls[1],
              R"(onIncomingOffer {"call_id":"c1","device_id":"dev-1","notification_kind":"call_incoming",)"
              R"("presentation_receipt":"r1","sdp":"v=0","user_id":"u1"})");
    EXPECT_EQ(calls[2], R"(onServerIceCandidate {"call_id":"c1","n":1})");
    EXPECT_EQ(calls[3], R"(onServerIceCandidate {"call_id":"c1","n":2})");
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c1")));
}

TEST_F(SSEEventDispatcherTest, RefusedOfferAndItsCandidatesAreDropped) {
    // The text "true" counts as a refusal: only a boolean true approves. Both rounds use call id
    // c1, which works because the first refusal removes the buffer; a buffer left behind would
    // make the second offer a duplicate.
    for (const Json& refusal : {Json{{"allowed", false}}, Json{{"allowed", "true"}}}) {
        calls.clear();
        answer = refusal;
        dispatch(QStringLiteral("webrtc_offer"), offer());
        dispatch(QStringLiteral("webrtc_ice"), {{"call_id", "c1"}});
        clock.advance(1000);
        // A refusal calls no slot, so the disappearing buffer is the sign that the arbitration has
        // ended.
        ASSERT_TRUE(waitUntil([&] { return !dispatcher->hasIceBuffer(QStringLiteral("c1")); }));
        EXPECT_TRUE(calls.empty()) << refusal.dump();
    }
}

// Removing the buffer is what cancels a delivery. Both offers here get an approving answer, yet
// neither may ring, because each buffer was removed before the clock moved.
TEST_F(SSEEventDispatcherTest, CallEndedDuringTheArbitrationCancelsTheDelivery) {
    dispatch(QStringLiteral("webrtc_offer"), offer());
    dispatch(QStringLiteral("webrtc_ice"), {{"call_id", "c1"}});
    dispatch(QStringLiteral("call_ended"), {{"call_id", "c1"}});
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c1")));
    // A new offer for the same call id is arbitrated afresh.
    dispatch(QStringLiteral("webrtc_offer"), offer());
    // Two requests show that the ended call no longer blocks its id, although the first answer is
    // still outstanding.
    EXPECT_EQ(fetches, 2);
    dispatch(QStringLiteral("call_declined"), {{"call_session_id", "c1"}});
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c1"))) << "call_session_id names the buffer too";
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }));
    // A delivery that wrongly survived would arrive through the event loop, so the loop gets a
    // turn before the final comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{R"(onCallEnded {"call_id":"c1"})",
                                               R"(onCallDeclined {"call_session_id":"c1"})"}));
}

// Only the first offer may reach the service. The others are a duplicate, one for user u2 on the
// stream of u1, one for another device, one with an empty call id, one without a stream owner and
// one whose receipt is a number.
TEST_F(SSEEventDispatcherTest, OffersThatCannotRingHereAreNotArbitrated) {
    dispatch(QStringLiteral("webrtc_offer"), offer());
    dispatch(QStringLiteral("webrtc_offer"), offer());
    EXPECT_EQ(fetches, 1) << "a second offer while the first is pending is dropped";
    dispatch(QStringLiteral("webrtc_offer"), {{"call_id", "c2"}, {"device_id", "dev-1"}, {"user_id", "u2"}});
    dispatch(QStringLiteral("webrtc_offer"), {{"call_id", "c3"}, {"device_id", "other-device"}});
    dispatch(QStringLiteral("webrtc_offer"), {{"call_id", ""}, {"device_id", "dev-1"}});
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c2")));
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c3")))
        << "another device is refused before any request";
    dispatcher->setStreamOwner(std::nullopt);
    dispatch(QStringLiteral("webrtc_offer"), offer("c4"));
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c4"))) << "no stream owner, no offer";
    dispatcher->setStreamOwner(QStringLiteral("u1"));
    dispatch(QStringLiteral("webrtc_offer"),
             {{"call_id", "c5"}, {"device_id", "dev-1"}, {"presentation_receipt", 3}});
    EXPECT_FALSE(dispatcher->hasIceBuffer(QStringLiteral("c5"))) << "a malformed receipt fails the offer";
    // The c1 offer is still waiting for its answer, so it is brought to its end before the fixture
    // goes.
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !dispatcher->hasIceBuffer(QStringLiteral("c1")); }));
}

TEST_F(SSEEventDispatcherTest, SigningOutDuringTheArbitrationRefuses) {
    dispatch(QStringLiteral("webrtc_offer"), offer());
    // The service still answers allowed, so the refusal can only come from a user lookup made
    // after this point. An approval alone is not enough if the user has changed meanwhile.
    signedInUser.reset();
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !dispatcher->hasIceBuffer(QStringLiteral("c1")); }));
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace velquin
