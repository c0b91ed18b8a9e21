/*
 * Checks the orb at three levels: the motion's arithmetic with hand-fed times, the rings' geometry
 * and colours, and the widget's ticker handling in a window. The times passed to tick are totals
 * since the ticker's start, not steps, so the tests carry a running time forward. Most motion
 * tests spend the first tick separately, because it counts as 16 ms whatever time it is given.
 */
#include "features/phone/voice_orb.h"

#include "core/widgets/kit_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velquin {
namespace {

using S = VoiceOrbState;
using kit_testing::KitWindow;

// Frames on the test's command.
class ManualTicker final : public VoiceOrbTicker {
public:
    void start(std::function<void(qint64)> onFrame) override {
        frame = std::move(onFrame);
        running = true;
        ++starts;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    // Does nothing after stop, so a stopped orb gets no frames from here either.
    void at(qint64 ms) {
        if (running && frame) {
            frame(ms);
        }
    }
    std::function<void(qint64)> frame;
    bool running = false;
    int starts = 0;
};

// An idle orb keeps its speed of 0.7 turns per second, so each phase step shows the frame length
// used: 0.016 s for the first tick despite its 5000 ms, then 0.1 s for the stall.
TEST(VoiceOrbMotionTest, FramesAreClampedAndTheFirstCountsAsOneFrame) {
    VoiceOrbMotion m;
    m.tick(5000, 0);
    EXPECT_NEAR(m.phase(), 0.016 * 2 * std::numbers::pi * 0.7, 1e-9) << "first frame";
    const double before = m.phase();
    m.tick(7000, 0); // a two-second stall
    EXPECT_NEAR(m.phase() - before, 0.1 * 2 * std::numbers::pi * 0.7, 1e-9);
    const double again = m.phase();
    m.tick(6000, 0); // time going back counts as nothing
    EXPECT_DOUBLE_EQ(m.phase(), again);
}

TEST(VoiceOrbMotionTest, TransitionsRunTheirCurvesAndBlendWhenInterrupted) {
    VoiceOrbMotion m;
    m.tick(1, 0);
    m.setState(S::speaking);
    EXPECT_EQ(voiceOrbTransition(S::idle, S::speaking).durationMs, 420);
    qint64 t = 1;
    // The steps add up to 192 ms of the 420 ms blend, so it is still running when idle interrupts
    // it.
    for (int i = 0; i < 12; ++i) { // 200 ms in frames of 16.67 ms
        t += 16;
        m.tick(t + (i % 3 == 0 ? 1 : 0), 0);
    }
    ASSERT_LT(m.progress(), 1);
    const VoiceOrbProps blended = m.currentProps();
    EXPECT_GT(blended.phaseSpeed, 0.7);
    EXPECT_LT(blended.phaseSpeed, 1.2);
    m.setState(S::idle);
    EXPECT_EQ(m.fromState(), S::idle) << "the interrupted transition's start";
    EXPECT_EQ(m.toState(), S::idle);
    EXPECT_EQ(m.currentProps(), blended) << "it starts from the blended shape";
    EXPECT_EQ(voiceOrbTransition(S::idle, S::idle).durationMs, 320);
    // The blend back lasts 320 ms: 19 frames reach 304 ms and the twentieth lands exactly on the
    // end. This works out without a rounding gap because tick sums whole microseconds.
    for (int i = 0; i < 19; ++i) { // 304 ms
        t += 16;
        m.tick(t, 0);
    }
    EXPECT_LT(m.progress(), 1);
    t += 16;
    m.tick(t, 0);
    EXPECT_EQ(m.progress(), 1);
    EXPECT_EQ(m.currentProps(), VoiceOrbProps::rest(S::idle));

    const struct {
        S from, to;
        int ms;
    } specs[] = {{S::idle, S::listening, 280},     {S::listening, S::speaking, 350},
                 {S::speaking, S::listening, 280}, {S::speaking, S::idle, 500},
                 {S::listening, S::idle, 280},     {S::speaking, S::speaking, 320}};
    for (const auto& c : specs) {
        EXPECT_EQ(voiceOrbTransition(c.from, c.to).durationMs, c.ms);
    }
    EXPECT_NEAR(voiceOrbTransition(S::idle, S::speaking).curve.valueForProgress(0.5), 0.87, 0.03)
        << "ease-out cubic";
    EXPECT_NEAR(voiceOrbTransition(S::speaking, S::idle).curve.valueForProgress(0.5), 0.145, 0.02)
        << "ease-in cubic";
}

TEST(VoiceOrbMotionTest, LevelFollowsWithAttackAndReleaseAndSwellsTheDrawing) {
    VoiceOrbMotion m(S::listening);
    m.tick(1, 0);
    // A step as long as the time constant covers 1 - 1/e of the way, about 0.63.
    m.tick(61, 1.0); // one attack time of 0.06 s
    EXPECT_NEAR(m.level(), 1 - std::exp(-1.0), 0.01);
    VoiceOrbMotion fall(S::listening, 1.0);
    fall.tick(1, 1.0);
    // The capped 0.1 s is a quarter of the release time, which leaves exp(-0.25), about 0.78, of
    // the level.
    fall.tick(401, 0.0); // 0.4 s, capped to 0.1 s per frame
    EXPECT_NEAR(fall.level(), std::exp(-0.25), 0.01);

    const auto drawnFor = [](S state, double level) {
        VoiceOrbMotion o(state);
        // Switching reduced motion on snaps to the rest shape with level 0; switching it off lets
        // ticks blend again. Subtracting the amplitude at the end leaves just the level's part,
        // for example half of the gain 3.0 at level 0.022.
        o.setReducedMotion(true);
        o.setReducedMotion(false);
        // Many long frames: everything settles on the level.
        for (int i = 1; i <= 100; ++i) {
            o.tick(i * 100, level);
        }
        return o.drawnAmplitude() - o.amplitude();
    };
    EXPECT_NEAR(drawnFor(S::listening, 0.002), 0.0, 1e-6);
    EXPECT_NEAR(drawnFor(S::listening, 0.022), 1.5, 1e-3);
    EXPECT_NEAR(drawnFor(S::listening, 0.5), 3.0, 1e-6);
    EXPECT_NEAR(drawnFor(S::idle, 0.5), 0.0, 1e-6) << "idle gains nothing";
}

TEST(VoiceOrbMotionTest, PhaseFoldsAboveAMillion) {
    VoiceOrbMotion m(S::speaking);
    qint64 t = 1;
    m.tick(t, 0);
    double last = m.phase();
    bool folded = false;
    // Steps of 100 ms are the longest that tick accepts. At 1.2 turns per second each adds about
    // 0.75 radians, so the fold comes after some 1.33 million ticks. The assertion inside ends the
    // loop if the phase grows past the limit without folding.
    while (!folded) {
        t += 100;
        m.tick(t, 0);
        folded = m.phase() < last;
        ASSERT_LT(last, VoiceOrbMotion::kPhaseFoldAbove + 1);
        last = m.phase();
    }
    EXPECT_GE(m.phase(), 0);
    EXPECT_LT(m.phase(), 2 * std::numbers::pi);
    // The fold keeps the shape: a path at the folded phase is the same ring.
    const QPainterPath a = voiceOrbRingPath(200, 0, 1000000.5, 1.0);
    const QPainterPath b = voiceOrbRingPath(200, 0, std::fmod(1000000.5, 2 * std::numbers::pi), 1.0);
    for (int i = 0; i < a.elementCount(); i += 30) {
        EXPECT_NEAR(a.elementAt(i).x, b.elementAt(i).x, 1e-6);
        EXPECT_NEAR(a.elementAt(i).y, b.elementAt(i).y, 1e-6);
    }
}

// No tick is needed: the new state's base amplitude of 1.05 applies at once, and with the level at
// 0 the drawn amplitude equals it.
TEST(VoiceOrbMotionTest, ReducedMotionSnapsAndIgnoresTheLevel) {
    VoiceOrbMotion m;
    m.setReducedMotion(true);
    m.setState(S::speaking);
    EXPECT_EQ(m.progress(), 1);
    EXPECT_EQ(m.currentProps(), VoiceOrbProps::rest(S::speaking));
    EXPECT_DOUBLE_EQ(m.amplitude(), 1.05);
    EXPECT_DOUBLE_EQ(m.drawnAmplitude(), 1.05);
}

TEST(VoiceOrbDrawingTest, RingsHuesAndPaths) {
    const QPainterPath ring = voiceOrbRingPath(200, 0, 0, 0);
    EXPECT_EQ(ring.elementCount(), 181) << "the last vertex closes the ring";
    EXPECT_NEAR(ring.elementAt(0).x, 100 + 62, 1e-9) << "no amplitude: the base radius 0.31 W";
    const auto hues = voiceOrbHues(QColor::fromHslF(0.7f, 0.5f, 0.5f));
    EXPECT_NEAR(hues[1].lightnessF(), 0.64, 0.01);
    EXPECT_NEAR(hues[2].lightnessF(), 0.38, 0.01);
    EXPECT_EQ(hues[0], hues[4]);
    EXPECT_EQ(hues[1], hues[3]);
    EXPECT_NEAR(voiceOrbHues(Qt::white)[1].lightnessF(), 1.0, 1e-6);
}

// The band must cover what Qt's stroke of the ring covers, at rest and at the
// most the rings move; at rest (a circle) it is as near the exact annulus.
TEST(VoiceOrbDrawingTest, TheRingBandPaintsWhatAStrokeOfTheRingWould) {
    // Black on a transparent image, so a pixel's alpha is its coverage from 0 to 255.
    const auto alphaOf = [](const auto& draw) {
        QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        return image;
    };
    // Repeats the strokeShare values of kRings, which are local to the implementation; a change
    // there has to be made here too.
    constexpr std::array kStrokeShares{0.056, 0.04, 0.022};
    for (const double amplitude : {0.0, 1.05, 1.6}) {
        for (int ring = 0; ring < 3; ++ring) {
            const qreal width = 0.38 * kStrokeShares[static_cast<size_t>(ring)] * 160;
            const QPainterPath path = voiceOrbRingPath(160, ring, 0.7, amplitude);
            const QImage stroked = alphaOf([&](QPainter& p) {
                p.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            });
            const QImage filled =
                alphaOf([&](QPainter& p) { p.fillPath(voiceOrbRingBand(path, width), Qt::black); });
            // The path's default odd-even fill makes the smaller circle a hole. The radii fit a
            // ring with amplitude 0, which is why the comparison with this image is limited to
            // that case.
            const QImage exact = alphaOf([&](QPainter& p) {
                QPainterPath annulus;
                annulus.addEllipse(QPointF(80, 80), 0.31 * 160 + width / 2, 0.31 * 160 + width / 2);
                annulus.addEllipse(QPointF(80, 80), 0.31 * 160 - width / 2, 0.31 * 160 - width / 2);
                p.fillPath(annulus, Qt::black);
            });
            long long apart = 0;
            long long strokeError = 0;
            long long bandError = 0;
            int covered = 0;
            int farApart = 0;
            for (int y = 0; y < 160; ++y) {
                for (int x = 0; x < 160; ++x) {
                    const int s = qAlpha(stroked.pixel(x, y));
                    const int f = qAlpha(filled.pixel(x, y));
                    const int e = qAlpha(exact.pixel(x, y));
                    apart += std::abs(s - f);
                    farApart += std::abs(s - f) > 32;
                    covered += s > 0;
                    strokeError += std::abs(s - e);
                    bandError += std::abs(f - e);
                }
            }
            const std::string where = "ring " + std::to_string(ring) + " at " + std::to_string(amplitude);
            // On average a covered pixel may differ by less than 3 of 255 levels, and at most one
            // in a hundred by more than 32. For the circle, the band's error may exceed the
            // stroke's by a quarter.
            EXPECT_LT(double(apart) / covered, 3.0) << where;
            EXPECT_LE(farApart, covered / 100) << where;
            if (amplitude == 0) {
                EXPECT_LE(bandError, strokeError * 5 / 4) << where;
            }
        }
    }
}

TEST(VoiceOrbWidgetTest, RunsOnItsTickerOnlyWhileShownAndAnimated) {
    KitWindow ui;
    auto* orb = new VoiceOrb(160, &ui.window);
    auto ticker = std::make_unique<ManualTicker>();
    // The orb takes ownership; the raw pointer stays usable because the ticker isn't replaced
    // again.
    ManualTicker* t = ticker.get();
    orb->setTicker(std::move(ticker));
    EXPECT_FALSE(t->running) << "not before it is shown";
    ui.show();
    EXPECT_TRUE(t->running);
    const int painted = orb->paints();
    // A changed phase merely schedules a repaint; processing the events lets it happen before the
    // count is read.
    t->at(100);
    QApplication::processEvents();
    EXPECT_GT(orb->paints(), painted);
    EXPECT_GT(orb->motion().phase(), 0);

    orb->hide();
    EXPECT_FALSE(t->running);
    orb->show();
    EXPECT_EQ(t->starts, 2);
    // The phase so far came from one first frame of 16 ms. The second start adds another, whatever
    // time it reports, so the sum is 32 ms.
    t->at(5000);
    EXPECT_NEAR(orb->motion().phase(), (0.016 + 0.016) * 2 * std::numbers::pi * 0.7, 1e-6)
        << "a restart counts its first frame as 16 ms";

    ui.changeMedia([](MediaData& m) { m.disableAnimations = true; });
    EXPECT_FALSE(t->running);
    orb->setState(S::speaking);
    EXPECT_EQ(orb->motion().progress(), 1) << "under reduced motion a new state shows at once";
    const QImage still = ui.shot(orb);
    ui.changeMedia([](MediaData& m) { m.disableAnimations = false; });
    EXPECT_TRUE(t->running);

    // No frame is fired between the two shots, so the motion stands still and the colour alone can
    // make them differ.
    const QImage before = ui.shot(orb);
    orb->setColor(Qt::red);
    const QImage red = ui.shot(orb);
    EXPECT_NE(before, red) << "a new colour draws new hues";
    EXPECT_FALSE(still.isNull());
}

} // namespace
} // namespace velquin
