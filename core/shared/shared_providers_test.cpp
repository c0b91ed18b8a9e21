/*
 * Runs the shared providers against scripted HTTP answers and checks the values, failures and
 * request counts that come out. The fixture tests script an endpoint before they read the provider
 * that calls it, mostly through await, which polls the container until loading has ended.
 * Invalidating a provider or resetting the user's session leads to fresh requests, and the tests
 * tell a reload from a kept value by counting them. The last test needs no container: it calls the
 * refresh delay function directly with a fixed time.
 */
#include "core/shared/shared_providers.h"

#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "core/utils/clock.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Gives each test a signed-in user; the stores, the scripted service and the container come from
// the base class.
class SharedProvidersTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        // Built last, so that anything reading the stores during construction already finds the
        // token and the user id.
        createContainer();
    }
    // Waits on the stored value itself: awaiting future() would hand over the
    // stored value rather than a copy of it under GCC 12.
    template <typename P> auto await(const P& provider) {
        EXPECT_TRUE(testing::waitUntil([&] { return !container->read(provider).isLoading(); }));
        const auto& value = container->read(provider);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // After a failure the fallback below hands back a default-constructed value instead of
        // reading an empty optional.
        EXPECT_TRUE(value.hasData()) << provider.name().toStdString();
        return value.value.value_or(std::remove_cvref_t<decltype(*value.value)>{});
    }
};

// A wallet answer of 500 must still end as data, an unknown availability under which "sms" counts
// as available. The failure shows only in the log, once, and without the text of the error body.
TEST_F(SharedProvidersTest, AFailingWalletMeansEverythingIsAvailableAndLogsTheTypeOnly) {
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    service.on("GET", "/api/v1/me/billing/wallet",
               fake::ScriptedResponse::json(500, {{"error", "wallet-secret-detail"}}));
    QStringList lines;
    setLocalDevLogWriter([&lines](const LocalLogEntry& e) { lines << e.line; });
    EXPECT_TRUE(await(walletServiceAvailabilityProvider).isUnknown());
    // The writer holds a reference to the local list, so it is taken out before the list goes out
    // of scope.
    setLocalDevLogWriter({});
    (void)await(subscriptionsProvider);
    EXPECT_TRUE(container->read(serviceAvailabilityProvider).isUnknown());
    EXPECT_TRUE(container->read(serviceAvailabilityProvider).isAvailable(QStringLiteral("sms")));
    const QStringList failures = lines.filter(QStringLiteral("Service availability unavailable: "));
    // ASSERT stops the test here when nothing matched, since front() on an empty list is
    // undefined.
    ASSERT_EQ(failures.size(), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(failures.front().contains(QStringLiteral("wallet-secret-detail")));
}

TEST_F(SharedProvidersTest, InvalidatingSubscriptionsReloadsTheWalletOnce) {
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    service.on("GET", "/api/v1/me/billing/wallet",
               fake::ScriptedResponse::json(200, {{"service_availability", {{"sms", false}}}}));
    // The wait after the invalidation looks only at the request count and reads no provider, so
    // the reload has to come about with just this listener attached.
    auto sub = container->listen(walletServiceAvailabilityProvider, nullptr,
                                 [](const AsyncValue<ServiceAvailability>&) {});
    EXPECT_FALSE(await(walletServiceAvailabilityProvider).isAvailable(QStringLiteral("sms")));
    EXPECT_FALSE(container->read(serviceAvailabilityProvider).isAvailable(QStringLiteral("sms")));
    (void)await(subscriptionsProvider);
    // Runs what is still queued, so that a second wallet request set off by the arriving
    // subscriptions would show in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/me/billing/wallet"), 1)
        << "subscriptions arriving re-run nothing";
    container->invalidate(subscriptionsProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return service.count("GET", "/api/v1/me/billing/wallet") == 2; }));
    (void)await(walletServiceAvailabilityProvider);
    // The wait above ends as soon as the count reaches 2; draining the queue again lets a surplus
    // third request appear before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.count("GET", "/api/v1/me/billing/wallet"), 2);
    (void)await(subscriptionsProvider);
    sub.close();
}

