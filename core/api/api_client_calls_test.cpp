#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/format_exception.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

class CallEndpointsTest : public EndpointTest {
protected:
    Json quote(qint64 estimated, qint64 minimum, qint64 expiresInSecs) const {
        return {{"service", "sms"},
                {"estimated_credits", estimated},
                {"minimum_required_credits", minimum},
                {"price_version", "p1"},
                {"expires_at", sstr(clock.now().addSecs(expiresInSecs).toUTC().toString(Qt::ISODateWithMs))}};
    }
};

const char* const kKey = "key-1";

ConversationSearchQuery emptySearch() {
    return {};
}

ConversationSearchQuery fullSearch() {
    ConversationSearchQuery q;
    q.actor = QStringLiteral("Ada");
    q.dateFrom = QStringLiteral("2024-01-01");
    q.dateTo = QStringLiteral("2024-02-01");
    q.query = QStringLiteral("refund");
    q.sentiment = QStringLiteral("negative");
    q.topic = QStringLiteral("billing");
    q.type = QStringLiteral("inbound_call");
    q.cursor = QStringLiteral("n1");
    return q;
}

TEST_F(CallEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    checkRows({
        {.name = "getCallHistory",
         .call = ENDPOINT_CALL(getCallHistory(QStringLiteral("c1"))),
         .method = "GET",
         .path = "/me/call-history",
         .query = {{"limit", "30"}, {"cursor", "c1"}}},
        {.name = "getRate",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             const auto rate = co_await api.getRate("+4930123", QStringLiteral("+15550100"));
             co_return rate ? Json(*rate) : Json("none");
         },
         .method = "GET",
         .path = "/rate",
         .query = {{"destination", "+4930123"}, {"source", "+15550100"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"credits", 2.5}}),
         .expected = 2.5},
        {.name = "getAINumbers",
         .call = ENDPOINT_CALL(getAINumbers()),
         .method = "GET",
         .path = "/me/ai-numbers"},
        {.name = "triggerRecording",
         .call = ENDPOINT_CALL(triggerRecording("CA1")),
         .method = "POST",
         .path = "/call/record",
         .body = Json{{"callSid", "CA1"}}},
        {.name = "pauseRecording",
         .call = ENDPOINT_CALL(pauseRecording("CA1")),
         .method = "POST",
         .path = "/call/record-pause",
         .body = Json{{"callSid", "CA1"}}},
        {.name = "stopRecording",
         .call = ENDPOINT_CALL(stopRecording("CA1")),
         .method = "POST",
         .path = "/call/record-stop",
         .body = Json{{"callSid", "CA1"}}},
        {.name = "getConversations",
         .call = ENDPOINT_CALL(
             getConversations(QStringLiteral("Ada"), QStringLiteral("c2"), QStringLiteral("sms"))),
         .method = "GET",
         .path = "/me/conversations",
         .query = {{"limit", "20"}, {"cursor", "c2"}, {"type", "sms"}, {"actor", "Ada"}}},
        {.name = "getConversation",
         .call = ENDPOINT_CALL(getConversation("cv1")),
         .method = "GET",
         .path = "/me/conversations/cv1"},
        {.name = "searchConversations (every filter empty)",
         .call = ENDPOINT_CALL(searchConversations(emptySearch())),
         .method = "GET",
         .path = "/me/conversations/search",
         .query = {{"limit", "20"}}},
        {.name = "searchConversations",
         .call = ENDPOINT_CALL(searchConversations(fullSearch())),
         .method = "GET",
         .path = "/me/conversations/search",
         .query = {{"q", "refund"},
                   {"type", "inbound_call"},
                   {"actor", "Ada"},
                   {"topic", "billing"},
                   {"sentiment", "negative"},
                   {"date_from", "2024-01-01"},
                   {"date_to", "2024-02-01"},
                   {"limit", "20"},
                   {"cursor", "n1"}}},
        {.name = "getLiveTranscript (since 0)",
         .call = ENDPOINT_CALL(getLiveTranscript("cv1", 0)),
         .method = "GET",
         .path = "/me/conversations/cv1/live-transcript"},
        {.name = "getLiveTranscript (since 7)",
         .call = ENDPOINT_CALL(getLiveTranscript("cv1", 7)),
         .method = "GET",
         .path = "/me/conversations/cv1/live-transcript",
         .query = {{"since", "7"}}},
        {.name = "askConversation",
         .call = ENDPOINT_CALL(askConversation("cv1", "Who called?", QString::fromLatin1(kKey))),
         .method = "POST",
         .path = "/me/conversations/cv1/ask",
         .body = Json{{"question", "Who called?"}},
         .headers = {{"idempotency-key", kKey}}},
        {.name = "deleteConversation",
         .call = ENDPOINT_VOID_CALL(deleteConversation("cv1")),
         .method = "DELETE",
         .path = "/me/conversations/cv1",
         .shape = Shape::nothing},
        {.name = "getSMSConversations",
         .call = ENDPOINT_CALL(getSMSConversations()),
         .method = "GET",
         .path = "/me/sms"},
        {.name = "getSMSMessages",
         .call = ENDPOINT_CALL(getSMSMessages("+15550100", QStringLiteral("m9"))),
         .method = "GET",
         .path = "/me/sms/+15550100",
         .query = {{"limit", "50"}, {"cursor", "m9"}}},
        {.name = "sendSMS",
         .call = ENDPOINT_CALL(sendSMS("hello", "+15550100", QString::fromLatin1(kKey), "+15550199")),
         .method = "POST",
         .path = "/me/sms",
         .body = Json{{"to", "+15550199"}, {"body", "hello"}, {"from", "+15550100"}},
         .headers = {{"idempotency-key", kKey}}},
        {.name = "getSMSRequestResult",
         .call = ENDPOINT_CALL(getSMSRequestResult("r1")),
         .method = "GET",
         .path = "/me/sms/requests/r1"},
        {.name = "getContacts",
         .call = ENDPOINT_CALL(getContacts(500, QStringLiteral("k1"),
                                           QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone(3600)))),
         .method = "GET",
         .path = "/me/contacts",
         .query = {{"limit", "500"}, {"cursor", "k1"}, {"updated_since", "2023-11-14T22:13:20.000Z"}}},
        {.name = "getContact",
         .call = ENDPOINT_CALL(getContact("ct1")),
         .method = "GET",
         .path = "/me/contacts/ct1"},
        {.name = "createContact (first name only)",
         .call = ENDPOINT_CALL(createContact("", "Ada", "", "")),
         .method = "POST",
         .path = "/me/contacts",
         .body = Json{{"first_name", "Ada"}}},
        {.name = "createContact",
         .call = ENDPOINT_CALL(createContact("ada@example.com", "Ada", "Lovelace", "+15550100")),
         .method = "POST",
         .path = "/me/contacts",
         .body = Json{{"first_name", "Ada"},
                      {"last_name", "Lovelace"},
                      {"phone_number", {{"number", "+15550100"}, {"label", "mobile"}}},
                      {"email", {{"address", "ada@example.com"}, {"label", "personal"}}}}},
        {.name = "updateContact",
         .call = ENDPOINT_CALL(updateContact("ct1", "", "Ada", "L", "")),
         .method = "PUT",
         .path = "/me/contacts/ct1",
         .body = Json{{"first_name", "Ada"}, {"last_name", "L"}}},
        {.name = "deleteContact",
         .call = ENDPOINT_CALL(deleteContact("ct1")),
         .method = "DELETE",
         .path = "/me/contacts/ct1"},
    });
}

