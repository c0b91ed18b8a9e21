/*
 * Measures the history list at 10,000 entries, first with a page of 20 arriving at its end, then
 * scrolled from top to bottom. Entries are parsed from JSON into a HistoryState, which
 * historyListState turns into the state the model takes; the inner list view is then laid out and
 * its viewport rendered into an image. In the append run that conversion is part of the timed
 * work, in the scroll run it is done before the first frame.
 */
#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paginated_list_view.h"
#include "features/profile/history_views.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace velquin {
namespace {

constexpr int kEntries = 10000;
constexpr int kPage = 20;

HistoryEntry entry(int i) {
    // Every third entry from 0 on is an sms_inbound, and the credits run from 1 to 40, starting
    // over at i = 40. The creation time is the same for all.
    return HistoryEntry::fromJson(
        Json{{"id", "h" + std::to_string(i)},
             {"conversation_type", i % 3 ? "ai_talk" : "sms_inbound"},
             {"Description", "Conversation with a longer title " + std::to_string(i)},
             {"credits_charged", 1 + i % 40},
             {"CreatedAt", "2025-11-05T10:00:00Z"}});
}

HistoryState history(int count) {
    HistoryState s;
    s.items.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        s.items.push_back(entry(i));
    }
    s.hasMore = true;
    s.nextCursor = QStringLiteral("c");
    return s;
}

// The history's paging list in a 1280 by 720 window, as the sheet shows it.
struct HistoryPage {
    QWidget window;
    PaginatedListView* view;
    PagedListAdapter<HistoryEntry>* model;

    HistoryPage() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new PaginatedListView(&window);
        view->setGeometry(window.rect());
        model = new PagedListAdapter<HistoryEntry>(historyRowPresenter(view), view);
        model->setLoadMore([] {});
        view->setModel(model);
        window.show();
        QApplication::processEvents();
    }
};

// A page of 20 arriving at a list of 10,000: the notifier's state turned
// into the list's and the rows moved, then one frame laid out and painted.
void BM_HistoryAppendPage(benchmark::State& state) {
    HistoryPage page;
    const HistoryState base = history(kEntries);
    HistoryState more = base;
    // Indices go on where base ends, h10000 to h10019, so the two states differ just by 20 entries
    // at the end and no id repeats.
    for (int i = kEntries; i < kEntries + kPage; ++i) {
        more.items.push_back(entry(i));
    }
    QImage image(page.view->listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        // Takes the model back to 10,000 rows, so each iteration has the same 20 to add. On the
        // first pass this fills the empty model, also untimed.
        page.model->setState(historyListState(base));
        page.view->listView()->doItemsLayout();
        state.ResumeTiming();
        page.model->setState(historyListState(more));
        page.view->listView()->doItemsLayout();
        page.view->listView()->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_HistoryAppendPage)->Unit(benchmark::kMillisecond);

// Scroll frames through 10,000 entries: the mean and the slowest warm frame.
void BM_HistoryScrollFrame(benchmark::State& state) {
    HistoryPage page;
    page.model->setState(historyListState(history(kEntries)));
    page.view->listView()->doItemsLayout();
    QImage image(page.view->listView()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = page.view->listView()->verticalScrollBar();
    const int step = std::max(1, bar->pageStep());
    double total = 0, slowestWarm = 0;
    long frames = 0;
    for (auto _ : state) {
        for (int value = 0; value <= bar->maximum(); value += step) {
            QElapsedTimer t;
            t.start();
            bar->setValue(value);
            page.view->listView()->viewport()->render(&image);
            benchmark::DoNotOptimize(image.constBits());
            const double ms = double(t.nsecsElapsed()) / 1e6;
            // The first frame is kept out of the slowest figure but still goes into the total, so
            // the mean includes it.
            if (frames > 0)
                slowestWarm = std::max(slowestWarm, ms);
            total += ms;
            ++frames;
        }
    }
    state.counters["mean_frame_ms"] = total / double(std::max(1L, frames));
    state.counters["slowest_warm_frame_ms"] = slowestWarm;
}
// One iteration is already a whole scroll of many frames, so the count is fixed instead of being
// left to the library.
BENCHMARK(BM_HistoryScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace velquin
