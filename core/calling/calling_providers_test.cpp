/*
 * Tests the calling providers in a container whose media engine is a fake: what a user reset
 * discards, what a change of contacts must leave alone, and how budget and levels get from the
 * service to their readers. The last test repeats the sign-in five times and compares counts of
 * open descriptors, which it takes from /proc/self/fd and so needs Linux.
 */
#include "core/calling/calling_providers.h"

#include "core/auth/user_scoped_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/webrtc_call_service.h"
#include "core/logging/dev_log.h"
#include "core/services/contacts_cache_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class CallingProvidersTest : public testing::ServiceTest {
protected:
    // The calls' media engine is replaced, but voipServiceProvider still builds its
    // GstAudioDeviceBackend, and the descriptor test depends on that.
    void SetUp() override { createContainer({mediaEngineProvider.overrideWithValue(engine)}); }
    std::shared_ptr<MediaEngine> engine = std::make_shared<testing::FakeMediaEngine>();
};

TEST_F(CallingProvidersTest, TheEngineBelongsToTheSignedInUser) {
    std::shared_ptr<VoIPService> first = voipServiceProvider.notifier(*container);
    std::shared_ptr<WebRTCCallService> firstMedia = container->read(webrtcCallServiceProvider);
    refusedCallerIdChoiceProvider.set(*container, QStringLiteral("+15550100999"));
    ASSERT_TRUE(first->mounted());

    UserScopedProviders::resetAll(*container);

    EXPECT_FALSE(first->mounted()) << "the old user's engine is disposed";
    // The test still holds firstMedia, so its address cannot be reused and a different pointer
    // really means a new service.
    EXPECT_NE(container->read(webrtcCallServiceProvider), firstMedia);
    std::shared_ptr<VoIPService> second = voipServiceProvider.notifier(*container);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->state().status, VoIPCallStatus::disconnected);
    EXPECT_EQ(container->read(refusedCallerIdChoiceProvider), std::nullopt);
}

TEST_F(CallingProvidersTest, AChangeOfTheContactsKeepsTheEngine) {
    std::shared_ptr<VoIPService> engine = voipServiceProvider.notifier(*container);
    contactsCacheProvider.notifier(*container)->setVersion(7);
    // Runs the queued work, the engine's deferred initialize() among it, so that a rebuild set off
    // by the change would show in the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(voipServiceProvider.notifier(*container), engine);
    EXPECT_TRUE(engine->mounted()) << "a call in progress would survive it";
}

TEST_F(CallingProvidersTest, BudgetAndLevelsReachTheirProviders) {
    std::shared_ptr<WebRTCCallService> media = container->read(webrtcCallServiceProvider);
    const auto& budget = container->read(callBudgetProvider);
    ASSERT_TRUE(budget.value.has_value()) << "the current budget first";
    // The outer optional says that a value has arrived; the inner one is empty because no call has
    // a budget yet.
    EXPECT_FALSE(*budget.value);

    (void)container->read(audioLevelProvider);
    // The read above has already subscribed the provider. Levels added before it would be missed,
    // as this provider sends no first value.
    media->audioLevelsStream().add(AudioLevels{0.25, 0.5});
    const auto& levels = container->read(audioLevelProvider);
    ASSERT_TRUE(levels.value.has_value());
    EXPECT_EQ(*levels.value, (AudioLevels{0.25, 0.5}));
}

// The iterator's own descriptor is counted too. It adds one to each result, so comparisons between
// counts still hold.
int openDescriptors() {
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return int(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

// The count once the media threads are still: the same over 200 ms (at most
// three seconds of waiting), so a descriptor a thread holds for a moment is
// not counted as kept.
int settledDescriptors() {
    // Stops after four repeats in a row, or after 60 rounds of 50 ms. With counts of 12, 13, 13,
    // 13, 13, 13 the first 13 sets same to 0, the next four raise it to 4, and 13 is returned.
    int last = openDescriptors();
    int same = 0;
    for (int i = 0; i < 60 && same < 4; ++i) {
        testing::waitUntil([] { return false; }, 50);
        const int now = openDescriptors();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

TEST_F(CallingProvidersTest, SignInsListTheAudioDevicesWithoutKeepingDescriptors) {
    int listed = 0;
    // Either log line counts, so a listing that fails also lets the sign-in go on.
    setLocalDevLogWriter([&](const LocalLogEntry& e) {
        if (e.line.startsWith(QStringLiteral("refreshAudioInputDevices:")) ||
            e.line.startsWith(QStringLiteral("Error refreshing audio inputs"))) {
            ++listed;
        }
    });
    std::vector<int> open;
    for (int signIn = 1; signIn <= 5; ++signIn) {
        // Each sign-in builds the engine afresh, and a new engine lists the
        // devices through GStreamer's device monitor.
        std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*container);
        ASSERT_TRUE(testing::waitUntil([&] { return listed == signIn; }, 10000)) << "sign-in " << signIn;
        open.push_back(settledDescriptors());
        // The test's own reference has to go before the reset; otherwise the old engine would live
        // on and its descriptors would still be counted.
        voip.reset();
        UserScopedProviders::resetAll(*container);
    }
    setLocalDevLogWriter({});
    // A descriptor of the media threads may come and go between two counts;
    // a kept one would add up with every sign-in.
    EXPECT_LE(*std::max_element(open.begin(), open.end()), open.front() + 1)
        << "descriptors after each sign-in: " << ::testing::PrintToString(open);
}

} // namespace
} // namespace velquin
