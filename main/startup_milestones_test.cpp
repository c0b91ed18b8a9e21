#include "main/startup_milestones.h"

#include "tools/testing/test_support.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

QWidget* screen(QWidget* window, const char* name) {
    auto* w = new QWidget(window);
    w->setObjectName(QString::fromLatin1(name));
    w->resize(window->size());
    return w;
}

TEST(StartupMilestoneWatcherTest, OnlyFramesOnScreenCountAndEachMilestoneOnce) {
    std::vector<QString> reported;
    StartupMilestoneWatcher watcher([&](const QString& m) { reported.push_back(m); });
    QWidget window;
    window.resize(400, 300);
    screen(&window, "splash");
    // The host draws its first frame into an image while the window is hidden.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    EXPECT_TRUE(reported.empty());

    window.show();
    ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, std::vector<QString>{kFirstScreenMilestone});

    QWidget* login = screen(&window, "auth.login");
    login->show();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    login->update();
    window.update();
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(reported, (std::vector<QString>{kFirstScreenMilestone, kSignInReadyMilestone}));
}

TEST(StartupMilestoneWatcherTest, ALoginWithoutASplashIsTheFirstScreenToo) {
    std::vector<QString> reported;
    StartupMilestoneWatcher watcher([&](const QString& m) { reported.push_back(m); });
    QWidget window;
    window.resize(400, 300);
    screen(&window, "other");
    window.show();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(reported.empty()) << "another screen is no milestone";
    screen(&window, "auth.login")->show();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported, (std::vector<QString>{kFirstScreenMilestone, kSignInReadyMilestone}));
}

} // namespace
} // namespace velquin
