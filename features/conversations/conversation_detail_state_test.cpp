// One conversation's detail state: the live buffer's sequence rules, hydration
// from the stand-in, stream updates and the reset at a change of user.
#include "core/auth/auth_service.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/conversation_detail_state.h"

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kLive = "/api/v1/me/conversations/c1/live-transcript";

// Passing nullopt leaves the member out altogether, which is how the tests reach the fallbacks for
// a missing seq or turn_order.
Json chunk(std::optional<int> seq, bool final, const std::string& text, std::optional<int> turn = 0) {
    Json c{{"is_final", final}, {"text", text}, {"speaker", "agent"}};
    if (seq)
        c["seq"] = *seq;
    if (turn)
        c["turn_order"] = *turn;
    return c;
}

// Reduces the turns to order and text, since the timestamps come from the clock and cannot be
// compared with fixed values.
std::map<int, std::string> turnsOf(const ConversationDetailState& s) {
    std::map<int, std::string> out;
    for (const auto& [order, turn] : s.liveChunks)
        out[order] = turn.text.toStdString();
    return out;
}

class ConversationDetailTest : public testing::ScreenFlowTest {
protected:
    // Goes through the provider, so repeated calls with one id give the same notifier and its
    // state carries over within a test.
    std::shared_ptr<ConversationDetailNotifier> member(const QString& id = QStringLiteral("c1")) {
        return conversationDetailProvider(id).notifier(*container);
    }
    void serveLive(Json answer) { service.on("GET", kLive, ScriptedResponse::json(200, std::move(answer))); }
};

TEST_F(ConversationDetailTest, ChunksFollowTheSequenceAndAGapHydrates) {
    // The answer has no chunks and no latest_seq, so the hydration started by the last step cannot
    // alter the expected values, whenever it finishes.
    serveLive({{"active", true}, {"chunks", Json::array()}});
    auto n = member();
    struct Step {
        Json chunk;
        qint64 latestSeq;
        std::map<int, std::string> turns;
        std::string partial;
    };
    // The steps share one notifier, so each expectation builds on the state the previous step
    // left; reordering them changes the results.
    const std::vector<Step> steps = {
        {chunk(5, false, "Hel"), 5, {}, "Hel"},  // the first chunk never hydrates
        {chunk(5, true, "Hello"), 5, {}, "Hel"}, // equal to the latest: dropped
        {chunk(4, true, "late"), 5, {}, "Hel"},
        {chunk(6, true, "Hello", 0), 6, {{0, "Hello"}}, ""},
        {chunk(7, true, "Hello there", 0), 7, {{0, "Hello there"}}, ""},     // the same turn: the later text
        {chunk(0, false, "again"), 7, {{0, "Hello there"}}, "again"},        // seq 0 always applies
        {chunk(std::nullopt, true, "", 1), 7, {{0, "Hello there"}}, ""},     // empty final: only clears
        {chunk(9, true, "Bye", 1), 9, {{0, "Hello there"}, {1, "Bye"}}, ""}, // a gap: hydrates
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        n->applyTranscriptChunk(steps[i].chunk);
        EXPECT_EQ(n->state().latestSeq, steps[i].latestSeq) << "step " << i;
        EXPECT_EQ(turnsOf(n->state()), steps[i].turns) << "step " << i;
        EXPECT_EQ(n->state().pendingPartial.toStdString(), steps[i].partial) << "step " << i;
    }
    // Hydration runs as a task of its own, so the request is waited for. A count of one also shows
    // that none of the earlier steps asked for a hydration.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kLive) == 1; }));
    // Since is the 7 held before chunk 9 was applied, not the 9 stored afterwards; otherwise the
    // missing chunk 8 would not be asked for.
    EXPECT_EQ(service.requests("GET", kLive)[0].queryValue("since"), std::optional<std::string>("7"));

    const ConversationDetailState before = n->state();
    // Both numbers lie above the latest, 9, so the chunks pass the repeat check and parsing
    // reaches the malformed member.
    EXPECT_THROW(n->applyTranscriptChunk({{"seq", 20}, {"is_final", "yes"}}), JsonTypeError);
    EXPECT_THROW(n->applyTranscriptChunk({{"seq", 21}, {"turn_order", 1.5}}), JsonTypeError);
    EXPECT_EQ(n->state().latestSeq, before.latestSeq) << "a malformed chunk changes nothing";
}

TEST_F(ConversationDetailTest, HydrationFillsFinalTurnsAndTakesTheServicesLatestSeq) {
    // The chunk numbers run up to 12 while latest_seq says 3, so the test can tell the reported
    // value from the maximum of the chunks.
    serveLive({{"active", true},
               {"latest_seq", 3},
               {"chunks",
                {{{"seq", 10}, {"is_final", true}, {"text", "one"}, {"turn_order", 2}},
                 {{"seq", 11}, {"is_final", false}, {"text", "partial"}},
                 {{"seq", 12}, {"is_final", true}, {"text", "no order"}}}}});
    auto n = member();
    // With seq 0 these two chunks leave latestSeq at 0 and start no hydration, so the explicit
    // call below makes the first request.
    n->applyTranscriptChunk(chunk(0, true, "held", 0));
    n->applyTranscriptChunk(chunk(0, false, "speaking"));
    run(n->hydrateLiveBuffer(0));
    EXPECT_EQ(service.requests("GET", kLive)[0].queryValue("since"), std::nullopt) << "since only from 1";
    // The order-less turn takes the number of turns held then (two).
    EXPECT_EQ(turnsOf(n->state()), (std::map<int, std::string>{{0, "held"}, {2, "no order"}}));
    EXPECT_EQ(n->state().latestSeq, 3) << "the answer's latest_seq wins, even when lower";
    EXPECT_EQ(n->state().pendingPartial, QStringLiteral("speaking"));

    // The answer carries a valid final turn 7, so an unchanged count shows that active is checked
    // before the chunks are read.
    serveLive({{"active", false}, {"chunks", {{{"is_final", true}, {"text", "x"}, {"turn_order", 7}}}}});
    run(n->hydrateLiveBuffer(3));
    EXPECT_EQ(n->state().liveChunks.size(), 2u) << "an ended call changes nothing";

    // A failed request is caught inside hydrateLiveBuffer: the turns stay and error is not set,
    // unlike a failure while seeding.
    service.on("GET", kLive, ScriptedResponse::json(500, {{"detail", "down"}}));
    run(n->hydrateLiveBuffer(3));
    EXPECT_EQ(n->state().liveChunks.size(), 2u);
    EXPECT_FALSE(n->state().error);
}

