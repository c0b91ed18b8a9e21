// The real program, started as a user would start it, under the offscreen
// platform: it shows the splash and, with no stored session, reaches sign-in
// without mapping the media stack.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString clientProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Velquin"));
}

// The offscreen platform and a home of the test's own.
QProcessEnvironment privateHomeEnvironment(const QTemporaryDir& home) {
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    return env;
}

TEST(VelquinProgramTest, ASignedOutStartShowsTheSplashThenReachesSignIn) {
    const QString program = clientProgram();
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = privateHomeEnvironment(home);
    env.insert(QStringLiteral("VELQUIN_QUIT_AT_ROUTE"), QStringLiteral("/login"));

    QProcess velquin;
    velquin.setProcessEnvironment(env);
    velquin.setProcessChannelMode(QProcess::SeparateChannels);
    velquin.start(program, {});
    ASSERT_TRUE(velquin.waitForStarted(10000));
    const bool ended = velquin.waitForFinished(120000);
    if (!ended) {
        velquin.kill();
        velquin.waitForFinished(5000);
    }
    const QString errors = QString::fromUtf8(velquin.readAllStandardError());
    ASSERT_TRUE(ended) << errors.right(4000).toStdString();
    EXPECT_EQ(velquin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velquin.exitCode(), 0) << errors.right(4000).toStdString();
    const qsizetype splash = errors.indexOf(QStringLiteral("Velquin route: /splash"));
    const qsizetype login = errors.indexOf(QStringLiteral("Velquin route: /login"));
    EXPECT_GE(splash, 0) << errors.right(4000).toStdString();
    EXPECT_GT(login, splash) << errors.right(4000).toStdString();
}

TEST(VelquinProgramTest, ASignedOutStartMapsNoMediaStackNorSecurityKeys) {
    const QString program = clientProgram();
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = privateHomeEnvironment(home);
    env.insert(QStringLiteral("VELQUIN_STARTUP_MILESTONES"), QStringLiteral("1"));
    env.remove(QStringLiteral("VELQUIN_QUIT_AT_MILESTONE"));

    QProcess velquin;
    velquin.setProcessEnvironment(env);
    velquin.start(program, {});
    ASSERT_TRUE(velquin.waitForStarted(10000));
    QString errors;
    QElapsedTimer waited;
    waited.start();
    while (!errors.contains(QStringLiteral("velquin-milestone sign-in-ready")) && waited.elapsed() < 120000 &&
           velquin.state() == QProcess::Running) {
        velquin.waitForReadyRead(1000);
        errors += QString::fromUtf8(velquin.readAllStandardError());
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(velquin.processId()));
    const bool read = maps.open(QIODevice::ReadOnly);
    const QString mapped = read ? QString::fromUtf8(maps.readAll()) : QString();
    velquin.kill();
    velquin.waitForFinished(10000);
    ASSERT_TRUE(errors.contains(QStringLiteral("velquin-milestone first-screen")))
        << errors.right(4000).toStdString();
    ASSERT_TRUE(errors.contains(QStringLiteral("velquin-milestone sign-in-ready")))
        << errors.right(4000).toStdString();
    ASSERT_TRUE(read);
    EXPECT_TRUE(mapped.contains(QStringLiteral("/libapp.so")));
    for (const char* library : {"libvelquin_media.so", "libmpv.so", "libgstwebrtc-1.0.so", "libgstsdp-1.0.so",
                                "libvelquin_keys.so", "libfido2.so", "/libcrypto.so"}) {
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library)))
            << library << " is mapped at the sign-in screen";
    }
}

} // namespace
