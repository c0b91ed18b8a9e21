/*
 * Checks the desktop files written for the link scheme and for start at login by running the real
 * services against temporary XDG folders. The fixture redirects the two environment variables, so
 * the paths the services work out land under its own folder, and config and data give the expected
 * locations there. Contents are compared whole, and file times show whether a file was rewritten.
 * A table covers the quoting of program paths by itself.
 */
#include "core/desktop/desktop_entry.h"
#include "core/desktop/desktop_integration.h"

#include "tools/testing/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

// The marker makes a missing file differ from an empty one and shows up readably in a failed
// comparison.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Every file goes to temporary XDG folders, restored afterwards.
class DesktopIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            // A variable that is not set yields a null byte array. TearDown relies on this to
            // unset it again instead of leaving it set to an empty value.
            saved.emplace_back(name, qgetenv(name));
        }
        // Neither subfolder exists yet, so the first write into them also depends on the code
        // creating missing folders.
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }
    QString config(const char* rest) const {
        return dir.path() + QStringLiteral("/config/") + QLatin1String(rest);
    }
    QString data(const char* rest) const {
        return dir.path() + QStringLiteral("/data/") + QLatin1String(rest);
    }

    // Deletes the folder with its contents when the fixture is destroyed, which is after TearDown
    // has run.
    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

TEST_F(DesktopIntegrationTest, SchemeEntryHandlesTheSchemeAndIsTheDefault) {
    ASSERT_TRUE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(
        QStringLiteral("Velquin"), QStringLiteral("velquin"), QStringLiteral("/opt/Velquin Apps/Velquin")));
    EXPECT_EQ(DesktopDeepLinkService::desktopFilePath(), data("applications/velquin.desktop"));
    EXPECT_EQ(readAll(data("applications/velquin.desktop")),
              QStringLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Velquin\n"
                             "Exec=\"/opt/Velquin Apps/Velquin\" %u\n"
                             "Icon=velquin\n"
                             "Terminal=false\n"
                             "NoDisplay=true\n"
                             "MimeType=x-scheme-handler/velquin;\n"));
    // The list did not exist before, so it starts directly with the section header and no blank
    // line above it.
    EXPECT_EQ(readAll(config("mimeapps.list")),
              QStringLiteral("[Default Applications]\nx-scheme-handler/velquin=velquin.desktop;\n"));

    // Written again at the next start: the entry names the program now running,
    // the mimeapps list keeps one line for the scheme and everything else.
    QFile list(config("mimeapps.list"));
    // Opening for writing alone truncates, so this replaces the list from the first registration.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
               "x-scheme-handler/velquin=old.desktop;\ntext/html=browser.desktop;\n");
    // Flushes the buffered text to disk; the registration below reads the file through a handle of
    // its own.
    list.close();
    ASSERT_TRUE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(
        QStringLiteral("Velquin"), QStringLiteral("velquin"), QStringLiteral("/usr/bin/velquin")));
    EXPECT_TRUE(readAll(data("applications/velquin.desktop"))
                    .contains(QStringLiteral("Exec=\"/usr/bin/velquin\" %u\n")));
    // The old line is removed and the new one goes after the section's last entry, which is why
    // text/html now comes first. The other section and the blank line between them are unchanged.
    EXPECT_EQ(readAll(config("mimeapps.list")),
              QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                             "text/html=browser.desktop;\nx-scheme-handler/velquin=velquin.desktop;\n"));
}

TEST_F(DesktopIntegrationTest, ARegistrationThatChangesNothingLeavesTheFilesAsTheyAre) {
    const QString program = QStringLiteral("/usr/bin/velquin");
    ASSERT_TRUE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(QStringLiteral("Velquin"),
                                                                      QStringLiteral("velquin"), program));
    // A full day back, so that any rewrite shows as a different time however coarse the file
    // system's clock is.
    const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-1);
    const QString entry = data("applications/velquin.desktop");
    const QString list = config("mimeapps.list");
    for (const QString& path : {entry, list}) {
        QFile file(path);
        // setFileTime needs an open file, and ReadWrite opens it without truncating the contents
        // that the next registration has to find unchanged.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    const QString entryBefore = readAll(entry);
    const QString listBefore = readAll(list);

    ASSERT_TRUE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(QStringLiteral("Velquin"),
                                                                      QStringLiteral("velquin"), program));
    // An unmoved time proves that the file was not written at all, which equal contents alone
    // could not show.
    EXPECT_EQ(QFileInfo(entry).lastModified().toUTC(), earlier);
    EXPECT_EQ(QFileInfo(list).lastModified().toUTC(), earlier);
    EXPECT_EQ(readAll(entry), entryBefore);
    EXPECT_EQ(readAll(list), listBefore);

    // Another program path is written, and only the file it changes.
    ASSERT_TRUE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(
        QStringLiteral("Velquin"), QStringLiteral("velquin"), QStringLiteral("/opt/velquin")));
    EXPECT_NE(QFileInfo(entry).lastModified().toUTC(), earlier);
    EXPECT_TRUE(readAll(entry).contains(QStringLiteral("Exec=\"/opt/velquin\" %u\n")));
    // The list names velquin.desktop and not the program, so a new program path leaves its text as
    // it was.
    EXPECT_EQ(QFileInfo(list).lastModified().toUTC(), earlier);
}

