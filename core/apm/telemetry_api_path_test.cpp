/*
 * Checks telemetryApiPath() against a table of inputs and expected patterns, printing the input of
 * a case that fails.
 */
#include "core/apm/telemetry_api_path.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(TelemetryApiPath, ReducesIdentifierLikeSegments) {
    // The less obvious cases: "abc%31" decodes to "abc1" and is replaced for its digit, "v3" is
    // replaced while "v1" and "v2" stay, a trailing slash survives, and "?cursor=9#x" disappears
    // with the query and fragment.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/me/jobs/42/targets"), QStringLiteral("/me/jobs/:id/targets")},
        {QStringLiteral("/api/v1/me/jobs"), QStringLiteral("/api/v1/me/jobs")},
        {QStringLiteral("/api/v2/x"), QStringLiteral("/api/v2/x")},
        {QStringLiteral("/api/v3/x"), QStringLiteral("/api/:id/x")},
        {QStringLiteral("/me/contacts/a@b.example"), QStringLiteral("/me/contacts/:id")},
        {QStringLiteral("/me/numbers/+15551234567"), QStringLiteral("/me/numbers/:id")},
        {QStringLiteral("/me/jobs/abc%31"), QStringLiteral("/me/jobs/:id")},
        {QStringLiteral("/me/jobs/"), QStringLiteral("/me/jobs/")},
        {QStringLiteral("/me/jobs?cursor=9#x"), QStringLiteral("/me/jobs")},
        {QString(), QStringLiteral("/")},
        {QStringLiteral("/me/a;b"), QStringLiteral("/me/:id")},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(telemetryApiPath(in), out) << in.toStdString();
    }
}

} // namespace
} // namespace velquin
