/*
 * Exercises the cache of AI phone numbers through its public calls: number matching, recorder
 * types, the stored JSON, a change of user and a load that overlaps a fetch. The first fixture
 * builds caches by hand over one in-memory preferences store, so dropping a cache and opening
 * another acts as a restart. The provider tests go through the container instead, where the user
 * id comes from the secure store. In both, a stored list is expected back only for the user who
 * was signed in when it was written.
 */
#include "core/services/ai_numbers_cache.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/services/phone_number_service.h"
#include "core/utils/clock.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

// The log writer set in SetUp captures this fixture, so TearDown replaces it before the fixture is
// destroyed.
class AINumbersCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        run(PhoneNumberService::init());
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            // Other loggers may write during a test; only this cache's lines count, because one
            // test expects exactly one of them.
            if (e.loggerName == QLatin1String("AINumbersCache")) {
                lines << e.line;
            }
        });
    }
    void TearDown() override { setLocalDevLogWriter({}); }

    // The user id is read when the cache asks for it, not when it is built, so a test switches
    // user by assigning the member before the next call. The load is finished on return.
    std::unique_ptr<AINumbersCache> open() {
        auto cache = std::make_unique<AINumbersCache>(prefs, [this]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(user);
        });
        run(cache->loadFromPrefs());
        return cache;
    }

    // Every entry gets the country US, even the +44 one: these tests vary only number and type.
    static AINumbersData data(std::initializer_list<std::pair<const char*, const char*>> numbers) {
        AINumbersData d;
        for (const auto& [number, type] : numbers) {
            d.numbers.push_back(
                {QStringLiteral("US"), QString::fromUtf8(number), QString::fromUtf8(type), false});
        }
        return d;
    }

    // Shared by all caches of one test, which is how a list outlives the cache that wrote it.
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    QString user = QStringLiteral("user-a");
    QStringList lines;
};

