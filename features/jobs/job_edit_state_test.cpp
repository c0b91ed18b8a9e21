/*
 * Checks which parts of an edited job reach the update's JSON, and how the buffers are first
 * filled. The tests load a job from fixture JSON, take its buffers, change some of them and
 * inspect the resulting body. Going through the JSON covers the request's serialisation along with
 * the choice of fields. The fixture job has three recipients, t1 to t3, and two outcomes, and
 * several expectations rest on those counts.
 */
#include "features/jobs/job_edit_state.h"

#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

namespace fx = velquin::testing::job_fixtures;

// Adds one question and a limit of 300 to the fixture, so that the list and limit groups have
// something to send or hold back. The start time is optional because its removal only matters for
// a job that had one.
JobResponse jobOf(const std::string& status, bool withStart = false) {
    nlohmann::json body = fx::multiJob("j1", status);
    body["mission"]["questions"] = nlohmann::json::array({{{"question", "When suits you?"}}});
    body["constraints"] = {{"max_duration_seconds", 300}};
    if (withStart)
        body["scheduling"] = {{"start_at", 1768564800}};
    return JobResponse::fromJson(body);
}

std::string bodyOf(const JobResponse& job, const JobEditBuffers& b) {
    return jobEditRequest(job, b).toJson().dump();
}

TEST(JobEditStateTest, WhatIsSentFollowsTheStatus) {
    // Running: the mission's texts only.
    {
        const JobResponse job = jobOf("in_progress");
        JobEditBuffers b = jobEditBuffersFrom(job);
        b.objective = QStringLiteral("  New goal ");
        // An edit that must not show up in the body, since names are closed while the job runs.
        b.names.insert(QStringLiteral("t1"), QStringLiteral("Someone else"));
        // The whole text is compared, so any additional group or key would fail the test, and so
        // would a different key order.
        EXPECT_EQ(bodyOf(job, b),
                  R"({"mission":{"objective":"New goal","context":"Clients from the spring open day.",)"
                  R"("tone":"friendly","persona":"Sam from the front desk"}})");
    }
    // Scheduled: every group; "Now" after a start time sends an empty scheduling.
    {
        const JobResponse job = jobOf("scheduled", true);
        JobEditBuffers b = jobEditBuffersFrom(job);
        b.startAt.reset();
        const nlohmann::json body = nlohmann::json::parse(bodyOf(job, b));
        // The job had a start time and the buffer has none, which sets startTimeRemoved. The empty
        // object is how that removal appears in the JSON.
        EXPECT_EQ(jsonMember(body, "scheduling"), nlohmann::json::object());
        EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "questions").size(), 1u);
        EXPECT_EQ(jsonMember(jsonMember(body, "success_criteria"), "possible_outcomes").size(), 2u);
        EXPECT_EQ(jsonMember(jsonMember(body, "constraints"), "max_duration_seconds"), 300);
        // The names are still those that were loaded, so no recipient is listed even though this
        // status allows renaming.
        EXPECT_FALSE(body.contains("targets"));
        // Kept start time: sent as it is.
        b.startAt = job.scheduling->startAt;
        EXPECT_EQ(nlohmann::json::parse(bodyOf(job, b))["scheduling"],
                  (nlohmann::json{{"start_at", 1768564800}}));
    }
    // A queued job without a start time and still without one sends no scheduling.
    {
        const JobResponse job = jobOf("queued");
        EXPECT_FALSE(nlohmann::json::parse(bodyOf(job, jobEditBuffersFrom(job))).contains("scheduling"));
    }
}

TEST(JobEditStateTest, OnlyRenamedRecipientsAreSentTrimmed) {
    const JobResponse job = jobOf("queued");
    JobEditBuffers b = jobEditBuffersFrom(job);
    // Trimming gives "Ada Park", which equals the stored name, so t1 must be absent below.
    b.names.insert(QStringLiteral("t1"), QStringLiteral("  Ada Park  ")); // padded only
    b.names.insert(QStringLiteral("t2"), QStringLiteral(" Bo Lee "));
    // t3's stored name is blank; still blank is no change.
    const nlohmann::json body = nlohmann::json::parse(bodyOf(job, b));
    // Comparing the full array proves both that t2 is sent without its padding and that t1 and t3
    // are left out.
    EXPECT_EQ(jsonMember(body, "targets"),
              (nlohmann::json::array({{{"target_id", "t2"}, {"name", "Bo Lee"}}})));
}

TEST(JobEditStateTest, EmptiedValuesAreLeftOutAndAVerificationCountsAsALimit) {
    const JobResponse job = jobOf("queued");
    JobEditBuffers b = jobEditBuffersFrom(job);
    // Three spaces trim to nothing, so this takes the same path as a cleared text.
    b.context = QStringLiteral("   ");
    b.persona.clear();
    b.questions.clear();
    b.outcomes.clear();
    // Default constraints hold no limit, so the whole group disappears although the loaded job had
    // one.
    b.constraints = {};
    const nlohmann::json body = nlohmann::json::parse(bodyOf(job, b));
    EXPECT_FALSE(jsonMember(body, "mission").contains("context"));
    EXPECT_FALSE(jsonMember(body, "mission").contains("persona"));
    EXPECT_FALSE(jsonMember(body, "mission").contains("questions"));
    EXPECT_FALSE(body.contains("success_criteria"));
    EXPECT_FALSE(body.contains("constraints"));
    // The untouched objective shows that the mission itself is still sent after its other parts
    // were emptied.
    EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "objective"),
              "Book a follow-up visit with each client");

    // No duration is set here, so the verification alone has to make hasConstraints true.
    b.constraints.verificationRequired = VerificationConfig{.verifySpeakingTo = QStringLiteral("Ada")};
    EXPECT_TRUE(nlohmann::json::parse(bodyOf(job, b)).contains("constraints"));
}

TEST(JobEditStateTest, BuffersStartFromTheJob) {
    nlohmann::json raw = fx::multiJob("j1", "queued");
    // Removing the tone from the JSON forces the fallback; otherwise the fixture's own tone,
    // "friendly", would be loaded.
    raw["mission"].erase("tone");
    const JobEditBuffers b = jobEditBuffersFrom(JobResponse::fromJson(raw));
    EXPECT_EQ(b.tone, QStringLiteral("professional"));
    EXPECT_EQ(b.names.value(QStringLiteral("t1")), QStringLiteral("Ada Park"));
    // Three entries for three recipients: the one with a blank name is kept too.
    EXPECT_EQ(b.names.size(), 3);
    EXPECT_EQ(b.outcomes.size(), 2u);
    EXPECT_FALSE(b.startAt);
}

} // namespace
} // namespace velquin::jobs
