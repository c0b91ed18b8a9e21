/*
 * Runs one set of checks over eight catalogues to make sure that names, sample values and
 * separators come out the same whatever the language.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

// Texts that read the same in Portuguese, Brazilian Portuguese, Turkish, Arabic,
// Japanese, Korean and both Chinese catalogues: names, sample values and separators.
TEST(SharedCatalogueTexts, SameInEveryLocaleOfTheSecondFamily) {
    const std::vector<AppLocalizations> catalogues = {
        AppLocalizationsPt(), AppLocalizationsPtBr(), AppLocalizationsTr(), AppLocalizationsAr(),
        AppLocalizationsJa(), AppLocalizationsKo(),   AppLocalizationsZh(), AppLocalizationsZhHans(),
    };
    for (const AppLocalizations& c : catalogues) {
        // Streamed into every check below, since a failure inside the loop would not otherwise
        // show which catalogue it came from.
        const std::string locale = c.localeName().toStdString();
        EXPECT_EQ(c.phoneContactsviewVelquinSectionHeader(), QStringLiteral("Velquin")) << locale;
        EXPECT_EQ(c.mcpServerAuthOAuth(), QStringLiteral("OAuth")) << locale;
        EXPECT_EQ(c.developerScopeMcpFullShort(), QStringLiteral("MCP Full")) << locale;
        // Only the two ends of the address are fixed; what stands between them may differ between
        // catalogues.
        EXPECT_TRUE(c.mcpServerUrlHint().startsWith(QStringLiteral("https://"))) << locale;
        EXPECT_TRUE(c.mcpServerUrlHint().endsWith(QStringLiteral("/mcp"))) << locale;
        EXPECT_TRUE(c.inboundAgentOutcomeWebhookHint().endsWith(QStringLiteral("/webhook"))) << locale;
        EXPECT_EQ(c.inboundAgentRoutingBlacklistHint(), QStringLiteral("+1 646 555 0142")) << locale;
        // Never grouped, whatever the locale's number data.
        EXPECT_EQ(c.actionItemTileSelectedCount(1234), QStringLiteral("1234")) << locale;
        // 1234 stays "1234" after the label too, with no separator even where the locale would
        // group it.
        EXPECT_EQ(c.jobsTargetFilterWithCount(QStringLiteral("A"), 1234), QStringLiteral("A 1234")) << locale;
        EXPECT_EQ(c.calendarWeekRange(QStringLiteral("1"), QStringLiteral("7")), QStringLiteral("1–7"))
            << locale;
        // Four raised dots stand for the hidden digits; the caller passes just the last four.
        EXPECT_EQ(c.billingCardBrandWithLast4(QStringLiteral("Visa"), QStringLiteral("4242")),
                  QStringLiteral("Visa ····4242"))
            << locale;
        // Separators stay even when the strings around them are empty, so a caller that wants no
        // stray dot has to check for empty parts first.
        EXPECT_EQ(c.profileNumbersStatusPair(QString(), QString()), QStringLiteral(" · ")) << locale;
        EXPECT_EQ(c.phoneRecentsTypeAndDuration(QStringLiteral("a"), QString()), QStringLiteral("a · "))
            << locale;
        EXPECT_EQ(c.settingsSubtitleGoogleConnected(QStringLiteral("x@y.z")),
                  QStringLiteral("Google · x@y.z"))
            << locale;
    }
}

} // namespace
} // namespace velquin
