// The blocked-numbers page with 10,000 numbers: its first paint from the
// moment it opens on a loaded list, and a scroll frame through the page.
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/services/phone_number_service.h"
#include "features/jobs/blocked_numbers_screen.h"
#include "features/jobs/job_templates_state.h"
#include "features/settings/settings_page.h"

#include "list_bench_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QListView>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace velquin::jobs {
namespace {

constexpr int kNumbers = 10000;

// Mostly added by the service, every seventh by hand with a note.
std::vector<DNCEntry> blockedNumbers() {
    std::vector<DNCEntry> out;
    out.reserve(kNumbers);
    const char* const reasons[] = {"callee_request", "complaint", "manual"};
    for (int i = 0; i < kNumbers; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        out.push_back(DNCEntry{.phone = QStringLiteral("+1415%1%2").arg(555 + i / 10000).arg(n),
                               .reason = QString::fromLatin1(reasons[i % 3]),
                               .note = i % 7 == 0 ? QStringLiteral("Requested by email") : QString(),
                               .createdAt = QStringLiteral("2026-03-04T12:00:00Z")});
    }
    return out;
}

// The screen in a themed 1280×800 window over a container whose list is
// already loaded, as when the user comes back to the page.
struct BlockedNumbersPage {
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    BlockedNumbersScreen* screen = nullptr;

    explicit BlockedNumbersPage(std::vector<DNCEntry> entries)
        : container(std::make_unique<ProviderContainer>(
              std::vector<ProviderOverride>{dncListProvider.overrideWithValue(std::move(entries))})) {
        setAppContainer(container.get());
        bench::prepareWindow(window, QSize(1280, 800));
        window.show();
        // Numbers are shown through the phone library, as in the running app.
        auto starting = PhoneNumberService::init();
        while (!PhoneNumberService::isReady())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ~BlockedNumbersPage() {
        delete screen;
        QCoreApplication::processEvents();
        setAppContainer(nullptr);
    }
    void open() {
        screen = new BlockedNumbersScreen;
        screen->setContainer(container.get());
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        while (screen->entryCount() < kNumbers)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void close() {
        delete screen;
        screen = nullptr;
        QCoreApplication::processEvents();
    }
};

void BM_BlockedNumbersFirstPaint(benchmark::State& state) {
    const std::vector<DNCEntry> entries = blockedNumbers();
    BlockedNumbersPage page(entries);
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        page.open();
        page.window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        page.close();
        state.ResumeTiming();
    }
    state.counters["numbers"] = kNumbers;
}
// The goal: 50 ms.
BENCHMARK(BM_BlockedNumbersFirstPaint)->Unit(benchmark::kMillisecond);

void BM_BlockedNumbersScrollFrame(benchmark::State& state) {
    BlockedNumbersPage page(blockedNumbers());
    page.open();
    // Every row laid out before the first frame, however the list lays them out.
    bench::settleLayout(page.screen->listView());
    // The page scrolls; the list inside it is as tall as its rows.
    const qint64 frames = bench::scrollFrames(state, page.screen->page()->scrollArea());
    state.counters["frames"] = static_cast<double>(frames);
}
// The goal: 8 ms a frame.
BENCHMARK(BM_BlockedNumbersScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
