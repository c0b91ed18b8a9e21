/*
 * Holds the country, flag, legal page and device lookups that screens share. One table of
 * countries feeds both the list of rental codes and the localised names, while the sort ranks are
 * a separate table that has to be extended along with it. The lookup tables are function-local
 * statics, built on first use and unchanged afterwards. Most lookups answer unknown input with a
 * fallback, such as the code itself, a last rank or English, instead of failing.
 */
#include "core/i18n/countries.h"

#include "core/constants/web_hosts.h"
#include "core/i18n/locale_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

namespace velquin {

namespace {

// The name is a pointer to a catalogue method, not a text, so one row serves every language.
struct CountryRow {
    const char* code;
    QString (AppLocalizations::*name)() const;
};

// The row order is also the order of rentalCountryCodes(). A new country needs a row here and a
// place in countryRentalSortRank(), or it gets the rank for unlisted codes.
const std::vector<CountryRow>& countryRows() {
    static const std::vector<CountryRow> rows{
        {"US", &AppLocalizations::commonCountryUnitedStates},
        {"CA", &AppLocalizations::commonCountryCanada},
        {"MX", &AppLocalizations::commonCountryMexico},
        {"BR", &AppLocalizations::commonCountryBrazil},
        {"AR", &AppLocalizations::commonCountryArgentina},
        {"CL", &AppLocalizations::commonCountryChile},
        {"CO", &AppLocalizations::commonCountryColombia},
        {"PE", &AppLocalizations::commonCountryPeru},
        {"GB", &AppLocalizations::commonCountryUnitedKingdom},
        {"IE", &AppLocalizations::commonCountryIreland},
        {"FR", &AppLocalizations::commonCountryFrance},
        {"DE", &AppLocalizations::commonCountryGermany},
        {"ES", &AppLocalizations::commonCountrySpain},
        {"IT", &AppLocalizations::commonCountryItaly},
        {"PT", &AppLocalizations::commonCountryPortugal},
        {"NL", &AppLocalizations::commonCountryNetherlands},
        {"BE", &AppLocalizations::commonCountryBelgium},
        {"LU", &AppLocalizations::commonCountryLuxembourg},
        {"AT", &AppLocalizations::commonCountryAustria},
        {"CH", &AppLocalizations::commonCountrySwitzerland},
        {"DK", &AppLocalizations::commonCountryDenmark},
        {"SE", &AppLocalizations::commonCountrySweden},
        {"NO", &AppLocalizations::commonCountryNorway},
        {"FI", &AppLocalizations::commonCountryFinland},
        {"EE", &AppLocalizations::commonCountryEstonia},
        {"LV", &AppLocalizations::commonCountryLatvia},
        {"LT", &AppLocalizations::commonCountryLithuania},
        {"PL", &AppLocalizations::commonCountryPoland},
        {"CZ", &AppLocalizations::commonCountryCzechia},
        {"SK", &AppLocalizations::commonCountrySlovakia},
        {"HU", &AppLocalizations::commonCountryHungary},
        {"SI", &AppLocalizations::commonCountrySlovenia},
        {"HR", &AppLocalizations::commonCountryCroatia},
        {"RO", &AppLocalizations::commonCountryRomania},
        {"BG", &AppLocalizations::commonCountryBulgaria},
        {"GR", &AppLocalizations::commonCountryGreece},
        {"CY", &AppLocalizations::commonCountryCyprus},
        {"AU", &AppLocalizations::commonCountryAustralia},
        {"NZ", &AppLocalizations::commonCountryNewZealand},
        {"SG", &AppLocalizations::commonCountrySingapore},
        {"JP", &AppLocalizations::commonCountryJapan},
        {"TR", &AppLocalizations::commonCountryTurkiye},
        {"CN", &AppLocalizations::commonCountryChina},
        {"HK", &AppLocalizations::commonCountryHongKong},
        {"PH", &AppLocalizations::commonCountryPhilippines},
        {"EG", &AppLocalizations::commonCountryEgypt},
        {"JO", &AppLocalizations::commonCountryJordan},
        {"MA", &AppLocalizations::commonCountryMorocco},
        {"IQ", &AppLocalizations::commonCountryIraq},
        {"KW", &AppLocalizations::commonCountryKuwait},
        {"QA", &AppLocalizations::commonCountryQatar},
        {"OM", &AppLocalizations::commonCountryOman},
        {"ZA", &AppLocalizations::commonCountrySouthAfrica},
        {"AO", &AppLocalizations::commonCountryAngola},
        {"CM", &AppLocalizations::commonCountryCameroon},
        {"MT", &AppLocalizations::commonCountryMalta},
        {"DO", &AppLocalizations::commonCountryDominicanRepublic},
        {"CR", &AppLocalizations::commonCountryCostaRica},
        {"GT", &AppLocalizations::commonCountryGuatemala},
        {"PA", &AppLocalizations::commonCountryPanama},
        {"PY", &AppLocalizations::commonCountryParaguay},
        {"BO", &AppLocalizations::commonCountryBolivia},
        {"VE", &AppLocalizations::commonCountryVenezuela},
        {"HN", &AppLocalizations::commonCountryHonduras},
        {"SV", &AppLocalizations::commonCountryElSalvador},
    };
    return rows;
}

} // namespace

// Built once from the rows; the reference stays valid for the life of the program.
const QStringList& rentalCountryCodes() {
    static const QStringList codes = [] {
        QStringList out;
        for (const CountryRow& r : countryRows()) {
            out << QString::fromLatin1(r.code);
        }
        return out;
    }();
    return codes;
}

// Codes are compared exactly, so "us" is not found and comes back as "us", just like a code
// without a row.
QString countryName(const AppLocalizations& catalogue, const QString& code) {
    for (const CountryRow& r : countryRows()) {
        if (code == QLatin1String(r.code)) {
            // Calls the row's method on the given catalogue, which decides the language.
            return (catalogue.*r.name)();
        }
    }
    return code;
}

// Countries of one group share a rank, so "DE" and "FR" both give 4 and a caller that sorts needs
// a second key to order them.
int countryRentalSortRank(const QString& code) {
    static const QHash<QString, int> ranks = [] {
        QHash<QString, int> out;
        const std::pair<int, const char*> groups[] = {
            {0, "US"},
            {1, "CA"},
            {2, "GB"},
            {3, "TR"},
            {4, "IE AU NZ SG MT ZA PH DE AT CH FR BE LU IT CM ES PT BR AO NL PL JP CN HK"},
            {5, "EG JO MA IQ KW QA OM"},
            {6, "MX AR CL CO PE DO CR GT PA PY BO VE HN SV"},
            {7, "DK SE NO FI EE LV LT CZ SK HU SI HR RO BG GR CY"},
        };
        for (const auto& [rank, codes] : groups) {
            // The codes are split at single spaces, so a doubled space would add an empty code to
            // the table.
            for (const QString& c : QString::fromLatin1(codes).split(QLatin1Char(' '))) {
                out.insert(c, rank);
            }
        }
        return out;
    }();
    // One past the last group, so unlisted codes rank behind all the listed ones. Case matters
    // here too.
    return ranks.value(code, 8);
}

// Replaces letter by letter and leaves everything else alone, so "straße" becomes "strasse" and
// may grow longer. The table holds lower-case letters only: "é" becomes "e", but "É" comes out
// unchanged.
QString foldDiacritics(const QString& text) {
    static const QHash<char32_t, QString> table = [] {
        QHash<char32_t, QString> out;
        const std::pair<const char*, const char*> groups[] = {
            {"a", "àáâãäåāăą"}, {"c", "çćč"},      {"d", "ď"},    {"e", "èéêëēėęě"},
            {"g", "ğ"},         {"i", "ìíîïīįı"},  {"l", "łľ"},   {"n", "ñńň"},
            {"o", "òóôõöøōő"},  {"r", "ř"},        {"s", "śšşș"}, {"ss", "ß"},
            {"t", "ťţț"},       {"u", "ùúûüūůűų"}, {"y", "ýÿ"},   {"z", "źżž"},
        };
        for (const auto& [base, letters] : groups) {
            // The letters are read as UTF-8 and split into code points, each of which becomes a
            // key for the same base. This needs the source literals to be UTF-8.
            for (char32_t cp : QString::fromUtf8(letters).toUcs4()) {
                out.insert(cp, QString::fromLatin1(base));
            }
        }
        return out;
    }();
    QString out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        auto it = table.constFind(cp);
        if (it != table.constEnd()) {
            out += it.value();
        } else {
            // Turns the code point back into UTF-16, as a surrogate pair where it needs one.
            out += QString::fromUcs4(&cp, 1);
        }
    }
    return out;
}

