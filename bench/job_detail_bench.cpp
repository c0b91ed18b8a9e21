// A single-recipient style job whose 50 finished recipients each bring a
// 200-turn transcript (10,000 bubbles): the first paint of its results
// section in a 1280×720 page, and a scroll frame through it. And the detail
// page of a running 10,000-recipient job against the stand-in: its first
// paint after the answer, the longest the UI thread is held by a poll that
// brings the same job, and a scroll frame.
#include "bench/large_job_fixture.h"
#include "bench/list_bench_support.h"
#include "bench/stand_in_bench_support.h"
#include "core/jobs/job_response.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/theme/app_theme.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/settings/settings_page.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace velquin::jobs {
namespace {

constexpr int kRecipients = 50;
constexpr int kTurns = 200;

// Built on the first call and then kept, so both transcript benchmarks share one job. Each makes
// its first call before the timed loop; otherwise building 10,000 turns would count towards an
// iteration.
const JobResponse& transcriptJob() {
    static const JobResponse job = [] {
        Json targets = Json::array();
        for (int r = 0; r < kRecipients; ++r) {
            const std::string n = std::to_string(r);
            Json turns = Json::array();
            for (int i = 0; i < kTurns; ++i) {
                char offset[16];
                // Turns lie three seconds apart: turn 25 falls at 75 seconds, written 1:15, and
                // the last, turn 199, at 597 seconds, written 9:57, within the attempt's 600
                // seconds.
                std::snprintf(offset, sizeof offset, "%d:%02d", i * 3 / 60, i * 3 % 60);
                // The roles repeat every six turns as user, assistant, ai, assistant, user, ai, so
                // neighbouring turns always differ in role.
                turns.push_back({{"role", i % 3 == 2 ? "ai" : (i % 2 ? "assistant" : "user")},
                                 {"text", "Turn " + std::to_string(i) +
                                              ": a sentence or two of what was said on the call, about "
                                              "seventy characters."},
                                 {"offset", offset}});
            }
            // The phone number's index is padded to four digits: recipient 7 gets +15550000007.
            // The subtraction is unsigned, so the index must not grow past four digits.
            targets.push_back({{"target_id", "t" + n},
                               {"phone", "+1555000" + std::string(4 - n.size(), '0') + n},
                               {"name", "Recipient " + n},
                               {"status", "completed"},
                               {"attempts", Json::array({Json{{"attempt_number", 1},
                                                              {"started_at", "2026-01-01T10:00:00Z"},
                                                              {"duration_seconds", 600},
                                                              {"disposition", "answered"},
                                                              {"conversation_id", "c" + n},
                                                              {"cost_cents", 40}}})},
                               {"result",
                                {{"outcome", "booked"},
                                 {"summary", "Booked a table for two at 7 pm."},
                                 {"transcript", std::move(turns)}}}});
        }
        Json job{{"job_id", "j-talk"},
                 {"job_type", "single"},
                 {"status", "completed"},
                 {"mission", {{"objective", "Confirm bookings"}}},
                 {"created_at", "2026-01-01T09:00:00Z"},
                 {"targets", std::move(targets)}};
        return JobResponse::fromJson(job);
    }();
    return job;
}

// The window owns the scroll area, which owns the column that fill gives it, so destroying the
// page frees the whole section. The constructor shows the area still empty, which keeps the
// window's setup apart from the cost of the results.
struct ResultsPage {
    QWidget window;
    QScrollArea* scroll;

