// One display frame of the AI call's orb while the AI speaks over a moving
// audio level: the frame ticker's tick (motion, and the repaint it asks
// for) and one paint of the orb, at the size it is made with (160) and at
// its largest (200).
#include "bench/list_bench_support.h"
#include "core/theme/app_colors.h"
#include "features/phone/in_call_mappings.h"
#include "features/phone/voice_orb.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace velquin {
namespace {

// Frames on the benchmark's command, 60 a second.
class BenchTicker final : public VoiceOrbTicker {
public:
    void start(std::function<void(qint64)> onFrame) override {
        frame_ = std::move(onFrame);
        running_ = true;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    bool next() {
        if (!running_ || !frame_)
            return false;
        ++frames_;
        frame_(frames_ * 1000 / 60);
        return true;
    }
    qint64 frames() const { return frames_; }

private:
    std::function<void(qint64)> frame_;
    bool running_ = false;
    qint64 frames_ = 0;
};

void BM_VoiceOrbFrame(benchmark::State& state) {
    QWidget window;
    bench::prepareWindow(window, QSize(1280, 800));
    auto* orb = new VoiceOrb(static_cast<qreal>(state.range(0)), &window);
    auto owned = std::make_unique<BenchTicker>();
    BenchTicker* ticker = owned.get();
    orb->setTicker(std::move(owned));
    orb->setColor(appIconToneOf(inCallTone(std::nullopt), &window));
    orb->move(560, 120);
    window.show();
    orb->setState(VoiceOrbState::speaking);
    QApplication::processEvents();
    QImage frame(orb->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A voice's level rises and falls a few times a second.
        const double t = static_cast<double>(ticker->frames()) / 60;
        orb->setLevel(0.02 + 0.05 * (1 + std::sin(2 * 3.14159 * 3 * t)));
        if (!ticker->next()) {
            state.SkipWithError("the orb's ticker is not running");
            break;
        }
        frame.fill(Qt::transparent);
        orb->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["paints"] = orb->paints();
}
BENCHMARK(BM_VoiceOrbFrame)->Arg(160)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
