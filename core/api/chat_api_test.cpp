/*
 * Runs the chat calls against a scripted service and checks both what was sent and what came back.
 * Each test scripts a path with service.on or onHandler, runs the coroutine to its end, then reads
 * the recorded requests. Request counts add up within a test even when a path is scripted again,
 * so later expectations include the earlier calls.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/api/chat_api.h"
#include "core/utils/format_exception.h"

#include <QTimeZone>

namespace velquin {
namespace {

using namespace endpoint_testing;

using ChatApiTest = EndpointTest;

TEST_F(ChatApiTest, SendCarriesTheRepeatKeyAndOnlyTheKnownFields) {
    service.on("POST", "/api/v1/me/chat",
               ScriptedResponse::json(200, {{"message", "Hi!"}, {"chat_id", "c1"}}));
    EXPECT_EQ(run(api().chat("hello", "", QStringLiteral("k-1")))["chat_id"], "c1");
    auto sent = service.requests("POST", "/api/v1/me/chat");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("idempotency-key"), "k-1");
    // The client's chat call adds the system time zone by itself, so the expected body depends on
    // the machine the test runs on.
    Json expected{{"message", "hello"}};
    if (!QTimeZone::systemTimeZoneId().isEmpty()) {
        expected["timezone"] = QTimeZone::systemTimeZoneId().toStdString();
    }
    EXPECT_EQ(sent[0].json(), expected) << "no chat_id for an empty chat id";

    // Going to ChatApi directly allows a call with no time zone, which must leave the key out.
    ChatApi chat(api().httpClient());
    run(chat.send("again", QStringLiteral("c1"), QStringLiteral("k-2"), std::nullopt));
    sent = service.requests("POST", "/api/v1/me/chat");
    EXPECT_EQ(sent.back().json(), (Json{{"chat_id", "c1"}, {"message", "again"}}))
        << "no timezone when unknown";

    EXPECT_THROW(run(api().chat("x", "c1", QStringLiteral("bad key"))), ArgumentError);
    // Still the two earlier requests: the bad key was refused before anything was sent.
    EXPECT_EQ(service.count("POST", "/api/v1/me/chat"), 2);
    service.on("POST", "/api/v1/me/chat", ScriptedResponse::json(200, Json::array()));
    EXPECT_THROW(run(api().chat("x", "c1", std::nullopt)), JsonTypeError);
    EXPECT_TRUE(service.requests("POST", "/api/v1/me/chat").back().header("idempotency-key").has_value())
        << "a fresh key without one";
}

TEST_F(ChatApiTest, TurnsSkipEmptyPagesUpToFive) {
    // The script matches the decoded path, with its space; the encoded form that went out is
    // checked separately below.
    service.onHandler("GET", "/api/v1/me/chats/c 1", [](const fake::RecordedRequest& r) {
        const std::string cursor = r.queryValue("cursor").value_or("");
        if (cursor == "p2") {
            return ScriptedResponse::json(
                200, Json::parse(
                         R"({"turns":[{"message":"q","reply":"a","partial":"true"},7],"next_cursor":"p3"})"));
        }
        // The first read has no cursor and lands here; null turns count as an empty page, so p2 is
        // read next and ends the search.
        return ScriptedResponse::json(200, {{"turns", nullptr}, {"next_cursor", "p2"}});
    });
    const ChatTurnsPage page = run(api().getChatTurns("c 1"));
    EXPECT_EQ(service.count("GET", "/api/v1/me/chats/c 1"), 2);
    // The bare 7 in the list is skipped, not turned into a turn.
    ASSERT_EQ(page.turns.size(), 1u);
    EXPECT_EQ(page.turns[0].reply, QStringLiteral("a"));
    EXPECT_FALSE(page.turns[0].partial) << "only a JSON true is partial";
    EXPECT_EQ(page.nextCursor, QStringLiteral("p3"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/chats/c%201"));

    // Every page is empty but names a further one, so just the page limit can end the loop; the
    // fifth answer carries n5.
    int n = 0;
    service.onHandler("GET", "/api/v1/me/chats/c2", [&n](const fake::RecordedRequest&) {
        return ScriptedResponse::json(200,
                                      {{"turns", Json::array()}, {"next_cursor", "n" + std::to_string(++n)}});
    });
    const ChatTurnsPage empty = run(api().getChatTurns("c2", QStringLiteral("start")));
    EXPECT_EQ(service.count("GET", "/api/v1/me/chats/c2"), 5);
    EXPECT_EQ(service.requests("GET", "/api/v1/me/chats/c2")[0].queryValue("cursor"), "start");
    EXPECT_TRUE(empty.turns.empty());
    EXPECT_EQ(empty.nextCursor, QStringLiteral("n5"));

    service.on("GET", "/api/v1/me/chats/c3",
               ScriptedResponse::json(200, {{"turns", Json::array()}, {"next_cursor", 4}}));
    EXPECT_EQ(run(api().getChatTurns("c3")).nextCursor, std::nullopt);
    EXPECT_EQ(service.count("GET", "/api/v1/me/chats/c3"), 1) << "a number is no cursor";

    service.on("GET", "/api/v1/me/chats/c4",
               ScriptedResponse::json(200, Json::parse(R"({"turns":[{"reply":3}]})")));
    // A wrongly typed field inside a turn throws, unlike an entry that is no object, which is
    // dropped.
    EXPECT_THROW(run(api().getChatTurns("c4")), JsonTypeError);
}

TEST_F(ChatApiTest, TheLatestChatIsTheFirstListedWithAnId) {
    service.on(
        "GET", "/api/v1/me/chats",
        ScriptedResponse::json(200, Json::parse(R"({"chats":["x",{"chat_id":""},{"chat_id":"c9"}]})")));
    EXPECT_EQ(run(api().getLatestChatId()), QStringLiteral("c9"));

    service.on(
        "GET", "/api/v1/me/chats",
        ScriptedResponse::json(200, Json::parse(R"({"chats":[{"chat_id":""}],"next_cursor":"more"})")));
    EXPECT_EQ(run(api().getLatestChatId()), std::nullopt);
    // One read from the case above plus five here, as each page offers another cursor and no
    // usable id.
    EXPECT_EQ(service.count("GET", "/api/v1/me/chats"), 1 + 5) << "five pages at most, then nothing";

    service.on("GET", "/api/v1/me/chats", ScriptedResponse::text(200, ""));
    EXPECT_EQ(run(api().getLatestChatId()), std::nullopt);
}

} // namespace
} // namespace velquin
