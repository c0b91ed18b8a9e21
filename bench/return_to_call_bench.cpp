// The return-to-call bar over a hidden call view in a 1280 by 720 window:
// one tick of the bar (a second later: new text, one repaint), and a frame
// of the whole window during the detour, which must not paint the call view
// (its paint count is reported as a counter).
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/billing/call_layer.h"
#include "features/billing/return_to_call_bar.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

// A call view that only counts its paints.
class CountingView : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::black);
    }
};

struct Detour {
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    QWidget window;
    CallOverlay* layer;
    CountingView* view = nullptr;

    Detour() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        layer = new CallOverlay([this] { return view = new CountingView; }, &window);
        layer->setArea(window.rect());
        layer->setCallActive(true);
        layer->setStartTime(clock.now().addSecs(-65));
        layer->setTopUp(true);
        window.show();
        QApplication::processEvents();
    }
};

void BM_ReturnToCallBarTick(benchmark::State& state) {
    Detour d;
    ReturnToCallBar* bar = d.layer->returnBar();
    QImage frame(bar->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        d.clock.advance(1000);
        bar->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_ReturnToCallBarTick)->Unit(benchmark::kMicrosecond);

void BM_DetourFrame(benchmark::State& state) {
    Detour d;
    QImage frame(d.window.size(), QImage::Format_ARGB32_Premultiplied);
    const int before = d.view->paints;
    for (auto _ : state) {
        d.window.render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["call_view_paints"] = d.view->paints - before;
}
BENCHMARK(BM_DetourFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
