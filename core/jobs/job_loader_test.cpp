/*
 * Runs loadJob against scripted HTTP answers. The record it returns must equal the one
 * JobResponse::fromJson builds from the same document, and each failure must come out of the
 * awaited task as its own exception type.
 */
#include "core/jobs/job_loader.h"

#include "core/api/api_client.h"
#include "core/api/api_client_endpoint_test_support.h"

namespace velquin::jobs {
namespace {

using namespace endpoint_testing;

using JobLoaderTest = EndpointTest;

TEST_F(JobLoaderTest, AJobIsReadOffTheUiThreadAsTheDocumentReaderReadsIt) {
    // One time is a number and the other is text, so both forms pass through the two decoders.
    const Json job{
        {"job_id", "j1"},
        {"status", "in_progress"},
        {"created_at", 1767261600},
        {"updated_at", "2026-01-01T10:00:00Z"},
        {"targets", Json::array({{{"target_id", "t1"}, {"phone", "+15550100"}, {"status", "failed"}}})}};
    service.on("GET", "/api/v1/me/jobs/j1", ScriptedResponse::json(200, job));
    const JobResponse loaded = run(loadJob(container->read(apiClientProvider), QStringLiteral("j1")));
    EXPECT_EQ(loaded, JobResponse::fromJson(job));

    // Failures reach the caller on its own thread.
    service.on("GET", "/api/v1/me/jobs/j2", ScriptedResponse::json(200, {{"job_id", 2}}));
    EXPECT_THROW(run(loadJob(container->read(apiClientProvider), QStringLiteral("j2"))), JsonTypeError);
    // The text breaks off after the key, so here the parse itself fails, while j2 is valid JSON
    // with a numeric id.
    service.on("GET", "/api/v1/me/jobs/j3", ScriptedResponse::text(200, "{\"job_id\":"));
    EXPECT_THROW(run(loadJob(container->read(apiClientProvider), QStringLiteral("j3"))), JsonTypeError);
    service.on("GET", "/api/v1/me/jobs/j4", ScriptedResponse::json(404, {{"code", "not_found"}}));
    EXPECT_THROW(run(loadJob(container->read(apiClientProvider), QStringLiteral("j4"))), http::HttpFailure);
}

} // namespace
} // namespace velquin::jobs