TEST_F(AINumbersCacheTest, OnlyTheSameNumberGoesToTheAI) {
    auto cache = open();
    // The entry with an empty number is there for the last row: an empty dialled text must not
    // match it.
    cache->update(
        data({{"", "assistant"}, {"+1 212 555 0199", "call_recording"}, {"+44 20 7946 0958", "assistant"}}));
    struct Row {
        const char* dialled;
        // Without a value the dialled text must not be taken for an AI number at all.
        std::optional<const char*> type;
    };
    const Row rows[] = {
        {"+1 212 555 0199", "recording"},
        {"12125550199", "recording"},
        {"(212) 555-0199", "recording"}, // the same number in national form
        {"212 555 0199", "recording"},
        {"+44 (20) 7946-0958", "ai"},
        {"555", std::nullopt},           // a short number is dialled, not sent to the AI
        {"911", std::nullopt},           // so is an emergency number
        {"212 555 01999", std::nullopt}, // more digits than the AI number
        {"0199", std::nullopt},
        {"sip:alice", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = cache->getTypeForNumber(QString::fromUtf8(row.dialled));
        EXPECT_EQ(got, row.type ? std::optional<QString>(QString::fromUtf8(*row.type)) : std::nullopt)
            << row.dialled;
    }
}

// Any letter case and any position of "recording" in the type counts; every other type, the empty
// one included, is answered as "ai".
TEST_F(AINumbersCacheTest, TypesNamingRecordingAreRecorders) {
    auto cache = open();
    for (const char* type : {"Recording", "call_recording", "RECORDING_AI"}) {
        cache->update(data({{"+1 212 555 0199", type}}));
        EXPECT_EQ(cache->getTypeForNumber(QStringLiteral("+12125550199")), QStringLiteral("recording"))
            << type;
    }
    for (const char* type : {"assistant", "voice", ""}) {
        cache->update(data({{"+1 212 555 0199", type}}));
        EXPECT_EQ(cache->getTypeForNumber(QStringLiteral("+12125550199")), QStringLiteral("ai")) << type;
    }
}

TEST_F(AINumbersCacheTest, StoredListIsReadOncePerUser) {
    // The temporary cache is gone at the end of this statement, so what follows can rest only on
    // the stored text.
    open()->update(data({{"+1 212 555 0199", "assistant"}}));
    // The whole text is compared, so a renamed key or a new field in the stored form fails here.
    // The stored flag is "isDefault", while the service sends "is_default".
    EXPECT_EQ(prefs->getString(AINumbersCache::storageKey),
              QStringLiteral(
                  R"([{"country":"US","isDefault":false,"number":"+1 212 555 0199","type":"assistant"}])"));

    auto again = open();
    ASSERT_TRUE(again->hasNumbers());
    EXPECT_EQ(again->getTypeForNumber(QStringLiteral("+12125550199")), QStringLiteral("ai"));
    // With the stored text gone, only the list in memory can still answer after the second load.
    prefs->remove(AINumbersCache::storageKey);
    run(again->loadFromPrefs());
    EXPECT_TRUE(again->hasNumbers()) << "a second load does nothing";

    // Stored again because the key was removed above; otherwise the last check would pass without
    // any clearing by the second user's load.
    open()->update(data({{"+1 212 555 0199", "assistant"}}));
    user = QStringLiteral("user-b");
    auto other = open();
    EXPECT_FALSE(other->hasNumbers()) << "another user's list is not loaded";
    EXPECT_EQ(other->getTypeForNumber(QStringLiteral("+12125550199")), std::nullopt);
    EXPECT_FALSE(prefs->contains(AINumbersCache::storageKey));
}

TEST_F(AINumbersCacheTest, ABadStoredListIsRefusedWholeAndLogged) {
    open(); // claims the store for the user
    // In order: no JSON, an object in place of a list, a good entry followed by a number, an entry
    // without a type, and a phone number given as a JSON number. The third shows that one bad
    // entry costs the good ones too.
    const char* stored[] = {
        "{not json",
        R"({"number":"+12125550199"})",
        R"([{"number":"+12125550199","type":"ai"}, 3])",
        R"([{"number":"+12125550199"}])",
        R"([{"number":12125550199,"type":"ai"}])",
    };
    for (const char* text : stored) {
        lines.clear();
        prefs->setValue(AINumbersCache::storageKey, QString::fromUtf8(text));
        auto cache = open();
        EXPECT_FALSE(cache->hasNumbers()) << text;
        // Asserted rather than expected, since the next check reads the first line.
        ASSERT_EQ(lines.size(), 1) << text;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to load AI numbers")))
            << lines[0].toStdString();
    }
    // Null is accepted for the country and the default flag and reads as an empty text and false,
    // unlike a missing type.
    prefs->setValue(
        AINumbersCache::storageKey,
        QStringLiteral(R"([{"country":null,"number":"+12125550199","type":"ai","isDefault":null}])"));
    auto cache = open();
    ASSERT_EQ(cache->numbers().size(), 1u);
    EXPECT_EQ(cache->numbers()[0],
              (AINumberEntry{QString(), QStringLiteral("+12125550199"), QStringLiteral("ai"), false}));
}

// The service's answer is read more leniently than the stored list: the stray text is passed over,
// and an object without number and type stays, with empty texts.
TEST_F(AINumbersCacheTest, ServiceAnswerKeepsObjectsOnly) {
    const AINumbersData d = AINumbersData::fromJson(Json::parse(
        R"({"numbers":[{"number":"+12125550199","type":"assistant","is_default":true},"stray",{"country":"GB"}]})"));
    ASSERT_EQ(d.numbers.size(), 2u);
    EXPECT_EQ(d.numbers[0],
              (AINumberEntry{QString(), QStringLiteral("+12125550199"), QStringLiteral("assistant"), true}));
    EXPECT_EQ(d.numbers[1], (AINumberEntry{QStringLiteral("GB"), QString(), QString(), false}));
}

using AINumbersCacheProviderTest = velquin::testing::ServiceTest;

TEST_F(AINumbersCacheProviderTest, ASignInOfAnotherUserStartsWithAnEmptyList) {
    createContainer();
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    auto first = container->read(aiNumbersCacheProvider);
    run(first->loadFromPrefs());
    first->update(
        AINumbersData::fromJson(Json::parse(R"({"numbers":[{"number":"+12125550199","type":"ai"}]})")));

    secure->values.insert(auth_keys::userId, QStringLiteral("u2"));
    // The reset makes the container build a new instance on the next read; changing the stored id
    // alone is not what the test relies on.
    UserScopedProviders::resetAll(*container);
    auto second = container->read(aiNumbersCacheProvider);
    // The first instance is still held here, so the new one cannot have the same address by
    // chance.
    EXPECT_NE(second, first);
    run(second->loadFromPrefs());
    EXPECT_FALSE(second->hasNumbers());
    EXPECT_EQ(second->getTypeForNumber(QStringLiteral("+12125550199")), std::nullopt);
}

// A user id that the secure store gives only when the manual clock moves on.
TEST_F(AINumbersCacheTest, AListFetchedWhileTheLoadWaitsWinsAndIsStoredUnderTheUser) {
    open()->update(data({{"+1 212 555 0199", "assistant"}}));
    // The delay in the user id source ends only when this clock is advanced, which holds the load
    // open for as long as the test needs.
    ManualClock clock;
    ScopedClockOverride useClock(clock);
    AINumbersCache cache(prefs, [this]() -> QCoro::Task<std::optional<QString>> {
        co_await delay(500);
        co_return std::optional<QString>(user);
    });
    bool loaded = false;
    // Kept in a named variable because a coroutine lambda reads its captures from the lambda
    // object, which must outlive the suspended call.
    auto load = [&]() -> QCoro::Task<void> {
        co_await cache.loadFromPrefs();
        loaded = true;
    };
    load();
    auto second = cache.loadFromPrefs(); // the start-up's await: it completes with the first
    // Arrives while the user id is still unknown, so the cache has a newer list before it can read
    // the stored one.
    cache.update(data({{"+44 20 7946 0958", "call_recording"}}));
    EXPECT_FALSE(loaded);
    clock.advance(500);
    run(std::move(second));
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return loaded; }));
    EXPECT_EQ(cache.getTypeForNumber(QStringLiteral("+442079460958")), QStringLiteral("recording"));
    EXPECT_EQ(cache.getTypeForNumber(QStringLiteral("+12125550199")), std::nullopt) << "the stored list lost";
    // Opened for the same user: a list stored under another mark would be cleared by this load and
    // the look-up would fail.
    auto next = open();
    EXPECT_EQ(next->getTypeForNumber(QStringLiteral("+442079460958")), QStringLiteral("recording"))
        << "stored under this user's mark";
}

