/*
 * Checks the country list, the legal page addresses, the notice for reservation-paid results and
 * the device's region code. Each test calls the functions directly with fixed input; English texts
 * come from the catalogue that an empty AppLocale looks up.
 */
#include "core/constants/web_hosts.h"
#include "core/i18n/countries.h"
#include "core/i18n/locale_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(CountriesTest, NamesRanksFlagsAndFolding) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    EXPECT_EQ(rentalCountryCodes().size(), 65);
    EXPECT_EQ(countryName(en, QStringLiteral("US")), QStringLiteral("United States"));
    EXPECT_EQ(countryName(en, QStringLiteral("DO")), QStringLiteral("Dominican Republic"));
    // Lower-case "us" is not matched to "US", so it comes back as it went in.
    EXPECT_EQ(countryName(en, QStringLiteral("us")), QStringLiteral("us"));
    EXPECT_EQ(countryName(en, QStringLiteral("IN")), QStringLiteral("IN"));
    EXPECT_EQ(countryRentalSortRank(QStringLiteral("TR")), 3);
    EXPECT_EQ(countryRentalSortRank(QStringLiteral("FR")), 4);
    EXPECT_EQ(countryRentalSortRank(QStringLiteral("SV")), 6);
    // "IN" has no name in the line above, yet it still gets a rank, behind the listed codes tried
    // here.
    EXPECT_EQ(countryRentalSortRank(QStringLiteral("IN")), 8);
    EXPECT_EQ(flagForCountryCode(QStringLiteral("de")), QString::fromUtf8("\U0001F1E9\U0001F1EA"));
    // A digit, a third letter or an empty code gives an empty string, not half a flag.
    EXPECT_EQ(flagForCountryCode(QStringLiteral("D1")), QString());
    EXPECT_EQ(flagForCountryCode(QStringLiteral("DEU")), QString());
    EXPECT_EQ(flagForCountryCode(QString()), QString());
    // The capital "Ç" stays, as only lower-case letters fold, and "ß" makes the text one character
    // longer.
    EXPECT_EQ(foldDiacritics(QString::fromUtf8("garçon straße Çay")),
              QString::fromUtf8("garcon strasse Çay"));
    EXPECT_EQ(foldDiacritics(QString::fromUtf8("türkiye ı \U0001F600")),
              QString::fromUtf8("turkiye i \U0001F600"));
}

TEST(CountriesTest, LegalAddresses) {
    const QString origin = WebHosts::webSiteOrigin();
    EXPECT_EQ(LegalUrls::document(LegalDocument::privacy,
                                  AppLocale{QStringLiteral("pt"), {}, QStringLiteral("BR")}),
              origin + QStringLiteral("/pt-BR/legal/privacy"));
    // Swedish falls back to the English page, so the address still has a language part.
    EXPECT_EQ(LegalUrls::document(LegalDocument::privacy, AppLocale{QStringLiteral("sv"), {}, {}}),
              origin + QStringLiteral("/en/legal/privacy"));
    EXPECT_EQ(LegalUrls::document(LegalDocument::biometricPolicy, AppLocale{QStringLiteral("de"), {}, {}},
                                  QStringLiteral("s2")),
              origin + QStringLiteral("/de/legal/biometric-policy#s2"));
    // An empty fragment must not leave a bare "#" at the end.
    EXPECT_FALSE(LegalUrls::document(LegalDocument::eula, AppLocale{}, QString()).contains(QLatin1Char('#')));
}

TEST(CountriesTest, FundedResultNotice) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    EXPECT_FALSE(fundedResultNotice({{QStringLiteral("partial"), true}}, en));
    // The id must be text: the number 5 counts as no reservation, even with "partial" set.
    EXPECT_FALSE(
        fundedResultNotice({{QStringLiteral("reservation_id"), 5}, {QStringLiteral("partial"), true}}, en));
    // A reservation alone, neither partial nor pending, has nothing to tell.
    EXPECT_FALSE(fundedResultNotice({{QStringLiteral("reservation_id"), QStringLiteral("r")}}, en));
    EXPECT_EQ(fundedResultNotice({{QStringLiteral("reservation_id"), QStringLiteral("r")},
                                  {QStringLiteral("partial"), true},
                                  {QStringLiteral("billing_status"), QStringLiteral("pending")}},
                                 en),
              QStringLiteral("This result is incomplete. No more AI or tool work could be authorized. "
                             "Your result is saved. Final usage charges are still processing."));
    // The region depends on the machine, so only its length is fixed.
    EXPECT_EQ(PlatformUtils::deviceCountry().size(), 2);
}

} // namespace
