#include "core/storage/secure_storage.h"

#include "core/storage/keychain_thread.h"
#include "core/storage/preferences.h"
#include "core/storage/secret_service_monitor_test_support.h"
#include "core/storage/secret_service_session.h"
#include "core/utils/async_wait.h"
#include "tools/testing/test_support.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

// The real path through qtkeychain and the Secret Service. The test command
// runs the suite inside a private D-Bus session with an unlocked keyring.
TEST(KeychainSecureStorage, WritesReadsAndDeletesThroughTheSecretService) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    KeychainSecureStorage storage(QStringLiteral("VelquinTests"));
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    run(storage.write(key, QStringLiteral("s3cret")));
    EXPECT_EQ(run(storage.read(key)), QStringLiteral("s3cret"));
    run(storage.remove(key));
    EXPECT_EQ(run(storage.read(key)), std::nullopt);
    run(storage.remove(key)); // deleting what is gone is not a failure
}

// Writes the key past the storage, as another program would.
void writeBehind(const QString& service, const QString& key, const QString& value) {
    QFuture<KeychainJobOutcome> written = runKeychainJob(KeychainJob::Write, service, key, value);
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return written.isFinished(); }));
    ASSERT_EQ(written.result().error, QKeychain::NoError) << written.result().errorString.toStdString();
}

// The session opened at launch on its own thread: the storage's first
// request waits for it, and no request opens a session of its own.
TEST(KeychainSecureStorage, TheLaunchSessionServesTheFirstRequest) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    resetSecretServiceSessionForTesting(); // as at launch, whatever ran before in this process
    velquin::testing::SecretServiceSessionCounter sessions;
    ASSERT_TRUE(sessions.watching());

    openSecretServiceSessionEarly();
    const std::shared_ptr<Completion> opening = secretServiceSessionOpening();
    ASSERT_NE(opening, nullptr);
    openSecretServiceSessionEarly(); // once per process
    EXPECT_EQ(secretServiceSessionOpening(), opening);

    KeychainSecureStorage storage(QStringLiteral("VelquinTests"));
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    EXPECT_EQ(run(storage.read(key)), std::nullopt);
    EXPECT_TRUE(opening->isDone()) << "the request waited for the session";
    run(storage.write(key, QStringLiteral("s3cret")));
    writeBehind(QStringLiteral("VelquinTests"), key + QStringLiteral("_other"), QStringLiteral("other"));
    EXPECT_EQ(run(storage.read(key + QStringLiteral("_other"))), QStringLiteral("other"));
    EXPECT_EQ(sessions.opened(), 1) << "the keychain's requests took the session opened at launch";
    run(storage.remove(key));
    run(storage.remove(key + QStringLiteral("_other")));
}

// A session opened elsewhere in the process (by the host): requests wait for
// it and leave its completion as they found it.
TEST(KeychainSecureStorage, RequestsWaitForASessionOpenedElsewhere) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    resetSecretServiceSessionForTesting();
    const std::shared_ptr<Completion> opened = secretServiceSessionOpenedElsewhere();
    EXPECT_EQ(secretServiceSessionOpenedElsewhere(), opened);
    openSecretServiceSessionEarly(); // opens no second one
    EXPECT_EQ(secretServiceSessionOpening(), opened);
    QTimer::singleShot(20, [opened] { opened->finish(); });
    KeychainSecureStorage storage(QStringLiteral("VelquinTests"));
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    QCoro::Task<std::optional<QString>> first = storage.read(key);
    QCoro::Task<std::optional<QString>> second = storage.read(key + QStringLiteral("_other"));
    EXPECT_EQ(run(std::move(first)), std::nullopt);
    EXPECT_EQ(run(std::move(second)), std::nullopt);
    EXPECT_TRUE(opened->isDone());
    EXPECT_EQ(opened.use_count(), 2) << "held here and by the process, no fewer";
    resetSecretServiceSessionForTesting();
}

