/*
 * Checks how a requested locale turns into a catalogue and how a widget finds the catalogue that
 * applies to it. The resolution tests feed hand-built locales to lookupAppLocalizations, the
 * delegate and the l10n helpers, and compare names or single fields. The scope tests build small
 * widget trees and ask AppLocalizations::of from different places in them. Those tests also change
 * the process-wide current catalogue, so they save it first and put it back as their last step.
 */
#include "l10n/locale_resolution.h"

#include "l10n/localization_scope.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The order is language, script, region, so a region without a script needs an empty middle
// argument: loc("pt", "", "BR").
AppLocale loc(const char* language, const char* script = "", const char* region = "") {
    return AppLocale{QString::fromLatin1(language), QString::fromLatin1(script), QString::fromLatin1(region)};
}

struct ResolutionCase {
    AppLocale locale;
    const char* expectedName;
};

class LocaleResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(LocaleResolution, GivesTheCatalogueOfTheLocale) {
    const ResolutionCase& c = GetParam();
    EXPECT_EQ(lookupAppLocalizations(c.locale).localeName(), QString::fromLatin1(c.expectedName))
        << l10n::localeText(c.locale).toStdString();
}

// The simplified Chinese catalogue is reached through the script Hans, so "zh" with region CN
// alone stays "zh". Likewise XA counts only as a region: loc("en", "Xa") puts it in the script and
// gives plain "en". The "PT"/"br" row shows that letter case is normalised before the catalogue is
// matched.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleResolution,
    ::testing::Values(ResolutionCase{loc("zh", "Hans", "CN"), "zh_Hans"},
                      ResolutionCase{loc("zh", "Hans"), "zh_Hans"}, ResolutionCase{loc("zh", "", "TW"), "zh"},
                      ResolutionCase{loc("zh", "Hant"), "zh"}, ResolutionCase{loc("zh", "", "CN"), "zh"},
                      ResolutionCase{loc("en", "", "XA"), "en_XA"}, ResolutionCase{loc("en", "Xa"), "en"},
                      ResolutionCase{loc("en", "", "US"), "en"}, ResolutionCase{loc("en", "", "GB"), "en"},
                      ResolutionCase{loc("pt", "", "BR"), "pt_BR"}, ResolutionCase{loc("pt", "", "PT"), "pt"},
                      ResolutionCase{loc("pt"), "pt"}, ResolutionCase{loc("de", "", "AT"), "de"},
                      ResolutionCase{loc("ar", "", "EG"), "ar"}, ResolutionCase{loc("PT", "", "br"), "pt_BR"},
                      ResolutionCase{loc("tr"), "tr"}));

TEST(LocaleResolution, UnsupportedLanguagesFailWithTheFrameworkError) {
    // A try block instead of EXPECT_THROW, because the wording is checked as well; FAIL covers the
    // path where nothing is thrown.
    try {
        lookupAppLocalizations(loc("sv", "", "SE"));
        FAIL() << "expected an error";
    } catch (const UnsupportedLocaleError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"sv_SE\". "
                           "This is likely an issue with the localizations generation tool.")))
            << e.what();
    }
    // "iw" normalises to "he", which is not carried either.
    EXPECT_THROW(lookupAppLocalizations(loc("iw", "", "IL")), UnsupportedLocaleError);
}

TEST(LocaleResolution, DelegateAnswersByLanguageOnly) {
    const AppLocalizationsDelegate delegate;
    EXPECT_TRUE(delegate.isSupported(loc("zh", "Hant", "TW")));
    EXPECT_TRUE(delegate.isSupported(loc("en", "", "XA")));
    EXPECT_FALSE(delegate.isSupported(loc("iw", "", "IL")));
    EXPECT_FALSE(delegate.isSupported(loc("sv")));
    EXPECT_EQ(delegate.load(loc("pt", "", "BR")).localeName(), QStringLiteral("pt_BR"));
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationsDelegate{}));
}

