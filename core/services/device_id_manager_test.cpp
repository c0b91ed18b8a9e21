/*
 * Checks the device id manager against in-memory secure storage that takes 10 ms per call and
 * counts reads and writes. A manual clock decides when those waits end, which lets a test hold
 * several calls inside the first read. Captured log lines show which path ran and that no more
 * than the id's prefix was written.
 */
#include "core/services/device_id_manager.h"

#include "core/logging/dev_log.h"
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::waitUntil;

// Secure storage that answers after 10 ms on the clock and counts its calls.
class SlowSecureStorage final : public InMemorySecureStorage {
public:
    int reads = 0;
    int writes = 0;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // Counted before the wait and the base call, so an attempt that then fails is counted as
        // well.
        ++reads;
        co_await delay(10);
        co_return co_await InMemorySecureStorage::read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        ++writes;
        co_await delay(10);
        co_await InMemorySecureStorage::write(key, value);
    }
};

class DeviceIdManagerTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::shared_ptr<SlowSecureStorage> storage = std::make_shared<SlowSecureStorage>();
    DeviceIdManager manager{storage};
    std::vector<QString> logLines;

    void SetUp() override {
        clock.setAutoAdvance(true);
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines.push_back(e.line); });
    }
    // The writer set in SetUp captures this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { setLocalDevLogWriter({}); }

    QString get() { return run(manager.getOrCreateDeviceId()); }

    void expectOnlyPrefixesLogged(const QString& id) {
        for (const QString& line : logLines) {
            // Nine characters are one more than the log may show: for "not-a-uuid-but-kept" the
            // prefix "not-a-uu" may appear, but "not-a-uui" may not.
            EXPECT_FALSE(line.contains(id.left(9))) << line.toStdString();
        }
    }
};

TEST_F(DeviceIdManagerTest, AStoredIdIsReturnedAsStored) {
    // The value is deliberately no UUID: a stored id is used without checking its form.
    storage->values.insert(DeviceIdManager::storageKey, QStringLiteral("not-a-uuid-but-kept"));
    EXPECT_EQ(get(), "not-a-uuid-but-kept");
    EXPECT_EQ(storage->writes, 0);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.front(), "Retrieved existing device ID | prefix=not-a-uu;");
    expectOnlyPrefixesLogged(QStringLiteral("not-a-uuid-but-kept"));
}

TEST_F(DeviceIdManagerTest, ANewIdIsStoredOnceAndThenServedFromTheCache) {
    const QString id = get();
    // 32 hexadecimal digits and 4 hyphens; braces would make it 38.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random);
    EXPECT_EQ(storage->values.value(DeviceIdManager::storageKey), id);
    // From here storage can give nothing, so an equal id must come from the cache.
    storage->failAll = true;
    EXPECT_EQ(get(), id);
    EXPECT_EQ(storage->reads, 1) << "a settled id needs no storage";
    EXPECT_EQ(storage->writes, 1);
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [&](const QString& l) {
        return l == QStringLiteral("Generated new device ID | prefix=%1; derivedFromAndroidId=false;")
                        .arg(id.left(8));
    }));
    expectOnlyPrefixesLogged(id);
}

TEST_F(DeviceIdManagerTest, OverlappingFirstCallsShareOneNewId) {
    // With the clock standing still, the first call stays in its 10 ms read, so the second and
    // third find the settling under way and queue.
    clock.setAutoAdvance(false);
    std::vector<std::optional<QString>> results(3);
    // The captured this lives in the lambda object and not in the coroutine frame, so start must
    // outlive the three tasks. The vector has its full size beforehand, which keeps the references
    // to its elements valid.
    auto start = [this](std::optional<QString>& out) -> QCoro::Task<void> {
        out = co_await manager.getOrCreateDeviceId();
    };
    auto first = start(results[0]);
    auto second = start(results[1]);
    auto third = start(results[2]);
    clock.setAutoAdvance(true);
    ASSERT_TRUE(waitUntil([&] { return results[0] && results[1] && results[2]; }));
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(storage->reads, 1);
    EXPECT_EQ(storage->writes, 1);
    EXPECT_EQ(storage->values.value(DeviceIdManager::storageKey), *results[0]);
}

TEST_F(DeviceIdManagerTest, FailingStorageGivesOneRunOnlyId) {
    storage->failAll = true;
    const QString id = get();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(manager.usingFallback());
    // Storage is read and fails again, and the fallback already cached is returned unchanged.
    EXPECT_EQ(get(), id);
    EXPECT_EQ(get(), id);
    EXPECT_EQ(storage->reads, 3) << "each call in the fallback state tries storage again";
    EXPECT_TRUE(storage->values.isEmpty());
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [&](const QString& l) {
        return l ==
               QStringLiteral("Using non-persistent fallback device ID; storage unavailable | prefix=%1;")
                   .arg(id.left(8));
    }));
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(),
                            [](const QString& l) { return l == QStringLiteral("Error accessing storage"); }));
    expectOnlyPrefixesLogged(id);
}

TEST_F(DeviceIdManagerTest, StorageThatRecoversNeverKeepsTheFallback) {
    storage->failAll = true;
    const QString fallback = get();
    storage->failAll = false;
    // The fallback was never written, so this read finds nothing and a new id is made and stored.
    const QString fresh = get();
    EXPECT_NE(fresh, fallback);
    EXPECT_EQ(storage->values.value(DeviceIdManager::storageKey), fresh);
    EXPECT_FALSE(manager.usingFallback());

    // A second manager on the same storage begins with an empty cache, like a new run: it first
    // makes its own fallback, then finds the stored id.
    DeviceIdManager other(storage);
    storage->failAll = true;
    EXPECT_NE(run(other.getOrCreateDeviceId()), fresh);
    storage->failAll = false;
    EXPECT_EQ(run(other.getOrCreateDeviceId()), fresh) << "a stored id wins over the run's fallback";
}

} // namespace
} // namespace velquin
