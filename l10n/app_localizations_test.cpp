/*
 * Checks the message catalogue from three sides: English results at chosen counts and select
 * values, the en_XA pseudo-locale against a length rule for its filler, and the stored patterns of
 * every catalogue locale. Some tests call message methods and compare whole rendered strings.
 * Others walk the integer keys from 0 to keyCount and read raw patterns through patternAt, using
 * argumentCount to tell plain texts from those with placeholders. An English and a pseudo-English
 * catalogue are shared, so one key can be read from both and compared.
 */
#include "l10n/app_localizations.h"

#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <map>

namespace velquin {
namespace {

AppLocalizations catalogue(l10n::CatalogueLocale locale) {
    return AppLocalizations(locale);
}

// Both objects are built during static initialisation and are const, so no test can change what
// another one reads.
const AppLocalizations en = AppLocalizationsEn();
const AppLocalizations xa = AppLocalizationsEnXa();

TEST(Catalogue, PluralMessagesAtTheirBoundaries) {
    EXPECT_EQ(en.mcpServerToolCount(0), QStringLiteral("No tools found"));
    EXPECT_EQ(en.mcpServerToolCount(1), QStringLiteral("1 tool"));
    EXPECT_EQ(en.mcpServerToolCount(2), QStringLiteral("2 tools"));
    EXPECT_EQ(en.bottomBarFiltersOn(1), QStringLiteral("1 filter on"));
    // The same number is rendered in two ways: bottomBarFiltersOn groups it as 1,234, while
    // profileBundleDevices prints plain 1234. Grouping belongs to the message, not to the count.
    EXPECT_EQ(en.bottomBarFiltersOn(1234), QStringLiteral("1,234 filters on"));
    EXPECT_EQ(en.profileBundleDevices(1234), QStringLiteral("1234 devices"));
    EXPECT_EQ(en.calendarMoreItems(1), QStringLiteral("+1 more"));
    EXPECT_EQ(en.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("No tools allowed"));
    EXPECT_EQ(en.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("1 of 5 tools allowed"));
    EXPECT_EQ(en.inboundAgentMcpToolsAllowedCount(5, 5), QStringLiteral("5 of 5 tools allowed"));
    EXPECT_EQ(en.notificationCallAnalysisBody(0, 2), QStringLiteral("0 action items, 2 events"));
    EXPECT_EQ(en.notificationCallAnalysisBody(1, 1), QStringLiteral("1 action item, 1 event"));
    EXPECT_EQ(
        en.workflowActivationQuote(25000),
        QStringLiteral("Keep at least 25,000 credits available to answer calls with this configuration. "
                       "Each call is billed separately."));
    EXPECT_EQ(
        en.authDeviceChallengePlanLimit(1),
        QStringLiteral(
            "Your plan allows 1 active device. After you verify, remove a device to use Velquin here."));
    // The number picks between credit and credits; the string is what gets printed, so 1200 shows
    // as the caller's own 1,200.
    EXPECT_EQ(en.commonCreditsExact(1200, QStringLiteral("1,200")), QStringLiteral("1,200 credits"));
    EXPECT_EQ(en.commonCreditsExact(1, QStringLiteral("1")), QStringLiteral("1 credit"));
}

TEST(Catalogue, SelectMessages) {
    EXPECT_EQ(en.planChangeRenewsAt(QStringLiteral("yearly"), QStringLiteral("$90")),
              QStringLiteral("Renews at $90 a year until you cancel."));
    // The fallback wording is the monthly one: an empty string and the unlisted weekly read the
    // same as monthly.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("weekly")}) {
        EXPECT_EQ(en.planChangeRenewsAt(other, QStringLiteral("$9")),
                  QStringLiteral("Renews at $9 a month until you cancel."));
    }
    EXPECT_EQ(en.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("Delete event?"));
    EXPECT_EQ(en.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("Delete action item?"));
}

TEST(Catalogue, PlainPlaceholdersAndLineBreaks) {
    EXPECT_EQ(en.aboutVersion(QStringLiteral("1.2.3")), QStringLiteral("Version 1.2.3"));
    EXPECT_EQ(en.phoneSmsConfirmBody(QStringLiteral("+1 555"), QStringLiteral("+1 666"),
                                     QStringLiteral("2 credits")),
              QStringLiteral(
                  "From +1 555 to +1 666\n\nEstimated cost: 2 credits. The final charge is confirmed after "
                  "it’s sent."));
    // The version is passed first and the date second, but the sentence shows the date first, so
    // swapped arguments would fail here.
    EXPECT_EQ(en.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("May 1")),
              QStringLiteral("Accepted May 1 · Version 3"));
    EXPECT_EQ(en.coreErrorRateLimitedRetryAfter(QStringLiteral("Slow down"), QStringLiteral("30")),
              QStringLiteral("Slow down (try again in 30s)"));
    // A value argument takes the text form of whatever it holds.
    EXPECT_EQ(en.commonRemoveLabel(QVariant(42)), QStringLiteral("Remove 42"));
}

