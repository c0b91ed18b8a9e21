// A large job (10,000 targets): reading it, narrowing its targets by status
// and by text, writing them as CSV to the export file; and 10,000
// "job_status" events applied to the jobs list.
#include "bench/large_job_fixture.h"
#include "core/api/job_results_export.h"
#include "core/jobs/job_response.h"
#include "core/logging/dev_log.h"
#include "features/jobs/jobs_list_state.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace velquin::jobs {
namespace {

constexpr int kEvents = 10000;

std::string jobText() {
    return bench::largeJobText();
}

// Parsed once, on the first call. The filter and export benchmarks call it ahead of their loops,
// so parsing never enters their times.
const JobResponse& largeJob() {
    static const JobResponse job = JobResponse::fromJson(Json::parse(jobText()));
    return job;
}

// The path a job answer takes: its text read by the fast decoder.
void BM_ParseJobWith10kTargets(benchmark::State& state) {
    const std::string text = jobText();
    for (auto _ : state) {
        // Held on the heap so that the job can be freed while the timing is paused; a plain local
        // would be destroyed at the end of the iteration with the clock running.
        auto job = std::make_unique<JobResponse>(JobResponse::fromJsonText(text));
        benchmark::DoNotOptimize(job->targets.data());
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseJobWith10kTargets)->Unit(benchmark::kMillisecond);

// The same through the nlohmann document, as small answers are read.
void BM_ParseJobWith10kTargetsAsDocument(benchmark::State& state) {
    const std::string text = jobText();
    for (auto _ : state) {
        // The parsed document is a temporary that dies at the end of this statement, so both
        // building and freeing it count here, on top of filling the job.
        auto job = std::make_unique<JobResponse>(JobResponse::fromJson(Json::parse(text)));
        benchmark::DoNotOptimize(job->targets.data());
        // Freeing 10,000 targets is not reading them.
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseJobWith10kTargetsAsDocument)->Unit(benchmark::kMillisecond);

void BM_FilterTargetsByStatus(benchmark::State& state) {
    const JobResponse& job = largeJob();
    for (auto _ : state) {
        std::vector<int> failed;
        for (int i = 0; i < static_cast<int>(job.targets.size()); ++i) {
            if (job.targets[static_cast<size_t>(i)].isFailed()) {
                failed.push_back(i); // keep the target number for the API
            }
        }
        benchmark::DoNotOptimize(failed.data());
    }
}
BENCHMARK(BM_FilterTargetsByStatus)->Unit(benchmark::kMillisecond);

void BM_FilterTargetsByText(benchmark::State& state) {
    const JobResponse& job = largeJob();
    // Matches names only, as the phone numbers hold no letters: Recipient 99, 990 to 999 and 9900
    // to 9999, 111 hits in all. Each target therefore costs a failed phone search and then a name
    // search.
    const QString query = QStringLiteral("ipient 99");
    for (auto _ : state) {
        std::vector<int> hits;
        for (int i = 0; i < static_cast<int>(job.targets.size()); ++i) {
            const JobTarget& t = job.targets[static_cast<size_t>(i)];
            if (t.phone.contains(query) || (t.name && t.name->contains(query, Qt::CaseInsensitive))) {
                hits.push_back(i);
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_FilterTargetsByText)->Unit(benchmark::kMillisecond);

// Quotes a field only if it holds a comma, a quote or a line feed, and doubles the quotes inside:
// a "b" c, d becomes "a ""b"" c, d". Other values come back unchanged, so in this job the
// summaries are what takes the longer path.
QString csvField(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n'))) {
        return value;
    }
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void BM_ExportTargetsAsCsv(benchmark::State& state) {
    const JobResponse& job = largeJob();
    const QString path = jobResultsExportPath(job.jobId);
    for (auto _ : state) {
        QString csv = QStringLiteral("phone,name,status,outcome,summary\n");
        // Room for 1,048,576 characters. The rows of this job come to a little over 700,000, so
        // appending them does not make the text grow again.
        csv.reserve(1 << 20);
        for (const JobTarget& t : job.targets) {
            // Targets that have not finished carry no result; they get empty fields, so that every
            // row keeps its five columns.
            const QString outcome = t.result ? t.result->outcome.value_or(QString()) : QString();
            const QString summary = t.result ? t.result->summary.value_or(QString()) : QString();
            csv += csvField(t.phone) + QLatin1Char(',') + csvField(t.name.value_or(QString())) +
                   QLatin1Char(',') + t.status + QLatin1Char(',') + csvField(outcome) + QLatin1Char(',') +
                   csvField(summary) + QLatin1Char('\n');
        }
        // Truncating makes each iteration write the whole file anew, and the file is closed when
        // it goes out of scope, still inside the timing.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(csv.toUtf8());
        }
    }
    QFile::remove(path);
}
BENCHMARK(BM_ExportTargetsAsCsv)->Unit(benchmark::kMillisecond);

// Fifty rows with consecutive ids from the offset on, each created one second before the row above
// it, so the newest comes first.
Json page(const char* status, int offset) {
    Json rows = Json::array();
    for (int i = 0; i < 50; ++i) {
        rows.push_back(Json{{"job_id", "j" + std::to_string(offset + i)},
                            {"status", status},
                            {"total_targets", 10},
                            {"finished_targets", 0},
                            {"created_at", 1767261600 - offset - i}});
    }
    return rows;
}

// A notifier whose three lists (all, queued, in progress) hold 50 rows each.
std::shared_ptr<JobsListNotifier> loadedList() {
    // The unfiltered and the queued list get the same jobs, j0 to j49, while the in-progress list
    // gets j100 to j149. An event for j0 to j49 thus concerns a job that two lists already hold.
    auto notifier = std::make_shared<JobsListNotifier>([](JobsFilterKey key) -> QCoro::Task<JobSummaryList> {
        const Json rows =
            !key ? page("queued", 0) : page(key->toUtf8().constData(), *key == "queued" ? 0 : 100);
        JobSummaryList out;
        for (const Json& r : rows) {
            out.push_back(JobSummary::fromJson(r));
        }
        co_return out;
    });
    notifier->attach(std::nullopt);
    notifier->attach(QStringLiteral("queued"));
    notifier->attach(QStringLiteral("in_progress"));
    return notifier;
}

void BM_JobStatusEventsForListedJobs(benchmark::State& state) {
    // Entries of the development log are dropped, so writing them does not weigh on the measured
    // events.
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    std::vector<Json> events;
    for (int i = 0; i < kEvents; ++i) {
        // Each of the 50 jobs gets 200 events. Its status varies, as j0 is in progress at event 0,
        // queued at 50 and 100, and in progress again at 150, but its finished count stays the
        // same, since 50 is a multiple of 10.
        events.push_back(Json{{"job_id", "j" + std::to_string(i % 50)},
                              {"status", i % 3 == 0 ? "in_progress" : "queued"},
                              {"total_targets", 10},
                              {"finished_targets", i % 10}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The events change the lists, so each iteration starts from freshly loaded ones, built
        // off the clock.
        auto notifier = loadedList();
        state.ResumeTiming();
        // One read of the stream delivers them in one turn of the event loop.
        for (const Json& event : events) {
            notifier->applyJobStatusEvent(event);
        }
        // Flushing inside the timing counts whatever the calls above put off until the end of the
        // event loop's turn.
        notifier->flushJobStatusEvents();
        benchmark::DoNotOptimize(notifier->state().entries().size());
        state.PauseTiming();
        notifier->dispose();
        notifier.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = kEvents;
}
BENCHMARK(BM_JobStatusEventsForListedJobs)->Unit(benchmark::kMillisecond);

void BM_JobStatusEventsCoalesced(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    std::vector<Json> events;
    for (int i = 0; i < kEvents; ++i) {
        // Every event names a different job, and none of these ids is in a loaded list.
        events.push_back(Json{{"job_id", "unlisted" + std::to_string(i)}, {"status", "queued"}});
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto notifier = loadedList();
        state.ResumeTiming();
        for (const Json& event : events) {
            notifier->applyJobStatusEvent(event);
        }
        // There is no flush before the pause, so the time covers only taking the events in.
        state.PauseTiming();
        notifier->dispose();
        notifier.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = kEvents;
}
BENCHMARK(BM_JobStatusEventsCoalesced)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
