#include "core/storage/preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }
    void TearDown() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // What an earlier version wrote, before the organisation had a name.
    static QString writeEarlier(const QString& theme) {
        QSettings earlier(QSettings::NativeFormat, QSettings::UserScope,
                          QStringLiteral("Unknown Organization"), QCoreApplication::applicationName());
        earlier.setValue(QStringLiteral("theme_mode"), theme);
        earlier.sync();
        return earlier.fileName();
    }
    QTemporaryDir dir;
};

TEST_F(SettingsLocationTest, AnEarlierFileMovesUnderTheProductsNameOnceAndNeverOverwrites) {
    const QString earlier = writeEarlier(QStringLiteral("dark"));
    ASSERT_TRUE(QFile::exists(earlier));
    EXPECT_TRUE(SettingsPreferences::moveEarlierFile());
    EXPECT_FALSE(QFile::exists(earlier));
    SettingsPreferences prefs;
    EXPECT_EQ(prefs.getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    prefs.setValue(QStringLiteral("sidebar_collapsed"), true);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Velquin/Velquin.conf"))));

    // A stray earlier file later on never replaces the one in use.
    writeEarlier(QStringLiteral("light"));
    EXPECT_FALSE(SettingsPreferences::moveEarlierFile());
    EXPECT_EQ(SettingsPreferences().getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
}

// A contact book is kept in a file of its own, out of the preferences file
// that QSettings holds in memory whole and writes again on every change.
TEST(SettingsPreferencesTest, ALargeValueLivesInAFileOfItsOwnAndComesBackAsItWent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    const QByteArray book(100 * 1024, 'b');
    const QString text(40 * 1024, QChar(0x00E9)); // 80 KiB of UTF-8
    const QString earlierBook = QStringLiteral("book_written_inline");
    {
        // What an earlier version kept in the preferences file itself.
        QSettings earlier(path, QSettings::IniFormat);
        earlier.setValue(earlierBook, book);
    }
    {
        SettingsPreferences prefs(path);
        EXPECT_EQ(prefs.value(earlierBook).toByteArray(), book) << "an earlier file still reads";
        prefs.setValue(earlierBook, book);
        prefs.setValue(QStringLiteral("book"), book);
        prefs.setValue(QStringLiteral("text"), text);
        prefs.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        EXPECT_EQ(prefs.value(QStringLiteral("book")).toByteArray(), book) << "read back at once";
        EXPECT_TRUE(QFile::exists(prefs.ownFilePath(QStringLiteral("book"))));
    }
    EXPECT_LT(QFileInfo(path).size(), 4096) << "the preferences file holds no large value";

    SettingsPreferences later(path);
    const QVariant readBook = later.value(QStringLiteral("book"));
    EXPECT_EQ(readBook.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(readBook.toByteArray(), book);
    EXPECT_EQ(later.value(earlierBook).toByteArray(), book);
    EXPECT_EQ(later.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    EXPECT_EQ(later.getString(QStringLiteral("text")), text);
    EXPECT_EQ(later.getString(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    EXPECT_TRUE(later.contains(QStringLiteral("book")));

    // A small value in its place and a removal leave no file behind.
    later.setValue(QStringLiteral("book"), QByteArray("short"));
    EXPECT_FALSE(QFile::exists(later.ownFilePath(QStringLiteral("book"))));
    EXPECT_EQ(later.value(QStringLiteral("book")).toByteArray(), QByteArray("short"));
    later.remove(QStringLiteral("text"));
    EXPECT_FALSE(QFile::exists(later.ownFilePath(QStringLiteral("text"))));
    EXPECT_FALSE(later.contains(QStringLiteral("text")));
    EXPECT_FALSE(later.value(QStringLiteral("text")).isValid());
}

} // namespace
} // namespace velquin