TEST(PseudoEnglish, PlainTextsFollowTheRule) {
    // Full name has 9 characters, so 2.7 rounds up to 3 dashes, while OK has 2 characters and 0.6
    // is raised to the minimum of 2. Digits, the percent sign and the ellipsis stay as they are.
    EXPECT_EQ(xa.jobsDetailResumeCampaign(), QStringLiteral("⟦Ŕëšüṁë çäļļ ţäšķ –––––⟧"));
    EXPECT_EQ(xa.commonFullName(), QStringLiteral("⟦Ƒüļļ ñäṁë –––⟧"));
    EXPECT_EQ(xa.stripeFirstYearSaving(), QStringLiteral("⟦3% öƒƒ ƒöŕ 1 ÿëäŕ ––––––⟧"));
    EXPECT_EQ(xa.jobsDetailExporting(), QStringLiteral("⟦Ëẋþöŕţïñġ… –––⟧"));
    EXPECT_EQ(xa.dialogActionOk(), QStringLiteral("⟦ÖĶ ––⟧"));
    EXPECT_EQ(xa.commonCountryTurkiye(), QStringLiteral("⟦Ţüŕķïÿë –––⟧"));
    EXPECT_EQ(xa.authLoginWelcome(), QStringLiteral("⟦Šïġñ ïñ ţö Ṽëļǫüïñ ––––––⟧"));
}

TEST(PseudoEnglish, ParameterisedMessagesWrapTheWholeMessage) {
    EXPECT_EQ(xa.authLoginLockoutCountdown(QStringLiteral("0:30")),
              QStringLiteral("⟦Ţŕÿ äġäïñ ïñ 0:30 ––––––⟧"));
    // Arguments go in unaccented, and the filler does not follow the rendered length: these 25
    // characters would call for 8 dashes, but fewer are expected.
    EXPECT_EQ(xa.coreErrorUtilsErrorWithPrefix(QStringLiteral("Couldn’t save"), QStringLiteral("Try again.")),
              QStringLiteral("⟦Couldn’t save. Try again. ––––––⟧"));
    EXPECT_EQ(xa.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("⟦Ñö ëṁäïļ äþþ ïš šëţ üþ. Ëṁäïļ üš äţ help@example.com. ––––––––––––⟧"));
    EXPECT_EQ(xa.jobsVariableOptionalLabel(QStringLiteral("Name")), QStringLiteral("⟦Name (öþţïöñäļ) ––––⟧"));
    EXPECT_EQ(xa.profileBundleMonthlyCredits(12000), QStringLiteral("⟦12,000 çŕëðïţš ä ṁöñţĥ –––––––⟧"));
}

TEST(PseudoEnglish, PluralAndSelectMessagesReadAsInEnglish) {
    // Counted messages get no brackets, accents or filler in the pseudo-locale, so the two
    // catalogues must give the same string at every count tried.
    for (int n : {0, 1, 2, 7, 1234}) {
        EXPECT_EQ(xa.mcpServerToolCount(n), en.mcpServerToolCount(n));
        EXPECT_EQ(xa.bottomBarFiltersOn(n), en.bottomBarFiltersOn(n));
    }
    EXPECT_EQ(xa.planRenewalNotice(QStringLiteral("yearly")), en.planRenewalNotice(QStringLiteral("yearly")));
}

