// The real program, started as a user would start it, under the offscreen
// platform: it shows the splash and, with no stored session, reaches sign-in.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(VelquinProgramTest, ASignedOutStartShowsTheSplashThenReachesSignIn) {
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Velquin"));
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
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

} // namespace
