/*
 * Times a paged list of 10,000 generated rows being filled and first painted, then being scrolled
 * from top to bottom. Both runs hand a prebuilt state to the model, have the inner list view lay
 * itself out and then render its viewport into an image, in that order, since the scroll range and
 * the painted rows come from the layout. The fill run needs a new window per iteration; the scroll
 * run keeps one and clocks its frames itself, reporting them as counters.
 */
#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace velquin {
namespace {

constexpr int kRows = 10000;

struct Recipient {
    QString id;
    QString name;
    QString number;
    QString status;
    bool operator==(const Recipient&) const = default;
};

PagedListState<Recipient> recipients() {
    PagedListState<Recipient> s;
    s.items.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        // Ids are unique, but numbers repeat: i % 9000 keeps the suffix at four digits, 1000 to
        // 9999, so row 9000 gets 1000 again, as row 0 has.
        s.items.push_back({QStringLiteral("r%1").arg(i),
                           QStringLiteral("Recipient with a longer name %1").arg(i),
                           QStringLiteral("+1 415 555 %1").arg(1000 + i % 9000),
                           i % 3 ? QStringLiteral("Answered") : QStringLiteral("Voicemail")});
    }
    s.hasMore = true;
    return s;
}

// A 1280 by 720 window with the paged list of a large call task's
// recipients, drawn with the list-row look.
struct Page {
    QWidget window;
    PaginatedListView* view;
    PagedListAdapter<Recipient>* model;

    Page() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new PaginatedListView(&window);
        view->setGeometry(window.rect());
        PagedListAdapter<Recipient>::Presenter p;
        p.id = [](const Recipient& r) { return r.id; };
        p.text = [](const Recipient& r) { return ListRowText{r.name, r.number, r.status}; };
        model = new PagedListAdapter<Recipient>(std::move(p), view);
        // The state says more rows exist, but asking for them does nothing, so the list stays at
        // the rows it was given.
        model->setLoadMore([] {});
        view->setModel(model);
        window.show();
        // Handles the events that showing the window posted, so they stay out of the timed
        // sections and come before frame() reads the viewport's size.
        QApplication::processEvents();
    }
    QImage frame() const {
        QImage image(view->listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    void paint(QImage& image) { view->listView()->viewport()->render(&image); }
};

// Filling the model with 10,000 rows, laying them out and painting the
// first frame.
void BM_PaginatedListFillAndFirstPaint(benchmark::State& state) {
    const PagedListState<Recipient> rows = recipients();
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>();
        QImage image = page->frame();
        state.ResumeTiming();
        page->model->setState(rows);
        page->view->listView()->doItemsLayout();
        page->paint(image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaginatedListFillAndFirstPaint)->Unit(benchmark::kMillisecond);

// One frame of a scroll through the filled list: the offset moves a
// viewport of new rows and the frame is painted. Each iteration scrolls the
// whole list; the counters give the mean and the slowest frame.
void BM_PaginatedListScrollThroughAllRows(benchmark::State& state) {
    Page page;
    page.model->setState(recipients());
    page.view->listView()->doItemsLayout();
    QImage image = page.frame();
    QScrollBar* bar = page.view->listView()->verticalScrollBar();
    // At least 1, as a page step of 0 would keep the loop below at the same offset forever.
    const int step = std::max(1, bar->pageStep());
    double slowestMs = 0;
    double totalMs = 0;
    long frames = 0;
    long slowestAt = 0;
    // Past the first frame, whose glyph caches are still cold.
    double slowestWarmMs = 0;
    for (auto _ : state) {
        // With a maximum of 1000 and a step of 300 the offsets are 0, 300, 600 and 900. Without a
        // scroll range there is still one frame, at 0.
        for (int value = 0; value <= bar->maximum(); value += step) {
            QElapsedTimer t;
            t.start();
            bar->setValue(value);
            page.paint(image);
            benchmark::DoNotOptimize(image.constBits());
            const double ms = t.nsecsElapsed() / 1e6;
            // The count runs on across iterations, so just the very first frame is left out; the
            // jump back to the top that starts the second scroll counts as warm.
            if (frames > 0)
                slowestWarmMs = std::max(slowestWarmMs, ms);
            if (ms > slowestMs) {
                slowestMs = ms;
                slowestAt = frames;
            }
            totalMs += ms;
            ++frames;
        }
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["mean_frame_ms"] = totalMs / static_cast<double>(std::max(1L, frames));
    state.counters["slowest_frame_ms"] = slowestMs;
    // Zero-based over both scrolls: with 100 frames a scroll, 130 is the 31st frame of the second.
    state.counters["slowest_frame_at"] = static_cast<double>(slowestAt);
    state.counters["slowest_warm_frame_ms"] = slowestWarmMs;
}
BENCHMARK(BM_PaginatedListScrollThroughAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace velquin
