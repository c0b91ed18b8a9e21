/*
 * Checks the decisions of decideNotificationClick for pairs of action and payload. The first test
 * compares kind, location and log message row by row; the second covers the log level and log
 * payload, which the table leaves out. Path rows are matched against the application's own route
 * table, so a change to the routes they name can change the expected results here.
 */
#include "core/desktop/notification_click_route.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Kind = NotificationClickDecision::Kind;

// Plain C strings keep the rows short; the loop converts them to QString before the call and the
// comparisons.
struct ClickCase {
    const char* action;
    // nullopt is a click that carries no payload, which is decided differently from an empty
    // string.
    std::optional<const char*> payload;
    Kind kind;
    // Empty in the rows whose kind is not navigate, so a refusal that still filled in a location
    // would fail.
    const char* location;
    const char* log;
};

TEST(NotificationClickRouteTest, ActionsFirstThenPayloadRulesInOrder) {
    // Two rows show the difference in encoding: the path "/sms/%2B15551234" comes back unchanged,
    // not encoded again to "%252B", while the raw sender in "sms:+1 555 1234" is encoded. The
    // "snooze" row has a payload that would navigate by itself, which proves that an unknown
    // action is refused before the payload is read.
    const ClickCase cases[] = {
        // The call buttons never navigate, whatever the payload says.
        {"accept_call", "/dashboard", Kind::acceptCall, "", "Call accepted from notification action"},
        {"reject_call", std::nullopt, Kind::rejectCall, "", "Call rejected from notification action"},
        {"", std::nullopt, Kind::none, "", "Payload is null, no navigation"},
        {"default", "/actions", Kind::navigate, "/actions", "Navigating via route path"},
        {"", "/job/j-1", Kind::navigate, "/job/j-1", "Navigating via route path"},
        {"", "/profile?tab=1&buy=credits", Kind::navigate, "/profile?tab=1&buy=credits",
         "Navigating via route path"},
        {"", "/sms/%2B15551234", Kind::navigate, "/sms/%2B15551234", "Navigating via route path"},
        {"", "sms:+1 555 1234", Kind::navigate, "/sms/%2B1%20555%201234", "Navigating to SMS"},
        {"", "conversation:c_42", Kind::navigate, "/conversation/c_42", "Navigating to conversation"},
        {"", "job:job-7", Kind::navigate, "/job/job-7", "Navigating to job detail"},
        {"", "dashboard", Kind::navigate, "/dashboard", "Navigating to dashboard"},
        // Refused: signed-out-only or unknown locations, authorities, fragments.
        {"", "/login", Kind::none, "", "Notification route path refused"},
        {"", "/reset-password", Kind::none, "", "Notification route path refused"},
        {"", "/nowhere/at/all", Kind::none, "", "Notification route path refused"},
        {"", "//evil.example/x", Kind::none, "", "Notification route path refused"},
        {"", "/actions#x", Kind::none, "", "Notification route path refused"},
        // Ids that would not stay one segment of their route.
        {"", "conversation:../settings", Kind::none, "", "Notification conversation id refused"},
        {"", "conversation:a/b", Kind::none, "", "Notification conversation id refused"},
        {"", "conversation:", Kind::none, "", "Notification conversation id refused"},
        {"", "job:..", Kind::none, "", "Notification job id refused"},
        {"", "job:create", Kind::none, "", "Notification job id refused"},
        {"", "job:a?b=1", Kind::none, "", "Notification job id refused"},
        {"", "sms:..", Kind::none, "", "Notification SMS payload refused"},
        {"", "sms:", Kind::none, "", "Notification SMS payload refused"},
        {"", "Dashboard", Kind::none, "", "Unknown payload format"},
        {"", "https://example.com", Kind::none, "", "Unknown payload format"},
        {"snooze", "/actions", Kind::none, "", "Unknown notification action"},
    };
    for (const ClickCase& c : cases) {
        const std::optional<QString> payload =
            c.payload ? std::optional<QString>(QString::fromUtf8(*c.payload)) : std::nullopt;
        const NotificationClickDecision d = decideNotificationClick(QString::fromUtf8(c.action), payload);
        // Names the failing row by its action and payload, since the expectations below are shared
        // by the whole table.
        SCOPED_TRACE(std::string(c.action) + " | " + (c.payload ? *c.payload : "<null>"));
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.location, QString::fromUtf8(c.location));
        EXPECT_EQ(d.logMessage, QString::fromUtf8(c.log));
    }
}

// Covers an accepted job, an unknown payload form, and an id of 200 characters, above the 128 that
// the id pattern allows.
TEST(NotificationClickRouteTest, RefusalsAreWarningsAndIdsAreLogged) {
    // The braces make an empty action id, which counts as a click on the body.
    const auto job = decideNotificationClick({}, QStringLiteral("job:j9"));
    // Stops the test when the size is wrong, because first() below needs an entry to read.
    ASSERT_EQ(job.logPayload.size(), 1);
    EXPECT_EQ(job.logPayload.first().first, QStringLiteral("jobId"));
    EXPECT_EQ(job.logPayload.first().second.toString(), QStringLiteral("j9"));
    EXPECT_EQ(decideNotificationClick({}, QStringLiteral("mystery:1")).logLevel, LogLevel::warn);
    // An over-long id is refused rather than cut.
    EXPECT_EQ(
        decideNotificationClick({}, QStringLiteral("conversation:") + QString(200, QLatin1Char('a'))).kind,
        Kind::none);
}

} // namespace
} // namespace velquin
