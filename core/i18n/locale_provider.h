#pragma once

#include "core/providers/provider_container.h"

#include <QString>

#include <optional>

namespace velquin {

// A locale as the catalogue names it: language, optional script and region.
struct AppLocale {
    QString language = QStringLiteral("en");
    QString script;
    QString region;

    // language, then script, then region, joined by "-" ("en", "pt-BR", "zh-Hans").
    QString languageTag() const;
    bool operator==(const AppLocale& other) const = default;
};

// The locale state: the screenshot override, the user's explicit choice, and
// the resolved device locale, in that order of precedence.
struct AppLocaleState {
    std::optional<AppLocale> screenshotOverride;
    std::optional<AppLocale> explicitLocale;
    AppLocale deviceLocale;

    const AppLocale& effective() const;
    QString languageTag() const { return effective().languageTag(); }
    bool operator==(const AppLocaleState& other) const = default;
};

extern const StateProvider<AppLocaleState> localeProvider;

} // namespace velquin