// Gives the two regional indicator symbols that fonts draw as a flag. Lower case is accepted;
// anything other than two letters A to Z gives an empty string. The letters are not checked
// against real countries.
QString flagForCountryCode(const QString& code) {
    const QString upper = code.toUpper();
    if (upper.size() != 2) {
        return {};
    }
    QString out;
    for (QChar ch : upper) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) {
            return {};
        }
        // Moves A to Z onto the indicators that start at U+1F1E6, which is 127462 = 65 + 127397.
        // For "US", U (85) becomes U+1F1FA and S (83) becomes U+1F1F8.
        const char32_t indicator = static_cast<char32_t>(ch.unicode()) + 127397;
        out += QString::fromUcs4(&indicator, 1);
    }
    return out;
}

QString LegalUrls::slug(LegalDocument document) {
    switch (document) {
    case LegalDocument::terms:
        return QStringLiteral("terms");
    case LegalDocument::privacy:
        return QStringLiteral("privacy");
    case LegalDocument::eula:
        return QStringLiteral("eula");
    case LegalDocument::biometricPolicy:
        return QStringLiteral("biometric-policy");
    }
    // For a value outside the enumerators; the cases above cover the named documents.
    return QStringLiteral("terms");
}

// English stands in at two steps: when no supported locale matches, and when the matched one is
// not in the published list. A new translation of the legal texts therefore has to be added to
// that list before it is linked.
QString LegalUrls::document(LegalDocument document, const AppLocale& locale, const QString& fragment) {
    static const QStringList published{
        QStringLiteral("en"),      QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
        QStringLiteral("it"),      QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("pt"),
        QStringLiteral("pt-BR"),   QStringLiteral("tr"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("zh-Hans"), QStringLiteral("ar")};
    const auto match = matchSupportedLocale(locale);
    QString tag = match ? match->languageTag() : QStringLiteral("en");
    // The whole tag is compared, so "pt" and "pt-BR" lead to different pages.
    if (!published.contains(tag)) {
        tag = QStringLiteral("en");
    }
    // For German and the privacy document the path is "/de/legal/privacy".
    QString url =
        WebHosts::webSiteOrigin() + QLatin1Char('/') + tag + QStringLiteral("/legal/") + slug(document);
    // The fragment is given without its "#" and is appended as it stands, with no escaping.
    if (!fragment.isEmpty()) {
        url += QLatin1Char('#') + fragment;
    }
    return url;
}

// Only a result with a string reservation_id can have a notice. With partial true and
// billing_status "pending" it is both sentences, the partial one first, joined by a space; with
// neither it is nullopt, never an empty string.
std::optional<QString> fundedResultNotice(const QVariantMap& result, const AppLocalizations& catalogue) {
    // A missing key gives an invalid QVariant, whose type is not QString, so it ends here as well.
    if (result.value(QStringLiteral("reservation_id")).metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    QStringList parts;
    const QVariant partial = result.value(QStringLiteral("partial"));
    // The type is checked because toBool() would also convert numbers and strings; only a real
    // boolean counts.
    if (partial.metaType().id() == QMetaType::Bool && partial.toBool()) {
        parts << catalogue.prepaidResultPartial();
    }
    const QVariant billing = result.value(QStringLiteral("billing_status"));
    if (billing.metaType().id() == QMetaType::QString && billing.toString() == QLatin1String("pending")) {
        parts << catalogue.prepaidAccountingPending();
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    return parts.join(QLatin1Char(' '));
}

// Takes the region from the system locale's name, not from a location, and answers "US" when the
// parsed name has none.
QString PlatformUtils::deviceCountry() {
    const QLocale system = QLocale::system();
    const AppLocale parsed = l10n::normalizeLocale(l10n::parseLocaleTag(system.name()));
    if (parsed.region.isEmpty()) {
        return QStringLiteral("US");
    }
    return parsed.region.toUpper();
}

// Nothing is awaited inside, so the body runs through without suspending. An empty id from Qt
// becomes nullopt, which spares callers a check for an empty name.
QCoro::Task<std::optional<QString>> getLocalIANATimezone() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    co_return QString::fromLatin1(id);
}

} // namespace velquin