// The first call fails on the space in the scheme. The second fails on the line feed in the path,
// which would otherwise add a second Exec line to the entry.
TEST_F(DesktopIntegrationTest, RefusesSchemesAndProgramsThatAnExecLineCannotCarry) {
    EXPECT_FALSE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(
        QStringLiteral("Velquin"), QStringLiteral("vel quin"), QStringLiteral("/usr/bin/velquin")));
    EXPECT_FALSE(DesktopDeepLinkService::registerDesktopDeepLinkScheme(
        QStringLiteral("Velquin"), QStringLiteral("velquin"), QStringLiteral("/tmp/a\nExec=/bin/sh")));
    // Both refusals must come before any write.
    EXPECT_FALSE(QFile::exists(data("applications/velquin.desktop")));
}

// Needs no fixture, since quoting touches neither files nor the environment. The expected strings
// carry C++ escapes on top: "a\\\\\"b" stands for a, two backslashes, a quote and b in the file.
// The single backslash in back\slash becomes two by quoting and four by the string escape.
TEST(DesktopEntryTest, ExecQuotingTable) {
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"/usr/bin/velquin", "\"/usr/bin/velquin\""},
        {"/opt/My App/velquin", "\"/opt/My App/velquin\""},
        // Inside quotes ", `, $ and \ take a backslash, which the string
        // escape of the file then doubles; a percent sign is doubled.
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/$HOME`x`", "\"/opt/\\\\$HOME\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/v", "\"/opt/100%%/v\""},
        {"/opt/a\nb", std::nullopt},
        {"/opt/a\tb", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [program, expected] : cases) {
        SCOPED_TRACE(program);
        const std::optional<QString> got = desktopExecProgram(QString::fromUtf8(program));
        // Compares as optionals, so a refused path must give no value, and an empty string would
        // not pass for one.
        EXPECT_EQ(got, expected ? std::optional<QString>(QString::fromUtf8(*expected)) : std::nullopt);
    }
}

TEST_F(DesktopIntegrationTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry) {
    EXPECT_FALSE(LaunchAtLoginService::isEnabled());
    EXPECT_TRUE(run(LaunchAtLoginService::disable())); // nothing to remove is still off
    ASSERT_TRUE(LaunchAtLoginService::enableFor(QStringLiteral("/opt/Velquin Apps/Velquin")));
    EXPECT_EQ(LaunchAtLoginService::autostartFilePath(), config("autostart/Velquin.desktop"));
    EXPECT_EQ(readAll(config("autostart/Velquin.desktop")),
              QStringLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Velquin\n"
                             "Exec=\"/opt/Velquin Apps/Velquin\"\n"
                             "Icon=velquin\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_TRUE(LaunchAtLoginService::isEnabled());
    EXPECT_TRUE(run(LaunchAtLoginService::disable()));
    EXPECT_FALSE(QFile::exists(config("autostart/Velquin.desktop")));
    EXPECT_FALSE(LaunchAtLoginService::isEnabled());
    // A carriage return is a control character like the line feed, so the path is refused.
    EXPECT_FALSE(LaunchAtLoginService::enableFor(QStringLiteral("/opt/a\rb")));
    // The path is that of the test program and differs between builds, so just the entry's
    // presence is checked.
    EXPECT_TRUE(run(LaunchAtLoginService::enable())); // the running program
    EXPECT_TRUE(LaunchAtLoginService::isEnabled());
    // Removed by hand: switching off still succeeds.
    ASSERT_TRUE(QFile::remove(config("autostart/Velquin.desktop")));
    EXPECT_TRUE(run(LaunchAtLoginService::disable()));
    EXPECT_FALSE(LaunchAtLoginService::isEnabled());
}

// Covers the one case where disabling reports false: something exists at the path, but removing it
// does not work.
TEST_F(DesktopIntegrationTest, LaunchAtLoginDisableFailsWhenTheEntryCannotBeRemoved) {
    ASSERT_TRUE(LaunchAtLoginService::enableFor(QStringLiteral("/usr/bin/velquin")));
    // A directory in the entry's place cannot be removed as a file.
    ASSERT_TRUE(QFile::remove(config("autostart/Velquin.desktop")));
    // Creates a folder named like the entry with another folder inside. The existence check then
    // succeeds while the removal as a file fails.
    ASSERT_TRUE(QDir().mkpath(config("autostart/Velquin.desktop/x")));
    EXPECT_FALSE(run(LaunchAtLoginService::disable()));
}

} // namespace
} // namespace velquin
