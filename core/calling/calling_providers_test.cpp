#include "core/calling/calling_providers.h"

#include "core/auth/user_scoped_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/webrtc_call_service.h"
#include "core/services/contacts_cache_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class CallingProvidersTest : public testing::ServiceTest {
protected:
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
    EXPECT_NE(container->read(webrtcCallServiceProvider), firstMedia);
    std::shared_ptr<VoIPService> second = voipServiceProvider.notifier(*container);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->state().status, VoIPCallStatus::disconnected);
    EXPECT_EQ(container->read(refusedCallerIdChoiceProvider), std::nullopt);
}

TEST_F(CallingProvidersTest, AChangeOfTheContactsKeepsTheEngine) {
    std::shared_ptr<VoIPService> engine = voipServiceProvider.notifier(*container);
    contactsCacheProvider.notifier(*container)->setVersion(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(voipServiceProvider.notifier(*container), engine);
    EXPECT_TRUE(engine->mounted()) << "a call in progress would survive it";
}

TEST_F(CallingProvidersTest, BudgetAndLevelsReachTheirProviders) {
    std::shared_ptr<WebRTCCallService> media = container->read(webrtcCallServiceProvider);
    const auto& budget = container->read(callBudgetProvider);
    ASSERT_TRUE(budget.value.has_value()) << "the current budget first";
    EXPECT_FALSE(*budget.value);

    (void)container->read(audioLevelProvider);
    media->audioLevelsStream().add(AudioLevels{0.25, 0.5});
    const auto& levels = container->read(audioLevelProvider);
    ASSERT_TRUE(levels.value.has_value());
    EXPECT_EQ(*levels.value, (AudioLevels{0.25, 0.5}));
}

} // namespace
} // namespace velquin
