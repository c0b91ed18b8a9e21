/*
 * Checks how a JobSummary row is built from a list item, a job record or an event, and how an
 * event patches an existing row. List items go through fromJson, which turns to the whole-job
 * reading when an item has targets but no total count. The fixture replaces the clock with a fixed
 * one, so time fallbacks can be compared exactly. The last test covers equality, hashing, the
 * status filter and the text form.
 */
#include "core/jobs/job_summary.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// Members are built in declaration order and destroyed in reverse, so the clock must stay first:
// the override refers to it, and "later" is computed from it.
class JobSummaryTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    // One minute ahead of the fixed clock, so a time taken from the "now" argument can be told
    // from one taken from the clock.
    const QDateTime later = clock.now().addSecs(60);

    static JobSummary item(const std::string& text) { return JobSummary::fromJson(Json::parse(text)); }
};

TEST_F(JobSummaryTest, ListItems) {
    // The total arrives as text and the finished count as a fraction: "4" gives 4 and 2.9 is
    // truncated to 2. With no times in the item, createdAt falls back to the clock and updatedAt
    // follows createdAt.
    const JobSummary s = item(R"({"job_id":"j1","total_targets":"4","finished_targets":2.9})");
    EXPECT_EQ(s.status, QStringLiteral("draft"));
    EXPECT_EQ(s.objective, QString());
    EXPECT_EQ(s.totalTargets, 4);
    EXPECT_EQ(s.finishedTargets, 2);
    EXPECT_TRUE(s.countsKnown);
    EXPECT_EQ(s.createdAt, clock.now());
    EXPECT_EQ(s.updatedAt, s.createdAt);

    const JobSummary whole = item(R"({"job_id":"j2","targets":[],"status":"queued"})");
    EXPECT_EQ(whole.totalTargets, 0);
    EXPECT_FALSE(whole.countsKnown) << "read as a whole job";

    // A negative total is refused as a count but does not fail the item: the total stays 0 and the
    // row is not marked as having known counts.
    const JobSummary negative = item(R"({"job_id":"j3","total_targets":-1})");
    EXPECT_EQ(negative.totalTargets, 0);
    EXPECT_FALSE(negative.countsKnown);
    // With the total refused, the counts come from the targets: two entries, of which the
    // completed one is finished and the one without a status is not.
    const JobSummary negativeWithTargets =
        item(R"({"job_id":"j3","total_targets":-1,"targets":[{"status":"completed"},{}]})");
    EXPECT_EQ(negativeWithTargets.totalTargets, 2);
    EXPECT_EQ(negativeWithTargets.finishedTargets, 1);
    EXPECT_FALSE(negativeWithTargets.countsKnown);

    // The objective is found inside the mission when the item has none of its own. The two times
    // show both accepted forms, seconds and ISO text.
    const JobSummary fromMission =
        item(R"({"job_id":"j4","total_targets":1,"mission":{"Objective":"Book a table"},"Status":"",
                 "CreatedAt":100,"updated_at":"2026-01-01T00:00:00Z"})");
    EXPECT_EQ(fromMission.objective, QStringLiteral("Book a table"));
    EXPECT_EQ(fromMission.status, QStringLiteral("draft")) << "an empty status gives draft";
    EXPECT_EQ(fromMission.createdAt, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_EQ(fromMission.updatedAt, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    // A bad time text or an objective of the wrong kind falls back here, where a whole job read
    // with a wrong kind throws.
    EXPECT_EQ(item(R"({"job_id":"j","total_targets":1,"created_at":"not a date"})").createdAt, clock.now());
    EXPECT_EQ(item(R"({"job_id":"j","total_targets":1,"objective":7})").objective, QString());
}

TEST_F(JobSummaryTest, ItemFailures) {
    EXPECT_THROW(item(R"({"targets":[]})"), JsonTypeError) << "fails as a whole job would";
    // Written as try and catch because the message is compared too; FAIL reports the case where
    // nothing was thrown.
    try {
        item(R"({"status":"queued"})");
        FAIL() << "no job id";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Job summary without a job_id"));
    }
    // An empty id counts as a missing one.
    EXPECT_THROW(item(R"({"job_id":"","total_targets":1})"), FormatException);
    EXPECT_THROW(item(R"({"job_id":"j","targets":[{"status":5}]})"), JsonTypeError);
}

// A number is truncated before its sign matters, so -0.5 gives 0 while -1 gives nothing. Text must
// be a whole number: "1.5" is refused although the number 2.9 is accepted.
TEST_F(JobSummaryTest, CountRule) {
    const std::vector<std::pair<std::string, std::optional<qint64>>> rows = {
        {"3", 3},
        {"2.9", 2},
        {"-0.5", 0},
        {"\"12\"", 12},
        {"\"1.5\"", std::nullopt},
        {"\"x\"", std::nullopt},
        {"-1", std::nullopt},
        {"\"-3\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& [value, count] : rows) {
        // summaryCount takes a pointer, so the parsed value needs a named variable that outlives
        // the call.
        const Json v = Json::parse(value);
        EXPECT_EQ(summaryCount(&v), count) << value;
    }
}

TEST_F(JobSummaryTest, FromJobAndEvents) {
    const JobResponse job = JobResponse::fromJson(Json::parse(
        R"({"job_id":"j","status":"in_progress","mission":{"objective":"o"},"created_at":5,"updated_at":6,
            "targets":[{"status":"failed"},{"status":"queued"}]})"));
    const JobSummary s = JobSummary::fromJob(job);
    EXPECT_EQ(s.objective, QStringLiteral("o"));
    // Both counts come from the target list: failed is a finished state and queued is not, which
    // gives 1 of 2.
    EXPECT_EQ(s.totalTargets, 2);
    EXPECT_EQ(s.finishedTargets, 1);
    EXPECT_FALSE(s.countsKnown);
    EXPECT_EQ(JobSummary::fromJob(JobResponse::fromJson(Json::parse(R"({"job_id":"j"})"))).objective,
              QString());

    // The job id, status and objective may come under capitalised keys, but the total must be
    // "total_targets"; "TotalTargets" gives no row.
    EXPECT_FALSE(
        JobSummary::fromEvent(Json::parse(R"({"job_id":"j","status":"queued","TotalTargets":3})"), later));
    EXPECT_FALSE(JobSummary::eventHasCounts(Json::parse(R"({"TotalTargets":3})")));
    EXPECT_FALSE(JobSummary::fromEvent(Json::parse(R"({"job_id":"j","total_targets":3})"), later));
    const auto fresh = JobSummary::fromEvent(
        Json::parse(R"({"JobId":"j","Status":"queued","total_targets":3,"Objective":"o"})"), later);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->createdAt, later);
    EXPECT_EQ(fresh->updatedAt, later);
    EXPECT_EQ(fresh->finishedTargets, 0);
    EXPECT_TRUE(fresh->countsKnown);

    // The patch needs no job id or total. The finished count of 3 is taken as sent, although the
    // row's total is 2.
    const JobSummary patched = s.withEvent(Json::parse(R"({"status":"","finished_targets":3})"), later);
    EXPECT_EQ(patched.status, s.status) << "an empty status keeps the old one";
    EXPECT_EQ(patched.finishedTargets, 3);
    EXPECT_EQ(patched.totalTargets, s.totalTargets);
    EXPECT_EQ(patched.updatedAt, later);
    EXPECT_EQ(patched.createdAt, s.createdAt);
    EXPECT_FALSE(patched.countsKnown) << "kept from the row";
    const JobSummary moved = s.withEvent(Json::parse(R"({"Status":"completed","objective":"n"})"), later);
    EXPECT_EQ(moved.status, QStringLiteral("completed"));
    EXPECT_EQ(moved.objective, QStringLiteral("n"));
}

TEST_F(JobSummaryTest, EqualityHashAndText) {
    JobSummary a =
        item(R"({"job_id":"j","total_targets":2,"finished_targets":1,"status":"queued","created_at":100})");
    JobSummary b = a;
    b.countsKnown = !a.countsKnown;
    EXPECT_EQ(a, b) << "countsKnown takes no part";
    EXPECT_EQ(qHash(a), qHash(b));
    b.createdAt = a.createdAt.toLocalTime();
    EXPECT_NE(a, b) << "the same instant, one UTC and one local";
    // Starts again from a, so that the finished count is the one difference under test.
    b = a;
    b.finishedTargets = 2;
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.matches(std::nullopt));
    EXPECT_TRUE(a.matches(QStringLiteral("queued")));
    EXPECT_FALSE(a.matches(QStringLiteral("Queued")));
    // The text shows the finished count before the total.
    EXPECT_EQ(a.toString(), QStringLiteral("JobSummary(j, queued, 1/2)"));
}

} // namespace
} // namespace velquin::jobs
