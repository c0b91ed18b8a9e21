#include "bench/list_bench_support.h"
#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/rich_row_pictures.h"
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
constexpr char16_t kPhone = 0xF3F2;

struct Conversation {
    QString id;
    QString name;
    QString preview;
    QString time;
    int unread;
    bool operator==(const Conversation&) const = default;
};

PagedListState<Conversation> tenThousand() {
    PagedListState<Conversation> s;
    s.items.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        s.items.push_back(
            {QStringLiteral("conv-%1").arg(i), QStringLiteral("Caller number %1").arg(i),
             QStringLiteral("Asked about the opening hours on Saturday and left a number %1").arg(i),
             QStringLiteral("%1:%2").arg(8 + i % 12).arg(i % 60, 2, 10, QLatin1Char('0')), i % 4});
    }
    s.hasMore = true;
    return s;
}

// Every row with an avatar picture, a badge on most, two subtitle lines,
// a chip on some and an action: the heaviest rows the screens draw.
RichRow richOf(const Conversation& c) {
    RichRow row;
    row.id = c.id;
    row.avatar = RichRowAvatar{QStringLiteral("CN"), c.id};
    row.title = c.name;
    row.emphasized = c.unread > 0;
    if (c.unread > 0) {
        row.badges.push_back({QString::number(c.unread), RichRowTone::error});
    }
    row.badges.push_back({QStringLiteral("AI"), RichRowTone::tint, false});
    row.subtitle = c.preview;
    row.subtitleLines = 2;
    if (c.unread == 1) {
        row.chips = {{QStringLiteral("Follow up")}};
    }
    row.trailing = RichRowTrailing::time;
    row.trailingText = c.time;
    row.actions = {{QStringLiteral("call"), kPhone, QStringLiteral("Call")}};
    return row;
}

// The decoded picture a memory cache would hand over at once.
QImage portrait() {
    static const QImage image = [] {
        QImage i(96, 96, QImage::Format_RGB32);
        i.fill(QColor(120, 90, 200));
        return i;
    }();
    return image;
}

struct RichListPage {
    QWidget window;
    QListView* view;
    RichRowPictures* pictures;
    PagedListAdapter<Conversation>* model;
    int loads = 0;

    RichListPage() {
        bench::prepareWindow(window, QSize(1200, 800));
        view = new QListView(&window);
        view->setGeometry(window.rect());
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        pictures = new RichRowPictures(
            [this](const QString&, std::function<void(QImage)> done) {
                ++loads;
                done(portrait());
            },
            &window);
        RichRowDelegate::attach(view, pictures);
        PagedListAdapter<Conversation>::Presenter p;
        p.id = [](const Conversation& c) { return c.id; };
        p.rich = richOf;
        model = new PagedListAdapter<Conversation>(std::move(p), view);
        view->setModel(model);
        window.show();
        QApplication::processEvents();
    }
};

// 10,000 rich rows set, laid out (heights from their shapes) and painted once.
void BM_RichRowsFillAndFirstPaint(benchmark::State& state) {
    int loads = 0;
    bench::fillAndFirstPaint<RichListPage>(state, tenThousand(),
                                           [&loads](RichListPage& page) { loads = page.loads; });
    // Pictures asked for by the first frame: the visible rows only.
    state.counters["picture_loads"] = loads;
}
BENCHMARK(BM_RichRowsFillAndFirstPaint)->Unit(benchmark::kMillisecond);

// One frame of a scroll through the whole list, a viewport of new rows
// (and new pictures) each frame; from the end it starts again at the top.
void BM_RichRowsScrollFrame(benchmark::State& state) {
    RichListPage page;
    page.model->setState(tenThousand());
    const int before = page.loads;
    const qint64 frames = bench::scrollFrames(state, page.view);
    state.counters["picture_loads_per_frame"] =
        frames > 0 ? static_cast<double>(page.loads - before) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_RichRowsScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
