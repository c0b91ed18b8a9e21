/*
 * Runs the receptionist, voice and voicemail calls of ApiClient against a scripted service. The
 * table given to checkRows pins the request each row sends and the value read from its answer; the
 * later tests cover what the client must refuse or take as empty. They script an answer, run the
 * coroutine and compare the result, the exception or the recorded requests. Greeting calls are
 * checked for identity, so their successful answers must go through echoing or carry the right
 * request_id. Scripted answers are replaced by the next service.on for the same route, while
 * recorded requests pile up over a test.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/testing/json_member.h"

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using namespace endpoint_testing;

using ReceptionistEndpointsTest = EndpointTest;

// Adds the key to the response headers, as the service does when it confirms which request it
// answered. Without it, generate and recover refuse even a well-formed 200.
ScriptedResponse echoing(ScriptedResponse response, const std::string& key) {
    response.headers.push_back({"Idempotency-Key", key});
    return response;
}

// The call refuses its answer as having the wrong shape, with this message.
template <typename Task> void expectFormat(Task&& task, const char* message) {
    try {
        // run takes the task as an rvalue. The failure line after it is reached when the call
        // returns normally; an exception other than FormatException passes the handler and fails
        // the test.
        run(std::move(task));
        ADD_FAILURE() << "accepted an unverified answer";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message().toStdString(), message);
    }
}

// Paths are written without the /api/v1 prefix and in decoded form, so "+15550100" stands here
// with its plus sign; the encoded form is checked in SecretsAndOptOutsKeepTheirShapeRules. Two
// endpoints have a second row because an empty argument changes the request: an empty category is
// still sent, an empty business name is left out.
TEST_F(ReceptionistEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The body of a 402. The row expects it back whole, which shows that this status is read as an
    // answer and not as a failure.
    const Json quote{
        {"minimum_required_credits", 10}, {"available_credits", 2}, {"code", "insufficient_credits"}};
    // Expected by two rows. For generate the scripted body says request_id "other", so the row
    // passes only if the client puts the sent key "g-1" in its place.
    const Json greeting{{"state", "pending"}, {"request_id", "g-1"}};
    checkRows({
        {.name = "listInboundAgents",
         .call = ENDPOINT_CALL(listInboundAgents()),
         .method = "GET",
         .path = "/me/inbound-agents"},
        {.name = "getInboundAgent",
         .call = ENDPOINT_CALL(getInboundAgent("ag1")),
         .method = "GET",
         .path = "/me/inbound-agents/ag1"},
        {.name = "getInboundAgentByDID",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // Turns the optional into Json so that the row can compare it; "none" would show up
             // as a mismatch if the agent were lost.
             co_return (co_await api.getInboundAgentByDID("+15550100")).value_or(Json("none"));
         },
         .method = "GET",
         .path = "/me/inbound-agents/by-did/+15550100",
         .shape = Shape::custom},
        {.name = "updateInboundAgent",
         .call = ENDPOINT_CALL(
             updateInboundAgent("ag1", Json::parse(R"({"did_phone_e164":"+1","enabled":true})"))),
         .method = "PUT",
         .path = "/me/inbound-agents/ag1",
         .body = Json{{"did_phone_e164", "+1"}, {"enabled", true}}},
        {.name = "setInboundAgentEnabled",
         .call = ENDPOINT_VOID_CALL(setInboundAgentEnabled("ag1", false)),
         .method = "PATCH",
         .path = "/me/inbound-agents/ag1/enabled",
         .body = Json{{"enabled", false}},
         .shape = Shape::nothing},
        {.name = "deleteInboundAgent",
         .call = ENDPOINT_VOID_CALL(deleteInboundAgent("ag1")),
         .method = "DELETE",
         .path = "/me/inbound-agents/ag1",
         .shape = Shape::nothing},
        {.name = "listInboundAgentTemplates",
         .call = ENDPOINT_CALL(listInboundAgentTemplates()),
         .method = "GET",
         .path = "/me/inbound-agent-templates"},
        {.name = "listInboundAgentTemplates (empty category)",
         .call = ENDPOINT_CALL(listInboundAgentTemplates(QString(""))),
         .method = "GET",
         .path = "/me/inbound-agent-templates",
         .query = {{"category", ""}}},
        {.name = "cloneInboundAgentTemplate",
         .call = ENDPOINT_CALL(cloneInboundAgentTemplate("tp1", "Cafe", "+15550100")),
         .method = "POST",
         .path = "/me/inbound-agent-templates/tp1/clone",
         .body = Json{{"did_phone_e164", "+15550100"}, {"business_name", "Cafe"}}},
        {.name = "cloneInboundAgentTemplate (no business name)",
         .call = ENDPOINT_CALL(cloneInboundAgentTemplate("tp1", "", "+15550100")),
         .method = "POST",
         .path = "/me/inbound-agent-templates/tp1/clone",
         .body = Json{{"did_phone_e164", "+15550100"}}},
        {.name = "regenerateInboundAgentWebhookSecret",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The call returns a bare QString, which sstr turns into the text that Json can hold.
             co_return sstr(co_await api.regenerateInboundAgentWebhookSecret("ag1"));
         },
         .method = "POST",
         .path = "/me/inbound-agents/ag1/regenerate-webhook-secret",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, {{"secret", "whsec_1"}}),
         .expected = "whsec_1"},
        {.name = "getReceptionistActivationQuote (402)",
         .call = ENDPOINT_CALL(getReceptionistActivationQuote("ag1")),
         .method = "GET",
         .path = "/me/inbound-agents/ag1/activation-quote",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(402, quote),
         .expected = quote},
        {.name = "listRecordingOptOuts",
         .call = ENDPOINT_CALL(listRecordingOptOuts()),
         .method = "GET",
         .path = "/me/recording-optouts",
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, Json::parse(R"({"entries":[{"phone":"+1"},"raw"]})")),
         .expected = Json::parse(R"([{"phone":"+1"},"raw"])")},
        {.name = "deleteRecordingOptOut",
         .call = ENDPOINT_VOID_CALL(deleteRecordingOptOut("+15550100")),
         .method = "DELETE",
         .path = "/me/recording-optouts/+15550100",
         .shape = Shape::nothing},
        {.name = "getAIModels",
         .call = ENDPOINT_CALL(getAIModels("receptionist")),
         .method = "GET",
         .path = "/me/ai-models",
         .query = {{"service", "receptionist"}}},
        {.name = "getVoiceRecognitionSample",
         .call = ENDPOINT_CALL(getVoiceRecognitionSample()),
         .method = "GET",
         .path = "/me/voice-recognition/sample"},
        {.name = "deleteVoiceRecognitionSample",
         .call = ENDPOINT_VOID_CALL(deleteVoiceRecognitionSample()),
         .method = "DELETE",
         .path = "/me/voice-recognition/sample",
         .shape = Shape::nothing},
        {.name = "getVoicemailGreeting",
         .call = ENDPOINT_CALL(getVoicemailGreeting()),
         .method = "GET",
         .path = "/me/voicemail/greeting"},
        {.name = "generateVoicemailGreeting",
         .call = ENDPOINT_CALL(generateVoicemailGreeting(QStringLiteral("g-1"))),
         .method = "POST",
         .path = "/me/voicemail/generate",
         .body = Json::object(),
         .headers = {{"idempotency-key", "g-1"}},
         .shape = Shape::custom,
         .answer =
             echoing(ScriptedResponse::json(200, {{"state", "pending"}, {"request_id", "other"}}), "g-1"),
         .expected = greeting},
        {.name = "getVoicemailGreetingRequest",
         .call = ENDPOINT_CALL(getVoicemailGreetingRequest("g-1")),
         .method = "GET",
         .path = "/me/voicemail/requests/g-1",
         .headers = {{"idempotency-key", "g-1"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, greeting),
         .expected = greeting},
        {.name = "recoverDefaultVoicemailGreeting",
         .call = ENDPOINT_CALL(recoverDefaultVoicemailGreeting()),
         .method = "POST",
         .path = "/me/voicemail/default/recover",
         .headers = {{"idempotency-key", "voicemail-default-v1"}},
         .shape = Shape::custom,
         .answer = echoing(ScriptedResponse::json(200, {{"state", "completed"}}), "voicemail-default-v1"),
         .expected = Json{{"state", "completed"}}},
    });
}

// A 404 means no agent whether or not it has a body, while a 500 must stay an error, so that an
// outage isn't mistaken for a free number.
TEST_F(ReceptionistEndpointsTest, AnAgentLookupByNumberTakes404AsNoAgent) {
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+15550100",
               ScriptedResponse::json(404, {{"error", "none"}}));
    EXPECT_EQ(run(api().getInboundAgentByDID("+15550100")), std::nullopt);
    // The same status with an empty body, to show that the status decides and the content plays no
    // part.
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+15550100", ScriptedResponse::text(404, ""));
    EXPECT_EQ(run(api().getInboundAgentByDID("+15550100")), std::nullopt);
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+15550100",
               ScriptedResponse::json(500, {{"error", "x"}}));
    EXPECT_THROW(run(api().getInboundAgentByDID("+15550100")), http::HttpFailure);
}

// The accepted statuses are exactly 200 and 402; neither the other 2xx codes nor the other
// refusals may pass as a quote.
TEST_F(ReceptionistEndpointsTest, TheActivationQuoteAcceptsOnly200And402) {
    service.on("GET", "/api/v1/me/inbound-agents/ag1/activation-quote",
               ScriptedResponse::json(200, {{"minimum_required_credits", 1}}));
    EXPECT_EQ(run(api().getReceptionistActivationQuote("ag1"))["minimum_required_credits"], 1);
    // 204 would count as a success elsewhere, for instance when a device is removed, but here it
    // has to fail.
    service.on("GET", "/api/v1/me/inbound-agents/ag1/activation-quote", ScriptedResponse::json(204, {}));
    EXPECT_THROW(run(api().getReceptionistActivationQuote("ag1")), http::HttpFailure);
    for (int status : {201, 403, 500}) {
        // The body holds a usable quote field next to the error, so the refusal can come from the
        // status alone.
        service.on("GET", "/api/v1/me/inbound-agents/ag1/activation-quote",
                   ScriptedResponse::json(status, {{"minimum_required_credits", 1}, {"error", "Not now"}}));
        try {
            run(api().getReceptionistActivationQuote("ag1"));
            ADD_FAILURE() << status;
        } catch (const http::HttpFailure& e) {
            // Every refusal takes the client's failure path, which reads the body's "error".
            EXPECT_EQ(e.message(), QStringLiteral("Not now")) << status;
        }
    }
}

// Goes through the ways an answer can fail to belong to its request: no echoed key, a different
// key, and a result with another request_id. It also covers ids that are refused up front and keys
// made by the client.
TEST_F(ReceptionistEndpointsTest, GreetingAnswersMustProveTheirIdentity) {
    service.on("POST", "/api/v1/me/voicemail/generate", ScriptedResponse::json(200, {{"state", "pending"}}));
    expectFormat(api().generateVoicemailGreeting(QStringLiteral("g-1")),
                 "Greeting response identity could not be verified.");
    // An echo is present but names "g-2" while "g-1" was sent, so checking that the header exists
    // would not be enough.
    service.on("POST", "/api/v1/me/voicemail/generate",
               echoing(ScriptedResponse::json(200, {{"state", "pending"}}), "g-2"));
    expectFormat(api().generateVoicemailGreeting(QStringLiteral("g-1")),
                 "Greeting response identity could not be verified.");

    service.on("POST", "/api/v1/me/voicemail/generate", ScriptedResponse::json(200, Json::object()));
    // Earlier steps have already sent requests, so the total is noted first and must be the same
    // after the refused id.
    const auto sentBefore = service.requests().size();
    EXPECT_THROW(run(api().generateVoicemailGreeting(QStringLiteral("bad id"))), ArgumentError);
    EXPECT_EQ(service.requests().size(), sentBefore);

    // The key is made during the call and can't be scripted ahead, so a handler echoes whatever
    // key the request carried.
    service.onHandler("POST", "/api/v1/me/voicemail/generate", [](const fake::RecordedRequest& r) {
        return echoing(ScriptedResponse::json(200, Json::object()), r.header("idempotency-key").value_or(""));
    });
    const Json fresh = run(api().generateVoicemailGreeting(std::nullopt));
    // back() picks the latest request, as the steps above have posted to the same route.
    EXPECT_EQ(jsonMember(fresh, "request_id"),
              service.requests("POST", "/api/v1/me/voicemail/generate").back().header("idempotency-key"))
        << "a fresh key is sent and returned";

    // The lookup compares the id in the body, so no header is echoed here, and the message differs
    // from that of the two mutations.
    service.on("GET", "/api/v1/me/voicemail/requests/g-1",
               ScriptedResponse::json(200, {{"request_id", "g-9"}}));
    expectFormat(api().getVoicemailGreetingRequest("g-1"), "Greeting result identity could not be verified.");

    // Recover is held to the echoed key as well, although its key is a constant.
    service.on("POST", "/api/v1/me/voicemail/default/recover", ScriptedResponse::json(200, Json::object()));
    expectFormat(api().recoverDefaultVoicemailGreeting(),
                 "Greeting response identity could not be verified.");
    // Recover posts with no body, whereas generate posts an empty JSON object; the table row for
    // generate pins the latter.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/voicemail/default/recover").back().body, "");
}

TEST_F(ReceptionistEndpointsTest, SecretsAndOptOutsKeepTheirShapeRules) {
    // By the time an answer arrives the old secret is revoked, so an absent or empty new one must
    // be an error and not an empty result.
    service.on("POST", "/api/v1/me/inbound-agents/ag1/regenerate-webhook-secret",
               ScriptedResponse::json(200, Json::object()));
    expectFormat(api().regenerateInboundAgentWebhookSecret("ag1"), "Regenerated webhook secret missing");
    EXPECT_EQ(service.requests("POST", "/api/v1/me/inbound-agents/ag1/regenerate-webhook-secret")[0].body,
              "");
    service.on("POST", "/api/v1/me/inbound-agents/ag1/regenerate-webhook-secret",
               ScriptedResponse::json(200, {{"secret", ""}}));
    expectFormat(api().regenerateInboundAgentWebhookSecret("ag1"), "Regenerated webhook secret missing");
    // A number is refused earlier, while the field is read, hence JsonTypeError and not the
    // FormatException of the two cases above.
    service.on("POST", "/api/v1/me/inbound-agents/ag1/regenerate-webhook-secret",
               ScriptedResponse::json(200, {{"secret", 12}}));
    EXPECT_THROW(run(api().regenerateInboundAgentWebhookSecret("ag1")), JsonTypeError);

    // A null list reads as an empty one, so callers can loop over the result without a check.
    service.on("GET", "/api/v1/me/recording-optouts", ScriptedResponse::json(200, {{"entries", nullptr}}));
    EXPECT_EQ(run(api().listRecordingOptOuts()), Json::array());
    // A text in place of the list is an error and doesn't fall back to [].
    service.on("GET", "/api/v1/me/recording-optouts", ScriptedResponse::json(200, {{"entries", "x"}}));
    EXPECT_THROW(run(api().listRecordingOptOuts()), JsonTypeError);

    // Answers any route, because this step is about how the path is encoded and not about matching
    // it.
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().deleteRecordingOptOut("+15550100"));
    // The recorder keeps the path as it was put on the wire. The plus sign must appear as %2B,
    // which the decoded paths in the table can't show.
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/recording-optouts/%2B15550100"));
}

// Both uploads build their part from the file alone: the field is named "file" and the file name
// is the one on disk.
TEST_F(ReceptionistEndpointsTest, RecordingsAreUploadedAsWavFileParts) {
    service.on("POST", "/api/v1/me/voice-recognition/upload", ScriptedResponse::json(200, {{"ok", true}}));
    service.on("POST", "/api/v1/me/voicemail/upload", ScriptedResponse::json(200, {{"ok", true}}));
    const QString sample = writeTempFile(QStringLiteral("voice_recognition_sample.wav"), "RIFF....WAVE");
    const QString greeting = writeTempFile(QStringLiteral("voicemail_recording.wav"), "RIFF....WAVE");
    EXPECT_EQ(run(api().uploadVoiceRecognitionSample(sample))["ok"], true);
    EXPECT_EQ(run(api().uploadVoicemailGreeting(greeting))["ok"], true);
    const auto first = service.requests("POST", "/api/v1/me/voice-recognition/upload");
    const auto second = service.requests("POST", "/api/v1/me/voicemail/upload");
    // ASSERT stops the test here if a request is absent, since the lines below index into both
    // lists.
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(onlyPart(first[0])["filename"], "voice_recognition_sample.wav");
    EXPECT_EQ(onlyPart(second[0])["name"], "file");
    EXPECT_EQ(onlyPart(second[0])["filename"], "voicemail_recording.wav");
    EXPECT_EQ(onlyPart(second[0])["content"], "RIFF....WAVE");
    // Only the audio/ prefix is checked, as WAV files go by several subtypes, such as audio/wav
    // and audio/x-wav.
    EXPECT_TRUE(onlyPart(second[0])["content_type"].get<std::string>().starts_with("audio/"));

    EXPECT_THROW(run(api().uploadVoicemailGreeting(tempDir.filePath(QStringLiteral("gone.wav")))),
                 UploadFileError);
    // The count is still that of the first upload, so the file is opened before any request is
    // made.
    EXPECT_EQ(service.count("POST", "/api/v1/me/voicemail/upload"), 1);
}

} // namespace
} // namespace velquin
