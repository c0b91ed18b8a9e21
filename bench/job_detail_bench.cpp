// A single-recipient style job whose 50 finished recipients each bring a
// 200-turn transcript (10,000 bubbles): the first paint of its results
// section in a 1280×720 page, and a scroll frame through it.
#include "core/jobs/job_response.h"
#include "core/theme/app_theme.h"
#include "features/jobs/job_detail_sections.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <string>

namespace velquin::jobs {
namespace {

constexpr int kRecipients = 50;
constexpr int kTurns = 200;

const JobResponse& transcriptJob() {
    static const JobResponse job = [] {
        Json targets = Json::array();
        for (int r = 0; r < kRecipients; ++r) {
            const std::string n = std::to_string(r);
            Json turns = Json::array();
            for (int i = 0; i < kTurns; ++i) {
                char offset[16];
                std::snprintf(offset, sizeof offset, "%d:%02d", i * 3 / 60, i * 3 % 60);
                turns.push_back({{"role", i % 3 == 2 ? "ai" : (i % 2 ? "assistant" : "user")},
                                 {"text", "Turn " + std::to_string(i) +
                                              ": a sentence or two of what was said on the call, about "
                                              "seventy characters."},
                                 {"offset", offset}});
            }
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
        scroll->setWidget(column);
    }
    void render(QImage& image) {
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
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
        page.render(image);
    }
}
BENCHMARK(BM_JobTranscriptsScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