TEST(KeychainSecureStorage, AKeyGoesToTheServiceOnceAndFollowsWhatThisProcessChanges) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTests");
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    KeychainSecureStorage first(service);
    KeychainSecureStorage second(service);

    writeBehind(service, key, QStringLiteral("stored"));
    EXPECT_EQ(run(first.read(key)), QStringLiteral("stored"));
    writeBehind(service, key, QStringLiteral("changed elsewhere"));
    EXPECT_EQ(run(second.read(key)), QStringLiteral("stored")) << "read once per process";

    run(first.write(key, QStringLiteral("new")));
    EXPECT_EQ(run(second.read(key)), QStringLiteral("new"));
    run(second.remove(key));
    EXPECT_EQ(run(first.read(key)), std::nullopt);
    // Another service keeps its own values.
    EXPECT_EQ(run(KeychainSecureStorage(QStringLiteral("VelquinTestsOther")).read(key)), std::nullopt);
}

// A read of a key that another read began waits for that one: one search
// reaches the service. A read that follows a change of the key asks anew.
TEST(KeychainSecureStorage, AReadUnderWayServesTheReadsThatFollowIt) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTests");
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString changedKey = key + QStringLiteral("_changed");
    writeBehind(service, key, QStringLiteral("stored"));
    writeBehind(service, changedKey, QStringLiteral("old"));
    velquin::testing::SecretServiceSessionCounter bus;
    ASSERT_TRUE(bus.watching());
    const int before = bus.searched();

    KeychainSecureStorage storage(service);
    KeychainSecureStorage another(service);
    storage.readAhead({key});
    QCoro::Task<std::optional<QString>> first = storage.read(key);
    QCoro::Task<std::optional<QString>> second = another.read(key);
    EXPECT_EQ(run(std::move(first)), QStringLiteral("stored"));
    EXPECT_EQ(run(std::move(second)), QStringLiteral("stored"));
    EXPECT_EQ(bus.searched() - before, 1);

    storage.readAhead({changedKey});
    QCoro::Task<void> writing = storage.write(changedKey, QStringLiteral("new"));
    QCoro::Task<std::optional<QString>> afterChange = another.read(changedKey);
    run(std::move(writing));
    EXPECT_EQ(run(std::move(afterChange)), QStringLiteral("new"));
    run(storage.remove(key));
    run(storage.remove(changedKey));
}

// The keychain's round trips go on while the UI thread is busy: a read begun
// before a long stretch of work is done when the work ends.
TEST(KeychainSecureStorage, TheKeychainAnswersWhileTheUiThreadIsBusy) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTests");
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    writeBehind(service, key, QStringLiteral("stored"));
    KeychainSecureStorage storage(service);
    storage.readAhead({key});
    QThread::msleep(2000); // no event of this thread is handled meanwhile
    QCoreApplication::processEvents();
    QCoro::Task<std::optional<QString>> read = storage.read(key);
    EXPECT_TRUE(read.isReady()) << "the read waited for the UI thread";
    EXPECT_EQ(run(std::move(read)), QStringLiteral("stored"));
    run(storage.remove(key));
}

TEST(InMemorySecureStorage, FailsOnDemand) {
    InMemorySecureStorage storage;
    storage.failWrites.insert(QStringLiteral("k"));
    EXPECT_THROW(run(storage.write(QStringLiteral("k"), QStringLiteral("v"))), SecureStorageError);
    FailingSecureStorage failing;
    EXPECT_THROW(run(failing.read(QStringLiteral("k"))), SecureStorageError);
}

TEST(SettingsPreferences, KeepsTypesAcrossReopening) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        SettingsPreferences prefs(file);
        prefs.setValue(QStringLiteral("flag"), true);
        prefs.setValue(QStringLiteral("n"), 7);
        prefs.setValue(QStringLiteral("s"), QStringLiteral("text"));
    }
    SettingsPreferences prefs(file);
    EXPECT_EQ(prefs.getBool(QStringLiteral("flag")), true);
    EXPECT_EQ(prefs.getInt(QStringLiteral("n")), 7);
    EXPECT_EQ(prefs.getString(QStringLiteral("s")), QStringLiteral("text"));
    EXPECT_EQ(prefs.getString(QStringLiteral("missing")), std::nullopt);
    prefs.remove(QStringLiteral("s"));
    EXPECT_FALSE(prefs.contains(QStringLiteral("s")));
}

} // namespace
} // namespace velquin
