#include "features/phone/messages_state.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "tools/testing/sms_stand_in.h"

#include <QRegularExpression>

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::ScriptedResponse;
using testing::SmsStandIn;
using velquin::testing::run;
using velquin::testing::waitUntil;

const std::string kPeer = "+15550100123";
const QString kPeerQ = QStringLiteral("+15550100123");
const QString kFrom = QStringLiteral("+15550100999");
const std::string kThread = "/api/v1/me/sms/+15550100123";

// Builds an outbound record whose time is 09:minute UTC on one fixed day, so minute is the sort
// key and must stay within 0 to 59. An empty request gives a record that can be matched by message
// id alone.
SMSMessage msg(const char* id, const char* status, std::optional<QString> request, int minute) {
    SMSMessage m;
    m.messageId = QString::fromUtf8(id);
    m.conversationPhone = kPeerQ;
    m.direction = QStringLiteral("outbound");
    m.toPhone = kPeerQ;
    m.status = QString::fromUtf8(status);
    m.requestId = std::move(request);
    m.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, minute), Qt::UTC);
    return m;
}

// Covers both ways to match a record and both fates of an unmatched one. temp_r3 pairs with m3
// through request id r3 although their message ids differ, while m2 pairs by message id.
TEST(MessagesMergeTest, ReloadKeepsPageAndInFlightSendsOnly) {
    // The page as the service gives it: newest first.
    const std::vector<SMSMessage> page{msg("m3", "delivered", QStringLiteral("r3"), 3),
                                       msg("m2", "pending", std::nullopt, 2)};
    // The unmatched rows decide who stays: "sending" and "unknown" count as in flight, "delivered"
    // and "sent" as settled.
    const std::vector<SMSMessage> current{
        msg("temp_r3", "sent", QStringLiteral("r3"), 3), // the page's copy of this send, new id
        msg("m2", "delivered", std::nullopt, 2),         // known better here
        msg("temp_r4", "sending", QStringLiteral("r4"), 4),
        msg("temp_r5", "unknown", QStringLiteral("r5"), 5),
        msg("m1", "delivered", std::nullopt, 1),         // settled and not on the page: dropped
        msg("temp_r6", "sent", QStringLiteral("r6"), 0), // same
    };
    // With loadMore false the page replaces the thread, so a settled message must be on the page
    // to survive.
    const std::vector<SMSMessage> merged = mergedThread(page, false, current);
    QStringList ids;
    for (const SMSMessage& m : merged) {
        ids << m.messageId + QLatin1Char(':') + m.status;
    }
    // Minutes 2, 3, 4, 5 give the order. m2 reads delivered because the current record beat the
    // page's pending one, and r3 appears once, under the page's id.
    EXPECT_EQ(ids, (QStringList{"m2:delivered", "m3:delivered", "temp_r4:sending", "temp_r5:unknown"}));

    // An older page goes before what is loaded, one record per send.
    const std::vector<SMSMessage> older{msg("m2", "delivered", std::nullopt, 2),
                                        msg("m0", "delivered", std::nullopt, 0)};
    // With loadMore true the settled m3 stays although this page lacks it. m2 is on both sides and
    // must come out once.
    const std::vector<SMSMessage> more = mergedThread(older, true, merged);
    ids.clear();
    for (const SMSMessage& m : more) {
        ids << m.messageId;
    }
    EXPECT_EQ(ids, (QStringList{"m0", "m2", "m3", "temp_r4", "temp_r5"}));
}

