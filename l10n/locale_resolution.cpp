/*
 * Turns a requested locale into one of the app's message catalogues. A request is first normalised
 * in case and old codes, then matched against a few script or region variants, then by language
 * alone. lookupAppLocalizations throws when nothing matches, while the delegate's isSupported
 * answers from the language without throwing. The list of supported locales takes the opposite
 * path, parsing catalogue names into locales once and keeping them.
 */
#include "l10n/locale_resolution.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace velquin {

UnsupportedLocaleError::UnsupportedLocaleError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace l10n {

namespace {

// Keys must be lowercase, because the lookup runs after the language has been lowercased.
const QHash<QString, QString>& deprecatedLanguages() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return map;
}

// Keys must be uppercase, to match the region after toUpper.
const QHash<QString, QString>& deprecatedRegions() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return map;
}

} // namespace

AppLocale normalizeLocale(const AppLocale& locale) {
    AppLocale out;
    out.language = locale.language.toLower();
    // The second argument is the fallback, so a code absent from the map stays as it is. "IW"
    // becomes "iw", then "he".
    out.language = deprecatedLanguages().value(out.language, out.language);
    // Gives title case, so "hANS" becomes "Hans", the spelling the resolver compares with.
    out.script = locale.script.isEmpty() ? QString()
                                         : locale.script.left(1).toUpper() + locale.script.mid(1).toLower();
    out.region = locale.region.toUpper();
    out.region = deprecatedRegions().value(out.region, out.region);
    return out;
}

std::optional<CatalogueLocale> resolveCatalogueLocale(const AppLocale& requested) {
    // The comparisons below are case-sensitive and rely on normalised codes.
    const AppLocale locale = normalizeLocale(requested);
    const QString& lang = locale.language;
    // Variants must be tested before the language table, which would otherwise answer first. "zh"
    // without the Hans script falls through to Zh, even with a region.
    if (lang == QLatin1String("zh") && locale.script == QLatin1String("Hans")) {
        return CatalogueLocale::ZhHans;
    }
    if (lang == QLatin1String("en") && locale.region == QLatin1String("XA")) {
        return CatalogueLocale::EnXa;
    }
    if (lang == QLatin1String("pt") && locale.region == QLatin1String("BR")) {
        return CatalogueLocale::PtBr;
    }
    // The same languages are listed in isSupported. Change both together, or a locale reported as
    // supported could throw on lookup.
    static const QHash<QString, CatalogueLocale> byLanguage = {
        {QStringLiteral("ar"), CatalogueLocale::Ar}, {QStringLiteral("de"), CatalogueLocale::De},
        {QStringLiteral("en"), CatalogueLocale::En}, {QStringLiteral("es"), CatalogueLocale::Es},
        {QStringLiteral("fr"), CatalogueLocale::Fr}, {QStringLiteral("it"), CatalogueLocale::It},
        {QStringLiteral("ja"), CatalogueLocale::Ja}, {QStringLiteral("ko"), CatalogueLocale::Ko},
        {QStringLiteral("nl"), CatalogueLocale::Nl}, {QStringLiteral("pl"), CatalogueLocale::Pl},
        {QStringLiteral("pt"), CatalogueLocale::Pt}, {QStringLiteral("tr"), CatalogueLocale::Tr},
        {QStringLiteral("zh"), CatalogueLocale::Zh},
    };
    const auto it = byLanguage.constFind(lang);
    if (it == byLanguage.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

// Joins the codes without normalising them, so an error message shows the locale as it was
// requested.
QString localeText(const AppLocale& locale) {
    QStringList parts{locale.language};
    if (!locale.script.isEmpty()) {
        parts << locale.script;
    }
    if (!locale.region.isEmpty()) {
        parts << locale.region;
    }
    return parts.join(QLatin1Char('_'));
}

// Accepts "-" or "_" and keeps the letter case. A second part of exactly four characters is taken
// as the script: "zh_Hans" has a script, "pt-BR" a region. Parts after the region are ignored, and
// a blank tag gives an empty locale.
AppLocale parseLocaleTag(const QString& tag) {
    AppLocale locale;
    const QStringList parts =
        tag.trimmed().split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return locale;
    }
    locale.language = parts[0];
    int next = 1;
    if (parts.size() > next && parts[next].size() == 4) {
        locale.script = parts[next++];
    }
    if (parts.size() > next) {
        locale.region = parts[next];
    }
    return locale;
}

} // namespace l10n

const std::vector<AppLocale>& supportedAppLocales() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<AppLocale> list = [] {
        std::vector<AppLocale> out;
        for (l10n::CatalogueLocale c : l10n::catalogueLocales()) {
            out.push_back(l10n::parseLocaleTag(l10n::catalogueLocaleName(c)));
        }
        return out;
    }();
    return list;
}

AppLocalizations lookupAppLocalizations(const AppLocale& locale) {
    const std::optional<l10n::CatalogueLocale> found = l10n::resolveCatalogueLocale(locale);
    if (!found) {
        throw UnsupportedLocaleError(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                           "This is likely an issue with the localizations generation tool. "
                           "Please file an issue on the app's issue tracker with a reproducible sample "
                           "and the localization generator's configuration.")
                .arg(l10n::localeText(locale)));
    }
    return AppLocalizations(*found);
}

// Script and region play no part: "fr_CA" is supported because "fr" is.
bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) const {
    static const QStringList languages = {
        QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
        QStringLiteral("fr"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("pt"), QStringLiteral("tr"),
        QStringLiteral("zh"),
    };
    return languages.contains(l10n::normalizeLocale(locale).language);
}

} // namespace velquin
