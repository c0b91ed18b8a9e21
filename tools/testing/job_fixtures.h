#pragma once

// Job answers of the stand-in service: a multi-recipient job with results,
// failures, attempts and a transcript, a single-recipient one, a running one,
// and the list rows of all three. velquin-fake-service --jobs serves them.

#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velquin::testing::job_fixtures {

using nlohmann::json;

// The agent's lines appear under two role names, "ai" and "assistant", so a reader that handles
// just one of them loses a line here. Offsets rise from line to line.
inline json transcript() {
    return json::array({
        {{"role", "ai"},
         {"text", "Hello, this is the assistant calling about your booking."},
         {"offset", "00:01"}},
        {{"role", "ai"}, {"text", "Is now a good time?"}, {"offset", "00:04"}},
        {{"role", "user"}, {"text", "Yes, go ahead."}, {"offset", "00:06"}},
        {{"role", "assistant"}, {"text", "Great. What time suits you best next week?"}, {"offset", "00:09"}},
        {{"role", "user"}, {"text", "Tuesday morning."}, {"offset", "00:14"}},
    });
}

// The id also forms the conversation id, so "t1" yields "conv-t1". The 200 seconds match the
// attempt's start and end, 09:00:00 to 09:03:20, and multiJob repeats both the 200 and the 42
// cents in its totals; change them together. ai_analysis is a string that contains JSON text, so a
// reader has to parse it a second time. The second question carries an empty response, and
// collected_data mixes a string, a number and a boolean.
inline json completedTarget(const std::string& id, const std::string& phone, const std::string& name) {
    return {
        {"target_id", id},
        {"phone", phone},
        {"name", name},
        {"status", "completed"},
        {"attempts", json::array({{{"attempt_number", 1},
                                   {"started_at", "2026-01-14T09:00:00Z"},
                                   {"ended_at", "2026-01-14T09:03:20Z"},
                                   {"duration_seconds", 200},
                                   {"disposition", "answered"},
                                   {"conversation_id", "conv-" + id},
                                   {"cost_cents", 42},
                                   {"cost_pending", false}}})},
        {"result",
         {{"outcome", "completed"},
          {"summary", "Booked for Tuesday morning; prefers a call back by text."},
          {"collected_data", {{"preferred_time", "Tuesday morning"}, {"budget", 1500}, {"has_pets", true}}},
          {"question_responses",
           json::array({{{"question", "When suits you?"}, {"response", "Tuesday morning"}},
                        {{"question", "Any pets?"}, {"response", ""}}})},
          {"ai_analysis", R"({"sentiment":"positive","follow_up":["send confirmation","share parking"]})"},
          {"transcript", transcript()},
          {"transcript_omitted_after", 4}}}};
}

// Attempts run newest first: number 2 at 10:00 precedes number 1 at 09:30, so a reader has to go
// by attempt_number or started_at rather than by position. The name, result, ended_at and
// cost_cents members are left out altogether, which exercises absent members as opposed to empty
// ones.
inline json failedTarget(const std::string& id, const std::string& phone) {
    return {{"target_id", id},
            {"phone", phone},
            {"status", "failed"},
            {"attempts", json::array({{{"attempt_number", 2},
                                       {"started_at", "2026-01-14T10:00:00Z"},
                                       {"disposition", "busy"},
                                       {"cost_pending", false}},
                                      {{"attempt_number", 1},
                                       {"started_at", "2026-01-14T09:30:00Z"},
                                       {"disposition", "no_answer"},
                                       {"recording_s3_key", "rec/1"},
                                       {"cost_pending", false}}})}};
}