// The thread comes out oldest first whatever order its two sources had;
// messages of the same minute keep the page's order, then the current one's.
TEST(MessagesMergeTest, OlderPagesComeOutInTimeOrder) {
    // The name is printed when a row fails, since the loop gives no other hint of which case it
    // was.
    struct Case {
        const char* name;
        std::vector<SMSMessage> page; // newest first
        std::vector<SMSMessage> current;
        QStringList ids;
    };
    // The same-minute row pins down the tie rule: the page p2, p1 is newest first, so it must be
    // turned round before a sort that keeps equal times in place, giving p1, p2 and then c1, c2.
    // The interleaved row also holds m3 on both sides, to be merged into one.
    const std::vector<Case> cases{
        {"an older page",
         {msg("m2", "delivered", std::nullopt, 2), msg("m1", "delivered", std::nullopt, 1)},
         {msg("m3", "delivered", std::nullopt, 3), msg("m4", "delivered", std::nullopt, 4)},
         {"m1", "m2", "m3", "m4"}},
        {"a page that interleaves with what is loaded",
         {msg("m5", "delivered", std::nullopt, 5), msg("m3", "delivered", std::nullopt, 3),
          msg("m1", "delivered", std::nullopt, 1)},
         {msg("m2", "delivered", std::nullopt, 2), msg("m3", "delivered", std::nullopt, 3),
          msg("m4", "delivered", std::nullopt, 4)},
         {"m1", "m2", "m3", "m4", "m5"}},
        {"the same minute",
         {msg("p2", "delivered", std::nullopt, 1), msg("p1", "delivered", std::nullopt, 1)},
         {msg("c1", "delivered", std::nullopt, 1), msg("c2", "delivered", std::nullopt, 1)},
         {"p1", "p2", "c1", "c2"}},
        {"a page out of order",
         {msg("m1", "delivered", std::nullopt, 1), msg("m3", "delivered", std::nullopt, 3),
          msg("m2", "delivered", std::nullopt, 2)},
         {msg("m0", "delivered", std::nullopt, 0), msg("m4", "delivered", std::nullopt, 4)},
         {"m0", "m1", "m2", "m3", "m4"}},
    };
    // Each case runs as an older page, so current messages stay whether settled or not.
    for (const Case& c : cases) {
        QStringList ids;
        for (const SMSMessage& m : mergedThread(c.page, true, c.current))
            ids << m.messageId;
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

// The other party is the sender of an inbound text and the recipient of an outbound one. The clock
// is replaced because these events carry no time, and the row must then take the current one.
TEST(MessagesEventTest, EventRowsNameTheOtherParty) {
    ManualClock clock;
    ScopedClockOverride use(clock);
    const auto inbound =
        smsEventRow({{"from", "+1555"}, {"to", "+1999"}, {"text", "Hi"}, {"message_id", "m1"}});
    ASSERT_TRUE(inbound && inbound->message);
    EXPECT_EQ(inbound->phone, QStringLiteral("+1555")) << "inbound by default";
    EXPECT_EQ(inbound->message->status, QStringLiteral("received"));
    EXPECT_EQ(inbound->message->createdAt, clock.now());
    EXPECT_FALSE(inbound->message->requestId);
    // The number 4 as text must not spoil the row: the phone is still found and the text comes out
    // empty.
    const auto sent =
        smsEventRow({{"from", "+1999"}, {"to", "+1555"}, {"direction", "outbound"}, {"text", 4}});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->phone, QStringLiteral("+1555"));
    EXPECT_EQ(sent->text, QString()) << "a text of another kind counts as empty";
    EXPECT_FALSE(sent->message) << "no message id: only the list changes";
    // Without a direction the event counts as inbound, and an inbound event with no sender names
    // no other party, so there is no row.
    EXPECT_FALSE(smsEventRow({{"to", "+1555"}}));
    EXPECT_FALSE(smsEventRow(Json::array()));
}

// Lets a test start a send and go on while the answer is held. The outcome is written when the
// send ends, so an empty optional means it is still under way, and the optional must outlive the
// task. Notifier and body are taken by value to last across the suspension.
QCoro::Task<void> sendInto(std::shared_ptr<MessagesNotifier> notifier, QString body,
                           std::optional<SMSSendOutcome>* out) {
    auto sending = notifier->sendMessage(kPeerQ, body, kFrom);
    *out = co_await std::move(sending);
}

class MessagesNotifierTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        sms.install(service);
        notifier = std::make_shared<MessagesNotifier>(container->read(apiClientProvider));
    }
    // Stalled answers are let go before the notifier is disposed, so that no request is left
    // waiting, and the notifier is disposed before the base's own teardown runs.
    void TearDown() override {
        service.releaseStalled();
        notifier->dispose();
        EndpointTest::TearDown();
        SmsStandIn::uninstall(service);
    }
    // Waits for the send to end, so it suits answers that come at once. A test that holds the
    // answer has to use sendInto in a task instead.
    SMSSendOutcome send(const QString& body = QStringLiteral("Hi")) {
        return run(notifier->sendMessage(kPeerQ, body, kFrom));
    }
    SmsStandIn sms;
    std::shared_ptr<MessagesNotifier> notifier;
};

