/*
 * Exercises a HostWindow together with the services table the application module is given, with
 * each test playing the module's part. The fixture builds a fresh window, recorder channel and
 * services object per test; the test then sets hooks on the window or calls through the C function
 * pointers of services.services(). Showing depends on a paint that comes through the event loop,
 * so tests that need a visible window wait for it before going on. Tests that attach the table to
 * the process-wide HostBridge leave the detaching to the fixture's destructor.
 */
#include "host/host_services.h"
#include "host/host_window.h"
#include "host/microphone_access.h"
#include "host/recorder_access_channel.h"
#include "host/window_placement.h"

#include "core/services/method_channel.h"
#include "main/host_bridge.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

namespace velquin::host {
namespace {

// A root view that counts its paints.
class CountingView : public QWidget {
public:
    int paints = 0;

protected:
    // QWidget::render() ends up here as well as a paint of a shown window, which lets a test
    // produce a frame before the window holds the view.
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::black);
    }
};

// Present and permitted, yet impossible to open: the two recorder methods therefore answer
// differently, "allowed" for the authorization and "unavailable" for the test.
struct FixedBackend : MicrophoneBackend {
    bool findDefaultCapture() override { return true; }
    std::optional<CapabilityStatus> accessStatus() override { return CapabilityStatus::Allowed; }
    CaptureOpenResult openDefaultCapture() override { return CaptureOpenResult::Failed; }
};

class HostWindowTest : public ::testing::Test {
protected:
    HostWindowTest() { window.place(); }
    // This body runs before the members are destroyed, so the bridge lets go of the table while
    // services still exists, even when an ASSERT ended the test early.
    ~HostWindowTest() override { HostBridge::instance().attach(nullptr); }

    HostWindow window;
    RecorderAccessChannel recorder{[] { return std::make_unique<FixedBackend>(); }};
    // Built from window and recorder, so it stays declared after them: members are constructed in
    // this order and destroyed in reverse.
    HostServices services{window, recorder};
};

TEST_F(HostWindowTest, OpensAtItsPlaceWithItsTitle) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velquin"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The expectation is computed from the real screen, so the test holds on a small display too:
    // a 1024 x 600 area at the origin gives (0, 0), 1024 x 600.
    const DeviceRect fitted =
        fitInto(DeviceRect{10, 10, 1280, 720}, {area.x(), area.y(), area.width(), area.height()});
    EXPECT_EQ(window.geometry(), QRect(fitted.x, fitted.y, fitted.width, fitted.height));
    // Checked without fitInto, since a fitting mistake shared by the window and the expectation
    // would pass the comparison above.
    EXPECT_TRUE(area.contains(window.geometry())) << "the whole window is on the screen";
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowPlacementTest, TheOpeningRectangleFitsTheWorkArea) {
    struct Row {
        const char* name;
        DeviceRect available;
        DeviceRect expected;
    };
    // A position is moved before a size is cut. On the 1280-wide screen x = 10 would end at 1290,
    // so x becomes 0 and the width stays; with the task bar x = 10 lies left of the area and
    // becomes 48, ending at 1328 of 1920. Only the 1024 x 600 area is too small and shrinks the
    // window. An empty area leaves the rectangle as it was.
    const Row rows[] = {
        {"room to spare", {0, 0, 1920, 1080}, {10, 10, 1280, 720}},
        {"a 1280-wide screen", {0, 0, 1280, 1024}, {0, 10, 1280, 720}},
        {"a task bar on the left", {48, 0, 1872, 1080}, {48, 10, 1280, 720}},
        {"smaller than the window", {0, 0, 1024, 600}, {0, 0, 1024, 600}},
        {"a panel along the top", {0, 32, 1920, 1048}, {10, 32, 1280, 720}},
        {"no area known", {0, 0, 0, 0}, {10, 10, 1280, 720}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fitInto(DeviceRect{10, 10, 1280, 720}, row.available), row.expected) << row.name;
    }
}

