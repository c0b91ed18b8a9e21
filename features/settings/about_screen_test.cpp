/*
 * Checks the about page and the licences page behind it, partly on plain functions and partly on
 * live screens. The screen tests share one course: register the settings screens, send the router
 * to a path, wait for the screen to appear, then examine its widgets. Pointers are asserted before
 * they are used, so a missing widget ends the test rather than crashing it. readsLeftToRight()
 * lays out a label's text once more to measure the order in which its characters are shown.
 */
#include "features/settings/about_screen.h"

#include "core/config/env.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "features/settings/licenses_screen.h"
#include "features/settings/security_test_support.h"
#include "features/settings/settings_screen.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Whether the text, laid out in the direction given, shows its characters
// from its first letter or digit to its last character left to right.
bool readsLeftToRight(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the whole text stays on this one line; characters wrapped to a second line
    // would not be measured.
    line.setLineWidth(1e6);
    layout.endLayout();
    // The leading edge of each character after the first letter, in order
    // (the first one's edge is shared with what stands before it).
    qreal last = -1e9;
    int from = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Leading marks or punctuation are passed over, since their place depends on the direction
        // of the page.
        if (from < 0 && c.isLetterOrNumber())
            from = i;
        // Format characters such as direction marks take no width, so their edge could equal a
        // neighbour's and fail the strict comparison below.
        if (from < 0 || i == from || c.category() == QChar::Other_Format)
            continue;
        const qreal x = line.cursorToX(i);
        // Three letters with edges at 0, 10 and 20 pass, as 10 and then 20 are compared; shown in
        // reverse, the third lies left of the second and fails.
        if (x <= last)
            return false;
        last = x;
    }
    // Text without a letter or digit has nothing to measure and counts as failed.
    return from >= 0;
}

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
    // Worked out by the function the screen uses, so the test holds whether or not this build
    // carries a version.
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
    // Comparing with a sorted copy checks the order of the list itself; removeDuplicates() changes
    // packages, so it comes after that comparison.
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
    // Runs the row's action directly, without a simulated click.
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
    // The text label must be absent first, so that finding it after setExpanded() proves the
    // opening made it.
    EXPECT_EQ(sqlite->findChild<ElidedLabel*>(QStringLiteral("licenses.text")), nullptr)
        << "laid out when opened";
    sqlite->setExpanded(true);
    auto* text = sqlite->findChild<ElidedLabel*>(QStringLiteral("licenses.text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("sqlite"), Qt::CaseInsensitive));
}

TEST_F(AboutPageTest, InArabicTheLegaleseReadsLeftToRightInItsMirroredPage) {
    registerSettingsScreens();
    // Set before the router moves, so the screen is built in Arabic from the start.
    applyForm(Brightness::light, 1024, "ar");
    router.go(QStringLiteral("/settings/about/licenses"));
    LicensesScreen* licenses = waitFor<LicensesScreen>();
    ASSERT_NE(licenses, nullptr);
    auto* legalese = licenses->findChild<ElidedLabel*>(QStringLiteral("licenses.legalese"));
    ASSERT_NE(legalese, nullptr);
    EXPECT_EQ(legalese->layoutDirection(), Qt::RightToLeft) << "the page stays mirrored";
    EXPECT_TRUE(readsLeftToRight(legalese->text(), scaledFont(legalese->textStyle(), textScaleOf(legalese)),
                                 legalese->layoutDirection()))
        << legalese->text().toStdString();
}

} // namespace
} // namespace velquin
