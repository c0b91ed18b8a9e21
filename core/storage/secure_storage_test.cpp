#include "core/storage/secure_storage.h"

#include "core/storage/preferences.h"
#include "tools/testing/test_support.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QUuid>

#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

#include <future>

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
    QKeychain::WritePasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(value);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    ASSERT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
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

// What the Secret Service holds, read past the storage and its copies.
std::optional<QString> readBehind(const QString& service, const QString& key) {
    QKeychain::ReadPasswordJob job(service);
    job.setAutoDelete(false);
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::EntryNotFound) {
        return std::nullopt;
    }
    EXPECT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
    return job.textData();
}

QString freshKey() {
    return QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Holds a read ahead on its thread until released; released at the latest
// when the test ends, so a failed test leaves no thread waiting.
class HeldReads {
public:
    HeldReads() : released_(release_.get_future().share()) {}
    ~HeldReads() { release(); }
    void release() {
        if (!done_) {
            done_ = true;
            release_.set_value();
        }
    }
    // Answers each key with the text given for it, once released.
    KeychainSecureStorage::BlockingRead answering(QHash<QString, QString> answers) const {
        return [gate = released_, answers](const QString&, const QString& key) -> std::optional<QString> {
            gate.wait();
            if (!answers.contains(key)) {
                throw SecureStorageError(QStringLiteral("locked"));
            }
            return answers.value(key);
        };
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    bool done_ = false;
};

TEST(KeychainSecureStorage, AReadAheadAnswersWhatTheServiceHolds) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTestsAhead");
    const QString stored = freshKey();
    const QString missing = freshKey();
    writeBehind(service, stored, QStringLiteral("stored"));
    KeychainSecureStorage storage(service);
    storage.readAhead({stored, missing});

    const struct {
        const char* what;
        QString key;
    } rows[] = {{"a stored key", stored}, {"a missing key", missing}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(run(storage.read(row.key)), readBehind(service, row.key));
    }
    run(storage.remove(stored));
}

TEST(KeychainSecureStorage, AWriteOrRemovalMadeWhileAReadAheadRunsWins) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTestsAhead");
    const QString written = freshKey();
    const QString removed = freshKey();
    const QString last = freshKey();
    writeBehind(service, removed, QStringLiteral("old"));
    HeldReads held;
    // The held read answers what the keys held before this run changed them.
    KeychainSecureStorage storage(service, held.answering({{written, QStringLiteral("old")},
                                                           {removed, QStringLiteral("old")},
                                                           {last, QStringLiteral("ahead")}}));
    storage.readAhead({written, removed, last});
    run(storage.write(written, QStringLiteral("new")));
    run(storage.remove(removed));
    held.release();

    // The keys are read in order: once the last one answered, so had the others.
    EXPECT_EQ(run(storage.read(last)), QStringLiteral("ahead")) << "the read waits for the read ahead";
    EXPECT_EQ(run(storage.read(written)), QStringLiteral("new"));
    EXPECT_EQ(run(storage.read(removed)), std::nullopt);
    EXPECT_EQ(readBehind(service, written), QStringLiteral("new"));
    EXPECT_EQ(readBehind(service, removed), std::nullopt);
    run(storage.remove(written));
}

TEST(KeychainSecureStorage, AFailedReadAheadLeavesTheReadToTheService) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    const QString service = QStringLiteral("VelquinTestsAhead");
    const QString key = freshKey();
    writeBehind(service, key, QStringLiteral("stored"));
    HeldReads held;
    KeychainSecureStorage storage(service, held.answering({})); // every key fails
    storage.readAhead({key});
    held.release();
    EXPECT_EQ(run(storage.read(key)), QStringLiteral("stored"));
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
