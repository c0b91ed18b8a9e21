#include "core/storage/secure_storage.h"

#include "core/storage/preferences.h"
#include "tools/testing/test_support.h"

#include <QTemporaryDir>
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
