// A pasted column of 10,000 numbers in the create-job wizard: reading and
// checking every entry (the work the preview spreads over slices of the UI
// thread), and painting its ~9,950 rows (only the visible ones are drawn).
#include "core/services/phone_number_service.h"
#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_recipients.h"

#include <benchmark/benchmark.h>

#include <QListView>
#include <QStandardItemModel>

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

void BM_BulkRowsPaint(benchmark::State& state) {
    QStandardItemModel model;
    for (int i = 0; i < kPasted - 50; ++i) {
        auto* item = new QStandardItem(QStringLiteral("+1 415 55%1").arg(i));
        item->setData(QStringLiteral("A call task can include up to 50 recipients."), Qt::UserRole);
        model.appendRow(item);
    }
    std::unique_ptr<QListView> view(createBulkRowsView(&model));
    view->resize(560, 480);
    for (auto _ : state) {
        QPixmap frame = view->grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_BulkRowsPaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin::jobs