    ResultsPage() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(window.rect());
        window.show();
        QApplication::processEvents();
    }
    void fill() {
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        l->addWidget(newJobResultsSection(scroll, transcriptJob()));
        // The column gets its layout before it is handed over, because a scroll area does not show
        // a widget whose layout is added afterwards. From here on the scroll area owns it.
        scroll->setWidget(column);
    }
    void render(QImage& image) {
        // Rendering into an image paints within this call, so the time does not depend on when the
        // window system asks for a repaint.
        scroll->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

void BM_JobTranscriptsFirstPaint(benchmark::State& state) {
    transcriptJob();
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<ResultsPage>();
        QImage image(page->scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        page->fill();
        // Work posted to the event loop while filling, such as layout requests, belongs to the
        // first paint and so runs inside the timing.
        QApplication::processEvents();
        page->render(image);
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JobTranscriptsFirstPaint)->Unit(benchmark::kMillisecond);

void BM_JobTranscriptsScrollFrame(benchmark::State& state) {
    ResultsPage page;
    page.fill();
    QApplication::processEvents();
    QImage image(page.scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = page.scroll->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Steps a page at a time and wraps past the end: with a step of 700 and a maximum of 2000
        // the values run 700, 1400, 100. The lower bound of 1 avoids a modulo by zero when
        // everything fits.
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
        page.render(image);
    }
}
BENCHMARK(BM_JobTranscriptsScrollFrame)->Unit(benchmark::kMillisecond);

// The stand-in answering the large job, with the container the app's own.
struct LargeJobService : bench::TimedStandIn {
    // The id in the path must match both the fixture's default job id and the id LargeJobPage
    // opens.
    LargeJobService()
        : TimedStandIn("/api/v1/me/jobs/j-large", fake::ScriptedResponse::text(200, bench::largeJobText())) {
        setAppContainer(container.get());
    }
    // This body runs before the base class is destroyed, so the app's container is cleared while
    // the container still exists.
    ~LargeJobService() { setAppContainer(nullptr); }
};

using bench::spinUntil;

struct LargeJobPage {
    QWidget window;
    JobDetailScreen* screen;

    explicit LargeJobPage(ProviderContainer* container) {
        bench::prepareWindow(window, {1280, 800});
        screen = new JobDetailScreen(QStringLiteral("j-large"), 0, &window);
        screen->setContainer(container);
        screen->resize(window.size());
        window.show();
        screen->show();
    }
    bool shown() const { return screen->view() == JobDetailScreen::View::content; }
    void paint(QImage& frame) { bench::paintWindow(window, frame); }
};

// From the answer leaving the stand-in to the page painted with the job.
void BM_LargeJobDetailFirstPaint(benchmark::State& state) {
    LargeJobService service;
    for (auto _ : state) {
        auto page = std::make_unique<LargeJobPage>(service.container.get());
        QImage frame(page->window.size(), QImage::Format_ARGB32_Premultiplied);
        if (!spinUntil([&] { return page->shown(); })) {
            state.SkipWithError("the job never showed");
            break;
        }
        page->paint(frame);
        // With manual time only this value is reported, so building the page is left out. It is
        // read after the paint, which is therefore included.
        state.SetIterationTime(service.secondsSinceAnswer());
        page.reset();
        // Objects left to deleteLater are destroyed here, after the time was taken, instead of
        // burdening the next iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_LargeJobDetailFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A poll that brings the same job: the longest stretch in which the UI
// thread runs no timer (a 0 ms heartbeat), from the tick to the page's
// last change.
void BM_LargeJobDetailUnchangedPollBlock(benchmark::State& state) {
    LargeJobService service;
    int changes = 0;
    LargeJobPage page(service.container.get());
    if (!spinUntil([&] { return page.shown(); })) {
        state.SkipWithError("the job never showed");
        return;
    }
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    // Painting once beforehand keeps first-paint work out of the first poll's gaps.
    page.paint(frame);
    JobDetailController* controller = page.screen->controller();
    QObject::connect(controller, &JobDetailController::changed, [&changes] { ++changes; });
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        double longest = 0;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        // Each tick measures the time since the previous one, in milliseconds: ticks at 1, 2 and
        // 31 ms give a longest gap of 29. The lambda refers to gap and longest, which are declared
        // before the heartbeat and so outlive it.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        // A controller that has not begun to refresh looks the same as one that has finished, so
        // the wait below also counts changes, starting from zero for each poll.
        changes = 0;
        heartbeat.start();
        // The clock must run before the poll is asked for, so that work done directly inside that
        // call counts as a gap too.
        gap.start();
        // The poll's own path: a quiet reload in the controller's scope.
        controller->statusChanged();
        // Refreshing, then done.
        if (!spinUntil([&] { return changes >= 2 && !controller->state().refreshing; })) {
            state.SkipWithError("the poll never ended");
            break;
        }
        QApplication::processEvents();
        // The stretch since the last tick is still open, and the heartbeat stops before another
        // tick could close it, so it is measured by hand.
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        heartbeat.stop();
        // The reported time averages over the polls and could hide one long stall; the worst is
        // kept apart, in milliseconds, while the iteration time is given in seconds.
        worst = std::max(worst, longest);
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_LargeJobDetailUnchangedPollBlock)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// One page down through the recipients, the page's viewport painted.
void BM_LargeJobDetailScrollFrame(benchmark::State& state) {
    LargeJobService service;
    LargeJobPage page(service.container.get());
    if (!spinUntil([&] { return page.shown(); })) {
        state.SkipWithError("the job never showed");
        return;
    }
    QImage whole(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    page.paint(whole);
    QScrollArea* scroll = page.screen->page()->scrollArea();
    QImage frame(scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = scroll->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
        scroll->viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The distance the page can scroll, which is the content's height less the viewport's, shows
    // how much the frames had to pass through.
    state.counters["page_px"] = bar->maximum();
}
BENCHMARK(BM_LargeJobDetailScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
