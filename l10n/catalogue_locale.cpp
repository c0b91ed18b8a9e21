/*
 * Turns catalogue locales into their names and lists them in one fixed order. The name function is
 * a plain switch; the list is a single shared array handed out by reference.
 */
#include "l10n/catalogue_locale.h"

namespace velquin::l10n {

QString catalogueLocaleName(CatalogueLocale locale) {
    switch (locale) {
    case CatalogueLocale::En:
        return QStringLiteral("en");
    case CatalogueLocale::Ar:
        return QStringLiteral("ar");
    case CatalogueLocale::De:
        return QStringLiteral("de");
    case CatalogueLocale::EnXa:
        return QStringLiteral("en_XA");
    case CatalogueLocale::Es:
        return QStringLiteral("es");
    case CatalogueLocale::Fr:
        return QStringLiteral("fr");
    case CatalogueLocale::It:
        return QStringLiteral("it");
    case CatalogueLocale::Ja:
        return QStringLiteral("ja");
    case CatalogueLocale::Ko:
        return QStringLiteral("ko");
    case CatalogueLocale::Nl:
        return QStringLiteral("nl");
    case CatalogueLocale::Pl:
        return QStringLiteral("pl");
    case CatalogueLocale::Pt:
        return QStringLiteral("pt");
    case CatalogueLocale::PtBr:
        return QStringLiteral("pt_BR");
    case CatalogueLocale::Tr:
        return QStringLiteral("tr");
    case CatalogueLocale::Zh:
        return QStringLiteral("zh");
    case CatalogueLocale::ZhHans:
        return QStringLiteral("zh_Hans");
    }
    // Reached only by a value that is no enumerator, such as a cast from an out-of-range number,
    // which then reads as English. Having no default case lets compilers warn when a new
    // enumerator has no name.
    return QStringLiteral("en");
}

const std::array<CatalogueLocale, kCatalogueLocaleCount>& catalogueLocales() {
    // Built once on the first call and kept for the whole run, so the returned reference stays
    // valid. If the count grows without a new entry here, the last slot is zero-filled and
    // silently repeats En.
    static const std::array<CatalogueLocale, kCatalogueLocaleCount> all = {
        CatalogueLocale::En,   CatalogueLocale::Ar, CatalogueLocale::De, CatalogueLocale::EnXa,
        CatalogueLocale::Es,   CatalogueLocale::Fr, CatalogueLocale::It, CatalogueLocale::Ja,
        CatalogueLocale::Ko,   CatalogueLocale::Nl, CatalogueLocale::Pl, CatalogueLocale::Pt,
        CatalogueLocale::PtBr, CatalogueLocale::Tr, CatalogueLocale::Zh, CatalogueLocale::ZhHans,
    };
    return all;
}

} // namespace velquin::l10n
