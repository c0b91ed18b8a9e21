/*
 * Runs ApiClient's job, job template and DNC calls against a scripted service and compares what
 * was sent and returned. A table covers the ordinary round trips; further tests cover exact body
 * bytes, refusals before sending, empty answers and path encoding. They script an answer on
 * service, drive the coroutine to its end with run, then read what service or recorder kept. The
 * last test sends nothing and checks the path built for an export file.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/api/api_path.h"
#include "core/api/job_results_export.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

#include <QDir>
#include <QFileInfo>

namespace velquin {
namespace {

using namespace endpoint_testing;

using JobEndpointsTest = EndpointTest;

// The third group starts with 7, which marks a version 7 UUID, and the letters are lower case.
// Both matter, because createJob refuses a version 4 id and the upper-case form of this one.
const char* const kRequestId = "01890a5d-ac96-774b-bcce-b302099a8057";

Json jobBody() {
    return {{"request_id", kRequestId}, {"mission", "Book a table"}};
}

TEST_F(JobEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // The createJob calls pass no separate key, so the client has to take idempotency-key from
    // request_id in the body, even when the body arrives as text.
    const std::map<std::string, std::string> jobHeaders{{"idempotency-key", kRequestId},
                                                        {"x-velquin-job-id-mode", "server"}};
    // Paths leave out the /api/v1 prefix that the other tests spell out. The limit of 50 and the
    // summary view come from the client, not from the call, so changing those defaults means
    // changing these rows.
    checkRows({
        {.name = "listJobSummaries",
         .call = ENDPOINT_CALL(listJobSummaries()),
         .method = "GET",
         .path = "/me/jobs",
         .query = {{"limit", "50"}, {"view", "summary"}}},
        {.name = "listJobSummaries with a status",
         .call = ENDPOINT_CALL(listJobSummaries(QStringLiteral("paused"))),
         .method = "GET",
         .path = "/me/jobs",
         .query = {{"limit", "50"}, {"status", "paused"}, {"view", "summary"}}},
        {.name = "getJob", .call = ENDPOINT_CALL(getJob("j1")), .method = "GET", .path = "/me/jobs/j1"},
        {.name = "createJob",
         .call = ENDPOINT_CALL(createJob(jobBody())),
         .method = "POST",
         .path = "/me/jobs",
         .body = jobBody(),
         .headers = jobHeaders},
        {.name = "createJob with the body text",
         .call = ENDPOINT_CALL(createJob(QByteArray::fromStdString(jobBody().dump()))),
         .method = "POST",
         .path = "/me/jobs",
         .body = jobBody(),
         .headers = jobHeaders},
        {.name = "getJobRequest",
         .call = ENDPOINT_CALL(getJobRequest(kRequestId)),
         .method = "GET",
         .path = std::string("/me/jobs/requests/") + kRequestId,
         .headers = jobHeaders},
        {.name = "updateJob",
         .call = ENDPOINT_CALL(updateJob("j1", Json::parse(R"({"mission":"m"})"))),
         .method = "PUT",
         .path = "/me/jobs/j1",
         .body = Json{{"mission", "m"}}},
        {.name = "updateJobStatus",
         .call = ENDPOINT_VOID_CALL(updateJobStatus("j1", "paused")),
         .method = "PATCH",
         .path = "/me/jobs/j1/status",
         .body = Json{{"status", "paused"}},
         .shape = Shape::nothing},
        {.name = "deleteJob",
         .call = ENDPOINT_VOID_CALL(deleteJob("j1")),
         .method = "DELETE",
         .path = "/me/jobs/j1",
         .shape = Shape::nothing},
        {.name = "retryJobTarget",
         .call = ENDPOINT_VOID_CALL(retryJobTarget("j1", 3)),
         .method = "POST",
         .path = "/me/jobs/j1/targets/3/retry",
         .shape = Shape::nothing},
        {.name = "rescheduleJobTarget",
         .call = ENDPOINT_CALL(rescheduleJobTarget("j1", 0, Json::parse(R"({"scheduled_at":1700000000})"))),
         .method = "PATCH",
         .path = "/me/jobs/j1/targets/0/schedule",
         .body = Json{{"scheduled_at", 1700000000}}},
        {.name = "exportJobResults",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The export comes back as text, so it is wrapped as a JSON string to fit the row.
             // The scripted answer is not valid JSON, which shows that the body is handed over
             // without being parsed.
             co_return sstr(co_await api.exportJobResults("j1"));
         },
         .method = "GET",
         .path = "/me/jobs/j1/export",
         .query = {{"format", "csv"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::text(200, "name,status\n{not json"),
         .expected = "name,status\n{not json"},
        {.name = "listJobTemplates",
         .call = ENDPOINT_CALL(listJobTemplates()),
         .method = "GET",
         .path = "/me/job-templates",
         .query = {{"limit", "50"}}},
        {.name = "getJobTemplate",
         .call = ENDPOINT_CALL(getJobTemplate("t1")),
         .method = "GET",
         .path = "/me/job-templates/t1"},
        {.name = "createJobTemplate",
         .call = ENDPOINT_CALL(createJobTemplate(Json::parse(R"({"name":"T"})"))),
         .method = "POST",
         .path = "/me/job-templates",
         .body = Json{{"name", "T"}}},
        {.name = "updateJobTemplate",
         .call = ENDPOINT_CALL(updateJobTemplate("t1", Json::parse(R"({"name":"U"})"))),
         .method = "PUT",
         .path = "/me/job-templates/t1",
         .body = Json{{"name", "U"}}},
        {.name = "deleteJobTemplate",
         .call = ENDPOINT_VOID_CALL(deleteJobTemplate("t1")),
         .method = "DELETE",
         .path = "/me/job-templates/t1",
         .shape = Shape::nothing},
        {.name = "getDNCList", .call = ENDPOINT_CALL(getDNCList()), .method = "GET", .path = "/me/dnc"},
        {.name = "addDNC",
         .call = ENDPOINT_CALL(addDNC("+15550100", "spam")),
         .method = "POST",
         .path = "/me/dnc",
         .body = Json{{"phone", "+15550100"}, {"note", "spam"}}},
        {.name = "addDNC without a note",
         .call = ENDPOINT_CALL(addDNC("+15550100", "")),
         .method = "POST",
         .path = "/me/dnc",
         .body = Json{{"phone", "+15550100"}}},
        {.name = "removeDNC",
         .call = ENDPOINT_VOID_CALL(removeDNC("+1 555 0100")),
         .method = "DELETE",
         .path = "/me/dnc/+1 555 0100",
         .shape = Shape::nothing},
    });
    // Reads the most recent request, so the removeDNC row has to stay last in the table. The row
    // gives the readable path; on the wire "+" becomes %2B and each space %20.
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/dnc/%2B1%20555%200100"));
}

// The writers of these bodies keep a fixed key order; the text overloads must
// send that text as it is, not a re-encoding that sorts the keys.
TEST_F(JobEndpointsTest, BodyTextsReachTheServiceByteForByte) {
    service.onUnmatched([](const fake::RecordedRequest&) {
        return ScriptedResponse::json(200, {{"ok", 1}});
    });
    // The keys are out of alphabetical order at both levels. Parsing and dumping with sorted keys
    // would put alpha first and objective before tone, so a re-encoding can't go unnoticed.
    const QByteArray text = R"({"zeta":1,"mission":{"tone":"warm","objective":"o"},"alpha":[2,1]})";
    const struct {
        const char* name;
        // The lambdas hold text by reference, which works because run finishes each call while
        // text is still in scope.
        std::function<QCoro::Task<Json>(ApiClient&)> call;
        const char* method;
        const char* path;
    } rows[] = {
        {"updateJob", [&](ApiClient& a) { return a.updateJob("j1", text); }, "PUT", "/api/v1/me/jobs/j1"},
        {"rescheduleJobTarget", [&](ApiClient& a) { return a.rescheduleJobTarget("j1", 2, text); }, "PATCH",
         "/api/v1/me/jobs/j1/targets/2/schedule"},
        {"createJobTemplate", [&](ApiClient& a) { return a.createJobTemplate(text); }, "POST",
         "/api/v1/me/job-templates"},
        {"updateJobTemplate", [&](ApiClient& a) { return a.updateJobTemplate("t1", text); }, "PUT",
         "/api/v1/me/job-templates/t1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        EXPECT_EQ(run(row.call(api())), (Json{{"ok", 1}}));
        const auto sent = service.requests(row.method, row.path);
        ASSERT_EQ(sent.size(), 1u);
        // Compares raw strings on purpose: comparing parsed values could hide a changed key order.
        EXPECT_EQ(sent[0].body, text.toStdString());
        EXPECT_EQ(sent[0].header("content-type"), std::string("application/json"));
    }
}

TEST_F(JobEndpointsTest, JobCreationRefusesAnUnstableRequestIdBeforeSending) {
    // Three ids that must fail: a version 4 UUID, the valid id in upper case, and null, which
    // stands for a body with no request_id key at all.
    for (const Json& id : {Json(sstr(uuidV4())),
                           Json(QString::fromLatin1(kRequestId).toUpper().toStdString()), Json(nullptr)}) {
        Json body{{"mission", "m"}};
        if (!id.is_null()) {
            body["request_id"] = id;
        }
        try {
            run(api().createJob(body));
            // Reached only if createJob did not throw. It records the failure and lets the loop go
            // on to the remaining ids.
            ADD_FAILURE() << "accepted " << id.dump();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("A stable UUIDv7 is required"));
        }
    }
    EXPECT_THROW(run(api().getJobRequest(uuidV4())), ArgumentError);
    // The text overload has to look inside the text for the id. Valid JSON without one, text that
    // is not JSON and an empty body must all end in ArgumentError, not in a parse error.
    for (const QByteArray& text : {QByteArray(R"({"mission":"m"})"), QByteArray("not json"), QByteArray()}) {
        EXPECT_THROW(run(api().createJob(text)), ArgumentError) << text.toStdString();
    }
    // No call above may have reached the service, so the id check has to come before the request
    // is sent.
    EXPECT_TRUE(service.requests().empty());
}

// An empty body counts as an empty object for these calls, and as an empty string for the export.
// That tolerance stops at the wrong type: an array from the DNC call still throws JsonTypeError.
TEST_F(JobEndpointsTest, EmptyAnswersOfTheTolerantRowsReadAsEmptyObjects) {
    service.on("PATCH", "/api/v1/me/jobs/j1/targets/2/schedule", ScriptedResponse::text(200, ""));
    EXPECT_EQ(run(api().rescheduleJobTarget("j1", 2, Json::object())), Json::object());
    service.on("POST", "/api/v1/me/dnc", ScriptedResponse::text(201, ""));
    EXPECT_EQ(run(api().addDNC("+15550100")), Json::object());
    service.on("GET", "/api/v1/me/jobs/j1/export", ScriptedResponse::text(200, ""));
    EXPECT_EQ(run(api().exportJobResults("j1")), QString());
    // Scripting the same method and path again replaces the earlier empty 201 answer.
    service.on("POST", "/api/v1/me/dnc", ScriptedResponse::json(200, Json::array()));
    EXPECT_THROW(run(api().addDNC("+15550100")), JsonTypeError);
}

TEST_F(JobEndpointsTest, PathParametersStayOneSegment) {
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
    // Only the slashes need encoding. With them as %2F, the dots between them can no longer act as
    // a step up, and the id stays one segment.
    run(api().getJob("a/../b"));
    EXPECT_EQ(recorder->lastEncodedPath(), QStringLiteral("/api/v1/me/jobs/a%2F..%2Fb"));
    // Encoding can't help here: ".." has no character to escape, and an empty id would leave the
    // path ending in a slash. Both are refused instead.
    EXPECT_THROW(run(api().getJob("..")), InvalidPathSegment);
    EXPECT_THROW(run(api().deleteJob("")), InvalidPathSegment);
}

TEST_F(JobEndpointsTest, TheExportFileStaysInTheTemporaryFolder) {
    const QString temp = QDir(QDir::tempPath()).absolutePath();
    // Besides a plain id, these try slashes that climb out of the folder, a backslash and colon,
    // which separate paths on Windows, and an id of 200 characters.
    for (const QString& id : {QStringLiteral("j-1"), QStringLiteral("../../etc/passwd"),
                              QStringLiteral("a\\b:c"), QString(200, QLatin1Char('x'))}) {
        const QFileInfo file(jobResultsExportPath(id));
        EXPECT_EQ(file.absolutePath(), temp) << id.toStdString();
        EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("call-task-")));
        EXPECT_TRUE(file.fileName().endsWith(QStringLiteral("-results.csv")));
    }
    EXPECT_EQ(QFileInfo(jobResultsExportPath(QStringLiteral("j-1"))).fileName(),
              QStringLiteral("call-task-j-1-results.csv"));
    // Each of the two dots and the slash becomes one underscore, so "../x" turns into "___x". The
    // hyphen in "j-1" above is kept.
    EXPECT_EQ(QFileInfo(jobResultsExportPath(QStringLiteral("../x"))).fileName(),
              QStringLiteral("call-task-___x-results.csv"));
}

} // namespace
} // namespace velquin
