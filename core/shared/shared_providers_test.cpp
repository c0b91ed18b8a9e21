#include "core/shared/shared_providers.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

class SharedProvidersTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        createContainer();
    }
    // Waits on the stored value itself: awaiting future() would hand over the
    // stored value rather than a copy of it under GCC 12.
    template <typename P> auto await(const P& provider) {
        EXPECT_TRUE(testing::waitUntil([&] { return !container->read(provider).isLoading(); }));
        const auto& value = container->read(provider);
        EXPECT_TRUE(value.hasData()) << provider.name().toStdString();
        return value.value.value_or(std::remove_cvref_t<decltype(*value.value)>{});
    }
};

TEST_F(SharedProvidersTest, AFailingWalletMeansEverythingIsAvailableAndLogsTheTypeOnly) {
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    service.on("GET", "/api/v1/me/billing/wallet",
               fake::ScriptedResponse::json(500, {{"error", "wallet-secret-detail"}}));
    QStringList lines;
    setLocalDevLogWriter([&lines](const LocalLogEntry& e) { lines << e.line; });
    EXPECT_EQ(await(walletServiceAvailabilityProvider), Json::object());
    setLocalDevLogWriter({});
    (void)await(subscriptionsProvider);
    EXPECT_EQ(container->read(serviceAvailabilityProvider), Json::object());
    const QStringList failures = lines.filter(QStringLiteral("Service availability unavailable: "));
    ASSERT_EQ(failures.size(), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(failures.front().contains(QStringLiteral("wallet-secret-detail")));
}

TEST_F(SharedProvidersTest, InvalidatingSubscriptionsReloadsTheWalletOnce) {
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    service.on("GET", "/api/v1/me/billing/wallet", fake::ScriptedResponse::json(200, {{"balance", 3}}));
    auto sub = container->listen(walletServiceAvailabilityProvider, nullptr, [](const AsyncValue<Json>&) {});
    EXPECT_EQ(await(walletServiceAvailabilityProvider).value("balance", 0), 3);
    (void)await(subscriptionsProvider);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/me/billing/wallet"), 1)
        << "subscriptions arriving re-run nothing";
    container->invalidate(subscriptionsProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return service.count("GET", "/api/v1/me/billing/wallet") == 2; }));
    (void)await(walletServiceAvailabilityProvider);
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/me/billing/wallet"), 2);
    (void)await(subscriptionsProvider);
    sub.close();
}

TEST_F(SharedProvidersTest, CataloguesAreSortedListsAndSurviveASessionChange) {
    service.on("GET", "/api/v1/me/credit-packs",
               fake::ScriptedResponse::json(200, {{"packs", Json::array({{{"id", "b"}, {"sort_order", 2}},
                                                                         {{"id", "a"}, {"sort_order", 1}},
                                                                         {{"id", "c"}}})}}));
    service.on(
        "GET", "/api/v1/me/profile",
        fake::ScriptedResponse::json(200, {{"ai_voice", "nova"}, {"auto_recording_inbound_enabled", true}}));
    const Json packs = await(creditPacksProvider);
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].value("id", ""), "c");
    EXPECT_EQ(packs[1].value("id", ""), "a");
    EXPECT_EQ(packs[2].value("id", ""), "b");
    (void)await(profileProvider);
    EXPECT_EQ(prefs->getString(QStringLiteral("ai_voice")), QStringLiteral("nova"));
    EXPECT_EQ(prefs->getBool(QStringLiteral("auto_recording_inbound_enabled")), true);
    jobStatusChangedIdProvider.set(*container, QStringLiteral("job-1"));

    AuthService::resetUserScopedProviders(*container);
    EXPECT_EQ(container->read(jobStatusChangedIdProvider), std::nullopt);
    (void)await(profileProvider);
    (void)await(creditPacksProvider);
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 2) << "the profile is the user's";
    EXPECT_EQ(service.count("GET", "/api/v1/me/credit-packs"), 1) << "the catalogue is not";
}

TEST(RegisteredNumbersRefreshTest, DelayToTheEarliestDueTime) {
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    auto at = [&now](qint64 seconds) { return sstr(now.addSecs(seconds).toString(Qt::ISODate)); };
    struct Row {
        const char* name;
        Json numbers;
        std::optional<qint64> delay;
    };
    const Row rows[] = {
        {"nothing due", {{"numbers", Json::array()}}, std::nullopt},
        {"release in 10 minutes",
         {{"numbers", {{{"release_schedule", {{"generation", "g1"}, {"release_at", at(600)}}}}}}},
         600000},
        {"a preview without generation is not scheduled",
         {{"numbers", {{{"release_schedule", {{"release_at", at(600)}}}}}}},
         std::nullopt},
        {"overdue", {{"did_next_slot_available_at", at(-5)}}, kOverdueRefreshDelayMs},
        {"40 days ahead", {{"did_next_slot_available_at", at(40 * 86400)}}, kMaxRefreshDelayMs},
        {"the earlier of both",
         {{"did_next_slot_available_at", at(120)},
          {"numbers", {{{"release_schedule", {{"generation", "g1"}, {"release_at", at(600)}}}}}}},
         120000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(registeredNumbersRefreshDelayMs(row.numbers, now), row.delay) << row.name;
    }
}

} // namespace
} // namespace velquin