TEST_F(MessagesNotifierTest, ConversationsNewestFirstAndFailuresKeepTheList) {
    // Given oldest first, so finding +2 in front shows that the notifier did the sorting.
    sms.setConversations(Json::array({{{"phone", "+1"}, {"last_message_at", "2026-03-01T09:00:00Z"}},
                                      {{"phone", "+2"}, {"last_message_at", "2026-03-02T09:00:00Z"}}}));
    run(notifier->loadConversations());
    ASSERT_EQ(notifier->state().conversations.size(), 2u);
    EXPECT_EQ(notifier->state().conversations[0].phone, QStringLiteral("+2"));
    // Replaces the list answer with one whose phone is a number instead of a string. The load must
    // fail as a whole and leave the two earlier rows in place.
    service.on("GET", "/api/v1/me/sms",
               ScriptedResponse::json(200, {{"conversations", Json::array({{{"phone", 3}}})}}));
    run(notifier->refresh());
    EXPECT_TRUE(notifier->state().conversationsError) << "a malformed row fails the load";
    EXPECT_EQ(notifier->state().conversations.size(), 2u);
    EXPECT_FALSE(notifier->state().isLoading);

    // +1 is already in the list in second place, so it must move to the front with the new text,
    // and the size must stay at 2.
    notifier->upsertConversation(QStringLiteral("New"), QStringLiteral("+1"));
    EXPECT_EQ(notifier->state().conversations[0].phone, QStringLiteral("+1"));
    EXPECT_EQ(notifier->state().conversations[0].lastMessage, QStringLiteral("New"));
    EXPECT_EQ(notifier->state().conversations.size(), 2u);
}

