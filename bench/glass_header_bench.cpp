/*
 * Times a window repaint while a 2,000-row list scrolls beneath a header, once with a glass panel
 * behind the header's tabs and once without. Both benchmarks go through runFrames, which builds a
 * GlassPage, then scrolls, refreshes the backdrop if there is one, and renders into an image. The
 * two differ only in the flag they pass, so the gap between their times is the cost of the glass.
 */
#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/glass/frosted_backdrop.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

struct Row {
    QString id;
    QString title;
    QString detail;
    // Compares all three strings, so two rows with the same id but a different title or detail are
    // unequal.
    bool operator==(const Row&) const = default;
};

// A frosted header (a glass panel with a tab island) floating over a long
// list, in a 1280 by 720 window.
struct GlassPage {
    QWidget window;
    PaginatedListView* list;
    PagedListAdapter<Row>* model;
    QWidget* header;
    // Null when the page is built without glass; runFrames tests it before touching the backdrop.
    GlassPanel* panel;

    explicit GlassPage(bool glass) {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        list = new PaginatedListView;
        PagedListAdapter<Row>::Presenter p;
        p.id = [](const Row& r) { return r.id; };
        p.text = [](const Row& r) { return ListRowText{r.title, r.detail, {}}; };
        model = new PagedListAdapter<Row>(std::move(p), list);
        list->setModel(model);
        PagedListState<Row> rows;
        for (int i = 0; i < 2000; ++i) {
            rows.items.push_back({QString::number(i), QStringLiteral("Conversation %1 with a caller").arg(i),
                                  QStringLiteral("Yesterday, 3 minutes")});
        }
        model->setState(rows);
        header = new QWidget;
        header->setMinimumHeight(96);
        panel = glass ? new GlassPanel(header, 0, 24) : nullptr;
        auto* column = new QVBoxLayout(header);
        column->setContentsMargins(16, 16, 16, 8);
        column->addWidget(new GlassTabBar({{QStringLiteral("Conversations"), 0xF28C, {}},
                                           {QStringLiteral("Actions"), 0xF135, {}},
                                           {QStringLiteral("Calendar"), 0xF0EE, {}}},
                                          0, [](int) {}));
        auto* page = new GlassHeaderPage(header, list, QStringLiteral("bench.glass"), true, &window);
        page->setGeometry(window.rect());
        window.show();
        // Pending show and layout events are handled here, ahead of the first timed frame.
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

// One frame: the list moves by a few rows, the glass takes a fresh copy of
// what now lies beneath it (grab, downscale, blur), and the window paints.
void runFrames(benchmark::State& state, bool glass) {
    GlassPage page(glass);
    // Allocated once, outside the loop, so that its cost stays out of the frame times.
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = page.list->listView()->verticalScrollBar();
    int value = 0;
    double glassNs = 0;
    long frames = 0;
    for (auto _ : state) {
        // Wraps to near the top instead of stopping at the end, so the list keeps moving: with a
        // maximum of 1000, 900 is followed by 50. The lower bound of 1 avoids a modulo by zero
        // when the list has nothing to scroll.
        value = (value + 150) % std::max(1, bar->maximum());
        bar->setValue(value);
        if (page.panel) {
            QElapsedTimer t;
            t.start();
            // Called after the scroll and before the render, so the painted glass matches the new
            // position. Its time also counts in the iteration's total.
            page.panel->backdrop()->refreshNow();
            glassNs += static_cast<double>(t.nsecsElapsed());
        }
        page.window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        ++frames;
    }
    // Mean milliseconds per frame: 3,000,000 ns over 2 frames gives 1.5. It stays 0 for the plain
    // header.
    state.counters["glass_copy_ms"] = glassNs / 1e6 / static_cast<double>(std::max(1L, frames));
}

void BM_GlassHeaderFrameOverScrollingList(benchmark::State& state) {
    runFrames(state, true);
}
BENCHMARK(BM_GlassHeaderFrameOverScrollingList)->Unit(benchmark::kMillisecond);

// The same frame with an opaque header, for the glass's share.
void BM_PlainHeaderFrameOverScrollingList(benchmark::State& state) {
    runFrames(state, false);
}
BENCHMARK(BM_PlainHeaderFrameOverScrollingList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