TEST_F(AINumbersCacheProviderTest, TheInstanceMadeAtASignInLoadsItsUsersList) {
    createContainer();
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    auto before = container->read(aiNumbersCacheProvider);
    // No load is called here: reading the provider must start one by itself.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return before->loaded(); }));
    before->update(
        AINumbersData::fromJson(Json::parse(R"({"numbers":[{"number":"+12125550199","type":"ai"}]})")));

    // A new start: signed out first, then the sign-in resets the user's values.
    createContainer();
    UserScopedProviders::resetAll(*container);
    auto signedIn = container->read(aiNumbersCacheProvider);
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return signedIn->loaded(); }));
    EXPECT_EQ(signedIn->getTypeForNumber(QStringLiteral("+12125550199")), QStringLiteral("ai"))
        << "known before the first fetch";
    signedIn->update(
        AINumbersData::fromJson(Json::parse(R"({"numbers":[{"number":"+12125550100","type":"ai"}]})")));

    createContainer();
    auto nextStart = container->read(aiNumbersCacheProvider);
    run(nextStart->loadFromPrefs());
    EXPECT_EQ(nextStart->getTypeForNumber(QStringLiteral("+12125550100")), QStringLiteral("ai"))
        << "the list stored after the sign-in survives the next start";
}

} // namespace
} // namespace velquin