// Sixty messages against a page limit of 50 make one full page, m10 to m59, and a rest of ten, m0
// to m9.
TEST_F(MessagesNotifierTest, ThreadPagesAndLateAnswers) {
    std::vector<Json> thread;
    // The minute is padded to two digits, so 7 becomes "07" and the time stays valid. The time
    // order is then the same as the number order.
    for (int i = 0; i < 60; ++i) {
        thread.push_back(SmsStandIn::message(
            "m" + std::to_string(i), kPeer, i % 2 ? "inbound" : "outbound", "x",
            "2026-03-01T09:" + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')).toStdString() + ":00Z"));
    }
    sms.setThread(kPeer, thread);
    run(notifier->selectConversation(kPeerQ));
    EXPECT_EQ(notifier->state().messages.size(), 50u);
    EXPECT_EQ(notifier->state().messages.back().messageId, QStringLiteral("m59")) << "oldest first";
    EXPECT_TRUE(notifier->state().hasMoreMessages);
    run(notifier->selectConversation(kPeerQ));
    EXPECT_EQ(service.count("GET", kThread), 1) << "the open thread is not read again";
    // The ten older messages go in front, which makes m0 the first, and the answer ends the
    // paging.
    run(notifier->loadMessages(kPeerQ, true));
    EXPECT_EQ(notifier->state().messages.size(), 60u);
    EXPECT_EQ(notifier->state().messages.front().messageId, QStringLiteral("m0"));
    EXPECT_FALSE(notifier->state().hasMoreMessages);
    // hasMoreMessages is false by now, so this call must return without a request and the count
    // stays at 2.
    run(notifier->loadMessages(kPeerQ, true));
    EXPECT_EQ(service.count("GET", kThread), 2) << "no page is left";
    const auto sent = service.requests("GET", kThread);
    EXPECT_EQ(sent[0].queryValue("limit"), "50");
    EXPECT_EQ(sent[1].queryValue("cursor"), "50");

    // A first page that arrives after the thread was closed is dropped.
    service.on("GET", "/api/v1/me/sms/+15550100777", [] {
        ScriptedResponse r = ScriptedResponse::json(
            200, {{"messages", Json::array({SmsStandIn::message("late", "+15550100777", "inbound", "x",
                                                                "2026-03-01T09:00:00Z")})},
                  {"next_cursor", ""}});
        // The answer is kept back until releaseStalled, which leaves room to close the thread in
        // between.
        r.stall = true;
        return r;
    }());
    // Started as a task because run would wait for an answer that comes only after the close
    // below.
    notifier->tasks().start(
        [this](TaskScope::Guard) { return notifier->selectConversation("+15550100777"); });
    // The request must have arrived before the thread is closed. Otherwise the test would not
    // cover an answer that comes too late.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/sms/+15550100777") == 1; }));
    EXPECT_TRUE(notifier->state().messages.empty()) << "another thread empties before its page";
    notifier->closeConversation();
    service.releaseStalled();
    // The late page has been handled once the task has ended, so an empty thread now means that it
    // was dropped and not just still on its way.
    ASSERT_TRUE(waitUntil([&] { return notifier->tasks().running() == 0; }));
    EXPECT_TRUE(notifier->state().messages.empty());
    EXPECT_FALSE(notifier->state().selectedPhone);

    service.on("GET", "/api/v1/me/sms/+15550100777",
               ScriptedResponse::json(200, {{"messages", Json::array()}, {"next_cursor", ""}}));
    run(notifier->selectConversation("+15550100777"));
    // An optional without a value never equals a QString, so this fails if no cursor was stored at
    // all.
    EXPECT_EQ(notifier->state().messagesCursor, QString()) << "the empty cursor is kept";
    EXPECT_FALSE(notifier->state().hasMoreMessages);
}

// One thread takes seven sends, one for each kind of answer. A doubtful answer must end as
// unknown, because calling it failed would invite a second send of a text that may have gone out.
// The error is set for the refusal alone; the 200 answer that says failed leaves it empty.
TEST_F(MessagesNotifierTest, SendOutcomesOverTheAnswers) {
    sms.setThread(kPeer, {});
    run(notifier->selectConversation(kPeerQ));
    using S = SmsStandIn::Send;
    const struct {
        const char* name;
        S answer;
        SMSSendOutcome outcome;
        const char* status;
        bool error;
    } cases[] = {
        {"accepted", S::accepted, SMSSendOutcome::sent, "sent", false},
        {"200 failed", S::failedAnswer, SMSSendOutcome::failed, "failed", false},
        {"pending", S::pending, SMSSendOutcome::unknown, "pending", false},
        {"another request id", S::otherRequest, SMSSendOutcome::unknown, "unknown", false},
        {"500", S::serverError, SMSSendOutcome::unknown, "unknown", false},
        {"402 refusal", S::refused, SMSSendOutcome::failed, "failed", true},
        {"an error body that is this send's receipt", S::ownErrorBody, SMSSendOutcome::sent, "sent", false},
    };
    // The rows share one notifier and their order matters: the last row follows the refusal, so
    // its empty error shows that a new send clears the old one. Each body is the row's name, which
    // proves that the last message is this row's own.
    for (const auto& c : cases) {
        sms.queueSends({c.answer});
        EXPECT_EQ(send(QString::fromUtf8(c.name)), c.outcome) << c.name;
        const SMSMessage& last = notifier->state().messages.back();
        EXPECT_EQ(last.body, QString::fromUtf8(c.name));
        EXPECT_EQ(last.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(bool(notifier->state().error), c.error) << c.name;
        ASSERT_TRUE(last.requestId);
        EXPECT_EQ(sms.keys().back(), last.requestId->toStdString()) << "the key is the request id";
    }
    const std::vector<std::string> keys = sms.keys();
    // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const std::string& key : keys) {
        EXPECT_TRUE(v4.match(QString::fromStdString(key)).hasMatch()) << key;
    }
    // A repeated key would make the set smaller than the list.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a new key per send";
}

TEST_F(MessagesNotifierTest, NoAnswerLeavesUnknownAndOneCheckResolvesIt) {
    sms.setThread(kPeer, {});
    run(notifier->selectConversation(kPeerQ));
    // The connection drops: the service may have sent it.
    service.on("POST", "/api/v1/me/sms", [] {
        // The body breaks off in the middle of the JSON, so not even the 200 status can count as a
        // confirmation.
        ScriptedResponse r = ScriptedResponse::text(200, "{\"message_id\":");
        return r;
    }());
    EXPECT_EQ(send(), SMSSendOutcome::unknown);
    // A copy, not a reference: the checks below replace the record in the thread, while this one
    // keeps the state before them.
    const SMSMessage unknown = notifier->state().messages.back();
    EXPECT_TRUE(unknown.isUnconfirmed());
    EXPECT_TRUE(unknown.canCheckReceipt());
    EXPECT_FALSE(notifier->state().error);

    const std::string path = "/api/v1/me/sms/requests/" + unknown.requestId->toStdString();
    sms.setResult(unknown.requestId->toStdString(), {{"request_id", unknown.requestId->toStdString()},
                                                     {"message_id", "m-late"},
                                                     {"status", "delivered"},
                                                     {"billing_status", "settled"},
                                                     {"credits_charged", 1}});
    // The same receipt again, but stalled, so that the first check is still waiting when the
    // second one starts.
    service.on("GET", path, [&] {
        ScriptedResponse r = ScriptedResponse::json(200, {{"request_id", unknown.requestId->toStdString()},
                                                          {"message_id", "m-late"},
                                                          {"status", "delivered"},
                                                          {"billing_status", "settled"},
                                                          {"credits_charged", 1}});
        r.stall = true;
        return r;
    }());
    notifier->tasks().start(
        [this, unknown](TaskScope::Guard) { return notifier->checkMessageStatus(unknown); });
    // Nothing has been answered yet, so this check must find the first one under way and end
    // without a request.
    notifier->tasks().start(
        [this, unknown](TaskScope::Guard) { return notifier->checkMessageStatus(unknown); });
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", path) == 1; }));
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return notifier->tasks().running() == 0; }));
    EXPECT_EQ(service.count("GET", path), 1) << "two quick checks make one request";
    const SMSMessage checked = notifier->state().messages.back();
    // The receipt's id replaces the local one, and the message then offers no further check.
    EXPECT_EQ(checked.messageId, QStringLiteral("m-late"));
    EXPECT_EQ(checked.creditsCharged, 1);
    EXPECT_FALSE(checked.canCheckReceipt());

    // An answer for another request changes nothing.
    SMSMessage other = unknown;
    // The copy from before the check may still ask, so a request does go out. Had its answer been
    // applied, the thread would now read "failed".
    service.on("GET", path, ScriptedResponse::json(200, {{"request_id", "nope"}, {"status", "failed"}}));
    run(notifier->checkMessageStatus(other));
    EXPECT_EQ(notifier->state().messages.back().status, QStringLiteral("delivered"));
}

