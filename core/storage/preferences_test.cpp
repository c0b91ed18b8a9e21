#include "core/storage/preferences.h"

#include <QCoreApplication>
#include <QFile>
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

} // namespace
} // namespace velquin
