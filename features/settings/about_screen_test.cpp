#include "features/settings/about_screen.h"

#include "core/config/env.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "features/settings/licenses_screen.h"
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

TEST(LicensesTest, EveryLinkedLibraryCarriesItsPackagesCopyrightFile) {
    QStringList packages;
    for (const ThirdPartyLicense& license : thirdPartyLicenses()) {
        packages << QString::fromUtf8(license.package);
        EXPECT_GT(qstrlen(license.text), 100u) << license.package;
        EXPECT_GT(qstrlen(license.version), 0u) << license.package;
    }
    for (const char* linked :
         {"libqt6core6", "libsqlite3-0", "libicu72", "libphonenumber8", "nlohmann-json3-dev",
          "libgstreamer1.0-0", "libmpv2", "libfido2-1", "libqrencode4", "libssl3"}) {
        EXPECT_TRUE(packages.contains(QString::fromLatin1(linked))) << linked;
    }
    QStringList sorted = packages;
    sorted.sort();
    EXPECT_EQ(packages, sorted);
    EXPECT_EQ(packages.removeDuplicates(), 0);
}

TEST_F(AboutPageTest, TheLicencesRowOpensOnePanelPerLibrary) {
    registerSettingsScreens();
    router.go(QStringLiteral("/settings/about"));
    AboutScreen* about = waitFor<AboutScreen>();
    ASSERT_NE(about, nullptr);
    auto* row = about->findChild<AppListTile*>(QStringLiteral("about.licenses"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->params().title, QStringLiteral("Open-source licenses"));
    row->params().onTap();
    LicensesScreen* licenses = waitFor<LicensesScreen>();
    ASSERT_NE(licenses, nullptr);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/about/licenses"));
    const QList<ExpansionPanel*> panels = licenses->findChildren<ExpansionPanel*>();
    ASSERT_EQ(static_cast<size_t>(panels.size()), thirdPartyLicenses().size());
    auto* legalese = licenses->findChild<ElidedLabel*>(QStringLiteral("licenses.legalese"));
    ASSERT_NE(legalese, nullptr);
    EXPECT_TRUE(legalese->text().contains(QStringLiteral("Velquin")));

    ExpansionPanel* sqlite = licenses->findChild<ExpansionPanel*>(QStringLiteral("licenses.libsqlite3-0"));
    ASSERT_NE(sqlite, nullptr);
    EXPECT_EQ(sqlite->findChild<ElidedLabel*>(QStringLiteral("licenses.text")), nullptr)
        << "laid out when opened";
    sqlite->setExpanded(true);
    auto* text = sqlite->findChild<ElidedLabel*>(QStringLiteral("licenses.text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("sqlite"), Qt::CaseInsensitive));
}

} // namespace
} // namespace velquin
