// What a user does to a whole call task, at size: the export of a 5 MB and
// a 50 MB answer (time, extra memory against the file, the longest turn of
// the UI thread's event loop), the budget requests of 50 running recipients
// over a minute of the manual clock, and on the real detail page of a
// 10,000-recipient task a switch of the recipient filter and the opening
// of edit mode.
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/jobs/job_response.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/services/phone_number_service.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "features/jobs/job_actions.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_edit_form.h"
#include "features/jobs/job_target_budget.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/job_fixtures.h"

#include "list_bench_support.h"
#include "process_memory.h"
#include "stand_in_bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velquin::jobs {
namespace {

using bench::resetPeakResident;
using bench::statusKb;

using nlohmann::json;
namespace fx = velquin::testing::job_fixtures;

// Runs the event loop until done() holds or 30 s are up (setup only).
bool runUntil(const std::function<bool()>& done) {
    return bench::spinUntil(done, 30000);
}

// A container whose client talks to apiBase as a signed-in user.
std::unique_ptr<ProviderContainer> signedInContainer(const QString& apiBase) {
    auto secure = std::make_shared<InMemorySecureStorage>();
    secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        apiUrlSettingProvider.overrideWithValue(apiBase),
        preferencesProvider.overrideWithValue(
            std::shared_ptr<PreferencesStore>(std::make_shared<InMemoryPreferences>())),
        secureStorageProvider.overrideWithValue(std::shared_ptr<SecureStorage>(secure)),
    });
}

// ---- export -----------------------------------------------------------------

// Rows of a results CSV, some with quoted summaries and non-ASCII names,
// until the text is at least `bytes` long.
std::string resultsCsv(size_t bytes) {
    std::string csv = "phone,name,status,outcome,summary\n";
    csv.reserve(bytes + 256);
    for (int i = 0; csv.size() < bytes; ++i) {
        csv += "+1555" + std::to_string(1000000 + i % 9000000) + ",";
        csv += i % 5 == 0 ? "Zoë Brontë " : "Recipient ";
        csv += std::to_string(i) + (i % 3 ? ",completed,booked," : ",failed,no_answer,");
        csv += "\"Booked a table for two, \"\"window\"\" seat, at 7 pm.\"\n";
    }
    return csv;
}

// The stand-in as its own program, so that its copies of a large answer are
// not counted in this process's memory nor run on its threads.
class StandInProcess {
public:
    bool start(const std::string& path, const std::string& text) {
        if (!dir_.isValid())
            return false;
        const QString routes = dir_.filePath(QStringLiteral("routes.json"));
        {
            std::ofstream out(routes.toStdString());
            out << json::array({{{"method", "GET"},
                                 {"path", path},
                                 {"status", 200},
                                 // Typed so that the stand-in sends it uncompressed: it
                                 // compresses text at its slowest setting, which would
                                 // time the stand-in rather than the client.
                                 {"content_type", "application/csv"},
                                 {"text", text}}})
                       .dump();
        }
        QString program = qEnvironmentVariable("VELQUIN_FAKE_SERVICE");
        if (program.isEmpty())
            program = QCoreApplication::applicationDirPath() + QStringLiteral("/velquin-fake-service");
        process_.start(program, {QStringLiteral("--routes"), routes});
        if (!process_.waitForStarted(10000))
            return false;
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000))
                return false;
        }
        apiBase_ = QString::fromUtf8(process_.readLine()).trimmed();
        return apiBase_.startsWith(QStringLiteral("http://127.0.0.1:"));
    }
    ~StandInProcess() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    const QString& apiBase() const { return apiBase_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString apiBase_;
};

// The longest turn of the event loop while it runs: a 1 ms timer fires as
// soon as the loop is free, so the widest gap between two firings (less the
// millisecond) is the longest stall. A zero timer would keep the loop busy.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestNs_ = std::max(longestNs_, clock_.nsecsElapsed());
            clock_.restart();
        });
        clock_.start();
        timer_.start();
    }
    double longestMs() const { return std::max<qint64>(0, longestNs_ - 1'000'000) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longestNs_ = 0;
};