TEST_F(SharedProvidersTest, CataloguesAreSortedListsAndSurviveASessionChange) {
    // The packs mix two key spellings, PackId and pack_id, and both must be read. Pack c has no
    // sort order and is expected ahead of those with 1; a and d tie at 1 and keep the order of the
    // answer, which gives c, a, d, b.
    service.on(
        "GET", "/api/v1/me/credit-packs",
        fake::ScriptedResponse::json(200, {{"packs", Json::array({{{"PackId", "b"}, {"SortOrder", 2}},
                                                                  {{"pack_id", "a"}, {"sort_order", 1}},
                                                                  {{"pack_id", "c"}},
                                                                  {{"pack_id", "d"}, {"sort_order", 1}}})}}));
    service.on(
        "GET", "/api/v1/me/profile",
        fake::ScriptedResponse::json(200, {{"ai_voice", "nova"}, {"auto_recording_inbound_enabled", true}}));
    const std::vector<CreditPack> packs = await(creditPacksProvider);
    QStringList order;
    for (const CreditPack& pack : packs) {
        order << pack.id;
    }
    EXPECT_EQ(order, (QStringList{"c", "a", "d", "b"})) << "by sort order, equal ones as they came";
    EXPECT_EQ(await(profileProvider).aiVoice, QStringLiteral("nova"));
    // Loading the profile also copies these settings into the preferences, where they can be read
    // without the provider.
    EXPECT_EQ(prefs->getString(QStringLiteral("ai_voice")), QStringLiteral("nova"));
    EXPECT_EQ(prefs->getBool(QStringLiteral("auto_recording_inbound_enabled")), true);
    jobStatusChangedIdProvider.set(*container, QStringLiteral("job-1"));

    // The reset clears the job signal and makes the profile load again, bringing its count to 2,
    // while the credit packs stay at their single request.
    AuthService::resetUserScopedProviders(*container);
    EXPECT_EQ(container->read(jobStatusChangedIdProvider), std::nullopt);
    (void)await(profileProvider);
    (void)await(creditPacksProvider);
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 2) << "the profile is the user's";
    EXPECT_EQ(service.count("GET", "/api/v1/me/credit-packs"), 1) << "the catalogue is not";
}

