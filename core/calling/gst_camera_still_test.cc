// Stills from a real pipeline: the test pattern in place of the camera, and
// sources that give nothing.
#include "core/calling/gst_camera_still.h"
#include "core/calling/media_module.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::run;

TEST(GstCameraStillTest, TheLastFrameOfTheTestPatternComesBackInItsColours) {
    GstCameraStill camera(QStringLiteral("videotestsrc"), 3);
    const QImage still = run(camera.take());
    ASSERT_FALSE(still.isNull());
    EXPECT_EQ(still.size(), QSize(320, 240));
    // The pattern's bars from the left: grey, yellow, cyan, ... A swap of red
    // and blue would make the second bar cyan.
    const int bar = still.width() / 7;
    const QColor grey = still.pixelColor(bar / 2, 10);
    const QColor yellow = still.pixelColor(bar + bar / 2, 10);
    EXPECT_GT(grey.red(), 150);
    EXPECT_NEAR(grey.red(), grey.blue(), 8);
    EXPECT_GT(yellow.red(), 150);
    EXPECT_GT(yellow.green(), 150);
    EXPECT_LT(yellow.blue(), 60);
}

TEST(GstCameraStillTest, NoCameraGivesNoPicture) {
    for (const char* source : {"v4l2src device=/nonexistent/video9", "nosuchcamerasrc"}) {
        GstCameraStill camera(QString::fromLatin1(source));
        EXPECT_TRUE(run(camera.take()).isNull()) << source;
    }
}

TEST(GstCameraStillTest, TheMediaModuleHandsOutTheCamera) {
    const std::unique_ptr<CameraStill> camera = makeModuleCameraStill();
    EXPECT_NE(dynamic_cast<GstCameraStill*>(camera.get()), nullptr);
}

} // namespace
} // namespace velquin
