/*
 * Exercises the blur, the rendering of what lies beneath a widget, the choice between frosted and
 * opaque glass, and the throttled refresh, using real widgets in a test window. Scene supplies a
 * fixed stack of coloured widgets, so a sampled pixel's colour tells which of them were painted.
 * The throttle test swaps in a manual clock, so its intervals pass only when it advances that
 * clock. The replaced grabber is static and outlives a test's objects, so whoever sets it must
 * also clear it.
 */
#include "core/widgets/glass/frosted_backdrop.h"

#include "core/utils/clock.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// A plain widget painting one colour (the scene under the glass).
class Fill : public QWidget {
public:
    Fill(QColor color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    // The temporary painter ends with the statement, so painting is finished before the handler
    // returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// The scene: a red floor, a glass host over it, and a blue card stacked
// above the host (which the glass must not see).
struct Scene {
    // Declaration order matters: the window must exist before the children that take it as parent,
    // and later siblings stack over earlier ones, which puts the blue card over the host.
    KitWindow kit{Brightness::light, Qt::LeftToRight, 400};
    Fill* floor = new Fill(Qt::red, &kit.window);
    QWidget* host = new QWidget(&kit.window);
    GlassPanel* panel = new GlassPanel(host, 0, 0);
    Fill* above = new Fill(Qt::blue, &kit.window);

    Scene() {
        floor->setGeometry(0, 0, 400, 600);
        host->setGeometry(100, 100, 200, 100);
        // The card spans window rows 150 to 169 and the host starts at row 100, so the card
        // crosses the panel at its own rows 50 to 69. A sample at row 60 hits the card, one at row
        // 10 misses it.
        above->setGeometry(0, 150, 400, 20);
    }
};

QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

TEST(FrostedBackdropTest, BoxBlurKeepsFlatAreasAndSoftensEdges) {
    QImage image(64, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Columns 0 to 31 turn black and 32 to 63 stay white, so the edge lies between 31 and 32. The
    // samples at 2 and 61 are about ten sigmas away from it.
    QPainter(&image).fillRect(QRect(0, 0, 32, 16), Qt::black);
    const QImage blurred = boxBlurred(image, 3);
    ASSERT_EQ(blurred.size(), image.size());
    EXPECT_EQ(pixel(blurred, 2, 8), QColor(Qt::black)) << "far from the edge nothing changes";
    EXPECT_EQ(pixel(blurred, 61, 8), QColor(Qt::white));
    const int mid = pixel(blurred, 32, 8).red();
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200) << "the edge is a ramp, not a step";
    EXPECT_LT(pixel(blurred, 30, 8).red(), mid);
    EXPECT_GT(pixel(blurred, 34, 8).red(), mid);
    EXPECT_TRUE(boxBlurred(QImage(), 3).isNull());
}

TEST(FrostedBackdropTest, RenderBeneathSeesOnlyWhatIsPaintedBeforeTheSurface) {
    Scene s;
    s.kit.show();
    const QImage under = renderBeneath(s.panel, s.panel->rect());
    ASSERT_FALSE(under.isNull());
    EXPECT_EQ(pixel(under, 10, 10), QColor(Qt::red));
    EXPECT_EQ(pixel(under, 10, 60), QColor(Qt::red)) << "the card stacked above the glass is not beneath it";
    // Both are children of the window, as stackUnder requires; the order becomes floor, card,
    // host.
    s.above->stackUnder(s.host);
    const QImage withCard = renderBeneath(s.panel, s.panel->rect());
    EXPECT_EQ(pixel(withCard, 10, 60), QColor(Qt::blue)) << "once below the glass it is seen";
    s.panel->hide();
    EXPECT_TRUE(renderBeneath(s.panel, s.panel->rect()).isNull());
}

TEST(FrostedBackdropTest, FrostedOverTheSceneElseOpaqueUnderHighContrastOrAFailedGrab) {
    struct Case {
        const char* name;
        bool highContrast;
        bool grabFails;
        bool frosted;
    };
    for (const Case& c : {Case{"frosted", false, false, true}, Case{"high contrast", true, false, false},
                          Case{"failed grab", false, true, false}}) {
        SCOPED_TRACE(c.name);
        if (c.grabFails) {
            // Set before the scene is built, so copies asked for while the window is shown fail as
            // well, not just the explicit refresh below.
            FrostedBackdrop::setGrabberForTests([](const QWidget*, const QRect&) { return QImage(); });
        }
        Scene s;
        // The card's first row would cross the host at row 150 - 100 = 50, exactly where the
        // centre pixel is sampled.
        s.above->hide();
        s.kit.changeMedia([&](MediaData& m) { m.highContrast = c.highContrast; });
        s.kit.show();
        s.panel->backdrop()->refreshNow();
        EXPECT_EQ(s.panel->isFrosted(), c.frosted);
        const QImage shot = s.kit.shot(s.host);
        const QColor centre = pixel(shot, 100, 50);
        const QColor surface = s.kit.colors().surface;
        if (c.frosted) {
            // An alpha of 189 is 0.74 * 255 = 188.7 rounded; the tolerance of 4 absorbs rounding
            // in the blur and the blending.
            EXPECT_LE(colorDistance(
                          centre, over(QColor(surface.red(), surface.green(), surface.blue(), 189), Qt::red)),
                      4)
                << "the surface at 74 % over the blurred red floor";
        } else {
            EXPECT_EQ(centre.rgb(), surface.rgb()) << "opaque surface";
        }
        // An empty function ends the replacement before the next case. The checks above are
        // EXPECTs, which do not leave the loop body, so this line is reached even after a
        // mismatch.
        FrostedBackdrop::setGrabberForTests({});
    }
}

TEST(FrostedBackdropTest, ScrollAndResizeRefreshTheCopyAtMostOncePerInterval) {
    ManualClock clock;
    // Installed before the window and destroyed after it, so the widgets live entirely under the
    // manual clock.
    ScopedClockOverride useClock(clock);
    KitWindow kit(Brightness::light, Qt::LeftToRight, 400);
    auto* scroll = new QScrollArea(&kit.window);
    auto* content = new Fill(Qt::green, nullptr);
    // 3000 pixels of content in a 600 pixel area leave room for the scroll positions used below.
    content->setMinimumSize(380, 3000);
    scroll->setWidget(content);
    scroll->setGeometry(0, 0, 400, 600);
    auto* host = new QWidget(&kit.window);
    host->setGeometry(0, 0, 400, 80);
    auto* panel = new GlassPanel(host, 0, 0);
    kit.show();
    FrostedBackdrop* backdrop = panel->backdrop();
    // 100 ms is well past the 32 ms interval, so a throttle started by showing the window has run
    // out and the first scroll below can copy at once. Later counts are relative to this point,
    // because showing may take more than one copy.
    clock.advance(100);
    const int shown = backdrop->refreshCount();
    ASSERT_GE(shown, 1) << "a first copy when shown";
    EXPECT_TRUE(backdrop->isValid());

    scroll->verticalScrollBar()->setValue(40);
    EXPECT_EQ(backdrop->refreshCount(), shown + 1) << "a scroll after a quiet spell copies at once";
    scroll->verticalScrollBar()->setValue(80);
    scroll->verticalScrollBar()->setValue(120);
    EXPECT_EQ(backdrop->refreshCount(), shown + 1) << "further scrolls wait for the interval";
    clock.advance(FrostedBackdrop::kThrottleMs);
    EXPECT_EQ(backdrop->refreshCount(), shown + 2) << "one copy for the scrolls that waited";
    clock.advance(FrostedBackdrop::kThrottleMs);
    EXPECT_EQ(backdrop->refreshCount(), shown + 2) << "nothing moved meanwhile";

    host->resize(400, 120);
    QApplication::processEvents();
    clock.advance(FrostedBackdrop::kThrottleMs);
    EXPECT_GT(backdrop->refreshCount(), shown + 2) << "a resize copies anew";
    // The image is stored at a quarter of the size, so covering the new 120 pixel height takes at
    // least 30 rows.
    EXPECT_GE(backdrop->image().height() * FrostedBackdrop::kDownscale, 120);
}
