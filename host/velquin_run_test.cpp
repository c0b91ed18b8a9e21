// The real program, started as a user would start it, under the offscreen
// platform: it shows the splash and, with no stored session, reaches sign-in
// without mapping the media stack; with one, it reaches the signed-in frame
// without it too.
#include "core/auth/auth_tokens.h"
#include "core/config/env.h"
#include "core/storage/secure_storage.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Looks beside the test executable, not in the working directory, so the client has to be built
// into the same directory as this test.
QString clientProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Velquin"));
}

// The offscreen platform and a home of the test's own.
QProcessEnvironment privateHomeEnvironment(const QTemporaryDir& home) {
    // The runtime directory has to exist before the program starts and be open to its owner alone,
    // as the XDG rules demand of it.
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Built on the caller's environment, so a session bus address set there still reaches the
    // program. So do any VELQUIN_ variables, which is why the tests remove those that could change
    // their run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    return env;
}

// The libraries of the media module, which only a call, an alert or a
// recording loads.
const char* const kMediaStack[] = {"libvelquin_media.so", "libmpv.so", "libgstwebrtc-1.0.so",
                                   "libgstsdp-1.0.so"};

// Reads the program's error output until it holds every one of the lines.
QString waitForLines(QProcess& velquin, const QStringList& lines) {
    // Output is gathered here across reads and searched as a whole, since a line may arrive in
    // pieces and the awaited lines may come in any order.
    QString errors;
    QElapsedTimer waited;
    waited.start();
    const auto seen = [&] {
        return std::all_of(lines.begin(), lines.end(), [&](const QString& l) { return errors.contains(l); });
    };
    // Also ends after two minutes or when the program exits, and then returns what has come so
    // far. The caller therefore has to check that its lines are really there.
    while (!seen() && waited.elapsed() < 120000 && velquin.state() == QProcess::Running) {
        // The result is not needed: the read below takes whatever error output is buffered, and
        // the one-second limit lets the loop look at the clock and the process state again.
        velquin.waitForReadyRead(1000);
        errors += QString::fromUtf8(velquin.readAllStandardError());
    }
    return errors;
}

// Lists the files mapped at the moment of the call, so the program must still be running. If the
// list cannot be read the result is empty, and a check that a library is absent would then pass
// for nothing; callers first assert that libapp.so is in it.
QString mappedFiles(const QProcess& velquin) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(velquin.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

// The built client in a home of the test's own.
class VelquinProgramTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the
    // program's file and the home being there.
    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(clientProgram())) << clientProgram().toStdString();
        ASSERT_TRUE(home.isValid());
        env = privateHomeEnvironment(home);
    }
    // Hands over env as it stands now, so a test has to make its changes first. A failed assertion
    // returns from this helper alone, hence the ASSERT_NO_FATAL_FAILURE around the calls.
    void start() {
        velquin.setProcessEnvironment(env);
        velquin.start(clientProgram(), {});
        ASSERT_TRUE(velquin.waitForStarted(10000));
    }

    // Members are destroyed in reverse order: after an early return the QProcess goes first and
    // kills a program still running, and then the home it was using is deleted.
    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess velquin;
};

// The program is expected to end by itself with code 0 once it reaches the route named in the
// variable; being killed at the time limit counts as a failure.
TEST_F(VelquinProgramTest, ASignedOutStartShowsTheSplashThenReachesSignIn) {
    env.insert(QStringLiteral("VELQUIN_QUIT_AT_ROUTE"), QStringLiteral("/login"));
    ASSERT_NO_FATAL_FAILURE(start());
    const bool ended = velquin.waitForFinished(120000);
    // Stopped and waited for before the output is read, so that the failure message can show the
    // last 4000 characters of what it wrote.
    if (!ended) {
        velquin.kill();
        velquin.waitForFinished(5000);
    }
    const QString errors = QString::fromUtf8(velquin.readAllStandardError());
    ASSERT_TRUE(ended) << errors.right(4000).toStdString();
    EXPECT_EQ(velquin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velquin.exitCode(), 0) << errors.right(4000).toStdString();
    // indexOf gives -1 for a missing line, so the two checks together prove that both routes were
    // logged and that the splash came first. Without the login line, -1 > splash fails.
    const qsizetype splash = errors.indexOf(QStringLiteral("Velquin route: /splash"));
    const qsizetype login = errors.indexOf(QStringLiteral("Velquin route: /login"));
    EXPECT_GE(splash, 0) << errors.right(4000).toStdString();
    EXPECT_GT(login, splash) << errors.right(4000).toStdString();
}

