#include "bench/list_bench_support.h"
#include "core/adaptive/media_data.h"
#include "core/i18n/formats.h"
#include "core/theme/ambient.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list_delegate.h"
#include "core/widgets/paged_list_model.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace velquin {
namespace {

constexpr int kRows = 10000;

struct CallRow {
    QString id;
    QString name;
    qint64 seconds;
    QDateTime at;
    QString day;
    bool operator==(const CallRow&) const = default;
};

PagedListState<CallRow> tenThousand() {
    PagedListState<CallRow> s;
    s.items.reserve(kRows);
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kRows; ++i) {
        const QDateTime at = start.addSecs(-i * 600);
        s.items.push_back({QStringLiteral("call-%1").arg(i), QStringLiteral("Caller number %1").arg(i),
                           30 + i % 900, at, at.date().toString(Qt::ISODate)});
    }
    s.hasMore = true;
    return s;
}

// A themed window with a list of 10,000 call rows: what a screen shows,
// with the texts formatted as rows are painted.
struct ListPage {
    QWidget window;
    QListView* view;
    PagedListAdapter<CallRow>* model;

    ListPage() {
        bench::prepareWindow(window, QSize(1200, 800));
        view = new QListView(&window);
        view->setGeometry(window.rect());
        view->setItemDelegate(new PagedListDelegate(view));
        PagedListAdapter<CallRow>::Presenter p;
        QListView* context = view;
        p.id = [](const CallRow& c) { return c.id; };
        p.text = [context](const CallRow& c) {
            return ListRowText{c.name, formatCount(context, c.seconds), formatClockTime(context, c.at)};
        };
        p.section = [](const CallRow& c) { return c.day; };
        model = new PagedListAdapter<CallRow>(std::move(p), view);
        view->setModel(model);
        window.show();
        QApplication::processEvents();
    }
    void paint(QImage& frame) { bench::paintViewport(view, frame); }
};

// The model filled with 10,000 rows, laid out and painted once.
void BM_ListFillAndFirstPaint(benchmark::State& state) {
    bench::fillAndFirstPaint<ListPage>(state, tenThousand(), [](ListPage&) {});
}
BENCHMARK(BM_ListFillAndFirstPaint)->Unit(benchmark::kMillisecond);

// A theme switch over the filled list and the frame that shows it.
void BM_ListRetheme(benchmark::State& state) {
    ListPage page;
    page.model->setState(tenThousand());
    page.view->doItemsLayout();
    QImage frame = bench::viewportFrame(page.view);
    page.paint(frame);
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        AppTheme::apply(&page.window, dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        page.paint(frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ListRetheme)->Unit(benchmark::kMillisecond);

// One frame of a scroll through the whole list, a viewport of new rows
// each frame; from the end it starts again at the top.
void BM_ListScrollFrame(benchmark::State& state) {
    ListPage page;
    page.model->setState(tenThousand());
    bench::scrollFrames(state, page.view);
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMillisecond);

// One ambient lookup from a row among 5,000 siblings.
void BM_AmbientLookupAmongSiblings(benchmark::State& state) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::lightTheme());
    auto* list = new QWidget(&window);
    QWidget* last = nullptr;
    for (int i = 0; i < 5000; ++i)
        last = new QWidget(list);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppTheme::of(last));
    }
}
BENCHMARK(BM_AmbientLookupAmongSiblings)->Unit(benchmark::kMicrosecond);

// One date format with the kept formatters.
void BM_FormatShortDate(benchmark::State& state) {
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 30), Qt::UTC);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatShortDate(at.addDays(i++ % 30), QStringLiteral("de")));
    }
}
BENCHMARK(BM_FormatShortDate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