void BM_ExportResults(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) << 20;
    const QString jobId = QStringLiteral("j-export-%1mb").arg(state.range(0));
    StandInProcess standIn;
    if (!standIn.start("/api/v1/me/jobs/" + jobId.toStdString() + "/export", resultsCsv(bytes))) {
        state.SkipWithError("the stand-in program did not start (set VELQUIN_FAKE_SERVICE)");
        return;
    }
    auto container = signedInContainer(standIn.apiBase());
    JobResponse job = JobResponse::fromJson(json{{"job_id", jobId.toStdString()},
                                                 {"job_type", "parallel_batch"},
                                                 {"status", "completed"},
                                                 {"mission", {{"objective", "Confirm bookings"}}},
                                                 {"targets", json::array()}});
    qint64 written = 0;
    bool failed = false;
    JobActions::Hooks hooks;
    hooks.api = container->read(apiClientProvider);
    hooks.job = [job] { return std::optional<JobResponse>(job); };
    hooks.saveExport = [&written](JobExportFile file) -> QCoro::Task<bool> {
        written = QFileInfo(file.path).size();
        co_return true;
    };
    hooks.showError = [&failed](std::exception_ptr, std::optional<QString>) { failed = true; };
    JobActions actions(std::move(hooks));
    const auto exportOnce = [&actions] {
        QEventLoop loop;
        QObject::connect(&actions, &JobActions::changed, &loop, [&] {
            if (!actions.exporting())
                loop.quit();
        });
        actions.start([](JobActions* a) { return a->exportResults(); });
        loop.exec();
    };
    // A client that exports has long had its network thread and heaps: one
    // export first, so the figures are an export's own.
    exportOnce();
    double longestStallMs = 0;
    double peakGrowth = 0;
    for (auto _ : state) {
        const qint64 base = resetPeakResident();
        StallProbe probe;
        exportOnce();
        state.PauseTiming();
        longestStallMs = std::max(longestStallMs, probe.longestMs());
        peakGrowth = std::max(peakGrowth, double(statusKb("VmHWM") * 1024 - base));
        if (failed || written < qint64(bytes)) {
            state.SkipWithError("the export failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["file_mb"] = double(written) / (1 << 20);
    state.counters["peak_growth_mb"] = peakGrowth / (1 << 20);
    // The goal: under 2 (the answer's bytes held once, with room to write them).
    state.counters["growth_per_file"] = written > 0 ? peakGrowth / double(written) : 0;
    // The goal: at most 50 ms.
    state.counters["longest_stall_ms"] = longestStallMs;
}
// Goals: 5 MB within 1 s, 50 MB within 5 s.
BENCHMARK(BM_ExportResults)->Arg(5)->Arg(50)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- live budget --------------------------------------------------------------

constexpr int kRunningTargets = 50;
constexpr int kBudgetSeconds = 60;

// 50 running recipients on one page's hub for a minute of the manual clock,
// each answer at once; with a reconnection of the stream half way through
// when the argument is 1. Counts the budget requests.
void BM_BudgetRequestsOf50RunningTargets(benchmark::State& state) {
    const bool reconnect = state.range(0) == 1;
    const std::string reservation = "0190a4b2-7c3d-7e8f-9a0b-1c2d3e4f5a6b";
    int requests = 0;
    int mostForOne = 0;
    for (auto _ : state) {
        ManualClock clock;
        ScopedClockOverride useClock(clock);
        JobBudgetHub hub(nullptr, nullptr);
        std::vector<int> perTarget(kRunningTargets, 0);
        std::vector<std::unique_ptr<JobTargetBudgetState>> states;
        for (int i = 0; i < kRunningTargets; ++i) {
            const std::string targetId = "t" + std::to_string(i);
            const json answer = fx::budgetStatus("job1", targetId, reservation, 4);
            auto s = std::make_unique<JobTargetBudgetState>(
                QStringLiteral("job1"), QString::fromStdString(targetId), true,
                [answer, count = &perTarget[size_t(i)]](JobBudgetTarget target,
                                                        CancelTokenPtr) -> QCoro::Task<JobBudgetStatus> {
                    ++*count;
                    co_return JobBudgetStatus::fromJson(answer, target);
                });
            hub.attach(s.get());
            s->setAccount(true, false);
            states.push_back(std::move(s));
        }
        for (int second = 1; second <= kBudgetSeconds; ++second) {
            clock.advance(1000);
            QCoreApplication::processEvents();
            if (reconnect && second == kBudgetSeconds / 2)
                hub.deliver(json{{"reconnected", true}});
        }
        QCoreApplication::processEvents();
        requests = 0;
        mostForOne = 0;
        for (int n : perTarget) {
            requests += n;
            mostForOne = std::max(mostForOne, n);
        }
        benchmark::DoNotOptimize(requests);
    }
    state.counters["budget_requests"] = requests;
    // The goal: one per target every 6 s plus one each at the start.
    state.counters["allowed"] = kRunningTargets * (kBudgetSeconds / 6 + 1);
    state.counters["most_for_one_target"] = mostForOne;
}
BENCHMARK(BM_BudgetRequestsOf50RunningTargets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- the detail page of 10,000 recipients ---------------------------------------

constexpr int kTargets = 10000;

// A paused task (its names may still change) of 10,000 recipients in every
// state but running.
json largeJob(const std::string& id) {
    const char* const statuses[] = {"completed", "failed", "pending", "queued", "skipped", "cancelled"};
    json targets = json::array();
    for (int i = 0; i < kTargets; ++i) {
        const std::string n = std::to_string(i);
        const std::string status = statuses[i % 6];
        json target{{"target_id", "t" + n},
                    {"phone", "+1415555" + std::string(4 - std::min<size_t>(4, n.size()), '0') + n},
                    {"name", "Recipient " + n},
                    {"status", status}};
        if (status == "completed" || status == "failed") {
            target["attempts"] = json::array({{{"attempt_number", 1},
                                               {"started_at", "2026-01-14T09:00:00Z"},
                                               {"duration_seconds", 95},
                                               {"disposition", status == "failed" ? "busy" : "answered"},
                                               {"cost_cents", 12},
                                               {"cost_pending", false}}});
        }
        if (status == "completed")
            target["result"] = {{"outcome", "booked"}, {"summary", "Booked a table for two at 7 pm."}};
        targets.push_back(std::move(target));
    }
    return {{"job_id", id},
            {"job_type", "parallel_batch"},
            {"status", "paused"},
            {"mission", {{"objective", "Confirm bookings"}, {"tone", "friendly"}}},
            {"created_at", "2026-01-14T08:00:00Z"},
            {"updated_at", "2026-01-14T10:00:00Z"},
            {"targets", std::move(targets)}};
}

// The page in a themed 1280×800 window, its task loaded from the stand-in.
struct LargeJobPage {
    fake::FakeService service;
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    JobDetailScreen* screen = nullptr;
    QImage frame;

    bool open() {
        // Numbers are shown through the phone library, as in the running app.
        auto starting = PhoneNumberService::init();
        if (!runUntil([] { return PhoneNumberService::isReady(); }))
            return false;
        service.on("GET", "/api/v1/me/jobs/j-10k", fake::ScriptedResponse::json(200, largeJob("j-10k")));
        container = signedInContainer(QString::fromStdString(service.apiBase()));
        setAppContainer(container.get());
        bench::prepareWindow(window, QSize(1280, 800));
        screen = new JobDetailScreen(QStringLiteral("j-10k"), 0, &window);
        screen->setContainer(container.get());
        screen->setGeometry(window.rect());
        window.show();
        frame = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
        return runUntil([this] { return screen->view() == JobDetailScreen::View::content; }) &&
               screen->recipients() != nullptr;
    }
    ~LargeJobPage() {
        delete screen;
        QCoreApplication::processEvents();
        setAppContainer(nullptr);
    }
    // What a frame after the change costs: pending layouts, then a paint.
    void paint() {
        QCoreApplication::processEvents();
        window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
};

void BM_LargeJobFilterSwitch(benchmark::State& state) {
    LargeJobPage page;
    if (!page.open()) {
        state.SkipWithError("the task did not load");
        return;
    }
    page.paint();
    const TargetFilter order[] = {TargetFilter::failed, TargetFilter::success, TargetFilter::pending,
                                  TargetFilter::all};
    size_t next = 0;
    qint64 slowestNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        page.screen->setTargetFilter(order[next++ % 4]);
        page.paint();
        slowestNs = std::max(slowestNs, clock.nsecsElapsed());
    }
    state.counters["recipients"] = kTargets;
    // The goal: 50 ms, every switch.
    state.counters["slowest_switch_ms"] = double(slowestNs) / 1e6;
}
BENCHMARK(BM_LargeJobFilterSwitch)->Unit(benchmark::kMillisecond);

void BM_LargeJobEditModeOpen(benchmark::State& state) {
    LargeJobPage page;
    if (!page.open()) {
        state.SkipWithError("the task did not load");
        return;
    }
    page.paint();
    qint64 slowestNs = 0;
    int nameFields = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        page.screen->enterEditMode();
        page.paint();
        slowestNs = std::max(slowestNs, clock.nsecsElapsed());
        state.PauseTiming();
        nameFields = page.screen->editForm() ? page.screen->editForm()->nameFieldCount() : -1;
        // Nothing changed: leaving asks nothing.
        auto leaving = page.screen->requestExitEdit();
        runUntil([&] { return !page.screen->editing(); });
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["recipients"] = kTargets;
    state.counters["name_fields_built"] = nameFields;
    // The goal: 200 ms, every time.
    state.counters["slowest_open_ms"] = double(slowestNs) / 1e6;
}
BENCHMARK(BM_LargeJobEditModeOpen)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
