/*
 * Runs the host's KeychainSession against a real D-Bus session and plays the module beside it. A
 * waiter is registered through the services table, a keychain read is made, and further waiters
 * are added once the session has settled; a counter on the bus shows that all of this took one
 * session.
 */
#include "host/keychain_session.h"

#include "host/host_services.h"
#include "host/host_window.h"
#include "host/recorder_access_channel.h"

#include "core/storage/secret_service_monitor_test_support.h"
#include "core/storage/secret_service_session.h"
#include "core/storage/secure_storage.h"
#include "core/utils/async_wait.h"
#include "tools/testing/test_support.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>

namespace velquin::host {
namespace {

using velquin::testing::run;

// Opened before the module exists, the host's session is the one the
// module's keychain requests use; each waiter hears of it once, on the
// application's thread, before or after it settled.
TEST(KeychainSession, TheModulesRequestsTakeTheSessionTheHostOpened) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        GTEST_SKIP() << "no D-Bus session (run the suite through scripts/test.sh)";
    }
    resetSecretServiceSessionForTesting();
    // Has to watch before the KeychainSession is constructed, since the constructor starts the
    // opening thread at once.
    velquin::testing::SecretServiceSessionCounter sessions;
    ASSERT_TRUE(sessions.watching());

    KeychainSession keychain;
    ASSERT_TRUE(keychain.opening());
    HostWindow window;
    RecorderAccessChannel recorder{[] { return std::unique_ptr<MicrophoneBackend>(); }};
    HostServices services(window, recorder, &keychain);
    const VelquinHostServices* host = services.services();
    ASSERT_NE(host->whenKeychainSessionSettled, nullptr);

    // As the module asks.
    struct Waiter {
        std::shared_ptr<Completion> opened = secretServiceSessionOpenedElsewhere();
        int told = 0;
    } early;
    host->whenKeychainSessionSettled(
        host->context,
        [](void* context) {
            auto* waiter = static_cast<Waiter*>(context);
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            ++waiter->told;
            waiter->opened->finish();
        },
        &early);
    KeychainSecureStorage storage(QStringLiteral("VelquinTests"));
    // A random key cannot already be stored, so the read below must find nothing.
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128);
    EXPECT_EQ(run(storage.read(key)), std::nullopt);
    EXPECT_EQ(early.told, 1) << "the request waited for the host's session";

    int late = 0;
    keychain.whenSettled([&] { ++late; });
    // Settled and on the application's thread, so whenSettled ran the callback before returning.
    EXPECT_EQ(late, 1) << "told at once on the application's thread";
    int fromAnotherThread = 0;
    std::thread([&] { keychain.whenSettled([&] { ++fromAnotherThread; }); }).join();
    // From another thread the callback is only queued to the application. The join runs no event
    // loop, so the count stays 0 until qWaitFor does.
    EXPECT_EQ(fromAnotherThread, 0) << "told on the application's thread, not the caller's";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fromAnotherThread == 1; }, 2000));
    // Leaves time for a mistaken second call to show up in the counts.
    QTest::qWait(20);
    EXPECT_EQ(early.told, 1);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(sessions.opened(), 1) << "no request opened a session of its own";
}

} // namespace
} // namespace velquin::host