// The status argument changes the job's own status and nothing else. The aggregates are literals
// that agree with the three targets: one completed, one failed, one pending, with the first call
// at 09:00 from t1 and the last at 10:00 from t2's second attempt. The third target has a name of
// two spaces and no attempts. Keep it third, because runningJob reaches it by index.
inline json multiJob(const std::string& id = "job-multi", const std::string& status = "partially_completed") {
    return {
        {"job_id", id},
        {"job_type", "batch"},
        {"status", status},
        {"created_at", "2026-01-14T08:00:00Z"},
        {"mission",
         {{"objective", "Book a follow-up visit with each client"},
          {"context", "Clients from the spring open day."},
          {"tone", "friendly"},
          {"persona", "Sam from the front desk"}}},
        {"success_criteria",
         {{"possible_outcomes", json::array({{{"outcome", "completed"}, {"is_success", true}},
                                             {{"outcome", "callback_requested"}, {"is_success", false}}})}}},
        {"targets", json::array({completedTarget("t1", "+14155550101", "Ada Park"),
                                 failedTarget("t2", "+14155550102"),
                                 {{"target_id", "t3"},
                                  {"phone", "+14155550103"},
                                  {"name", "  "},
                                  {"status", "pending"},
                                  {"scheduled_at", "2026-01-16T15:00:00Z"},
                                  {"ignore_calling_window", true}}})},
        {"aggregate_results",
         {{"total_targets", 3},
          {"completed", 1},
          {"successful", 1},
          {"failed", 1},
          {"pending", 1},
          {"outcomes", {{"completed", 1}, {"callback_requested", 0}}},
          {"aggregated_data",
           {{"preferred_time",
             {{"type", "frequency"}, {"frequency", {{"Tuesday morning", 1}}}, {"total_count", 1}}},
            {"budget",
             {{"type", "numeric"}, {"min", 1500}, {"max", 1500}, {"avg", 1500}, {"total_count", 1}}},
            {"has_pets", {{"type", "boolean"}, {"true_count", 1}, {"false_count", 0}, {"total_count", 1}}}}},
          {"first_call_at", "2026-01-14T09:00:00Z"},
          {"last_call_at", "2026-01-14T10:00:00Z"},
          {"total_duration_seconds", 200},
          {"total_cost_cents", 42},
          {"cost_pending", false}}}};
}

// Here the target's name is its own phone number with spaces added, a case for code that compares
// the two. The job has no aggregate_results and no success_criteria, unlike multiJob.
inline json singleJob(const std::string& id = "job-single") {
    return {{"job_id", id},
            {"job_type", "single"},
            {"status", "completed"},
            {"created_at", "2026-01-13T16:30:00Z"},
            {"mission", {{"objective", "Confirm tomorrow's delivery window"}, {"tone", "professional"}}},
            {"targets", json::array({completedTarget("s1", "+442071838750", "+44 20 7183 8750")})}};
}

inline json runningJob(const std::string& id = "job-running", bool costPending = false) {
    json job = multiJob(id, "in_progress");
    // Index 2 is t3, the pending target. On a mutable json array, indexing past the end appends
    // elements instead of failing, so shortening the target list in multiJob would silently create
    // a target that has just a status.
    job["targets"][2]["status"] = "in_progress";
    job["aggregate_results"]["cost_pending"] = costPending;
    return job;
}

// Derives the counts from the targets and not from aggregate_results, so it also works for
// singleJob, which has none.
inline json listRow(const json& job) {
    int finished = 0;
    for (const auto& t : jsonMember(job, "targets")) {
        const std::string s = t.value("status", "pending");
        // The comparison adds 1 or 0. For multiJob, t1 (completed) and t2 (failed) count and t3
        // (pending) does not, giving 2 of 3; runningJob also gives 2, since in_progress is not an
        // end state. A target without a status counts as pending.
        finished += s == "completed" || s == "failed" || s == "skipped" || s == "cancelled";
    }
    return {{"job_id", jsonMember(job, "job_id")},
            {"status", jsonMember(job, "status")},
            {"objective", jsonMember(job, "mission").value("objective", "")},
            {"created_at", jsonMember(job, "created_at")},
            {"total_targets", jsonMember(job, "targets").size()},
            {"finished_targets", finished}};
}