TEST_F(CallEndpointsTest, PeerNumbersAndRequestIdsAreEncodedInThePath) {
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().getSMSMessages("+1 555"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/sms/%2B1%20555"));
    run(api().getSMSRequestResult("r/1"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/sms/requests/r%2F1"));
}

TEST_F(CallEndpointsTest, TheRateNeverFails) {
    for (const ScriptedResponse& answer :
         {ScriptedResponse::json(500, {{"error", "down"}}), ScriptedResponse::text(200, ""),
          ScriptedResponse::json(200, {{"credits", "2"}}), ScriptedResponse::json(200, Json::array({1}))}) {
        service.on("GET", "/api/v1/rate", answer);
        EXPECT_EQ(run(api().getRate("+4930123")), std::nullopt) << answer.body;
    }
    EXPECT_FALSE(service.requests("GET", "/api/v1/rate").back().queryValue("source").has_value());
    secure->values.remove(auth_keys::token);
    EXPECT_EQ(run(api().getRate("+4930123")), std::nullopt) << "not even the local refusal";
}

TEST_F(CallEndpointsTest, TheTextMessageQuoteTakes200And402AndChecksUsableQuotes) {
    const Json sentBody{{"service", "sms"}, {"from", "+1"}, {"to", "+2"}, {"text", "hi"}};
    const auto expectUnconfirmed = [&] {
        try {
            run(api().getSMSQuote("+1", "hi", "+2"));
            ADD_FAILURE() << "quote accepted";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unconfirmed SMS quote"));
        }
    };
    const Json refusal{{"code", "insufficient_credits"}, {"available_credits", 0}};
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(402, refusal));
    EXPECT_EQ(run(api().getSMSQuote("+1", "hi", "+2")), refusal) << "a refusal is returned unchecked";
    EXPECT_EQ(service.requests("POST", "/api/v1/me/billing/quote")[0].json(), sentBody);

    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(200, quote(5, 5, 60)));
    EXPECT_EQ(run(api().getSMSQuote("+1", "hi", "+2"))["estimated_credits"], 5);
    Json localExpiry = quote(5, 5, 60);
    localExpiry["expires_at"] =
        sstr(clock.now().addSecs(60).toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(200, localExpiry));
    EXPECT_EQ(run(api().getSMSQuote("+1", "hi", "+2"))["estimated_credits"], 5)
        << "an expiry without zone parses as local time";

    Json emptyCode = quote(3, 5, 60);
    emptyCode["code"] = "";
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(200, emptyCode));
    expectUnconfirmed();
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(200, quote(6, 5, -1)));
    expectUnconfirmed();
    Json real = quote(6, 5, 60);
    real["estimated_credits"] = 6.0;
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(200, real));
    expectUnconfirmed();

    // Another 2xx takes the client's failure path: its "error" text becomes the message.
    Json withheld = quote(5, 5, 60);
    withheld["error"] = "Quote withheld";
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(201, withheld));
    try {
        run(api().getSMSQuote("+1", "hi", "+2"));
        ADD_FAILURE() << "a 201 quote was taken";
    } catch (const http::HttpFailure& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Quote withheld"));
        EXPECT_EQ(e.statusCode(), 201);
    }
    service.on("POST", "/api/v1/me/billing/quote", ScriptedResponse::json(409, refusal));
    EXPECT_THROW(run(api().getSMSQuote("+1", "hi", "+2")), http::HttpFailure);
}

TEST_F(CallEndpointsTest, RepeatSafeRowsRefuseAnInvalidRequestIdBeforeSending) {
    EXPECT_THROW(run(api().askConversation("cv1", "q", QStringLiteral("bad key"))), ArgumentError);
    EXPECT_THROW(run(api().sendSMS("hi", "+1", QStringLiteral("bad/key"), "+2")), ArgumentError);
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace velquin
