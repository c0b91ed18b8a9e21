/*
 * Times turning a readiness answer into a WorkflowReadiness, comparing it with an equal one and
 * asking it for the stage of seven capabilities. answer() builds one fixed JSON body, and both
 * benchmarks use it with the same kAll list. The first starts from the parsed body and the second
 * parses the text in each iteration, so the gap between their times is roughly the cost of
 * decoding.
 */
#include "features/build/workflow_readiness.h"

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

// A full answer: every service reported, a dozen numbers in mixed states,
// the rental countries.
Json answer() {
    Json eligibility = Json::object();
    Json availability = Json::object();
    for (const char* service : {"receptionist", "ai_live", "recording", "job_call", "pstn_outbound", "sms",
                                "ai_text", "number_provision"}) {
        eligibility[service] = {{"eligible", true}, {"reason", ""}};
        availability[service] = {{"available", true}};
    }
    Json numbers = Json::array();
    for (int i = 0; i < 12; ++i) {
        // The three remainders put the rows in different states: row 0 is ready for both and
        // carries a reason, row 1 is ready for neither and has an empty reason, row 6 is ready for
        // both with an empty reason.
        numbers.push_back({{"phone", "+1555010" + std::to_string(100 + i)},
                           {"label", "Line " + std::to_string(i)},
                           {"purchased", true},
                           {"caller_ready", i % 2 == 0},
                           {"did_ready", i % 3 == 0},
                           {"reason", i % 5 == 0 ? "number_pending" : ""}});
    }
    Json countries = Json::array();
    for (const char* code : {"US", "CA", "GB", "DE", "FR", "NL", "ES", "IT", "PL", "AU"}) {
        countries.push_back(code);
    }
    return Json{{"checked_at", "2026-01-15T12:00:00.123456Z"},
                {"user_id", "user-1"},
                {"available_credits", 240},
                {"reserved_credits", 12},
                {"did_capacity", 5},
                {"numbers", numbers},
                {"service_eligibility", eligibility},
                {"service_availability", availability},
                {"number_countries", countries}};
}

constexpr VelquinCapability kAll[] = {VelquinCapability::aiReceptionist,
                                      VelquinCapability::aiAssistant,
                                      VelquinCapability::liveCallNotes,
                                      VelquinCapability::meetingRecorder,
                                      VelquinCapability::recruitingOutreach,
                                      VelquinCapability::calling,
                                      VelquinCapability::sms};

// What a re-read costs on the UI thread once the answer is parsed: the
// snapshot, the comparison with the one held (an unchanged answer stops
// here), and every workflow's stage.
void BM_WorkflowReadinessReRead(benchmark::State& state) {
    // Built before the loop, so neither the body nor the held snapshot adds to the measured time.
    const Json body = answer();
    const WorkflowReadiness held = WorkflowReadiness::fromJson(body, false);
    for (auto _ : state) {
        WorkflowReadiness next = WorkflowReadiness::fromJson(body, false);
        const bool unchanged = next == held;
        // The result is otherwise unused; without this the compiler could drop the comparison.
        benchmark::DoNotOptimize(unchanged);
        // The stages are asked for even though the snapshots match, so one iteration adds up the
        // unchanged and the changed path.
        for (VelquinCapability capability : kAll) {
            benchmark::DoNotOptimize(next.stage(capability, true));
        }
    }
}
BENCHMARK(BM_WorkflowReadinessReRead)->Unit(benchmark::kMicrosecond);

// The same with the answer's text decoded first, as it arrives.
void BM_WorkflowReadinessReReadFromText(benchmark::State& state) {
    const std::string text = answer().dump();
    const WorkflowReadiness held = WorkflowReadiness::fromJson(Json::parse(text), false);
    for (auto _ : state) {
        // The parsed Json is a temporary, so freeing it is timed along with the parsing.
        WorkflowReadiness next = WorkflowReadiness::fromJson(Json::parse(text), false);
        const bool unchanged = next == held;
        benchmark::DoNotOptimize(unchanged);
        for (VelquinCapability capability : kAll) {
            benchmark::DoNotOptimize(next.stage(capability, true));
        }
    }
}
BENCHMARK(BM_WorkflowReadinessReReadFromText)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
