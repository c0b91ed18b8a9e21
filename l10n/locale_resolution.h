#pragma once

#include "core/i18n/locale_provider.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace velquin {

// Raised for a locale whose language the catalogue does not carry; a programming error.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

namespace l10n {

// Language and region with deprecated codes replaced by their preferred ones
// ("iw" -> "he", region "BU" -> "MM"), lower-case language, title-case script,
// upper-case region.
AppLocale normalizeLocale(const AppLocale& locale);

// The catalogue locale for a locale, or nothing when its language is not supported.
std::optional<CatalogueLocale> resolveCatalogueLocale(const AppLocale& locale);

// The locale's text form as the error message quotes it: "sv_SE", "zh_Hans_CN".
QString localeText(const AppLocale& locale);

// Parses "pt-BR", "zh_Hans_CN", "en" into language, optional four-letter script and region.
AppLocale parseLocaleTag(const QString& tag);

} // namespace l10n

// The supported locales in their order: en, ar, de, en_XA, es, fr, it, ja, ko, nl,
// pl, pt, pt_BR, tr, zh, zh_Hans. English comes first, so it is the fall-back.
const std::vector<AppLocale>& supportedAppLocales();

// A new catalogue for the locale; throws UnsupportedLocaleError for an unsupported language.
AppLocalizations lookupAppLocalizations(const AppLocale& locale);

// The catalogue's localisation delegate: answers by language only and loads at once.
class AppLocalizationsDelegate {
public:
    bool isSupported(const AppLocale& locale) const;
    // Complete when it returns: a catalogue needs no loading.
    AppLocalizations load(const AppLocale& locale) const { return lookupAppLocalizations(locale); }
    bool shouldReload(const AppLocalizationsDelegate&) const { return false; }
};

} // namespace velquin
