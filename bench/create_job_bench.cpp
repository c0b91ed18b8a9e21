// A pasted column of 10,000 numbers in the create-job wizard: reading and
// checking every entry (the work the preview spreads over slices of the UI
// thread), handing its ~9,950 rows to the list in one piece of UI-thread
// work, and painting them (only the visible ones are drawn).
#include "core/services/phone_number_service.h"
#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_recipients.h"

#include <benchmark/benchmark.h>

#include <QListView>

namespace velquin::jobs {
namespace {

constexpr int kPasted = 10000;

QString pastedColumn() {
    QStringList lines;
    for (int i = 0; i < kPasted; ++i)
        lines << (i % 200 == 7 ? QStringLiteral("not a number %1").arg(i)
                               : QStringLiteral("+1 415 55%1").arg(10000 + i, 5, 10, QLatin1Char('0')));
    return lines.join(QLatin1Char('\n'));
}

void BM_BulkPreview10k(benchmark::State& state) {
    const QString text = pastedColumn();
    int accepted = 0;
    for (auto _ : state) {
        BulkPreviewBuilder builder({}, 50);
        for (const QString& entry : splitBulkEntries(text))
            builder.add(entry, PhoneNumberService::e164Of(entry, QStringLiteral("US"), false));
        accepted = int(builder.preview().accepted.size());
        benchmark::DoNotOptimize(builder.preview());
    }
    state.counters["accepted"] = accepted;
    state.counters["entries"] = kPasted;
}
BENCHMARK(BM_BulkPreview10k)->Unit(benchmark::kMillisecond);

std::vector<BulkRowsModel::Row> rejectedRows(const QString& prefix) {
    std::vector<BulkRowsModel::Row> rows;
    for (int i = 0; i < kPasted - 50; ++i)
        rows.push_back({prefix + QString::number(10000 + i),
                        QStringLiteral("A call task can include up to 50 recipients.")});
    return rows;
}

void BM_BulkRowsPaint(benchmark::State& state) {
    BulkRowsModel model;
    model.setRows(rejectedRows(QStringLiteral("+1 415 55")));
    std::unique_ptr<QListView> view(createBulkRowsView(&model));
    view->resize(560, 480);
    for (auto _ : state) {
        QPixmap frame = view->grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_BulkRowsPaint)->Unit(benchmark::kMillisecond);

// The one unsliced step when a preview arrives: its rows go to the list,
// which paints its first frame. The rows are made beforehand, as the page
// makes them from the preview.
void BM_BulkRowsShow(benchmark::State& state) {
    const std::vector<BulkRowsModel::Row> a = rejectedRows(QStringLiteral("+1 415 55"));
    const std::vector<BulkRowsModel::Row> b = rejectedRows(QStringLiteral("+1 212 55"));
    BulkRowsModel model;
    std::unique_ptr<QListView> view(createBulkRowsView(&model));
    view->resize(560, 480);
    bool flip = false;
    for (auto _ : state) {
        model.setRows(flip ? a : b);
        flip = !flip;
        QPixmap frame = view->grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_BulkRowsShow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
