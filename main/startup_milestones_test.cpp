/*
 * Drives the watcher with real widgets in a small window and compares the exact sequence of
 * milestones reported. The cases vary what is painted, what holds the focus and whether a splash
 * came first, since these decide the order. Where nothing further should be reported, a wait on a
 * condition that is always false runs the event loop for its full limit.
 */
#include "main/startup_milestones.h"

#include "tools/testing/test_support.h"

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// A child made before its window is shown appears with it, while one added to a visible window
// stays hidden until show is called. That is why only some tests show their screens themselves.
QWidget* screen(QWidget* window, const char* name) {
    auto* w = new QWidget(window);
    w->setObjectName(QString::fromLatin1(name));
    w->resize(window->size());
    return w;
}

// A login as the router shows it: a field that takes the focus.
QWidget* login(QWidget* window) {
    QWidget* w = screen(window, "auth.login");
    auto* field = new QLineEdit(w);
    field->setObjectName(QStringLiteral("email"));
    return w;
}

using Reported = std::vector<QString>;

class StartupMilestoneWatcherTest : public ::testing::Test {
protected:
    StartupMilestoneWatcherTest() { window.resize(400, 300); }

    // Declared before the watcher, whose callback appends to it. Members are destroyed in reverse,
    // so the window goes first, while watcher and list still exist.
    Reported reported;
    StartupMilestoneWatcher watcher{[this](const QString& m) { reported.push_back(m); }};
    QWidget window;
};

TEST_F(StartupMilestoneWatcherTest, OnlyFramesOnScreenCountAndEachMilestoneOnce) {
    screen(&window, "splash");
    // The host draws its first frame into an image while the window is hidden.
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Rendering sends paint events to the widgets even though the window is hidden, so this
    // exercises the visibility test and not just an absence of paints.
    window.render(&image);
    EXPECT_TRUE(reported.empty());

    window.show();
    ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, Reported{kFirstScreenMilestone});

    QWidget* signIn = login(&window);
    signIn->show();
    signIn->findChild<QLineEdit*>()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 3; }));
    // Further frames of a login already reported must add nothing to the three milestones.
    signIn->update();
    window.update();
    waitUntil([] { return false; }, 100);
    // Painted precedes ready because it is reported during the paint, whereas ready waits for a
    // zero timer started by that paint.
    EXPECT_EQ(reported, (Reported{kFirstScreenMilestone, kSignInPaintedMilestone, kSignInReadyMilestone}));
}

TEST_F(StartupMilestoneWatcherTest, ALoginIsReadyOnceItHoldsTheFocusInAFrame) {
    auto* other = new QLineEdit(&window);
    // The focus sits in the login's window but outside the login, which must hold back
    // sign-in-ready alone.
    other->setFocus();
    QWidget* signIn = login(&window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(reported, (Reported{kFirstScreenMilestone, kSignInPaintedMilestone}))
        << "typing still goes elsewhere";

    signIn->findChild<QLineEdit*>()->setFocus();
    // Readiness is checked only at a paint, so a frame is requested after the focus moves.
    window.update();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 3; }));
    EXPECT_EQ(reported.back(), kSignInReadyMilestone);
}

// The reverse of the usual order: ready comes before painted, which is why the watcher waits for
// both before it removes its filter.
TEST_F(StartupMilestoneWatcherTest, AFadingLoginTakesInputBeforeItsFirstVisibleFrame) {
    screen(&window, "splash")->show();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !reported.empty(); }));

    // The route's fade starts at opacity 0, where nothing of the login is drawn.
    QWidget* signIn = login(&window);
    auto* fade = new QGraphicsOpacityEffect(signIn);
    fade->setOpacity(0.0);
    signIn->setGraphicsEffect(fade);
    signIn->show();
    signIn->raise();
    signIn->findChild<QLineEdit*>()->setFocus();
    // The login draws nothing at opacity 0, so the window's own paint supplies the frame in which
    // the focus is checked.
    window.update();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(reported, (Reported{kFirstScreenMilestone, kSignInReadyMilestone}));

    // Any opacity above 0 lets the login be drawn, and the change itself causes the repaint.
    fade->setOpacity(0.1);
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 3; }));
    EXPECT_EQ(reported.back(), kSignInPaintedMilestone);
}

TEST_F(StartupMilestoneWatcherTest, ALoginWithoutASplashIsTheFirstScreenToo) {
    // The paint is on screen, but the climb from it meets neither known name.
    screen(&window, "other");
    window.show();
    waitUntil([] { return false; }, 100);
    EXPECT_TRUE(reported.empty()) << "another screen is no milestone";
    QWidget* signIn = login(&window);
    signIn->show();
    signIn->findChild<QLineEdit*>()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 3; }));
    // One login paint yields the first two milestones together, and the timer adds the third.
    EXPECT_EQ(reported, (Reported{kFirstScreenMilestone, kSignInPaintedMilestone, kSignInReadyMilestone}));
}

TEST_F(StartupMilestoneWatcherTest, ALoginCoveredByItsScrollAreaCounts) {
    QWidget* signIn = login(&window);
    // An opaque child over the whole screen takes every paint of the area.
    auto* viewport = new QWidget(signIn);
    // Filling its background makes the child opaque, so Qt need not paint the login behind it. The
    // watcher has to climb from this unnamed widget to its parent.
    viewport->setAutoFillBackground(true);
    viewport->resize(signIn->size());
    auto* field = new QLineEdit(viewport);
    // The field is a grandchild of the login, so the focus check must look beyond direct children.
    field->setFocus();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 3; }));
    EXPECT_EQ(reported, (Reported{kFirstScreenMilestone, kSignInPaintedMilestone, kSignInReadyMilestone}));
}

} // namespace
} // namespace velquin