// Leaving a thread must not lose a send whose fate is open, nor carry it into another thread. It
// has to be back when its own thread opens again.
TEST_F(MessagesNotifierTest, UnconfirmedSendsSurviveLeavingTheThread) {
    sms.setThread(kPeer, {SmsStandIn::message("m1", kPeer, "inbound", "Hello", "2026-01-01T09:00:00Z")});
    sms.setThread("+15550100777", {});
    run(notifier->selectConversation(kPeerQ));
    sms.queueSends({SmsStandIn::Send::serverError});
    EXPECT_EQ(send(), SMSSendOutcome::unknown);
    notifier->closeConversation();
    run(notifier->selectConversation(QStringLiteral("+15550100777")));
    EXPECT_TRUE(notifier->state().messages.empty()) << "held with its own thread";
    run(notifier->selectConversation(kPeerQ));
    // m1 comes from the page, and the second message is the held send, which the service's thread
    // does not contain.
    ASSERT_EQ(notifier->state().messages.size(), 2u);
    EXPECT_EQ(notifier->state().messages.back().status, QStringLiteral("unknown"))
        << "the unconfirmed send still offers its check, not a second paid send";
    EXPECT_TRUE(notifier->state().messages.back().canCheckReceipt());

    // A live message for the open thread is added once; for another only the list moves.
    SMSMessage live = msg("m-live", "received", std::nullopt, 30);
    live.direction = QStringLiteral("inbound");
    // The second call brings the same message id and must change nothing, so the thread grows from
    // 2 to 3 and not to 4.
    notifier->addReceivedMessage(live);
    notifier->addReceivedMessage(live);
    EXPECT_EQ(notifier->state().messages.size(), 3u);
    live.conversationPhone = QStringLiteral("+15550100777");
    live.messageId = QStringLiteral("m-other");
    notifier->addReceivedMessage(live);
    EXPECT_EQ(notifier->state().messages.size(), 3u);
}

