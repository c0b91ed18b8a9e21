#include "features/settings/about_screen.h"

#include "core/config/env.h"
#include "core/widgets/elided_label.h"
#include "features/settings/security_test_support.h"
#include "features/settings/settings_screen.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(AboutScreenTest, VersionText) {
    EXPECT_EQ(aboutVersionText(QStringLiteral("1.4.0"), QStringLiteral("812")),
              QStringLiteral("1.4.0 (812)"));
    EXPECT_EQ(aboutVersionText(QStringLiteral("1.4.0"), QString()), QStringLiteral("1.4.0"));
    EXPECT_EQ(aboutVersionText(QString(), QStringLiteral("812")), QString()) << "no version, no line";
}

class AboutPageTest : public testing::SecurityScreenTest {};

TEST_F(AboutPageTest, TheNameThenThisBuildsVersion) {
    registerSettingsScreens();
    router.go(QStringLiteral("/settings/about"));
    AboutScreen* about = waitFor<AboutScreen>();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->nameLabel(), nullptr);
    EXPECT_EQ(about->nameLabel()->text(), QStringLiteral("Velquin"));
    const QString version = aboutVersionText(Env::appVersion(), Env::buildNumber());
    if (version.isEmpty()) {
        EXPECT_EQ(about->versionLabel(), nullptr);
    } else {
        ASSERT_NE(about->versionLabel(), nullptr);
        EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("Version ") + version);
    }
}

} // namespace
} // namespace velquin
