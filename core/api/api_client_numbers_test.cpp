/*
 * Checks ApiClient's phone number calls against a scripted service: a table for the simple
 * requests, then separate tests for path encoding, document upload and restoring a rented number.
 * The restore test scripts a new answer for the same path before each call, so its steps depend on
 * their order. Calls that must be refused locally are checked by the number of requests the
 * service recorded.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/format_exception.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using NumberEndpointsTest = EndpointTest;

TEST_F(NumberEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The expected body of the last row, built apart from the text that the row passes in, so the
    // check doesn't compare a value with itself.
    const Json address{{"first_name", "Ada"}, {"country_code", "DE"}};
    // Calls with several string arguments use a different value for each, so swapped parameters
    // show up: searchAvailableNumbers gets "77", "US", "99" and "555", and each must land under
    // its own query key. The country-only row proves that empty filters are left out.
    checkRows({
        {.name = "getRegisteredNumbers",
         .call = ENDPOINT_CALL(getRegisteredNumbers()),
         .method = "GET",
         .path = "/me/numbers"},
        {.name = "sendVerificationCode",
         .call = ENDPOINT_VOID_CALL(sendVerificationCode("+15550100")),
         .method = "POST",
         .path = "/me/numbers/verify",
         .body = Json{{"phone", "+15550100"}},
         .shape = Shape::nothing},
        {.name = "addRegisteredNumber",
         .call = ENDPOINT_CALL(addRegisteredNumber("123456", "US", "Work", "+15550100")),
         .method = "POST",
         .path = "/me/numbers/add",
         .body = Json{{"label", "Work"}, {"phone", "+15550100"}, {"country", "US"}, {"code", "123456"}}},
        {.name = "deleteRegisteredNumber",
         .call = ENDPOINT_VOID_CALL(deleteRegisteredNumber("+15550100")),
         .method = "DELETE",
         .path = "/me/numbers/+15550100",
         .shape = Shape::nothing},
        {.name = "setPrimaryNumber",
         .call = ENDPOINT_VOID_CALL(setPrimaryNumber("+15550100")),
         .method = "PUT",
         .path = "/me/numbers/+15550100/primary",
         .shape = Shape::nothing},
        {.name = "startOutboundVerification",
         .call = ENDPOINT_CALL(startOutboundVerification("+15550100")),
         .method = "POST",
         .path = "/me/numbers/verify-outbound",
         .body = Json{{"phone", "+15550100"}, {"method", "sms"}}},
        {.name = "completeOutboundVerification",
         .call = ENDPOINT_CALL(completeOutboundVerification("+15550100", "4242")),
         .method = "POST",
         .path = "/me/numbers/verify-outbound-complete",
         .body = Json{{"phone", "+15550100"}, {"code", "4242"}}},
        {.name = "getNumberCountries",
         .call = ENDPOINT_CALL(getNumberCountries()),
         .method = "GET",
         .path = "/me/numbers/countries"},
        {.name = "searchAvailableNumbers (country only)",
         .call = ENDPOINT_CALL(searchAvailableNumbers("", "US", "", "")),
         .method = "GET",
         .path = "/me/numbers/available",
         .query = {{"country", "US"}}},
        {.name = "searchAvailableNumbers",
         .call = ENDPOINT_CALL(searchAvailableNumbers("77", "US", "99", "555")),
         .method = "GET",
         .path = "/me/numbers/available",
         .query = {{"country", "US"}, {"starts_with", "555"}, {"ends_with", "99"}, {"contains", "77"}}},
        {.name = "getNumberRequirements",
         .call = ENDPOINT_CALL(getNumberRequirements("DE")),
         .method = "GET",
         .path = "/me/numbers/requirements",
         .query = {{"country", "DE"}}},
        {.name = "getRequirementGroupStatus",
         .call = ENDPOINT_CALL(getRequirementGroupStatus("DE")),
         .method = "GET",
         .path = "/me/numbers/requirement-groups",
         .query = {{"country", "DE"}}},
        {.name = "createRegulatoryAddress",
         .call = ENDPOINT_CALL(
             createRegulatoryAddress(Json::parse(R"({"first_name":"Ada","country_code":"DE"})"))),
         .method = "POST",
         .path = "/me/numbers/addresses",
         .body = address},
    });
}

// The table above gives these paths with a plain "+"; this test pins the encoded form that is
// really sent.
TEST_F(NumberEndpointsTest, PhoneNumbersAreEncodedInThePath) {
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    run(api().deleteRegisteredNumber("+15550100"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/numbers/%2B15550100"));
    run(api().setPrimaryNumber("+15550100"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/numbers/%2B15550100/primary"));
    // The latest request is the setPrimaryNumber call, whose path already carries everything the
    // service gets.
    EXPECT_EQ(service.requests().back().body, "") << "PUT without a body";
}

TEST_F(NumberEndpointsTest, ARegulatoryDocumentIsOneFilePartUnderTheGivenName) {
    service.on("POST", "/api/v1/me/numbers/documents", ScriptedResponse::json(200, {{"document_id", "d1"}}));
    // The file on disk has another name and no extension, so "passport.pdf" and its content type
    // can only come from the fileName argument.
    const QString path = writeTempFile(QStringLiteral("scan-0001"), "%PDF-1.7 bytes");
    EXPECT_EQ(run(api().uploadRegulatoryDocument(path, QStringLiteral("passport.pdf")))["document_id"], "d1");
    run(api().uploadRegulatoryDocument(path, QStringLiteral("notes")));
    const auto sent = service.requests("POST", "/api/v1/me/numbers/documents");
    // Stops the test if a request is missing, because both entries are indexed below.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(onlyPart(sent[0]), (Json{{"name", "file"},
                                       {"filename", "passport.pdf"},
                                       {"content_type", "application/pdf"},
                                       {"content", "%PDF-1.7 bytes"}}));
    // The bytes are the same as in the first upload and still start with %PDF, so the type follows
    // the given name and not the content.
    EXPECT_EQ(onlyPart(sent[1])["content_type"], "application/octet-stream") << "no extension";

    EXPECT_THROW(run(api().uploadRegulatoryDocument(tempDir.filePath(QStringLiteral("nope")),
                                                    QStringLiteral("a.pdf"))),
                 UploadFileError);
    // Still the two uploads from before: the missing file has to fail before a request is made.
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/documents"), 2);
}

TEST_F(NumberEndpointsTest, ARestoreIsRepeatSafeAndVerified) {
    const std::string path = "/api/v1/me/numbers/pur_1/restore";
    // Repeats the same restore against whatever answer was scripted last, so service.on has to be
    // called first. It compares the message because an unverified answer and an unknown status
    // throw the same exception type.
    const auto expectFormat = [&](const char* message) {
        try {
            run(api().restoreRentedNumber("pur_1", "g7"));
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message().toStdString(), message);
        }
    };
    // 202 and 200 are the two accepted codes, and each is tried with a different status word.
    service.on("POST", path,
               ScriptedResponse::json(202, {{"purchase_id", "pur_1"}, {"status", "releasing"}}));
    EXPECT_EQ(run(api().restoreRentedNumber("pur_1", "g7")), NumberRestoreStatus::releasing);
    service.on("POST", path,
               ScriptedResponse::json(200, {{"purchase_id", "pur_1"}, {"status", "slot_required"}}));
    EXPECT_EQ(run(api().restoreRentedNumber("pur_1", "g7")), NumberRestoreStatus::slotRequired);
    // Copied before the failing cases below add more requests for the same path, so it holds
    // exactly the two accepted calls.
    const auto sent = service.requests("POST", path);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].json(), (Json{{"generation", "g7"}}));
    EXPECT_EQ(sent[0].header("idempotency-key"), sstr(numberRestoreKey("pur_1", "g7")));
    EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"))
        << "the same key every time";

    // Each bad answer breaks one rule. Here the id and status are fine and only the code 201 is
    // wrong; next the id belongs to another purchase, then the body is empty.
    service.on("POST", path, ScriptedResponse::json(201, {{"purchase_id", "pur_1"}, {"status", "restored"}}));
    expectFormat("Unverified number restoration");
    service.on("POST", path, ScriptedResponse::json(200, {{"purchase_id", "pur_2"}, {"status", "restored"}}));
    expectFormat("Unverified number restoration");
    service.on("POST", path, ScriptedResponse::text(200, ""));
    expectFormat("Unverified number restoration");
    // This answer passes the id and code checks, so it reaches the status lookup and gives the
    // other message.
    service.on("POST", path, ScriptedResponse::json(200, {{"purchase_id", "pur_1"}, {"status", "gone"}}));
    expectFormat("Unknown number restoration status");
    // An error code surfaces as HttpFailure, not FormatException, so callers can tell a refusal by
    // the service from an answer that can't be verified.
    service.on("POST", path, ScriptedResponse::json(409, {{"error", "busy"}}));
    EXPECT_THROW(run(api().restoreRentedNumber("pur_1", "g7")), http::HttpFailure);

    // Requests have already been recorded by now, so the check compares with this count instead of
    // expecting none.
    const auto count = service.requests().size();
    // In turn: an id of 129 characters, an empty generation, and an id with a slash. The other
    // value of each pair is acceptable, so a refusal can be traced to one cause.
    for (const auto& [purchase, generation] : {std::pair{QString(129, QLatin1Char('a')), QStringLiteral("g")},
                                               std::pair{QStringLiteral("pur_1"), QString()},
                                               std::pair{QStringLiteral("pur/1"), QStringLiteral("g")}}) {
        try {
            run(api().restoreRentedNumber(purchase, generation));
            ADD_FAILURE() << "accepted " << purchase.toStdString();
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Missing rental assignment"));
        }
    }
    // An unchanged count shows that all three were refused before anything was sent.
    EXPECT_EQ(service.requests().size(), count);
}

} // namespace
} // namespace velquin