TEST_F(VelquinProgramTest, ASignedOutStartMapsNoMediaStackNorSecurityKeys) {
    env.insert(QStringLiteral("VELQUIN_STARTUP_MILESTONES"), QStringLiteral("1"));
    // A value inherited from the caller must not reach the program, which has to be alive when its
    // maps are read.
    env.remove(QStringLiteral("VELQUIN_QUIT_AT_MILESTONE"));
    ASSERT_NO_FATAL_FAILURE(start());
    const QString errors = waitForLines(velquin, {QStringLiteral("velquin-milestone sign-in-ready")});
    const QString mapped = mappedFiles(velquin);
    // Killed ahead of the assertions, as nothing more is needed from it once its output and maps
    // are copied.
    velquin.kill();
    velquin.waitForFinished(10000);
    ASSERT_TRUE(errors.contains(QStringLiteral("velquin-milestone first-screen")))
        << errors.right(4000).toStdString();
    ASSERT_TRUE(errors.contains(QStringLiteral("velquin-milestone sign-in-ready")))
        << errors.right(4000).toStdString();
    ASSERT_TRUE(mapped.contains(QStringLiteral("/libapp.so")));
    for (const char* library : kMediaStack) {
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library)))
            << library << " is mapped at the sign-in screen";
    }
    // Names match as substrings, so a versioned file such as libfido2.so.1 is caught too. The
    // leading slash ties libcrypto.so to the start of a file name, so a library whose name merely
    // ends that way does not count.
    for (const char* library : {"libvelquin_keys.so", "libfido2.so", "/libcrypto.so"}) {
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library)))
            << library << " is mapped at the sign-in screen";
    }
}

TEST_F(VelquinProgramTest, ASignedInStartReachesTheFrameWithoutTheMediaStack) {
    // The stand-in answers where the program is built to find the service.
    const QUrl api(velquin::Env::apiUrl());
    // port() is -1 when the address names none, and the fake service needs a definite local port
    // to listen on.
    if (api.host() != QLatin1String("127.0.0.1") || api.port() <= 0) {
        GTEST_SKIP() << "built against another service: " << api.toString().toStdString();
    }
    velquin::fake::FakeService service(api.port());
    ASSERT_GT(service.port(), 0) << "port " << api.port() << " is taken";
    // The id is the same u1 that is stored below as the session's user id.
    service.on("GET", "/api/v1/me/profile",
               velquin::fake::ScriptedResponse::json(200, {{"id", "u1"},
                                                           {"name", "Ada Lovelace"},
                                                           {"email", "ada@example.com"},
                                                           {"timezone", "UTC"},
                                                           {"consents", velquin::testing::currentConsents()},
                                                           {"first_run_outcomes_version", 1}}));
    // A session stored by an earlier run, in the keychain of this test's session.
    const std::pair<QString, QString> session[] = {
        {velquin::auth_keys::token, QStringLiteral("acc-1")},
        {velquin::auth_keys::refreshToken, QStringLiteral("ref-1")},
        {velquin::auth_keys::userId, QStringLiteral("u1")}};
    // The keychain is not part of the temporary home, so these entries outlive it and have to be
    // removed by hand. They are written before the start, so the program finds them as a session
    // left by an earlier run.
    velquin::KeychainSecureStorage keychain;
    for (const auto& [key, value] : session) {
        velquin::testing::run(keychain.write(key, value));
    }

    env.insert(QStringLiteral("VELQUIN_TRACE_ROUTES"), QStringLiteral("1"));
    env.remove(QStringLiteral("VELQUIN_QUIT_AT_ROUTE"));
    // The lines below are the developer log's, shown when asked for.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velquin.devlog.debug=true"));
    ASSERT_NO_FATAL_FAILURE(start());
    // The signed-in services have started and listed the audio devices,
    // which once loaded the call stack for the list.
    const QString errors = waitForLines(
        velquin, {QStringLiteral("Velquin route: /build"), QStringLiteral("refreshAudioInputDevices:")});
    const QString mapped = mappedFiles(velquin);
    velquin.kill();
    velquin.waitForFinished(10000);
    // Done before the assertions below, since a fatal one returns at once and would leave the
    // session behind for later runs.
    for (const auto& entry : session) {
        velquin::testing::run(keychain.remove(entry.first));
    }
    ASSERT_TRUE(errors.contains(QStringLiteral("Velquin route: /build"))) << errors.right(4000).toStdString();
    ASSERT_TRUE(errors.contains(QStringLiteral("refreshAudioInputDevices:")))
        << errors.right(4000).toStdString();
    // The maps show a single moment, while the log covers the start up to the last line read, so
    // the two checks complement each other.
    EXPECT_FALSE(errors.contains(QStringLiteral("Media module loaded")));
    ASSERT_TRUE(mapped.contains(QStringLiteral("/libapp.so")));
    for (const char* library : kMediaStack) {
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library))) << library << " is mapped when signed in";
    }
}

} // namespace