TEST_F(ConversationDetailTest, UpdatesKeepAHeldTranscriptAndAFinalOneEndsTheBuffer) {
    serveLive({{"active", true},
               {"chunks", {{{"seq", 1}, {"is_final", true}, {"text", "early"}, {"turn_order", 0}}}}});
    auto n = member();
    const Json live{{"ConversationId", "c1"}, {"TranscriptSummary", "Conversation in progress..."}};
    // A member the stream makes while the call is live fetches the earlier turns once.
    n->applyConversationUpdated(live);
    ASSERT_TRUE(waitUntil([&] { return n->state().liveChunks.size() == 1; }));
    // A conversation is held by now, so this update is no longer the first and must not hydrate
    // again. Running the event loop gives a request started by mistake the chance to be counted.
    n->applyConversationUpdated(live);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", kLive), 1);
    run(n->fetchIfNeeded({{"ConversationId", "c1"}, {"Title", "ignored"}}));
    EXPECT_FALSE(n->state().conversation->contains("Title")) << "a held conversation is not seeded again";

    const Json transcript = Json::array({{{"speaker", "agent"}, {"text", "Hello"}}});
    // The empty Transcript is deliberate input: it is present but counts as none, so neither this
    // call nor the rename below may clear the buffer.
    n->applyFetchedConversation({{"ConversationId", "c1"}, {"Transcript", Json::array()}, {"Title", "Call"}});
    n->applyConversationUpdated({{"ConversationId", "c1"}, {"Title", "Renamed"}});
    EXPECT_EQ(n->state().conversation->at("Title"), "Renamed");
    EXPECT_EQ(n->state().liveChunks.size(), 1u) << "no transcript yet: the buffer stays";

    // The first non-empty transcript ends the buffer, dropping the turn "early" that hydration had
    // added.
    n->applyConversationUpdated({{"ConversationId", "c1"}, {"Transcript", transcript}});
    EXPECT_TRUE(n->state().liveChunks.empty());
    EXPECT_TRUE(n->state().pendingPartial.isEmpty());
    // Two ways an update can lack a transcript: here an empty array, which must not overwrite the
    // held one, and below no such member at all.
    n->applyConversationUpdated({{"ConversationId", "c1"}, {"Transcript", Json::array()}});
    EXPECT_EQ(n->state().conversation->at("Transcript"), transcript) << "an update never wipes it";
    n->applyConversationUpdated({{"ConversationId", "c1"}, {"Status", "done"}});
    EXPECT_EQ(n->state().conversation->at("Transcript"), transcript);
}

TEST_F(ConversationDetailTest, SeedingALiveConversationHydratesAndAMalformedOneFails) {
    // With no chunks in the answer, the 4 expected below can only come from its latest_seq, which
    // proves that seeding waited for the hydration.
    serveLive({{"active", true}, {"latest_seq", 4}, {"chunks", Json::array()}});
    auto n = member();
    EXPECT_TRUE(n->state().loading);
    run(n->fetchIfNeeded({{"ConversationId", "c1"}, {"TranscriptSummary", "Conversation in progress..."}}));
    EXPECT_FALSE(n->state().loading);
    EXPECT_TRUE(n->state().isInProgress());
    EXPECT_EQ(n->state().latestSeq, 4);

    // Another id gives a separate notifier, untouched by what c1 holds. The numeric summary throws
    // before the conversation is published, so the failure ends in error with loading false.
    auto bad = member(QStringLiteral("c2"));
    run(bad->fetchIfNeeded({{"ConversationId", "c2"}, {"TranscriptSummary", 3}}));
    EXPECT_FALSE(bad->state().loading);
    EXPECT_TRUE(bad->state().error);
}

TEST_F(ConversationDetailTest, MembersLiveOnUntilTheUserChanges) {
    auto n = member();
    // Number 1 on a fresh member is no gap, so no live answer has to be served in this test.
    n->applyTranscriptChunk(chunk(1, true, "kept", 0));
    EXPECT_EQ(member(), n) << "the same member on every read";
    EXPECT_EQ(member()->state().liveChunks.size(), 1u);
    // The local n still holds the old notifier, so the check below must call member() again to get
    // the one made after the reset.
    AuthService::resetUserScopedProviders(*container);
    EXPECT_TRUE(member()->state().liveChunks.empty()) << "another user starts afresh";
}

} // namespace
} // namespace velquin
