/*
 * Checks the code calculation against a separate HMAC and published test vectors, and the handling
 * of the secret against an in-memory storage. The fixture gives the services it makes one storage,
 * one clock and one changeable user, so a second make() acts as a restart with nothing held in
 * memory. Tests cause failures by key through failReads and failWrites, and look at or alter the
 * stored entries directly through values.
 */
#include "core/services/daily_code_service.h"

#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "tools/testing/test_support.h"

#include <QTimeZone>

#include <gtest/gtest.h>
#include <openssl/hmac.h>

namespace velquin {
namespace {

using velquin::testing::run;

// The code written out with OpenSSL's HMAC, apart from the service's own code.
QString referenceCode(const QByteArray& key, qint64 counter) {
    unsigned char message[8];
    // Fills from the last byte, so the counter ends up big-endian: day 20516 is 0x5024 and gives
    // six zero bytes, then 0x50 and 0x24.
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    unsigned char mac[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), message, sizeof message, mac, &length);
    const int offset = mac[31] & 0x0F;
    const unsigned long value = ((mac[offset] & 0x7Ful) << 24) |
                                (static_cast<unsigned long>(mac[offset + 1]) << 16) |
                                (static_cast<unsigned long>(mac[offset + 2]) << 8) | mac[offset + 3];
    return QString::number(value % 1000000ul).rightJustified(6, QLatin1Char('0'));
}

TEST(DailyCodeTest, Rfc6238Sha256VectorsWithTheirCounters) {
    const QByteArray key("12345678901234567890123456789012");
    struct Row {
        qint64 unixSeconds;
        const char* rfcCode; // eight digits, 30 s step
    };
    const Row rows[] = {
        {59, "46119246"},         {1111111109, "68084774"}, {1111111111, "67062674"},
        {1234567890, "91819424"}, {2000000000, "90698825"}, {20000000000, "77737706"},
    };
    for (const auto& row : rows) {
        // The vectors have eight digits and the service six. Both are remainders of the same
        // value, so the last six digits must match: 46119246 leaves 119246. Dividing by 30 gives
        // the counter of the vectors, 1 for second 59.
        EXPECT_EQ(DailyCodeService::computeCode(key, row.unixSeconds / 30),
                  QString::fromLatin1(row.rfcCode).right(6))
            << row.unixSeconds;
        // The service's step is one day.
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(row.unixSeconds, Qt::UTC);
        EXPECT_EQ(DailyCodeService::dayCounter(instant), row.unixSeconds / 86400);
        EXPECT_EQ(DailyCodeService::computeCode(key, row.unixSeconds / 86400),
                  referenceCode(key, row.unixSeconds / 86400));
    }
}

TEST(DailyCodeTest, CodeOfTheDayChangesAtUtcMidnightAndKeepsLeadingZeros) {
    // Five hours ahead of UTC, this is 18:59:59.999 UTC on day 20516. One millisecond later it is
    // midnight there but only 19:00 UTC, so the day number stays.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 999), QTimeZone(3600 * 5)).toUTC());
    // generateCode takes no time argument and reads Clock::instance(), so the test needs the
    // override to choose the day.
    ScopedClockOverride use(clock);
    const QByteArray key =
        QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString secret = QString::fromLatin1(key.toBase64());

    const qint64 day = DailyCodeService::dayCounter(clock.now());
    EXPECT_EQ(DailyCodeService::generateCode(secret), referenceCode(key, day));
    clock.advance(1);
    EXPECT_EQ(DailyCodeService::dayCounter(clock.now()), day) << "local midnight elsewhere changes nothing";

    ManualClock utc(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 999), Qt::UTC));
    ScopedClockOverride useUtc(utc);
    const QString before = DailyCodeService::generateCode(secret);
    utc.advance(1);
    EXPECT_EQ(DailyCodeService::dayCounter(utc.now()),
              DailyCodeService::dayCounter(utc.now().addMSecs(-1)) + 1);
    EXPECT_EQ(DailyCodeService::generateCode(secret),
              referenceCode(key, DailyCodeService::dayCounter(utc.now())));
    EXPECT_NE(DailyCodeService::generateCode(secret), before);

    // Some counter gives a value below 100000; it must still be six characters.
    bool sawLeadingZero = false;
    // About one code in ten starts with 0, so 200 counters are ample, and the loop stops at the
    // first. With a fixed key the outcome does not vary between runs.
    for (qint64 counter = 0; counter < 200 && !sawLeadingZero; ++counter) {
        const QString code = DailyCodeService::computeCode(key, counter);
        ASSERT_EQ(code.size(), 6);
        EXPECT_EQ(code, referenceCode(key, counter));
        sawLeadingZero = code.startsWith(QLatin1Char('0'));
    }
    EXPECT_TRUE(sawLeadingZero);

    EXPECT_THROW(DailyCodeService::generateCode(QStringLiteral("not base64!")), FormatException);
}

