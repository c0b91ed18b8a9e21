#include "l10n/localization_scope.h"

#include <QVariant>
#include <QWidget>

#include <stdexcept>

namespace velquin {

namespace {
constexpr const char* kScopeProperty = "velquinCatalogueLocale";
}

void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue) {
    if (scope) {
        scope->setProperty(kScopeProperty, static_cast<int>(catalogue.catalogueLocale()));
    }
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

} // namespace velquin
