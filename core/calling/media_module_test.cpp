/*
 * Checks the lazy loading of the media module against the real library and against files that
 * cannot serve as one. The first test follows a wrapper engine from unloaded to serving its
 * channel, and the second follows the same uses when loading fails. The fixture captures the
 * module's log lines and restores the global state that the tests change.
 */
#include "core/calling/media_module.h"

#include "core/logging/dev_log.h"
#include "core/services/method_channel.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

class MediaModuleTest : public ::testing::Test {
protected:
    std::vector<LocalLogEntry> logs;

    void SetUp() override {
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            // Entries of other loggers are dropped, so logs.back() is the module's own last line.
            if (e.loggerName == QLatin1String("MediaModule")) {
                logs.push_back(e);
            }
        });
    }
    void TearDown() override {
        // File override, channel handler and log writer are process-wide and would otherwise leak
        // into the next test. The writer also captures this fixture, so it must not outlive it.
        setMediaModuleFileForTesting({});
        ChannelRegistry::instance().setHandler(kLoopbackAudioChannel, {});
        setLocalDevLogWriter({});
    }
    static QVariant callLoopback(const QString& method, QVariant arguments = {}) {
        return run(MethodChannel(kLoopbackAudioChannel).invokeMethod(method, std::move(arguments)));
    }
};

TEST_F(MediaModuleTest, TheEngineLoadsTheModuleOnFirstUseAndServesTheLoopbackChannel) {
    setMediaModuleFileForTesting({});
    std::shared_ptr<MediaEngine> engine = makeModuleMediaEngine();
    EXPECT_FALSE(engine->isInitialized());
    EXPECT_FALSE(isMediaModuleLoaded()) << "making the engine loads nothing";
    EXPECT_TRUE(ChannelRegistry::instance().hasHandler(kLoopbackAudioChannel));

    // The channel's first call makes the real engine, which then serves it.
    EXPECT_EQ(callLoopback(QStringLiteral("captureState")).toString(), QStringLiteral("idle"));
    EXPECT_TRUE(isMediaModuleLoaded());
    // Moving from idle to starting shows that successive calls reach one engine that keeps its
    // state.
    callLoopback(QStringLiteral("setMode"),
                 QVariantMap{{QStringLiteral("mode"), QStringLiteral("loopback")}});
    EXPECT_EQ(callLoopback(QStringLiteral("captureState")).toString(), QStringLiteral("starting"));

    // "null" is mpv's silent audio output, so no sound device is needed.
    std::unique_ptr<AlertPlayer> player = makeModuleAlertPlayer(QStringLiteral("null"));
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(MediaModuleTest, AModuleThatCannotLoadIsAFailureOfEachUseNotOfTheStart) {
    setMediaModuleFileForTesting(QStringLiteral("/nonexistent/libvelquin_media.so"));
    // Making the wrapper succeeds even with a bad path; only the uses below fail.
    std::shared_ptr<MediaEngine> engine = makeModuleMediaEngine();
    EXPECT_THROW(makeModuleAlertPlayer(QStringLiteral("null")), MediaModuleUnavailable);
    EXPECT_THROW(run(engine->initialize(Json::object())), MediaModuleUnavailable);
    EXPECT_FALSE(engine->isInitialized());
    try {
        callLoopback(QStringLiteral("captureState"));
        // Reached only if the call did not throw.
        ADD_FAILURE() << "the channel answered without an engine";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code, QStringLiteral("unavailable"));
    }
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.back().line, QStringLiteral("Media module unavailable"));

    // A file that is no media module: refused the same way.
    setMediaModuleFileForTesting(QStringLiteral("libm.so.6"));
    EXPECT_THROW(makeModuleAlertPlayer(QStringLiteral("null")), MediaModuleUnavailable);
}

} // namespace
} // namespace velquin