// Answers after a wait, so that two callers really overlap; counts the secret's writes.
class SlowSecureStorage final : public InMemorySecureStorage {
public:
    // The first caller suspends here inside its run, which leaves flight_ set when the second
    // caller arrives.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await delay(10);
        co_return co_await InMemorySecureStorage::read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        co_await delay(10);
        // The owner's mark is also written through here and must not count, or a single run would
        // give 2.
        if (key == DailyCodeService::storageKey) {
            ++secretWrites;
        }
        co_await InMemorySecureStorage::write(key, value);
    }
    int secretWrites = 0;
};

class DailyCodeServiceTest : public ::testing::Test {
protected:
    DailyCodeServiceTest() { clock.setAutoAdvance(true); }

    // The user is read at each request, so a test changes account by assigning user, without a new
    // service. The lambda holds this, so a service must not be used after the fixture is gone.
    std::unique_ptr<DailyCodeService> make() {
        return std::make_unique<DailyCodeService>(secure, [this]() -> QCoro::Task<std::optional<QString>> {
            // A copy: a member named in co_return would be moved out.
            co_return std::optional<QString>(user);
        });
    }

    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::optional<QString> user = QStringLiteral("user-a");
};

TEST_F(DailyCodeServiceTest, CreatesOneSecretAndKeepsIt) {
    auto service = make();
    EXPECT_FALSE(run(service->hasSecret()));
    const QString secret = run(service->getOrCreateSecret());
    // 32 bytes make 11 groups of up to three, the last one padded, and each becomes 4 characters:
    // 44.
    EXPECT_EQ(secret.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(secret.toLatin1()).size(), 32);
    EXPECT_EQ(secure->values.value(DailyCodeService::storageKey), secret);
    EXPECT_TRUE(run(service->hasSecret()));

    // A new instance (a restart) reads the same one.
    EXPECT_EQ(run(make()->getOrCreateSecret()), secret);
}

TEST_F(DailyCodeServiceTest, AnEmptyOrForeignSecretCountsAsNone) {
    secure->values.insert(DailyCodeService::storageKey, QString());
    auto service = make();
    EXPECT_FALSE(run(service->hasSecret()));
    const QString own = run(service->getOrCreateSecret());
    EXPECT_FALSE(own.isEmpty());

    // Another user signs in on this device: the first user's secret is neither shown nor reused.
    user = QStringLiteral("user-b");
    EXPECT_FALSE(run(service->hasSecret()));
    // The same service still holds user-a's secret in memory; the comparison of owners, not a
    // restart, has to keep it from user-b.
    const QString other = run(service->getOrCreateSecret());
    EXPECT_NE(other, own);
    EXPECT_EQ(run(make()->getOrCreateSecret()), other);

    // A secret stored without its owner is not trusted either.
    secure->values.remove(DailyCodeService::ownerKey);
    EXPECT_FALSE(run(make()->hasSecret()));

    // With no user, ownerNow throws StateError; getOrCreateSecret lets it through, while hasSecret
    // turns it into false.
    user.reset();
    EXPECT_THROW(run(make()->getOrCreateSecret()), StateError);
    EXPECT_FALSE(run(make()->hasSecret()));
}