// GET "/me/jobs" and "/me/jobs/{id}" of the three jobs, as a routes file lists
// them; a file's list answers every status filter with all three (serveJobs does not).
inline json routes() {
    json out = json::array();
    json rows = json::array();
    for (const json& job : {runningJob(), multiJob(), singleJob()}) {
        rows.push_back(listRow(job));
        out.push_back({{"method", "GET"},
                       {"path", "/api/v1/me/jobs/" + jsonMember(job, "job_id").get<std::string>()},
                       {"status", 200},
                       {"body", job}});
    }
    // Added after the loop because the body takes a copy of rows, which must be complete by then.
    // The 200 is the HTTP status, separate from the job status inside a body.
    out.push_back(
        {{"method", "GET"}, {"path", "/api/v1/me/jobs"}, {"status", 200}, {"body", {{"jobs", rows}}}});
    return out;
}

// The "/me/jobs" answer for a "status" query: the rows of that status, as the
// service filters them; every row without one.
inline json listAnswer(const std::optional<std::string>& status) {
    // Starting from an explicit array keeps "jobs" an empty list, not null, when no job matches.
    json rows = json::array();
    for (const json& job : {runningJob(), multiJob(), singleJob()}) {
        // The match is on the whole string: "completed" selects job-single and leaves out
        // job-multi, whose status is "partially_completed".
        if (!status || jsonMember(job, "status") == *status)
            rows.push_back(listRow(job));
    }
    return {{"jobs", rows}};
}

// The routes file's answers on the stand-in (the list unfiltered).
inline void serveJobRoutes(fake::FakeService& service) {
    // Method and code are fixed here and not read from the entry, so every entry in routes() has
    // to be a GET answered with 200.
    for (const json& route : routes())
        service.on("GET", jsonMember(route, "path").get<std::string>(),
                   fake::ScriptedResponse::json(200, jsonMember(route, "body")));
}

// The three jobs on the stand-in: each job by its path, the list by its query.
inline void serveJobs(fake::FakeService& service) {
    serveJobRoutes(service);
    // Registered second, for a path serveJobRoutes has already given a fixed list; filtering
    // depends on this handler being the one that answers. It captures nothing and rebuilds the
    // rows for each request.
    service.onHandler("GET", "/api/v1/me/jobs", [](const fake::RecordedRequest& request) {
        return fake::ScriptedResponse::json(200, listAnswer(request.queryValue("status")));
    });
}

// "/me/subscriptions" of an account with a prepaid wallet.
inline json prepaidSubscriptions() {
    // The wallet holds 500 credits with none reserved, and its revision 1 equals the
    // wallet_revision in budgetStatus.
    return {{"subscriptions", json::array()},
            {"billing_wallet", {{"available_credits", 500}, {"reserved_credits", 0}, {"revision", 1}}}};
}

// The budget of one job target's call, as "/me/jobs/{job}/targets/{target}/budget"
// answers it: active, observed at 12:00 with credits charged out of 100.
inline json budgetStatus(const std::string& jobId, const std::string& targetId,
                         const std::string& reservation, int charged = 0,
                         const std::string& deadline = "2026-01-15T12:10:00Z",
                         const std::string& execution = "ex1") {
    // The reservation and deadline are each written to both budget and accounting, so the two
    // halves agree. Charging moves credits within accounting: charged 30 leaves 70 reserved there,
    // while budget keeps the original 100. Pass 0 to 100, as a larger charge makes the remainder
    // negative. The default deadline falls 600 seconds after observed_at, sooner than the
    // 900-second maximum duration.
    return {{"job_id", jobId},
            {"target_id", targetId},
            {"execution_id", execution},
            {"work_state", "active"},
            {"observed_at", "2026-01-15T12:00:00Z"},
            {"budget",
             {{"reservation_id", reservation},
              {"reserved_credits", 100},
              {"max_duration_seconds", 900},
              {"deadline", deadline}}},
            {"accounting",
             {{"reservation_id", reservation},
              {"session_id", "job_" + execution},
              {"service", "job_call"},
              {"state", "active"},
              {"wallet_revision", 1},
              {"authorized_credits", 100},
              {"reserved_credits", 100 - charged},
              {"credits_charged", charged},
              {"released_credits", 0},
              {"customer_charge_final", false},
              {"termination_confirmed", false},
              {"price_version", "p1"},
              {"deadline", deadline},
              {"max_duration_seconds", 900}}}};
}

} // namespace velquin::testing::job_fixtures
