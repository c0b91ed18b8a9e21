#include "l10n/localization_scope.h"

#include "l10n/locale_resolution.h"

#include <QLocale>
#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace velquin {

namespace {
constexpr const char* kScopeProperty = "velquinCatalogueLocale";
}

void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue) {
    if (!scope) {
        return;
    }
    const QVariant before = scope->property(kScopeProperty);
    const int id = static_cast<int>(catalogue.catalogueLocale());
    if (before.isValid() && before.toInt() == id) {
        return;
    }
    scope->setProperty(kScopeProperty, id);
    // The widget locale carries the change down the subtree as Qt's own
    // locale-change event, which screens answer by setting their texts again
    // (and the standard controls by formatting in the new locale).
    scope->setLocale(QLocale(catalogue.localeName()));
}

AppLocalizations AppLocalizations::of(const QWidget* place) {
    for (const QWidget* w = place; w; w = w->parentWidget()) {
        const QVariant v = w->property(kScopeProperty);
        if (v.isValid()) {
            const int id = v.toInt();
            if (id >= 0 && id < l10n::kCatalogueLocaleCount) {
                return AppLocalizations(static_cast<l10n::CatalogueLocale>(id));
            }
        }
    }
    throw std::logic_error("AppLocalizations.of: no localisation scope above this widget");
}

AppLocalizations localizationsOrEnglish(const QWidget* place) {
    try {
        return AppLocalizations::of(place);
    } catch (const std::logic_error&) {
        return lookupAppLocalizations(AppLocale{});
    }
}

} // namespace velquin