TEST(LocaleResolution, NormalisationReplacesDeprecatedCodes) {
    EXPECT_EQ(l10n::normalizeLocale(loc("iw", "", "IL")).language, QStringLiteral("he"));
    EXPECT_EQ(l10n::normalizeLocale(loc("in")).language, QStringLiteral("id"));
    EXPECT_EQ(l10n::normalizeLocale(loc("my", "", "BU")).region, QStringLiteral("MM"));
    EXPECT_EQ(l10n::normalizeLocale(loc("fr", "", "ZR")).region, QStringLiteral("CD"));
}

TEST(LocaleResolution, SupportedListStartsWithEnglishInTheFixedOrder) {
    QStringList names;
    for (const AppLocale& l : supportedAppLocales()) {
        names << l10n::localeText(l);
    }
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("en,ar,de,en_XA,es,fr,it,ja,ko,nl,pl,pt,pt_BR,tr,zh,zh_Hans"));
    // The joined names cannot show which field holds a part, so these two look at the fields
    // directly. Indices count from zero: pt_BR is the thirteenth entry and zh_Hans the sixteenth.
    EXPECT_EQ(supportedAppLocales()[12].region, QStringLiteral("BR"));
    EXPECT_EQ(supportedAppLocales()[15].script, QStringLiteral("Hans"));
}

TEST(LocaleResolution, ParsesLocaleTags) {
    EXPECT_EQ(l10n::parseLocaleTag(QStringLiteral("zh-Hans-CN")), loc("zh", "Hans", "CN"));
    EXPECT_EQ(l10n::parseLocaleTag(QStringLiteral("pt_BR")), loc("pt", "", "BR"));
    EXPECT_EQ(l10n::parseLocaleTag(QStringLiteral("en")), loc("en"));
}

TEST(LocalizationScope, NearestScopeAnswersAndUnderNoneTheProgramsLanguage) {
    const AppLocalizations before = AppLocalizations::current();
    QWidget root;
    QWidget middle(&root);
    QWidget leaf(&middle);
    // None of the three widgets is a scope yet, so the walk up the parents ends without a hit and
    // gives the current catalogue.
    EXPECT_EQ(AppLocalizations::of(&leaf), before);
    AppLocalizations::setCurrent(lookupAppLocalizations(loc("ar")));
    EXPECT_EQ(AppLocalizations::of(&leaf).localeName(), QStringLiteral("ar"));
    EXPECT_EQ(AppLocalizations::of(nullptr).localeName(), QStringLiteral("ar"));
    installLocalizationScope(&root, lookupAppLocalizations(loc("de")));
    EXPECT_EQ(AppLocalizations::of(&leaf).localeName(), QStringLiteral("de"));
    // The walk starts at the leaf and meets middle before root, so en_XA wins there, while root,
    // which lies above middle, keeps de.
    installLocalizationScope(&middle, lookupAppLocalizations(loc("en", "", "XA")));
    EXPECT_EQ(AppLocalizations::of(&leaf).localeName(), QStringLiteral("en_XA"));
    EXPECT_EQ(AppLocalizations::of(&root).localeName(), QStringLiteral("de"));
    AppLocalizations::setCurrent(before);
}

TEST(LocalizationScope, ABlockBuiltBeforeItIsPlacedTakesItsWindowsLanguage) {
    const AppLocalizations before = AppLocalizations::current();
    AppLocalizations::setCurrent(lookupAppLocalizations(loc("ar")));
    QWidget window;
    installLocalizationScope(&window, lookupAppLocalizations(loc("de")));
    // The holder has no parent yet, so a walk from the block ends at the holder and falls back to
    // the current catalogue, ar.
    auto* holder = new QWidget; // placed with the block, as builders hand blocks over
    auto* block = new QWidget(holder);
    QStringList seen;
    followLocalizationScope(block, [&] { seen << AppLocalizations::of(block).localeName(); });
    EXPECT_EQ(seen, QStringList{QStringLiteral("ar")});
    holder->setParent(&window); // no event reaches the block itself
    // Showing the window shows its children too, and that makes the follower look again. It
    // compares de with the ar it last saw and retranslates once; a later event that finds de again
    // adds nothing, hence exactly two entries.
    window.show();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("ar"), QStringLiteral("de")}));
    AppLocalizations::setCurrent(before);
}

} // namespace
} // namespace velquin