TEST_F(HostWindowTest, StaysHiddenUntilTheRootViewHasDrawnItsFirstFrame) {
    auto* root = new CountingView;
    window.setRootView(root);
    // Embedding alone must not show the window; the paint can only follow once the event loop runs
    // in the wait below.
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    EXPECT_GE(root->paints, 1);
    EXPECT_TRUE(window.firstFrameDrawn());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(HostWindowTest, AFrameDrawnBeforeTheWindowWatchedStillShowsIt) {
    auto* root = new CountingView;
    root->resize(200, 100);
    QImage early(root->size(), QImage::Format_ARGB32_Premultiplied);
    // Paints synchronously into the image, so the view's first paint is over before setRootView is
    // called.
    root->render(&early);
    ASSERT_EQ(root->paints, 1);
    window.setRootView(root);
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    // One paint from render() and at least one that the window asked for. Without that request the
    // window would wait for a paint already past.
    EXPECT_GE(root->paints, 2);
}

TEST_F(HostWindowTest, AClaimedCloseNeverReachesTheDefaultHandling) {
    int closes = 0;
    window.setEventHook([&](QEvent* event) {
        if (event->type() == QEvent::Close) {
            ++closes;
            return true; // hide to the tray is the module's business
        }
        // The hook is offered every event, not just closes; claiming the others would keep the
        // window from its normal handling of them.
        return false;
    });
    window.setRootView(new CountingView);
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    // QWidget::close() reports whether the widget was closed, so false means that the claim
    // stopped the hiding.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HostWindowTest, AnUnclaimedCloseHidesTheWindowAndTheProcessGoesOn) {
    // Holds for the whole application and is not put back afterwards. With Qt's default of true,
    // closing the last visible window could end the application, which is what this test must rule
    // out.
    QApplication::setQuitOnLastWindowClosed(false);
    bool quit = false;
    auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    window.setRootView(new CountingView);
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // The condition never holds, so this simply runs the event loop for a while and gives a queued
    // quit the chance to arrive before the flag is read.
    testing::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(quit);
    // The lambda refers to the local flag; left connected, it would write to a dead variable when
    // the test program itself quits.
    QObject::disconnect(connection);
    // A later start brings it back.
    window.bringToFront();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HostWindowTest, BringToFrontRestoresAMinimisedWindow) {
    window.setRootView(new CountingView);
    ASSERT_TRUE(testing::waitUntil([&] { return window.isVisible(); }));
    window.showMinimized();
    window.bringToFront();
    // Qt counts a minimised window as visible, so isVisible alone would not prove the restore.
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(HostWindowTest, AFontChangeReachesTheModule) {
    int reloads = 0;
    const VelquinHostServices* host = services.services();
    // The table takes plain C function pointers, so the lambda captures nothing and the counter
    // travels as the context pointer.
    host->setFontsChangedHandler(
        host->context, [](void* count) { ++*static_cast<int*>(count); }, &reloads);
    QEvent change(QEvent::ApplicationFontChange);
    // sendEvent delivers before it returns, which is why the count can be read without waiting.
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(reloads, 1);
    // A null handler unregisters. The second event proves it, and nothing keeps a pointer to the
    // local counter.
    host->setFontsChangedHandler(host->context, nullptr, nullptr);
    QCoreApplication::sendEvent(&window, &change);
    EXPECT_EQ(reloads, 1);
}

TEST_F(HostWindowTest, TheTitleBarThemeKeepsTheLastDecision) {
    window.applyTitleBarTheme(TitleBarTheme::Dark);
    EXPECT_EQ(window.titleBarTheme(), TitleBarTheme::Dark);
    // Unchanged carries no decision of its own, so the recorded theme stays Dark.
    window.applyTitleBarTheme(TitleBarTheme::Unchanged);
    EXPECT_EQ(window.titleBarTheme(), TitleBarTheme::Dark);
    window.applyTitleBarTheme(TitleBarTheme::Light);
    EXPECT_EQ(window.titleBarTheme(), TitleBarTheme::Light);
}

TEST_F(HostWindowTest, TheModuleSeesTheWindowAndEveryPluginInOrder) {
    const VelquinHostServices* host = services.services();
    EXPECT_EQ(host->version, VELQUIN_HOST_SERVICES_VERSION);
    EXPECT_EQ(host->window(host->context), &window);
    // The fixture passes no KeychainSession, and the entry is then null rather than a function
    // that does nothing; a caller has to test it first.
    EXPECT_EQ(host->whenKeychainSessionSettled, nullptr) << "given no keychain session";
    // An ASSERT, because the indexes 0 and 20 below are valid only with this count. A plugin added
    // to the table changes the count and perhaps the last index.
    ASSERT_EQ(host->pluginCount, 21);
    EXPECT_STREQ(host->plugins[0].name, "deep_links");
    EXPECT_STREQ(host->plugins[20].name, "window_manager");

    HostBridge::instance().attach(host);
    EXPECT_EQ(HostBridge::instance().pluginSource(QStringLiteral("deep_links")), VELQUIN_PLUGIN_HOST);
    EXPECT_EQ(HostBridge::instance().pluginSource(QStringLiteral("secure_storage")), VELQUIN_PLUGIN_MODULE);
    EXPECT_EQ(HostBridge::instance().pluginSource(QStringLiteral("passkeys")), VELQUIN_PLUGIN_ABSENT);
    EXPECT_EQ(HostBridge::instance().pluginSource(QStringLiteral("no_such_plugin")), VELQUIN_PLUGIN_ABSENT);
}

TEST_F(HostWindowTest, TheModuleReachesTheRecorderAccessChannelThroughItsRegistry) {
    HostBridge::instance().attach(services.services());
    ASSERT_TRUE(ChannelRegistry::instance().hasHandler(QStringLiteral("velquin/recorder_access")));
    const MethodChannel channel(QStringLiteral("velquin/recorder_access"));
    EXPECT_EQ(testing::run(channel.invokeMethod(QStringLiteral("microphoneAuthorization"))).toString(),
              QStringLiteral("allowed"));
    // The status is Allowed here too, but the test method goes on to open the device, and
    // FixedBackend fails that.
    EXPECT_EQ(testing::run(channel.invokeMethod(QStringLiteral("testMicrophone"))).toString(),
              QStringLiteral("unavailable"));
    // A method the channel does not implement looks to the caller just like a channel without a
    // handler: both throw MissingPluginException.
    EXPECT_THROW(testing::run(channel.invokeMethod(QStringLiteral("startRecording"))),
                 MissingPluginException);

    HostBridge::instance().attach(nullptr);
    EXPECT_FALSE(ChannelRegistry::instance().hasHandler(QStringLiteral("velquin/recorder_access")));
    // Nobody serves computer audio here.
    EXPECT_THROW(testing::run(MethodChannel(QStringLiteral("velquin/loopback_audio"))
                                  .invokeMethod(QStringLiteral("computerAudioAvailability"))),
                 MissingPluginException);
}

TEST_F(HostWindowTest, LinksBeforeTheModuleListensAreKeptForIt) {
    services.deliverLink(QStringLiteral("velquin://early"));
    // A null link counts as a delivery: it keeps its place in the queue and reaches the handler as
    // empty text.
    services.deliverLink(QString());
    QStringList links;
    const VelquinHostServices* host = services.services();
    host->setLinkHandler(
        host->context,
        [](void* list, const char* link) {
            static_cast<QStringList*>(list)->append(QString::fromUtf8(link));
        },
        &links);
    // Both links were replayed, in order of arrival, inside setLinkHandler itself; no event loop
    // ran in between.
    EXPECT_EQ(links, (QStringList{QStringLiteral("velquin://early"), QString()}));
    // The non-ASCII letter checks that the link crosses the const char* boundary as UTF-8.
    services.deliverLink(QStringLiteral("velquin://jobs/ü"));
    EXPECT_EQ(links.last(), QStringLiteral("velquin://jobs/ü"));
    // The handler holds a pointer to the local list, so it is removed before the list goes out of
    // scope.
    host->setLinkHandler(host->context, nullptr, nullptr);
}

} // namespace
} // namespace velquin::host
