#pragma once

// What the list benchmarks share: a themed, localised window as a screen
// sees it, a frame the size of a list's (or a page's) viewport, and the two
// measured runs (a fresh list filled, laid out and painted; one scrolled frame).

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace velquin::bench {

inline void prepareWindow(QWidget& window, QSize size) {
    window.resize(size);
    AppTheme::apply(&window, AppTheme::lightTheme());
    installWindowMetrics(&window);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
}

inline QImage viewportFrame(const QAbstractScrollArea* view) {
    QImage frame(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    return frame;
}

// Events run first, so the frame shows what they changed.
inline void paintWindow(QWidget& window, QImage& frame) {
    QApplication::processEvents();
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

inline void paintViewport(QAbstractScrollArea* view, QImage& frame) {
    view->viewport()->render(&frame);
}

// A fresh Page (untimed) gets the rows set, laid out and painted once;
// after(page) reads what the run left (untimed).
template <typename Page, typename Rows, typename After>
void fillAndFirstPaint(benchmark::State& state, const Rows& rows, After after) {
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>();
        QImage frame = viewportFrame(page->view);
        state.ResumeTiming();
        page->model->setState(rows);
        page->view->doItemsLayout();
        paintViewport(page->view, frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        after(*page);
        page.reset();
        state.ResumeTiming();
    }
}

// A frame of a long list must be drawn within this.
inline constexpr qint64 kFrameBudgetNs = 8'000'000;

// Lays the list out to its end; a batched list view takes a batch per turn
// of the event loop, as it does on screen.
inline void settleLayout(QAbstractItemView* view) {
    view->doItemsLayout();
    const auto* list = qobject_cast<QListView*>(view);
    if (!list || list->layoutMode() != QListView::Batched)
        return;
    const int rows = view->model() ? view->model()->rowCount() : 0;
    if (rows == 0)
        return;
    const QModelIndex last = view->model()->index(rows - 1, 0);
    QElapsedTimer waited;
    waited.start();
    while (!view->visualRect(last).isValid() && waited.elapsed() < 10000)
        QApplication::processEvents();
}

// Frames of a scroll through the whole list (a list view, or the page that
// holds one), a viewport of new rows each frame; from the end it starts again
// at the top. Returns the frames drawn.
inline qint64 scrollFrames(benchmark::State& state, QAbstractScrollArea* view) {
    if (auto* items = qobject_cast<QAbstractItemView*>(view))
        settleLayout(items);
    QImage frame = viewportFrame(view);
    paintViewport(view, frame);
    QScrollBar* bar = view->verticalScrollBar();
    qint64 frames = 0;
    qint64 slowestNs = 0;
    qint64 slowFrames = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        paintViewport(view, frame);
        benchmark::DoNotOptimize(frame.constBits());
        const qint64 ns = clock.nsecsElapsed();
        slowestNs = std::max(slowestNs, ns);
        slowFrames += ns > kFrameBudgetNs ? 1 : 0;
        ++frames;
    }
    state.counters["full_scroll_frames"] =
        static_cast<double>(bar->maximum() / std::max(1, bar->pageStep()) + 1);
    // Every frame counts, not only their mean.
    state.counters["slowest_frame_ms"] = static_cast<double>(slowestNs) / 1e6;
    state.counters["frames_over_8ms"] = static_cast<double>(slowFrames);
    return frames;
}

} // namespace velquin::bench