TEST_F(SharedProvidersTest, AMalformedProfileIsAFailureNotALoadedProfile) {
    // The flag arrives as the text "true" instead of a boolean, which is enough to reject the
    // whole profile.
    service.on("GET", "/api/v1/me/profile",
               fake::ScriptedResponse::json(200, {{"voicemail_enabled", "true"}}));
    QStringList lines;
    setLocalDevLogWriter([&lines](const LocalLogEntry& e) { lines << e.line; });
    // Polls for the error directly, because await expects data and would fail the test.
    EXPECT_TRUE(testing::waitUntil([&] { return container->read(profileProvider).hasError(); }));
    setLocalDevLogWriter({});
    EXPECT_TRUE(lines.filter(QStringLiteral("Profile loaded")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(prefs->getString(QStringLiteral("ai_voice")), std::nullopt) << "nothing mirrored from it";
}

TEST_F(SharedProvidersTest, NumbersAndPlansAreTypedAndABadAnswerIsAFailure) {
    // The first answer is read by the first load and the second by the reload after invalidation.
    // Its only number has a numeric label, which must turn the provider into an error.
    service.onSequence(
        "GET", "/api/v1/me/numbers",
        {fake::ScriptedResponse::json(
             200, {{"registered_numbers",
                    Json::array({Json{{"number", "+15550100123"},
                                      {"outbound_status", "verified"},
                                      {"prepaid_caller_eligible", false}},
                                 Json{{"number", "+15550100124"}, {"outbound_status", "verified"}}})},
                   {"did_limit", 2}}),
         fake::ScriptedResponse::json(200, {{"registered_numbers", Json::array({Json{{"label", 5}}})}})});
    const RegisteredNumbersData numbers = await(registeredNumbersProvider);
    EXPECT_EQ(numbers.registeredNumbers.size(), 2u);
    // The limit is 2 and neither entry is marked as purchased, so both slots remain.
    EXPECT_EQ(numbers.remainingDIDSlots(), 2);
    // Only the number whose eligibility is explicitly false is listed, without its plus sign; the
    // second one lacks the field and is not counted as refused.
    EXPECT_EQ(prefs->value(QStringLiteral("prepaid_refused_caller_ids")).toStringList(),
              QStringList{"15550100123"})
        << "the numbers refused as caller id are published with each read";
    container->invalidate(registeredNumbersProvider);
    EXPECT_TRUE(testing::waitUntil([&] { return container->read(registeredNumbersProvider).hasError(); }));

    // The same pattern for the plans: a complete answer first, then one whose wallet has nothing
    // but revision 0 and must be refused.
    service.onSequence(
        "GET", "/api/v1/me/subscriptions",
        {fake::ScriptedResponse::json(
             200, {{"subscriptions", {{"bundle", {{"plan_id", "pro"}}}}},
                   {"billing_wallet", {{"available_credits", 5}, {"reserved_credits", 0}, {"revision", 2}}}}),
         fake::ScriptedResponse::json(200, {{"billing_wallet", {{"revision", 0}}}})});
    const SubscriptionsData plans = await(subscriptionsProvider);
    EXPECT_EQ(plans.currentPlanId(Clock::instance().now()), QStringLiteral("pro"));
    EXPECT_EQ(plans.billingWallet->revision, 2);
    EXPECT_EQ(service.requests("GET", "/api/v1/me/subscriptions").front().queryValue("platform"), "web");
    container->invalidate(subscriptionsProvider);
    EXPECT_TRUE(testing::waitUntil([&] { return container->read(subscriptionsProvider).hasError(); }));
}

// Checks the delay against a fixed time, so the expected milliseconds are exact.
TEST(RegisteredNumbersRefreshTest, DelayToTheEarliestDueTime) {
    const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    // ISO text carries whole seconds, which loses nothing here because the fixed time has no
    // milliseconds.
    auto at = [&now](qint64 seconds) { return sstr(now.addSecs(seconds).toString(Qt::ISODate)); };
    // Builds a purchased number due for release after the given seconds. With scheduled false it
    // has the same release time, but its status is "available" and it has no generation, so that
    // row shows that a time alone does not count.
    const auto releasing = [&at](qint64 seconds, bool scheduled = true) {
        Json schedule{{"purchase_id", "pur_1"},
                      {"phone_e164", "+4915123"},
                      {"status", scheduled ? "scheduled" : "available"},
                      {"can_keep", scheduled},
                      {"preview_version", "pv1"},
                      {"release_at", at(seconds)},
                      {"slot_reusable_at", at(seconds + 86400)}};
        if (scheduled) {
            schedule["generation"] = "g1";
        }
        return Json{{"number", "+4915123"},
                    {"phone_e164", "+4915123"},
                    {"purchase_id", "pur_1"},
                    {"is_purchased_did", true},
                    {"release_schedule", schedule}};
    };
    // Its release is only 60 seconds away, so the row using it would give 60000 if the incomplete
    // schedule were not dropped.
    Json unchecked = releasing(60);
    unchecked["release_schedule"].erase("preview_version");
    struct Row {
        const char* name;
        Json numbers;
        std::optional<qint64> delay;
    };
    // Ten minutes give 600000 ms. A time 5 seconds past gives the fixed 60000 rather than a
    // negative delay. Forty days would be 3456000000 ms and are cut to 2073600000, which still
    // fits a signed 32-bit integer. With 120 and 600 seconds both pending, the nearer one wins
    // with 120000.
    const Row rows[] = {
        {"nothing due", {{"registered_numbers", Json::array()}}, std::nullopt},
        {"release in 10 minutes", {{"registered_numbers", {releasing(600)}}}, 600000},
        {"a preview is not scheduled", {{"registered_numbers", {releasing(600, false)}}}, std::nullopt},
        {"a schedule the reader drops is not either", {{"registered_numbers", {unchecked}}}, std::nullopt},
        {"overdue", {{"did_next_slot_available_at", at(-5)}}, kOverdueRefreshDelayMs},
        {"40 days ahead", {{"did_next_slot_available_at", at(40 * 86400)}}, kMaxRefreshDelayMs},
        {"the earlier of both",
         {{"did_next_slot_available_at", at(120)}, {"registered_numbers", {releasing(600)}}},
         120000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(registeredNumbersRefreshDelayMs(RegisteredNumbersData::fromJson(row.numbers), now),
                  row.delay)
            << row.name;
    }
}

} // namespace
} // namespace velquin
