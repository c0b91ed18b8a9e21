/*
 * Builds the JSON text of one job in memory and returns it as a string, for benchmarks to parse
 * directly or to serve as an answer. All values derive from the target's index, so the same job id
 * always gives the same text and runs stay comparable. Nothing is cached: each call builds the
 * whole document again, so callers should make it outside their timed loops.
 */
#pragma once

// The answer of a large running job: 10,000 targets in seven statuses, the
// finished ones with an attempt, a result, collected data and a short
// transcript.

#include "core/utils/json.h"

#include <algorithm>
#include <string>

namespace velquin::bench {

inline constexpr int kLargeJobTargets = 10000;

inline std::string largeJobText(const std::string& jobId = "j-large") {
    static const char* const statuses[] = {"pending", "queued",  "in_progress", "completed",
                                           "failed",  "skipped", "cancelled"};
    Json targets = Json::array();
    for (int i = 0; i < kLargeJobTargets; ++i) {
        const std::string n = std::to_string(i);
        // The index is padded to seven digits: target 42 gets +15550000042. Capping the size at 7
        // keeps the unsigned subtraction from wrapping.
        Json target{{"target_id", "t" + n},
                    {"phone", "+1555" + std::string(7 - std::min<size_t>(7, n.size()), '0') + n},
                    {"name", "Recipient " + n},
                    {"status", statuses[i % 7]},
                    {"target_variables", {{"account", n}, {"tier", i % 3}}},
                    {"current_attempt", 1},
                    {"last_attempt_at", 1767261600 + i}};
        // Remainders 3 to 6 are completed, failed, skipped and cancelled, which makes 5,713 of the
        // 10,000 targets carry an attempt and a result.
        if (i % 7 >= 3) {
            target["attempts"] = Json::array({Json{{"attempt_number", 1},
                                                   {"started_at", 1767261600 + i},
                                                   {"ended_at", "2026-01-01T10:05:00Z"},
                                                   {"duration_seconds", 95},
                                                   {"disposition", "answered"},
                                                   {"conversation_id", "c" + n},
                                                   {"cost_cents", 12}}});
            // The comma and the quotes in the summary are deliberate work for readers: escapes in
            // the JSON, and quoting when written as CSV.
            target["result"] = {{"outcome", "booked"},
                                {"summary", "Booked a table for two, \"window\" seat, at 7 pm."},
                                {"collected_data", {{"party_size", 2}, {"time", "19:00"}}},
                                {"transcript", Json::array({Json{{"role", "ai"}, {"text", "Hello"}},
                                                            Json{{"role", "user"}, {"text", "Hi"}}})}};
        }
        targets.push_back(std::move(target));
    }
    Json job{{"job_id", jobId},
             {"job_type", "parallel_batch"},
             {"status", "in_progress"},
             {"mission", {{"objective", "Confirm bookings"}, {"tone", "friendly"}}},
             {"created_at", "2026-01-01T09:00:00Z"},
             {"updated_at", "2026-01-01T10:00:00Z"},
             {"targets", std::move(targets)}};
    return job.dump();
}

} // namespace velquin::bench
