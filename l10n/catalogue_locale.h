#pragma once

#include <QString>

#include <array>

namespace velquin::l10n {

// The catalogue locales, in the order of the supported-locale list.
enum class CatalogueLocale : unsigned char {
    En,
    Ar,
    De,
    EnXa,
    Es,
    Fr,
    It,
    Ja,
    Ko,
    Nl,
    Pl,
    Pt,
    PtBr,
    Tr,
    Zh,
    ZhHans,
};

inline constexpr int kCatalogueLocaleCount = 16;

// "en", "en_XA", "pt_BR", "zh_Hans", ...
QString catalogueLocaleName(CatalogueLocale locale);

// Every catalogue locale, in the supported-locale order (English first).
const std::array<CatalogueLocale, kCatalogueLocaleCount>& catalogueLocales();

} // namespace velquin::l10n