TEST_F(DailyCodeServiceTest, OverlappingFirstCallsMakeOneSecret) {
    auto slow = std::make_shared<SlowSecureStorage>();
    secure = slow;
    auto service = make();
    QString first;
    QString second;
    // Named lambdas, kept to the end of the test: the coroutines reach their captures through the
    // lambda object, which would be gone too early as a temporary.
    auto a = [&]() -> QCoro::Task<void> { first = co_await service->getOrCreateSecret(); };
    auto b = [&]() -> QCoro::Task<void> { second = co_await service->getOrCreateSecret(); };
    // QCoro tasks start at once, so a() runs up to its first storage wait before b() begins.
    auto ta = a();
    auto tb = b();
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return !first.isEmpty() && !second.isEmpty(); }));
    EXPECT_EQ(first, second);
    EXPECT_EQ(slow->secretWrites, 1) << "one secret made and stored";
    EXPECT_EQ(secure->values.value(DailyCodeService::storageKey), first);
}

TEST_F(DailyCodeServiceTest, StorageFailuresAreRetriedThreeTimes) {
    secure->failReads.insert(DailyCodeService::storageKey);
    auto service = make();
    const qint64 start = clock.elapsedMs();
    EXPECT_THROW(run(service->getOrCreateSecret()), SecureStorageError);
    EXPECT_EQ(clock.elapsedMs() - start, 400) << "two waits of 200 ms";
    EXPECT_FALSE(run(service->hasSecret()));

    // A write that fails leaves the held secret as it was.
    secure->failReads.clear();
    const QString held = run(service->getOrCreateSecret());
    secure->failWrites.insert(DailyCodeService::storageKey);
    EXPECT_THROW(run(service->storeSecret(QStringLiteral("c2VydmVy"))), SecureStorageError);
    // The failed call had already removed the owner's mark, so storage alone would no longer yield
    // this secret; the answer comes from the held copy.
    EXPECT_EQ(run(service->getOrCreateSecret()), held);
}

// A new secret and its owner's mark are two writes: a failure between them
// must not leave the new secret under the previous user's mark.
TEST_F(DailyCodeServiceTest, AFailedOwnerWriteLeavesNoSecretUnderThePreviousUsersMark) {
    const struct {
        const char* name;
        bool fromService;
    } rows[] = {{"made on this device", false}, {"given by the service", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        secure->values.clear();
        secure->failWrites.clear();
        user = QStringLiteral("user-a");
        const QString first = run(make()->getOrCreateSecret());

        user = QStringLiteral("user-b");
        // Removing the old mark and writing the secret still work; only the last step fails. In
        // getOrCreateSecret that happens on all three attempts, each with a new secret, so the one
        // left in storage is the third.
        secure->failWrites.insert(DailyCodeService::ownerKey);
        auto b = make();
        const QString serverSecret = QString::fromLatin1(QByteArray(32, 'b').toBase64());
        if (row.fromService) {
            EXPECT_THROW(run(b->storeSecret(serverSecret)), SecureStorageError);
        } else {
            EXPECT_THROW(run(b->getOrCreateSecret()), SecureStorageError);
        }
        const QString left = secure->values.value(DailyCodeService::storageKey);
        EXPECT_NE(left, first) << "the write of the new secret went through";

        secure->failWrites.clear();
        user = QStringLiteral("user-a");
        auto a = make();
        // Storage now has a secret with no mark, which matches no user.
        EXPECT_FALSE(run(a->hasSecret())) << "user b's secret is not user a's";
        EXPECT_NE(run(a->getOrCreateSecret()), left);
    }
}

TEST_F(DailyCodeServiceTest, AStoredSecretIsHeldWithoutReadingStorageAgain) {
    auto service = make();
    const QString fromService = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    run(service->storeSecret(fromService));
    // With reads of the secret failing, only the held copy can answer.
    secure->failReads.insert(DailyCodeService::storageKey);
    EXPECT_EQ(run(service->getOrCreateSecret()), fromService);
    secure->failReads.clear();
    // A new instance holds nothing, so this shows that the secret and its mark both reached
    // storage.
    EXPECT_TRUE(run(make()->hasSecret()));
}

} // namespace
} // namespace velquin