// n = min(12, max(2, ceil(3L/10))) in integer arithmetic, for every plain key.
TEST(PseudoEnglish, EveryPlainTextGetsTheFillerCountOfItsLength) {
    // Tests the integer formula itself before it is applied to the catalogue. Adding 9 before
    // dividing by 10 rounds up: 7 gives 30/10 = 3, and 6 gives 27/10 = 2. A length of 2 gives
    // 15/10 = 1 and is lifted to 2; 41 gives 132/10 = 13 and is cut to 12.
    const std::map<int, int> spotChecks = {{2, 2},  {6, 2},   {7, 3},   {10, 3},
                                           {11, 4}, {40, 12}, {41, 12}, {90, 12}};
    for (const auto& [length, expected] : spotChecks) {
        EXPECT_EQ(std::min(12, std::max(2, (3 * length + 9) / 10)), expected) << length;
    }
    int checked = 0;
    for (int key = 0; key < AppLocalizations::keyCount; ++key) {
        if (AppLocalizations::argumentCount(key) != 0) {
            continue;
        }
        const QString english = en.patternAt(key);
        const QString pseudo = xa.patternAt(key);
        const int n = std::min<int>(12, std::max<int>(2, (3 * english.size() + 9) / 10));
        // The 3 extra characters are the two brackets and the space before the dashes. A wrong
        // length has to stop the test, since the loop below reads pseudo[i + 1] for every English
        // position.
        ASSERT_EQ(pseudo.size(), english.size() + n + 3) << AppLocalizations::keyName(key);
        EXPECT_TRUE(pseudo.startsWith(QStringLiteral("⟦")));
        EXPECT_TRUE(pseudo.endsWith(QStringLiteral(" ") + QString(n, QChar(0x2013)) + QStringLiteral("⟧")))
            << AppLocalizations::keyName(key);
        for (qsizetype i = 0; i < english.size(); ++i) {
            const QChar e = english[i];
            const QChar p = pseudo[i + 1];
            // The opening bracket shifts each character by one. ASCII letters must change;
            // everything else, such as digits, spaces and non-ASCII characters, must be copied as
            // it is.
            if (e.unicode() < 0x80 && e.isLetter()) {
                EXPECT_NE(p, e) << AppLocalizations::keyName(key);
            } else {
                EXPECT_EQ(p, e) << AppLocalizations::keyName(key);
            }
        }
        ++checked;
    }
    // Keeps the loop from passing by skipping nearly every key, for instance if argumentCount
    // stopped returning 0 for plain texts.
    EXPECT_GT(checked, 2000);
}

TEST(CatalogueData, NamedKeysAndTwinsThatFollowThem) {
    // Pins the exact number of named keys, so adding or removing one means changing this number
    // too.
    EXPECT_EQ(AppLocalizations::namedKeyCount, 2745);
    EXPECT_EQ(en.dialogActionCancel(), en.commonCancel());
    EXPECT_EQ(xa.dialogActionCancel(), xa.commonCancel());
    EXPECT_EQ(en.windowTitle(), QStringLiteral("Velquin"));
    EXPECT_EQ(xa.trayTooltip(), QStringLiteral("⟦Ṽëļǫüïñ –––⟧"));
    EXPECT_EQ(en.prepaidRefusalViewPlans(), en.jobPausedViewPlans());
}

TEST(CatalogueData, EveryLocaleAnswersEveryKeyWithAValidPattern) {
    for (l10n::CatalogueLocale locale : l10n::catalogueLocales()) {
        const AppLocalizations c = catalogue(locale);
        for (int key = 0; key < AppLocalizations::keyCount; ++key) {
            const QString pattern = c.patternAt(key);
            // An empty pattern ends the whole test at the first key that has one; a malformed
            // pattern is only recorded, so the remaining keys and locales are still checked.
            ASSERT_FALSE(pattern.isEmpty())
                << c.localeName().toStdString() << " " << AppLocalizations::keyName(key);
            if (AppLocalizations::argumentCount(key) > 0) {
                EXPECT_TRUE(l10n::isValidPattern(pattern, AppLocalizations::argumentCount(key)))
                    << c.localeName().toStdString() << " " << AppLocalizations::keyName(key);
            }
        }
    }
}

} // namespace
} // namespace velquin