// The service tells of a sent text by its event too: the event and the
// send's own answer may come in either order, and the thread shows the text
// once, with the answer's status.
TEST_F(MessagesNotifierTest, ASentTextShowsOnceWhicheverOfEventAndAnswerComesFirst) {
    for (const bool eventFirst : {true, false}) {
        SCOPED_TRACE(eventFirst ? "event before the answer" : "answer before the event");
        const QString body = eventFirst ? QStringLiteral("First") : QStringLiteral("Second");
        sms.setThread(kPeer, {});
        notifier->closeConversation();
        run(notifier->selectConversation(kPeerQ));
        // With the answer held, the event can be delivered while the send is still waiting.
        sms.holdSends(true);
        std::optional<SMSSendOutcome> outcome;
        notifier->tasks().start(
            [this, &outcome, body](TaskScope::Guard) { return sendInto(notifier, body, &outcome); });
        // Waits until this round's send has reached the service, which is the first key in round
        // one and the second in round two.
        ASSERT_TRUE(waitUntil([&] { return sms.keys().size() == (eventFirst ? 1u : 2u); }));
        // Has to equal the id in the send's answer, m-sent-1 and then m-sent-2, because the event
        // and the answer are to be recognised as the same text.
        const std::string id = "m-sent-" + std::to_string(sms.keys().size());
        // An ASSERT inside the lambda leaves the lambda alone, so the test would go on to the
        // checks below.
        const auto event = [&] {
            const std::optional<SmsEventRow> row = smsEventRow({{"from", "+15550100999"},
                                                                {"to", kPeer},
                                                                {"direction", "outbound"},
                                                                {"text", body.toStdString()},
                                                                {"message_id", id}});
            ASSERT_TRUE(row && row->message);
            notifier->addReceivedMessage(*row->message);
        };
        if (eventFirst) {
            event();
        }
        service.releaseStalled();
        sms.holdSends(false);
        // The task writes into a variable of this round, so the round must not end before the
        // outcome is there.
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
        if (!eventFirst) {
            event();
        }
        const std::vector<SMSMessage>& thread = notifier->state().messages;
        // The first round's send waits in the thread too, as a send not yet settled.
        std::vector<SMSMessage> copies;
        std::copy_if(thread.begin(), thread.end(), std::back_inserter(copies),
                     [&](const SMSMessage& m) { return m.body == body; });
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].messageId.toStdString(), id);
        EXPECT_EQ(copies[0].status, QStringLiteral("sent"));
        EXPECT_EQ(copies[0].direction, QStringLiteral("outbound"));
        EXPECT_TRUE(copies[0].requestId) << "the send's own record, which can still be checked";
    }
}

} // namespace
} // namespace velquin
